// Secrets never leave the process in the clear: with unique passphrases, the browser-mode program
// goes through set-up, backup, import, restart, unlock, remember and forget, and then nothing it
// printed, answered or left in its data folder (web view data included) or its temporary folder
// contains a passphrase or the derived key, as text or as bytes.
// Runs under tools/with-test-session.sh (remembering the key needs the Secret Service).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>

#include "bridge/commands.h"
#include "bridge/hex.h"
#include "storage/keys.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as empty,
// which the polling for the ready line relies on while the child has not yet created its output.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 12 random bytes become 24 hexadecimal digits after the prefix, so finding the text anywhere
// later means a leak and not a chance match.
std::string unique_text(std::string_view prefix) {
  std::vector<unsigned char> bytes(12);
  EXPECT_TRUE(secure_random(bytes));
  return std::string(prefix) + hex_encode(bytes);
}

// One run of varnel-web with its data folder, temporary folder, standard output and error in
// the given places.
class ProgramRun {
 public:
  // Starts the program as a child and returns once its ready line has given the port and token, or
  // when the wait runs out; callers must check ready() before call().
  ProgramRun(const fs::path& data, const fs::path& tmp, const fs::path& out, const fs::path& err) {
    outputs.push_back(out);
    outputs.push_back(err);
    pid_ = fork();
    if (pid_ == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      // Both folders are redirected so that what the program and SQLite write there lands where
      // the test searches at the end.
      setenv("VARNEL_DATA_DIR", data.c_str(), 1);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("SQLITE_TMPDIR", tmp.c_str(), 1);
      execl(VARNEL_WEB_BINARY, VARNEL_WEB_BINARY, "--port", "0", "--no-open", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child at once, without running the exit
      // handlers and stream flushes it inherited from the test process.
      _exit(127);
    }
    const std::regex ready(R"(Varnel is running at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))");
    // Up to 400 looks, 25 ms apart, give the program about ten seconds to start. After that port_
    // is still 0 and ready() answers false.
    for (int i = 0; i < 400 && port_ == 0; ++i) {
      std::smatch m;
      const std::string text = read_file(out);
      if (std::regex_search(text, m, ready)) {
        port_ = std::stoi(m[1]);
        token_ = m[2];
      } else {
        usleep(25 * 1000);
      }
    }
  }
  // Waiting for the exit matters as much as the signal: the next run opens the same data folder,
  // and the output files are complete only once the process has gone.
  ~ProgramRun() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool ready() const { return port_ > 0; }

  // The answer's body as the page receives it; every answer is also kept for the final check.
  std::string call(const std::string& command, const Json& args) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120, 0);
    auto r = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + token_}}, args.dump(), "application/json");
    if (!r) {
      // The empty string returned here would satisfy the EXPECT_NE checks on wrong passphrases, so
      // a missing answer is recorded as a failure of its own.
      ADD_FAILURE() << command << " got no answer";
      return "";
    }
    answers += r->body;
    return r->body;
  }

  // Static, so that the answers and output paths of all runs outlive the objects and can be
  // searched together after the last program has ended.
  static inline std::string answers;
  static inline std::vector<fs::path> outputs;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

// Every way the secret might be written: as given, in hexadecimal of either case, as raw bytes.
std::vector<std::string> forms_of(std::string_view secret) {
  // For "ab" the forms are "ab", "AB" and "6162". A key that is already hexadecimal text gets its
  // other letter case from the second form.
  std::vector<std::string> forms{std::string(secret)};
  std::string upper(secret);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  forms.push_back(upper);
  forms.push_back(hex_encode(std::span(reinterpret_cast<const unsigned char*>(secret.data()), secret.size())));
  return forms;
}

