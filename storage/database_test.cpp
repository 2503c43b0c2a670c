// Opening the encrypted database: key, key check, settings and the migrations.

#include "storage/database.h"

#include <gtest/gtest.h>

#include "storage/schema.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::kKey;
using test::kOtherKey;
using test::one;
using test::rows;
using test::TempDir;

// The closing semicolon lets a test append further statements after this row. Rows in the other
// tables name this book through book_id, so it has to go in first.
constexpr const char* kInsertBook =
    "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);";

// A keyed file as an older release left it: the migrations up to `version`, then `then_sql`.
void make_database_at_version(const std::filesystem::path& path, std::int64_t version,
                              const std::string& then_sql = "") {
  // Opened by hand because open_database would run every pending migration at once and leave no
  // older version to test.
  Connection db = test::open_keyed_by_hand(path);
  sqlite3* raw = db.get();
  for (const Migration& m : MIGRATIONS) {
    // Stopping here relies on MIGRATIONS being in ascending order of version. With version 4, the
    // first entry numbered 5 or more ends the loop.
    if (m.version > version) break;
    for (std::string_view statement : m.statements) exec(raw, std::string(statement));
  }
  // The statements of a migration do not set the version themselves; migrate_one does that in a
  // step of its own. Without this line the next open would read the old number and run the same
  // migrations again.
  exec(raw, "PRAGMA user_version = " + std::to_string(version));
  if (!then_sql.empty()) exec(raw, then_sql);
}

// Covers a first open from nothing to finished store: each connection setting is read back from
// the engine, then the file is looked at as plain bytes.
TEST(OpenDatabase, NewPathIsCreatedEncryptedAndMigratedToVersionEight) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  Connection db = test::open_or_fail(path);
  ASSERT_TRUE(db);
  // 8 is the version of the last migration, so a new migration changes this number here and in the
  // other tests that expect it.
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
  EXPECT_EQ(one(db.get(), "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(one(db.get(), "PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(one(db.get(), "PRAGMA cache_size"), "-32768");  // KiB: decrypted pages kept for the reads
  EXPECT_EQ(one(db.get(), "PRAGMA cipher_version"), "4.5.5 community");
  // Lets go of the connection before the file is read from outside the engine.
  db = Connection();
  const std::string bytes = test::file_bytes(path);
  ASSERT_GE(bytes.size(), 16u);
  // An unencrypted SQLite file starts with these 15 characters and a zero byte. The size check
  // above keeps substr within the bytes that were read.
  EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");
}

// Uses a missing index as the marker: it is dropped after the first open, and a repeated migration
// would bring it back.
TEST(OpenDatabase, ReopeningWithTheSameKeyRunsNoMigration) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  {
    Connection db = test::open_or_fail(path);
    // Migration 5 would create this index again if it ran a second time.
    exec(db.get(), std::string("DROP INDEX idx_lending_book;") + kInsertBook);
  }
  Connection db = test::open_or_fail(path);
  // The stored version is already 8, so migrate skips each entry, and the later index and table
  // steps do not make this index either.
  EXPECT_EQ(one(db.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'idx_lending_book'"), "0");
  EXPECT_EQ(one(db.get(), "SELECT name FROM book"), "Home");
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
}

TEST(OpenDatabase, AnotherKeyIsRefusedAndTheFileIsLeftAlone) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  // The returned connection is a temporary that goes at the end of this statement, so the bytes
  // read next are those of a closed file.
  test::open_or_fail(path);
  const std::string before = test::file_bytes(path);
  const auto db = open_database(path, kOtherKey);
  ASSERT_FALSE(db);
  // Setting a well-formed key succeeds even when it is the wrong one; the first read of
  // sqlite_master is what fails. The engine's code here is not SQLITE_CORRUPT, so
  // key_check_failure passes the text through unchanged.
  EXPECT_EQ(db.error(), "database is unreadable (wrong key?): file is not a database");
  EXPECT_EQ(test::file_bytes(path), before);
}

TEST(OpenDatabase, PlainUnencryptedFileFailsTheKeyCheck) {
  TempDir dir;
  const auto path = dir / "plain.db";
  {
    sqlite3* raw = nullptr;
    // No key is set on this connection, so the engine writes an ordinary readable file.
    ASSERT_EQ(sqlite3_open(path_text(path).c_str(), &raw), SQLITE_OK);
    Connection plain(raw);
    // Something has to be written, as an empty file would be taken for a new store under any key.
    exec(raw, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  }
  const std::string before = test::file_bytes(path);
  const auto db = open_database(path, kKey);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), "database is unreadable (wrong key?): file is not a database");
  EXPECT_EQ(test::file_bytes(path), before);
}

TEST(OpenDatabase, OpenFailuresNameTheirStep) {
  TempDir dir;
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string key;
    std::string error;
  };
  const Case cases[] = {
      {"folder missing", dir / "no-such-folder/varnel.db", kKey,
       "could not open database: unable to open database file"},
#ifndef _WIN32  // Windows paths are UTF-16: no such path can be made from text
      {"path not UTF-8", dir / "bad\xff.db", kKey, "could not open database: the path is not valid Unicode"},
#endif
      {"key too short", dir / "a.db", "abcd",
       "could not set encryption key: the key is not 64 lowercase hexadecimal characters"},
      {"key with a quote", dir / "b.db", std::string(63, 'a') + "'",
       "could not set encryption key: the key is not 64 lowercase hexadecimal characters"},
      {"upper-case key", dir / "c.db", std::string(64, 'A'),
       "could not set encryption key: the key is not 64 lowercase hexadecimal characters"},
  };
  for (const Case& c : cases) {
    const auto db = open_database(c.path, c.key);
    ASSERT_FALSE(db) << c.what;
    EXPECT_EQ(db.error(), c.error) << c.what;
  }
}

