// The CSV import runs' table: made at open beside the schema, the version unchanged.

#include "storage/csv_import_table.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/database.h"
#include "storage/schema.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::one;
using test::TempDir;

// Checks that opening a database adds the csv_import table without touching the schema version,
// and that a run stored there survives another open. kAddRun serves both tests: with book_1
// present it must succeed, without it the reference must refuse it.
constexpr const char* kAddRun =
    "INSERT INTO csv_import (id, book_id, stamp, row_ids, created_at, updated_at) "
    "VALUES ('imp_1', 'book_1', 7, '[\"txn_a\"]', 1, 1)";

TEST(CsvImportTable, IsMadeAtOpenOnAnOlderFileWhoseVersionAndRowsStay) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  {
    // Builds the older file by hand: the migrations' statements, then the version, but no
    // csv_import table.
    Connection db = test::open_keyed_by_hand(path);
    for (const Migration& m : MIGRATIONS) {
      for (std::string_view statement : m.statements) exec(db.get(), std::string(statement));
    }
    exec(db.get(), "PRAGMA user_version = 8");
    exec(db.get(),
         "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1)");
  }
  {
    Connection db = test::open_or_fail(path);
    EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
    exec(db.get(), kAddRun);
  }
  // Opening again keeps the run, so its undo outlives a restart.
  Connection again = test::open_or_fail(path);
  // The closing 1 is the IS NULL test: this run has no written ids yet.
  EXPECT_EQ(one(again.get(), "SELECT row_ids || '|' || stamp || '|' || (written_ids IS NULL) FROM csv_import"),
            "[\"txn_a\"]|7|1");
  EXPECT_EQ(one(again.get(), "PRAGMA user_version"), "8");
}

TEST(CsvImportTable, BelongsToABook) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  char* error = nullptr;
  // No book was inserted, so book_1 refers to nothing.
  EXPECT_NE(sqlite3_exec(db.get(), kAddRun, nullptr, nullptr, &error), SQLITE_OK);
  EXPECT_EQ(std::string(error != nullptr ? error : ""), "FOREIGN KEY constraint failed");
  // sqlite3_exec allocates the message and the caller frees it; freeing NULL does nothing.
  sqlite3_free(error);
}

}  // namespace
}  // namespace varnel
