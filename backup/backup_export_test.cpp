#include "backup/backup_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup/backup_test_support.h"
#include "storage/database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::LiveStore;

struct RefusedExport {
  const char* name;
  std::string dest;
  std::string passphrase;
  std::string message;
};

TEST(BackupExport, RefusesBadInputBeforeTouchingTheDisk) {
  LiveStore live;
  const std::string dest = (live.dir / "x.varnelbackup").string();
  const std::vector<RefusedExport> cases = {
      {"only spaces", "   ", "long enough pass", "no destination chosen"},
      {"empty path", "", "long enough pass", "no destination chosen"},
      {"ideographic spaces and a tab", "\xE3\x80\x80\t\xE3\x80\x80", "long enough pass", "no destination chosen"},
      {"seven characters", dest, "1234567", "passphrase must be at least 8 characters"},
      {"seven three-byte characters", dest,
       "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9"
       "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9",
       "passphrase must be at least 8 characters"},
      {"blank path wins over short passphrase", " ", "short", "no destination chosen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = backup_database(*live.state, c.dest, SecretText(c.passphrase));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_FALSE(fs::exists(live.dir / "x.varnelbackup"));
}

TEST(BackupExport, LockedStorageFailsAndCreatesNoFile) {
  test::ScratchDir dir;
  StorageState locked;
  locked.db_path = dir / "varnel.db";
  const auto dest = dir / "b.varnelbackup";
  const auto r = backup_database(locked, dest.string(), SecretText("long enough pass"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "database is locked");
  EXPECT_FALSE(fs::exists(dest));
}

TEST(BackupExport, CopiesEveryRowAndStampsTheSchemaVersion) {
  LiveStore live;
  test::seed_books(live.db());
  const auto dest = live.dir / "full.varnelbackup";
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(test::kPassphrase)).has_value());

  const auto file = test::open_with_passphrase(dest, test::kPassphrase);
  EXPECT_EQ(test::one(file->db, "PRAGMA user_version"), "8");
  EXPECT_EQ(test::dump_all(file->db), test::dump_all(live.db()));
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book WHERE deleted_at IS NOT NULL"), "Old");
  // The live connection keeps no attachment.
  EXPECT_EQ(test::rows(live.db(), "SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq"),
            (std::vector<std::string>{"main"}));
}

TEST(BackupExport, PassphraseOfEightMultiByteCharactersIsEnough) {
  LiveStore live;
  const std::string eight_rupee_signs =
      "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9"
      "\xE2\x82\xB9\xE2\x82\xB9";
  const std::string exactly_eight = "12345678";
  for (const auto& pass : {eight_rupee_signs, exactly_eight}) {
    const auto dest = live.dir / "b.varnelbackup";
    ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(pass)).has_value()) << pass;
    const auto file = test::open_with_passphrase(dest, pass);
    EXPECT_EQ(test::one(file->db, "SELECT count(*) FROM sqlite_master WHERE name = 'book'"), "1");
  }
}

TEST(BackupExport, QuotesInPathAndPassphraseSurvive) {
  LiveStore live("it's 'quoted'");
  test::seed_books(live.db());
  const auto dest = live.dir / "Shop's backup '24.varnelbackup";
  const std::string pass = "it's a 'secret'";
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(pass)).has_value());
  const auto file = test::open_with_passphrase(dest, pass);
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book WHERE id = 'book_shop'"), "Shop's");
}

TEST(BackupExport, PathWithLeadingSpacesIsUsedAsGiven) {
  LiveStore live;
  const auto dest = live.dir.path().string() + "/  spaced.varnelbackup";
  ASSERT_TRUE(backup_database(*live.state, dest, SecretText(test::kPassphrase)).has_value());
  EXPECT_TRUE(fs::exists(live.dir / "  spaced.varnelbackup"));
}

TEST(BackupExport, ReplacesAnExistingFileEvenWhenReadOnly) {
  LiveStore live;
  const auto dest = live.dir / "b.varnelbackup";
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText("first passphrase")).has_value());
  ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
  test::exec(live.db(),
             "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_new', 'N', 'personal', 1, 1)");

  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText("second passphrase")).has_value());
  const auto file = test::open_with_passphrase(dest, "second passphrase");
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book"), "N");

  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dest.c_str(), &old, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  test::exec(old, "PRAGMA key = 'first passphrase'");
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(old, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr), SQLITE_NOTADB);
  sqlite3_finalize(stmt);
  sqlite3_close(old);
}

TEST(BackupExport, UnwritableDestinationFailsWithTheEngineText) {
  LiveStore live;
  struct Case {
    const char* name;
    fs::path dest;
  };
  fs::create_directories(live.dir / "a folder" / "inside");
  const std::vector<Case> cases = {
      {"missing folder", live.dir / "no such folder" / "b.varnelbackup"},
      {"a folder that cannot be removed", live.dir / "a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = backup_database(*live.state, c.dest.string(), SecretText(test::kPassphrase));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "could not create backup file: unable to open database: " + c.dest.string());
    EXPECT_EQ(test::rows(live.db(), "SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq"),
              (std::vector<std::string>{"main"}));
  }
}

TEST(BackupExport, LeavesTheLiveDatabaseUnchanged) {
  LiveStore live;
  test::seed_books(live.db());
  const auto before = test::dump_all(live.db());
  ASSERT_TRUE(backup_database(*live.state, (live.dir / "b.varnelbackup").string(), SecretText(test::kPassphrase)).has_value());
  EXPECT_EQ(test::dump_all(live.db()), before);
  // And it still opens with its own key, not the backup passphrase.
  auto slot = live.state->connection.lock();
  (**slot)->close();
  EXPECT_TRUE(open_database(live.state->db_path, test::kLiveKey).has_value());
}

}  // namespace
}  // namespace varnel
