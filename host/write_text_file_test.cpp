/*
 * Runs the write_text_file command through the bridge, so its argument checks and error texts are
 * tested together with the write itself. The fixture makes a temporary folder with a data folder
 * inside it and points the storage state's paths there, without opening a database. run dispatches
 * one call and hands back its outcome; the tests compare that outcome and then read the disk,
 * since a refused write must also leave earlier files and folder listings as they were.
 */
#include "storage/write_text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/commands.h"
#include "host/host_commands.h"
#include "storage/file_fault_test_support.h"
#include "storage/storage_state.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

class WriteTextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side apart. Tests in one process share
    // the name, which works because TearDown removes the folder after each.
    dir_ = fs::temp_directory_path() / ("varnel-wtf-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    data_ = dir_ / "data";
    fs::create_directories(data_);
    state_.db_path = data_ / "varnel.db";
    state_.key_file_path = data_ / "varnel.portable.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    // Binary mode, so CR LF is compared as it is on disk. A missing file reads as an empty string,
    // so an empty result alone does not prove that the file exists.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Through the bridge, as the page calls it.
  CommandOutcome run(const Json& args) {
    CommandOutcome out;
    CommandTable table;
    register_host_commands(table);
    // The callback fills a local by reference, so the command has to answer before
    // dispatch_command returns. The bool only tells whether the name was found; a failed write is
    // reported in out.
    const bool known = dispatch_command(table, &state_, "write_text_file", args,
                                        [&out](const CommandOutcome& o) { out = o; });
    EXPECT_TRUE(known);
    return out;
  }

  fs::path dir_;
  fs::path data_;  // the data folder, beside the places the tests write to
  StorageState state_;
};

