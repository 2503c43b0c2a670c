/*
 * Exercises desktop shell code that needs no open window: building the application context from an
 * asset table, the large-stack thread, reading page messages and dialog options, dialog filters
 * and start places, starting the program again, and the environment test hooks. Refusals are
 * compared by exact text, so rewording one means changing it here too. The restart test starts a
 * real process and the hooks test changes this process's environment, so both clear up what they
 * set.
 */
#include <brotli/encode.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/shell_context.h"

namespace varnel {
namespace {

// BrotliEncoderCompress reads size as the room available and overwrites it with the bytes written,
// so the buffer starts at the worst case and is cut down afterwards.
std::string brotli(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(AppContext, CarriesTheFixedSettingsAndTheOneMainWindow) {
  const std::string page = brotli("<!doctype html>");
  // 15 is the length of "<!doctype html>", the raw size each entry must decode to. The script
  // comes first, so the entry has to be found by its path and not by its position.
  const std::vector<EmbeddedAsset> table{{"/assets/app.js", page, 15}, {"/index.html", page, 15}};
  auto context = build_app_context(table);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "Varnel");
  EXPECT_EQ(context->version, "0.1.8");
  EXPECT_EQ(context->identifier, "app.varnel.desktop");
  EXPECT_EQ(context->entry_path, "/index.html");
  ASSERT_EQ(context->windows.size(), 1u);
  const WindowSettings& w = context->windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Varnel");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1280, 800));
  EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(1024, 640));
  EXPECT_EQ(context->assets.size(), 2u);
}

TEST(AppContext, FailsWithoutAReadablePageEntry) {
  const std::string page = brotli("x");
  const std::vector<EmbeddedAsset> no_entry{{"/assets/app.js", page, 1}};
  EXPECT_EQ(build_app_context(no_entry).error(), "the embedded page has no index.html");

  // The entry exists this time but its bytes do not decode, so building the context has to read
  // the page and report the same text as decompress_asset.
  const std::vector<EmbeddedAsset> damaged{{"/index.html", "not brotli at all", 40}};
  EXPECT_EQ(build_app_context(damaged).error(), "embedded file /index.html is damaged");
}

TEST(ContextThread, RunsTheWorkOnAThreadWithAnEightMebibyteStackAndWaitsForIt) {
  // Both results are written by the other thread through references to this frame and read without
  // a lock, which holds only because the call returns after the work has ended.
  size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  auto ran = run_on_context_thread([&] {
    other_thread = pthread_equal(pthread_self(), caller) == 0;
    pthread_attr_t attr;
    // A failed ASSERT returns from the lambda only; stack then stays 0 and the size check below
    // fails as well.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(ran);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(ContextThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  // No machine can map a stack this size.
  auto result = run_on_context_thread([&] { ran = true; }, std::numeric_limits<size_t>::max() / 2);
  ASSERT_FALSE(result);
  // The text says 8MiB even when another size was passed in, as here.
  EXPECT_EQ(result.error(), "unable to create thread with 8MiB stack");
  EXPECT_FALSE(ran);
}

TEST(PageMessage, ReadsCommandsAndFacilities) {
  auto command = parse_page_message(Json::parse(R"({"kind":"command","name":"db_select","args":{"sql":"x"}})"));
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->kind, PageMessage::Kind::command);
  EXPECT_EQ(command->name, "db_select");
  EXPECT_EQ(command->args, Json::parse(R"({"sql":"x"})"));

  for (const char* text :
       {R"({"kind":"shell","name":"app_version"})", R"({"kind":"shell","name":"app_version","args":null})"}) {
    auto shell = parse_page_message(Json::parse(text));
    ASSERT_TRUE(shell) << text;
    EXPECT_EQ(shell->kind, PageMessage::Kind::shell);
    EXPECT_EQ(shell->args, Json::object()) << "absent or null args read as an empty object";
  }
}

TEST(PageMessage, RefusesMalformedMessagesWithAReason) {
  // Each row pairs a message with its full refusal. A missing field and a wrong one share a text,
  // "Command" shows that kind is matched by exact case, and an array for args is refused although
  // null is accepted above.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"("db_status")", "invalid message: invalid type: string \"db_status\", expected a map"},
      {R"({"name":"db_status"})", R"(invalid message: `kind` must be "command" or "shell")"},
      {R"({"kind":"Command","name":"db_status"})", R"(invalid message: `kind` must be "command" or "shell")"},
      {R"({"kind":"command"})", "invalid message: `name` must be a string"},
      {R"({"kind":"command","name":7})", "invalid message: `name` must be a string"},
      {R"({"kind":"command","name":"db_select","args":[1]})",
       "invalid message: `args` invalid type: sequence, expected a map"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_page_message(Json::parse(text));
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message) << text;
  }
}

TEST(FileDialogOptions, ReadsTitleDefaultPathAndFilters) {
  auto options = read_file_dialog_options("save_dialog", Json::parse(R"({
    "title": "Save Varnel backup", "defaultPath": "varnel-backup-20260428-0905.varnelbackup",
    "filters": [{"name": "Varnel backup", "extensions": ["varnelbackup"]}, {"name": "All", "extensions": []}]})"));
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->title, "Save Varnel backup");
  EXPECT_EQ(options->default_path, "varnel-backup-20260428-0905.varnelbackup");
  ASSERT_EQ(options->filters.size(), 2u);
  EXPECT_EQ(options->filters[0].name, "Varnel backup");
  EXPECT_EQ(options->filters[0].extensions, std::vector<std::string>{"varnelbackup"});
  EXPECT_TRUE(options->filters[1].extensions.empty());
  EXPECT_FALSE(options->directory);

