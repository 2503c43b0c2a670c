// The holdings' units table: made at open beside the schema, the version unchanged; what it
// holds is checked by the database.

#include "storage/holding_units_table.h"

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

// The rows that the foreign keys of holding_units point to: txn_1 and its book, with the account
// and the investment the transaction itself names.
constexpr const char* kBookAndPurchase =
    "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
    "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) "
    "VALUES ('acc_1', 'book_1', 'Bank', 'bank', 1, 1);"
    "INSERT INTO investment (id, book_id, name, kind, created_at, updated_at) "
    "VALUES ('inv_1', 'book_1', 'Index fund', 'index', 1, 1);"
    "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, investment_id, created_at, "
    "updated_at) VALUES ('txn_1', 'book_1', '2024-04-01', 1000000, 'expense', 'acc_1', 'inv_1', 1, 1);";

// The units go into the SQL unquoted, so a test can pass a literal such as 0, -10000 or 1.5.
std::string insert_units(const std::string& txn, const std::string& units) {
  return "INSERT INTO holding_units (txn_id, book_id, units_e4, created_at, updated_at) VALUES ('" + txn +
         "', 'book_1', " + units + ", 1, 1)";
}

// Hands back the result code, so a test can expect a refusal.
int exec_code(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

TEST(HoldingUnitsTable, IsMadeAtOpenOnAnOlderFileWhoseVersionAndRowsStay) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  test::make_migrated_by_hand(path, kBookAndPurchase);
  {
    Connection db = test::open_keyed_by_hand(path);
    // Shows that the file starts without the table; the block then closes this connection before
    // the next open.
    EXPECT_EQ(one(db.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'holding_units'"), "0");
  }
  {
    Connection db = test::open_or_fail(path);
    EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
    // 1000005 is 100.0005 units, so the last digit shows that nothing is rounded. The insert works
    // because the open just above made the table.
    exec(db.get(), insert_units("txn_1", "1000005"));
  }
  // Opening once more runs the CREATE on a file that has the table, and the row must survive it.
  Connection again = test::open_or_fail(path);
  EXPECT_EQ(one(again.get(), "SELECT units_e4 FROM holding_units WHERE txn_id = 'txn_1'"), "1000005");
  EXPECT_EQ(one(again.get(), "PRAGMA user_version"), "8");
}

TEST(HoldingUnitsTable, HoldsOnlyWholePositiveTenThousandthsOfAnExistingTransaction) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  test::make_migrated_by_hand(path, kBookAndPurchase);
  Connection db = test::open_or_fail(path);
  // SQLite enforces foreign keys per connection and has them off by default; without this the row
  // for txn_none could be accepted.
  exec(db.get(), "PRAGMA foreign_keys = ON");
  EXPECT_NE(exec_code(db.get(), insert_units("txn_1", "0")), SQLITE_OK);
  EXPECT_NE(exec_code(db.get(), insert_units("txn_1", "-10000")), SQLITE_OK);
  // Integer affinity converts a real just when it has no fraction, so 1.5 stays a real and fails
  // the typeof check.
  EXPECT_NE(exec_code(db.get(), insert_units("txn_1", "1.5")), SQLITE_OK);
  EXPECT_NE(exec_code(db.get(), insert_units("txn_none", "10000")), SQLITE_OK);
  EXPECT_EQ(exec_code(db.get(), insert_units("txn_1", "15000")), SQLITE_OK);
  // One row per transaction: a second is refused, so a change is an update.
  EXPECT_NE(exec_code(db.get(), insert_units("txn_1", "20000")), SQLITE_OK);
  // The query has no WHERE, and the value is still that of the one accepted insert.
  EXPECT_EQ(one(db.get(), "SELECT units_e4 FROM holding_units"), "15000");
}

}  // namespace
}  // namespace varnel