// Three runs share one data folder: the first sets it up and makes and imports a backup, the
// second unlocks it and remembers the key, the third opens with that key and forgets it. Each
// block's end stops its program before the next starts, and the search begins after the last.
TEST(SecretCanary, NoPassphraseOrKeyLeavesTheProcessInTheClear) {
  const fs::path root = fs::temp_directory_path() / ("varnel-canary-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path data = root / "data", tmp = root / "tmp";
  auto out = [&](int run) { return root / ("stdout-" + std::to_string(run) + ".txt"); };
  auto err = [&](int run) { return root / ("stderr-" + std::to_string(run) + ".txt"); };
  fs::create_directories(data);
  fs::create_directories(tmp);
  fs::create_directories(data / "webview");

  const std::string passphrase = unique_text("canary master ");
  const std::string backup_passphrase = unique_text("canary backup ");
  const std::string ok_null = R"({"ok":null})";
  const fs::path backup = tmp / "books.varnel-backup";
  {
    ProgramRun run(data, tmp, out(1), err(1));
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.call("db_setup_portable", {{"passphrase", passphrase}, {"remember", false}}), ok_null);
    run.call("db_execute",
             {{"sql", "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ($1, $2, 'personal', 1, 1)"},
              {"params", Json::array({"book_canary", "Canary"})}});
    ASSERT_EQ(run.call("backup_database", {{"destPath", backup.string()}, {"passphrase", backup_passphrase}}), ok_null);
    // The wrong passphrase is the right one plus a letter, so an error message that repeated the
    // rejected input would still contain the secret and be caught by the search.
    EXPECT_NE(run.call("import_database",
                       {{"srcPath", backup.string()}, {"passphrase", backup_passphrase + "x"}, {"nameSuffix", " (2)"}}),
              ok_null);
    EXPECT_EQ(run.call("import_database",
                       {{"srcPath", backup.string()}, {"passphrase", backup_passphrase}, {"nameSuffix", " (2)"}}),
              R"({"ok":1})");
    // The result is not compared; the answer still joins the text that is searched.
    run.call("revert_to_snapshot", Json::object());
  }
  {
    ProgramRun run(data, tmp, out(2), err(2));
    ASSERT_TRUE(run.ready());
    EXPECT_NE(run.call("db_unlock", {{"passphrase", passphrase + "x"}, {"remember", false}}), ok_null);
    EXPECT_EQ(run.call("db_unlock", {{"passphrase", passphrase}, {"remember", true}}), ok_null);
  }
  {
    ProgramRun run(data, tmp, out(3), err(3));  // opened with the remembered key
    ASSERT_TRUE(run.ready());
    EXPECT_NE(run.call("db_status", Json::object()).find(R"("locked":false)"), std::string::npos);
    EXPECT_EQ(run.call("db_forget_on_this_machine", Json::object()), ok_null);
  }

  auto meta = read_portable_meta(data / "varnel.portable.json");
  ASSERT_TRUE(meta) << meta.error();
  auto salt = hex_decode(meta->salt_hex);
  ASSERT_TRUE(salt);
  KeyBytes key;
  // The key lives in the other process, so it is derived again here from the passphrase and the
  // salt stored in the data folder.
  ASSERT_TRUE(derive_key(passphrase, *salt, key));
  const SecretText key_hex = key_text(key);

  std::vector<std::pair<std::string, std::string>> secrets;  // what, form
  for (const auto& f : forms_of(passphrase)) secrets.emplace_back("passphrase", f);
  for (const auto& f : forms_of(backup_passphrase)) secrets.emplace_back("backup passphrase", f);
  for (const auto& f : forms_of(key_hex.view())) secrets.emplace_back("key text", f);
  // The key is also sought as raw bytes, since a binary file could hold it without any hexadecimal
  // text.
  secrets.emplace_back("key bytes", std::string(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()));

  std::vector<std::pair<std::string, std::string>> places{{"the answers", ProgramRun::answers}};
  for (const auto& p : ProgramRun::outputs) places.emplace_back(p.filename().string(), read_file(p));
  std::size_t files = 0;
  for (const fs::path& folder : {data, tmp}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      places.emplace_back(entry.path().string(), read_file(entry.path()));
      ++files;
    }
  }
  // Guards against an empty search: with no files to read, the checks below would pass without
  // proving anything.
  EXPECT_GE(files, 3u) << "database, key file and backup at least";
  // Likewise shows that the captured output holds what the program really printed.
  EXPECT_NE(read_file(out(3)).find("Varnel is running at"), std::string::npos);
  for (const auto& [place, bytes] : places) {
    for (const auto& [what, form] : secrets) {
      // The message names the kind of secret and the place, not the secret itself.
      EXPECT_EQ(bytes.find(form), std::string::npos) << "the " << what << " is in " << place;
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace varnel