  auto bare = read_file_dialog_options("open_dialog", Json::parse(R"({"title":"Open","defaultPath":null})"));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->default_path);
  EXPECT_TRUE(bare->filters.empty());
}

TEST(FileDialogOptions, RefusesArgumentsOfTheWrongShape) {
  // Only the missing title is reported as a missing key. A filter without extensions is read as
  // null and fails on its type, and faults inside a filter are reported under the outer key
  // `filters`.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({})", "invalid args `title` for command `open_dialog`: command open_dialog missing required key title"},
      {R"({"title":"t","defaultPath":5})",
       "invalid args `defaultPath` for command `open_dialog`: invalid type: integer `5`, expected a string"},
      {R"({"title":"t","filters":"csv"})",
       "invalid args `filters` for command `open_dialog`: invalid type: string \"csv\", expected a sequence"},
      {R"({"title":"t","filters":[{"name":"CSV"}]})",
       "invalid args `filters` for command `open_dialog`: invalid type: null, expected a sequence"},
      {R"({"title":"t","filters":[{"name":"CSV","extensions":[1]}]})",
       "invalid args `filters` for command `open_dialog`: invalid type: integer `1`, expected a string"},
      {R"({"title":"t","directory":"yes"})",
       "invalid args `directory` for command `open_dialog`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [text, message] : cases) {
    auto options = read_file_dialog_options("open_dialog", Json::parse(text));
    ASSERT_FALSE(options) << text;
    EXPECT_EQ(options.error(), message) << text;
  }
}

