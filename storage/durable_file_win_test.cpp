// Durable files and the folder lock on Windows, in a folder whose name has "ü" and a space.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/durable_file.h"
#include "storage/folder_lock.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Each test works in a scratch folder of its own. The random number in the folder name keeps runs
// at the same time apart, and names() shows what the calls left there.
class DurableFileWin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / (L"varnel M\u00FCller " + std::to_wstring(random()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error code, a removal that fails leaves the folder behind instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Names stay wide, so a character outside the narrow code page can still be compared.
  std::set<std::wstring> names() const {
    std::set<std::wstring> out;
    for (const auto& entry : fs::directory_iterator(root_)) out.insert(entry.path().filename().native());
    return out;
  }
  fs::path root_;
};

TEST_F(DurableFileWin, ReplacesWholeAndLeavesNoTemporaryBehind) {
  const fs::path file = root_ / L"k\u00FCy file.json";
  ASSERT_TRUE(replace_file(file, "first"));
  ASSERT_TRUE(replace_file(file, "second, longer"));
  EXPECT_EQ(read_whole_file(file).value(), "second, longer");
  // A leftover from temporary_sibling, such as ".küy file.json.", 12 hex digits and ".tmp", would
  // show up as a second name.
  EXPECT_EQ(names(), (std::set<std::wstring>{L"k\u00FCy file.json"}));
}

TEST_F(DurableFileWin, ReplacesAReadOnlyFileAsLinuxDoes) {
  const fs::path file = root_ / L"b\u00FC.varnelbackup";
  ASSERT_TRUE(replace_file(file, "old"));
  // Windows refuses to replace or delete a file with this attribute by its ordinary calls, so
  // replace_file has to deal with it.
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(replace_file(file, "new"));
  EXPECT_EQ(read_whole_file(file).value(), "new");
  EXPECT_EQ(names().size(), 1u);
}

TEST_F(DurableFileWin, RefusesAnExistingFileWithTheSystemsError) {
  const fs::path file = root_ / "varnel.portable.json";
  ASSERT_TRUE(replace_file(file, "salt", {.refuse_existing = true}));
  const auto again = replace_file(file, "other", {.refuse_existing = true});
  ASSERT_FALSE(again);
  // The refusal must carry this number; move_into_place below answers ERROR_ALREADY_EXISTS for a
  // taken name.
  EXPECT_EQ(again.error(), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_whole_file(file).value(), "salt");
  EXPECT_EQ(names().size(), 1u);
}

TEST_F(DurableFileWin, MissingFileAnswersTheSystemNumber) {
  const auto read = read_whole_file(root_ / "none");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), ERROR_FILE_NOT_FOUND);
  // ERROR_FILE_NOT_FOUND is 2. The words before it come from the system and depend on its
  // language, so just the ending is compared.
  EXPECT_TRUE(os_error_text(read.error()).ends_with(" (os error 2)")) << os_error_text(read.error());
}

TEST_F(DurableFileWin, MovesRenamesAndLinks) {
  const fs::path a = root_ / "a.db";
  const fs::path b = root_ / L"\u00FC b.db";
  ASSERT_TRUE(replace_file(a, "A"));
  ASSERT_TRUE(replace_file(b, "B"));
  ASSERT_TRUE(sync_file(a));
  ASSERT_TRUE(sync_folder_of(a));
  // With true the move refuses the taken name, and a must survive that, because the next step
  // renames it over b.
  EXPECT_EQ(move_into_place(a, b, true).error(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(rename_entry(a, b));
  EXPECT_EQ(read_whole_file(b).value(), "A");
  EXPECT_FALSE(fs::exists(a));

  const fs::path second = root_ / L"\u00FC b.db.bak";
  ASSERT_TRUE(link_entry(b, second));
  EXPECT_EQ(read_whole_file(second).value(), "A");
  // The name is taken by now, and a link does not replace an entry as rename_entry does.
  EXPECT_FALSE(link_entry(b, second));
}

TEST_F(DurableFileWin, CreatesNestedFoldersAndRefusesAFileInTheWay) {
  const fs::path nested = fs::absolute(root_) / L"d\u00FCr one" / "two";
  ASSERT_TRUE(create_private_folders(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  ASSERT_TRUE(create_private_folders(nested));  // existing is fine
  ASSERT_TRUE(replace_file(root_ / "plain", "x"));
  // "plain" is a file, so no folder can be made beneath it.
  EXPECT_FALSE(create_private_folders(root_ / "plain" / "below"));
}

TEST_F(DurableFileWin, FolderLockHeldOnceAndFreedWithItsOwner) {
  auto first = lock_data_folder(root_);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->held());
  // LockFileEx ties a lock to its handle, so a second open in this same process is refused just as
  // another program would be.
  const auto second = lock_data_folder(root_);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "another Varnel is already using this data folder (" + path_text(root_) + ")");
  *first = FolderLock();
  // The assignment above closed the first handle, which freed the lock. The lock taken here is let
  // go at the end of the statement.
  EXPECT_TRUE(lock_data_folder(root_));
}

TEST_F(DurableFileWin, FolderLockInAMissingFolderSaysWhy) {
  const auto lock = lock_data_folder(root_ / "missing");
  ASSERT_FALSE(lock);
  // OPEN_ALWAYS creates a missing file but not its folder. The reason in the middle is the
  // system's own text, so the two ends are checked.
  EXPECT_TRUE(lock.error().starts_with("could not lock data dir: ") &&
              lock.error().ends_with(" (" + path_text(root_ / "missing") + ")"))
      << lock.error();
}

}  // namespace
}  // namespace varnel
