// The budget tables: made at open beside the migrated schema, never changing its version; their
// references and the one-live-row-per-month rule held by the database.

#include "storage/budget_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/database.h"
#include "storage/schema.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::make_migrated_by_hand;
using test::one;
using test::rows;
using test::TempDir;

// These tests put a database in a temporary folder, open it the way the program does, and then ask
// SQLite itself what came of it: its catalogue, its constraint results or its query plan. Budget
// rows need a book and a category to refer to, so kBookAndCategory goes in before insert_budget is
// used for a row that should succeed. Statements meant to be refused go through exec_code, which
// hands back the result code for comparison.
const std::vector<std::string> kBudgetObjects = {
    "budget", "budget_idx_category_month", "budget_rollover"};

// Lists tables and indexes alike. The indexes SQLite makes itself for the primary keys are named
// sqlite_autoindex_..., so the prefix leaves them out, and sorting by name makes the result
// comparable with a fixed list.
std::vector<std::string> budget_objects(sqlite3* db) {
  return rows(db, "SELECT name FROM sqlite_master WHERE name LIKE 'budget%' ORDER BY name");
}

// The book comes first because the category row names it.
constexpr const char* kBookAndCategory =
    "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
    "INSERT INTO category (id, book_id, name, kind, created_at, updated_at) "
    "VALUES ('cat_1', 'book_1', 'Groceries', 'expense', 1, 1);";

// The values are pasted between quotes unescaped, so they must hold no apostrophe. Amount and
// times are fixed; only the id, the two references and the month vary between rows.
std::string insert_budget(const std::string& id, const std::string& book, const std::string& category,
                          const std::string& month) {
  return "INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at) VALUES ('" + id +
         "', '" + book + "', '" + category + "', '" + month + "', 1200000, 1, 1)";
}

// Gives the bare result code and collects no text, so a caller wanting the reason reads
// sqlite3_errmsg before using the connection again. Comparing with SQLITE_CONSTRAINT works only
// while extended result codes are off.
int exec_code(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

TEST(BudgetTables, AFileWithoutThemGainsThemAtOpenAndKeepsItsVersionAndRows) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  make_migrated_by_hand(path, kBookAndCategory);
  {
    // The inner scope closes this connection before the file is opened again below.
    Connection db = test::open_keyed_by_hand(path);
    EXPECT_EQ(budget_objects(db.get()), std::vector<std::string>{});
  }
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(budget_objects(db.get()), kBudgetObjects);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
  EXPECT_EQ(one(db.get(), "SELECT name FROM category"), "Groceries");
  exec(db.get(), insert_budget("bud_1", "book_1", "cat_1", "2025-04"));
  // Moving an empty Connection in closes the old handle, so the next open reads the file with no
  // earlier connection still holding it.
  db = Connection();
  // Opening again finds them, and what they hold, as they were.
  Connection again = test::open_or_fail(path);
  EXPECT_EQ(budget_objects(again.get()), kBudgetObjects);
  EXPECT_EQ(one(again.get(), "SELECT month || ' ' || amount_minor FROM budget"), "2025-04 1200000");
}

TEST(BudgetTables, ReferToTheirBookAndCategory) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  exec(db.get(), kBookAndCategory);
  // Each statement has just one missing parent, so the four references of the two tables are
  // tested one by one.
  const std::string refused[] = {
      insert_budget("bud_1", "book_none", "cat_1", "2025-04"),
      insert_budget("bud_2", "book_1", "cat_none", "2025-04"),
      "INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at) "
      "VALUES ('cat_none', 'book_1', 1, 1, 1)",
      "INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at) "
      "VALUES ('cat_1', 'book_none', 1, 1, 1)",
  };
  for (const auto& sql : refused) {
    EXPECT_EQ(exec_code(db.get(), sql), SQLITE_CONSTRAINT) << sql;
    // The code alone would also fit a unique or NOT NULL failure; the message shows it was the
    // reference.
    EXPECT_NE(std::string(sqlite3_errmsg(db.get())).find("FOREIGN KEY constraint failed"), std::string::npos);
  }
  EXPECT_EQ(one(db.get(), "SELECT count(*) FROM budget"), "0");
}

TEST(BudgetTables, HoldOneLiveRowPerCategoryAndMonth) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  exec(db.get(), kBookAndCategory);
  exec(db.get(), insert_budget("bud_1", "book_1", "cat_1", "2025-04"));
  // The id is new, so the refusal comes from the unique index on category and month, not from the
  // primary key.
  EXPECT_EQ(exec_code(db.get(), insert_budget("bud_2", "book_1", "cat_1", "2025-04")), SQLITE_CONSTRAINT);
  // Another month is another row; a deleted row no longer holds its month.
  exec(db.get(), insert_budget("bud_3", "book_1", "cat_1", "2025-06"));
  // The index covers only rows whose deleted_at is NULL, so this update takes bud_1 out of it and
  // bud_4 can have 2025-04.
  exec(db.get(), "UPDATE budget SET deleted_at = 5 WHERE id = 'bud_1'");
  exec(db.get(), insert_budget("bud_4", "book_1", "cat_1", "2025-04"));
  // By month, bud_4 (2025-04) comes before bud_3 (2025-06), though it was inserted later.
  EXPECT_EQ(rows(db.get(), "SELECT id FROM budget WHERE deleted_at IS NULL ORDER BY month"),
            (std::vector<std::string>{"bud_4", "bud_3"}));
}

// Budget tables are an extra to the open: when they cannot be made, the database must still open
// with its version unchanged.
TEST(BudgetTables, OneThatCannotBeMadeDoesNotFailTheOpen) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  // An index already holds the table's name, so its CREATE fails.
  make_migrated_by_hand(path, "CREATE INDEX budget ON book (name)");
  const auto db = open_database(path, test::kKey);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(one(db->get(), "PRAGMA user_version"), "8");
  // Running the step again by hand brings out the error that the open did not return. rfind with
  // position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(create_budget_tables(db->get()).error().rfind("could not create budget tables: ", 0), 0u);
}

// A month's (or a year's) spending by category is one range of the report index, never a walk of the book.
TEST(BudgetTables, SpendingByMonthAndCategoryReadsOnlyItsIndex) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  const auto plan = rows(db.get(),
                         "EXPLAIN QUERY PLAN SELECT substr(date, 1, 7) AS month, category_id, SUM(amount_minor) "
                         "FROM transaction_ WHERE book_id = 'b' AND type = 'expense' AND date >= '2025-04-01' "
                         "AND date <= '2026-03-31' AND deleted_at IS NULL GROUP BY month, category_id");
  // A plan can have several steps; joined, one search covers them all and a failure prints the
  // whole plan.
  std::string joined;
  for (const auto& step : plan) joined += step + " | ";
  EXPECT_NE(joined.find("COVERING INDEX report_idx_txn_book_type_date "
                        "(book_id=? AND type=? AND deleted_at=? AND date>? AND date<?)"),
            std::string::npos)
      << joined;
}

}  // namespace
}  // namespace varnel