TEST_F(WriteTextFile, RefusesUnusablePathsWithTheirMessages) {
  struct Case {
    std::string path;
    std::string error;
  };
  // Blank covers Unicode spaces as well as ASCII ones, and a path of slashes alone names no file.
  // The last two texts carry the system's own reason and number: 2 for a missing folder, 21 for a
  // directory.
  const Case cases[] = {
      {"", "no file path provided"},
      {"   ", "no file path provided"},
      {"\t\n", "no file path provided"},
      {"\xE3\x80\x80", "no file path provided"},          // ideographic space
      {"\xC2\xA0 \xE2\x80\x83", "no file path provided"},  // no-break space, em space
      {"/", "invalid file path"},
      {"//", "invalid file path"},
      {(dir_ / "missing" / "out.csv").string(), "could not write file: No such file or directory (os error 2)"},
      {dir_.string(), "could not write file: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    auto out = run(Json{{"path", c.path}, {"contents", "x"}});
    ASSERT_FALSE(out) << c.path;
    EXPECT_EQ(out.error(), c.error) << c.path;
  }
  // The refused write must not have created the missing folder on the way.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(WriteTextFile, WritesExactUtf8BytesWithoutBomOrLineEndingChanges) {
  const fs::path p = dir_ / "export.csv";
  // The literal is split after \xB9 because a hex escape takes in every hex digit that follows,
  // and the 2 of the amount would become part of it. The text mixes CR LF with a bare LF to show
  // that neither is changed.
  const std::string text = "date,amount\r\n2026-01-05,\xE2\x82\xB9" "2,845.50\nlast line without newline";
  auto out = run(Json{{"path", p.string()}, {"contents", text}});
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(to_json_text(*out), "null");
  EXPECT_EQ(read(p), text);
}

TEST_F(WriteTextFile, EmptyContentsTruncatesAnExistingFile) {
  const fs::path p = dir_ / "old.csv";
  // The unnamed stream closes at the end of this statement, so the old contents are on disk before
  // the command runs.
  std::ofstream(p) << "previous contents that must go";
  ASSERT_TRUE(run(Json{{"path", p.string()}, {"contents", ""}}));
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(fs::file_size(p), 0u);
}

TEST_F(WriteTextFile, PathIsUsedAsGivenWithoutTrimming) {
  // The trailing space ends the whole path, so a trimmed path would create another file and the
  // read below would give an empty string.
  const fs::path p = dir_ / " spaced name.csv ";
  ASSERT_TRUE(run(Json{{"path", p.string()}, {"contents", "a"}}));
  EXPECT_EQ(read(p), "a");
}

// A full disk in the middle of the write keeps the earlier file whole; the text is written
// beside it and only a complete file takes its place.
TEST_F(WriteTextFile, FullDiskLeavesTheEarlierFileWhole) {
  const fs::path p = dir_ / "transactions.csv";
  const std::string earlier(121'600, 'o');
  std::ofstream(p, std::ios::binary) << earlier;
  {
    // Set after the earlier file is written, because its 121,600 bytes are also above the limit of
    // 65,536. The new 200,000 bytes cannot fit, and the block ends before the checks below.
    const test::FileSizeLimit full(64 * 1024);
    EXPECT_EQ(run(Json{{"path", p.string()}, {"contents", std::string(200'000, 'n')}}).error(),
              "could not write file: File too large (os error 27)");
  }
  EXPECT_EQ(read(p), earlier);
  // The folder's listing shows that the partly written text was not left behind under another
  // name.
  EXPECT_EQ(test::names_in(dir_), (std::set<std::string>{"data", "transactions.csv"}));
}

TEST_F(WriteTextFile, ReplacingKeepsTheModeAndWritesThroughALink) {
  const fs::path target = dir_ / "real.csv";
  std::ofstream(target) << "old";
  // A mode unlike the common default of 0644, so a replacement file that did not take over the old
  // one's mode would show.
  fs::permissions(target, fs::perms(0640));
  fs::create_symlink(target, dir_ / "link.csv");
  ASSERT_TRUE(run(Json{{"path", (dir_ / "link.csv").string()}, {"contents", "new"}}));
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(test::mode_of(target), 0640);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
  EXPECT_EQ(test::names_in(dir_), (std::set<std::string>{"data", "link.csv", "real.csv"}));
}

// The running program keeps writing to its own files: a text put in their place would be lost
// with every later change, and the next start could not open the store.
TEST_F(WriteTextFile, RefusesEveryPlaceInsideTheDataFolderLinksResolved) {
  for (const char* name : {"varnel.db", "varnel.portable.json"}) std::ofstream(data_ / name) << "precious";
  fs::create_directories(data_ / "webview");
  fs::create_symlink(data_ / "varnel.db", dir_ / "innocent.csv");
  fs::create_symlink(data_, dir_ / "data-link");
  // Covers names that exist and names that do not, a subfolder, a path through "..", a link to the
  // file and a link to the folder. The folder "other" is not created, so that path has to be
  // resolved even though one of its parts is missing.
  const fs::path inside[] = {
      data_ / "varnel.db",
      data_ / "varnel.portable.json",
      data_ / "export.csv",
      data_ / "webview" / "export.csv",
      dir_ / "other" / ".." / "data" / "varnel.db",
      dir_ / "innocent.csv",
      dir_ / "data-link" / "varnel.db",
  };
  for (const fs::path& path : inside) {
    auto out = run(Json{{"path", path.string()}, {"contents", "lost"}});
    ASSERT_FALSE(out) << path;
    EXPECT_EQ(out.error(), "a file cannot be saved in the data folder; choose another place") << path;
  }
  EXPECT_EQ(read(data_ / "varnel.db"), "precious");
  EXPECT_EQ(read(data_ / "varnel.portable.json"), "precious");
  EXPECT_EQ(test::names_in(data_), (std::set<std::string>{"varnel.db", "varnel.portable.json", "webview"}));

  // A name that only begins like the folder is another place.
  ASSERT_TRUE(run(Json{{"path", (dir_ / "data-export.csv").string()}, {"contents", "kept"}}));
  EXPECT_EQ(read(dir_ / "data-export.csv"), "kept");
}

TEST_F(WriteTextFile, MissingArgumentsUseTheBridgeText) {
  // A null value is reported in the same words as an absent key.
  EXPECT_EQ(run(Json{{"contents", "a"}}).error(),
            "invalid args `path` for command `write_text_file`: command write_text_file missing required key path");
  EXPECT_EQ(run(Json{{"path", "/tmp/x"}, {"contents", nullptr}}).error(),
            "invalid args `contents` for command `write_text_file`: command write_text_file missing required key "
            "contents");
}

}  // namespace
}  // namespace varnel