TEST(ExtensionGlob, MatchesEitherLetterCaseAndTakesGlobCharactersLiterally) {
  EXPECT_EQ(extension_glob("csv"), "*.[cC][sS][vV]");
  EXPECT_EQ(extension_glob("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(extension_glob("7z"), "*.7[zZ]");
  // Traced: a becomes [aA], while [, ? and ] each get brackets of their own, [[], [?] and []],
  // where a glob reads them literally.
  EXPECT_EQ(extension_glob("a[?]"), "*.[aA][[][?][]]");
  // A lone star stands for every file and passes through without the "*." prefix.
  EXPECT_EQ(extension_glob("*"), "*");
}

TEST(DialogStart, SplitsTheDefaultPathIntoFolderAndName) {
  const auto tmp = std::filesystem::temp_directory_path();
  EXPECT_FALSE(dialog_start(std::nullopt).folder);
  EXPECT_FALSE(dialog_start(std::string()).name);

  const DialogStart folder = dialog_start(tmp.string());
  EXPECT_EQ(folder.folder, tmp);
  EXPECT_FALSE(folder.name) << "an existing folder is opened, not suggested as a file name";

  // The split follows the text of the path; this test makes no exports folder before asking.
  const DialogStart full = dialog_start((tmp / "exports" / "personal.csv").string());
  EXPECT_EQ(full.folder, tmp / "exports");
  EXPECT_EQ(full.name, "personal.csv");

  const DialogStart name_only = dialog_start("varnel-transactions-20260428-0905.csv");
  EXPECT_FALSE(name_only.folder);
  EXPECT_EQ(name_only.name, "varnel-transactions-20260428-0905.csv");
}

TEST(StartProgramAgain, PassesArgumentsAndEnvironmentButNoOpenFilesBeyondTheStandardStreams) {
  const auto folder = std::filesystem::temp_directory_path() / ("varnel-restart-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto report = folder / "report";
  // An open file without close-on-exec, like a page-process socket; numbered clear of the
  // descriptor `ls` opens for the folder it lists.
  const int opened = open("/dev/null", O_RDONLY);
  // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec off on the copy, so
  // it is up to start_program_again to keep it from the new process.
  const int inherited = fcntl(opened, F_DUPFD, 50);
  close(opened);
  ASSERT_GE(inherited, 50);
  setenv("VARNEL_RESTART_PROBE", "carried", 1);
  // The report is written under a .tmp name and renamed last, so the wait below cannot see it half
  // written. Its first line holds $0 and the probe variable, the rest the descriptor numbers that
  // ls lists.
  std::string script = "echo \"$0 $VARNEL_RESTART_PROBE\" > " + report.string() + ".tmp; ls /proc/self/fd >> " +
                       report.string() + ".tmp; mv " + report.string() + ".tmp " + report.string();
  // With sh -c, the word after the script becomes $0, so "again" in the report shows the arguments
  // were passed on.
  std::vector<std::string> words{"sh", "-c", script, "again"};
  std::vector<char*> argv;
  // argv points into the strings in words, which must therefore stay unchanged until the last
  // call; the closing null pointer marks the end of the list.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ASSERT_TRUE(start_program_again("/bin/sh", argv.data()));
  // Looks every 10 ms, at most 1000 times, so it waits about 10 seconds before giving up.
  for (int i = 0; i < 1000 && !std::filesystem::exists(report); ++i) usleep(10'000);
  close(inherited);
  unsetenv("VARNEL_RESTART_PROBE");
  ASSERT_TRUE(std::filesystem::exists(report)) << "the new process never ran";
  std::ifstream in(report);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "again carried");
  std::vector<std::string> fds;
  for (std::string line; std::getline(in, line);) fds.push_back(line);
  // 0-2, plus the one `ls` opened to read the folder.
  EXPECT_LE(fds.size(), 4u);
  // Looks for the number itself, as the count alone could pass if a standard stream were closed.
  EXPECT_EQ(std::ranges::count(fds, std::to_string(inherited)), 0) << "the open file was passed on";
  std::filesystem::remove_all(folder);

  EXPECT_EQ(start_program_again("", argv.data()).error(), "the program's own path is unknown");
  // The folder is already removed, so there is no such program; the failure to start it comes back
  // to the caller as the system's text.
  EXPECT_EQ(start_program_again(folder / "missing", argv.data()).error(), "No such file or directory");
}

// The timing hooks are off unless asked for; the start page only with the log, and only on the
// loopback address, so no setting can point the window at another site.
TEST(TestHooks, TheFirstScreenTimingIsOptInAndItsStartPageLoopbackOnly) {
  // A null log or page means the variable is unset, which is distinct from set but empty.
  struct Case {
    const char* log;
    const char* page;
    bool logged;
    std::optional<std::string> start_page;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, std::nullopt},
      {nullptr, "http://127.0.0.1:8000/", false, std::nullopt},
      {"", "http://127.0.0.1:8000/", false, std::nullopt},
      {"/tmp/first-screen", nullptr, true, std::nullopt},
      {"/tmp/first-screen", "http://127.0.0.1:8000/", true, "http://127.0.0.1:8000/"},
      {"/tmp/first-screen", "https://example.com/", true, std::nullopt},
      {"/tmp/first-screen", "http://127.0.0.1.example.com/", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row sets or clears both variables, so nothing carries over from the row before.
    c.log ? setenv("VARNEL_TEST_FIRST_SCREEN_LOG", c.log, 1) : unsetenv("VARNEL_TEST_FIRST_SCREEN_LOG");
    c.page ? setenv("VARNEL_TEST_START_PAGE", c.page, 1) : unsetenv("VARNEL_TEST_START_PAGE");
    const TestHooks hooks = test_hooks_from_env();
    EXPECT_EQ(hooks.first_screen_log.has_value(), c.logged) << (c.log ? c.log : "(unset)");
    EXPECT_EQ(hooks.start_page, c.start_page) << (c.page ? c.page : "(unset)");
  }
  unsetenv("VARNEL_TEST_FIRST_SCREEN_LOG");
  unsetenv("VARNEL_TEST_START_PAGE");
}

}  // namespace
}  // namespace varnel