TEST(OpenDatabase, DatabaseFromALaterReleaseOpensUntouched) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  {
    Connection db = test::open_or_fail(path);
    // One above the newest migration, so migrate finds from_version >= migration.version for each
    // entry and runs none.
    exec(db.get(), "PRAGMA user_version = 9");
  }
  const std::string before = test::file_bytes(path);
  Connection db = test::open_or_fail(path);
  ASSERT_TRUE(db);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "9");
  db = Connection();
  // Equal bytes also show that the index and table steps after migrate write nothing when what
  // they make is already there.
  EXPECT_EQ(test::file_bytes(path), before);
}

TEST(OpenDatabase, MigrationFourTurnsEveryOtherCategoryKindIntoExpense) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  // Starting at version 3 makes migration 4 the first one to meet these rows. The six kinds are
  // three that it must keep (income, investment, expense) and three that it must turn into
  // expense.
  make_database_at_version(
      path, 3,
      std::string(kInsertBook) +
          "INSERT INTO category (id, book_id, name, kind, created_at, updated_at) VALUES "
          "('cat_1', 'book_1', 'a', 'planned', 1, 1), ('cat_2', 'book_1', 'b', 'loan', 1, 1), "
          "('cat_3', 'book_1', 'c', 'misc', 1, 1), ('cat_4', 'book_1', 'd', 'income', 1, 1), "
          "('cat_5', 'book_1', 'e', 'investment', 1, 1), ('cat_6', 'book_1', 'f', 'expense', 1, 1)");
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(rows(db.get(), "SELECT id, kind FROM category ORDER BY id"),
            (std::vector<std::string>{"cat_1|expense", "cat_2|expense", "cat_3|expense", "cat_4|income",
                                      "cat_5|investment", "cat_6|expense"}));
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
}

TEST(OpenDatabase, DatabaseAtVersionFourGainsTheLaterTablesAndColumns) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  make_database_at_version(path, 4, kInsertBook);
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
  EXPECT_EQ(rows(db.get(),
                 "SELECT name FROM sqlite_master WHERE type = 'table' "
                 "AND name IN ('lending', 'lending_repayment', 'to_pay') ORDER BY name"),
            (std::vector<std::string>{"lending", "lending_repayment", "to_pay"}));
  // ALTER TABLE adds a column at the end, so the highest cid is the newest column. A later
  // migration that adds another column to either table changes the expected name.
  EXPECT_EQ(one(db.get(), "SELECT name FROM pragma_table_info('transaction_') ORDER BY cid DESC LIMIT 1"),
            "lending_id");
  EXPECT_EQ(one(db.get(), "SELECT name FROM pragma_table_info('recurrence') ORDER BY cid DESC LIMIT 1"),
            "template_transfer_account_id");
  EXPECT_EQ(one(db.get(), "SELECT name FROM book"), "Home");
}

// A migration's statements and its version step commit together: a failure leaves the file at
// the version before, with none of that migration's statements in place.
TEST(OpenDatabase, FailedMigrationKeepsItsVersionAndRunsAgainFromItsFirstStatement) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  // The column migration 5 adds is already there, so its third statement fails.
  make_database_at_version(path, 4, "ALTER TABLE transaction_ ADD COLUMN lending_id TEXT");
  // The second attempt must stop at the same statement with the same text. Anything the first
  // attempt had left behind from migration 5 would be in its way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto db = open_database(path, kKey);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error(), "migration 5 failed: duplicate column name: lending_id");
  }
  // open_database cannot be used to look inside, because it fails on this file each time.
  Connection check = test::open_keyed_by_hand(path);
  sqlite3* raw = check.get();
  EXPECT_EQ(one(raw, "PRAGMA user_version"), "4");
  EXPECT_EQ(one(raw, "SELECT count(*) FROM sqlite_master WHERE name IN ('lending', 'idx_lending_book')"), "0");
  EXPECT_NE(sqlite3_get_autocommit(raw), 0);
}

// The key reads the first page, so the passphrase is right and the file itself is at fault: the
// message must say so, not send the person to retype a passphrase that was never wrong.
TEST(OpenDatabase, DamagedFileIsToldApartFromAWrongKey) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  {
    Connection db = test::open_or_fail(path);
    // The recursive query counts i from 1 to 500 and makes txn_1 to txn_500, which spreads the
    // data over many pages so that the cut below stays well away from the first one.
    exec(db.get(),
         std::string(kInsertBook) +
             "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) "
             "VALUES ('acc_1', 'book_1', 'Bank', 'bank', 1, 1);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
             "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
             "updated_at) SELECT 'txn_' || i, 'book_1', '2024-05-01', i, 'expense', 'acc_1', printf('row %05d', i), "
             "1, 1 FROM n;");
  }
  // Takes 4096 bytes off the end. The first page stays whole, so the right key still decrypts it,
  // and the engine then finds the rest of the file too short.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4096);
  const std::string before = test::file_bytes(path);

  const auto right = open_database(path, kKey);
  ASSERT_FALSE(right);
  // key_check_failure sees SQLITE_CORRUPT, strips the "wrong key?" prefix and wraps the remaining
  // engine text.
  EXPECT_EQ(right.error(), damaged_database_text("database disk image is malformed"));
  // The same damaged file under another key must still be reported as a key problem: the first
  // page does not decrypt, so the damage is never reached.
  const auto wrong = open_database(path, kOtherKey);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "database is unreadable (wrong key?): file is not a database");
  EXPECT_EQ(test::file_bytes(path), before);
}

}  // namespace
}  // namespace varnel
