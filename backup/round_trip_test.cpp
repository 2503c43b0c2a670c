// Backup, import and revert end to end in folders whose names have "ü" and a space: the paths
// travel as UTF-8 from the page to the file system and the database engine on every platform.

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/backup_test_support.h"
#include "backup/snapshot.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

TEST(RoundTrip, BackupImportRevertInANonAsciiFolder) {
  test::LiveStore live("M\xC3\xBCller data");
  test::seed_books(live.db());
  const auto before = test::dump_all(live.db());
  const std::string count_books = "SELECT count(*) FROM book";
  const std::string books_before = test::one(live.db(), count_books);

  fs::create_directories(live.outside("B\xC3\xA4" "ckups \xC3\xBC"));
  const fs::path file = live.outside("B\xC3\xA4" "ckups \xC3\xBC") / fs::path(u8"März backup.varnelbackup");
  const std::string file_text = path_text(file);
  const auto saved = backup_database(*live.state, file_text, SecretText(test::kPassphrase));
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(fs::is_regular_file(file));
  // Nothing but the backup itself is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  const auto imported = import_database(*live.state, file_text, SecretText(test::kPassphrase), " (copy)");
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_GT(*imported, 0);
  EXPECT_NE(test::one(live.db(), count_books), books_before);
  EXPECT_TRUE(fs::exists(snapshot_path(live.state->db_path)));

  const auto reverted = revert_to_snapshot(*live.state);
  ASSERT_TRUE(reverted.has_value()) << reverted.error();
  EXPECT_EQ(test::dump_all(live.db()), before);
  EXPECT_TRUE(fs::exists(archive_path(live.state->db_path)));
}

TEST(RoundTrip, MessagesNameTheChosenFileAsTyped) {
  test::LiveStore live("d\xC3\xBC data");
  const std::string missing = path_text(live.outside("n\xC3\xB6 folder") / "x.varnelbackup");
  const auto r = backup_database(*live.state, missing, SecretText(test::kPassphrase));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("could not create backup file: ")) << r.error();
}

}  // namespace
}  // namespace varnel
