// The read indexes: made at open beside the migrated schema, never changing its version, and
// used by the reads they are for.

#include "storage/read_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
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

const std::vector<std::string> kReadIndexes = {
    "read_idx_txn_account ON transaction_ (account_id,type,amount_minor,deleted_at)",
    "read_idx_txn_account_date ON transaction_ (account_id,date,created_at,id,type,amount_minor,book_id,deleted_at)",
    "read_idx_txn_book_live ON transaction_ (book_id,deleted_at,date)",
    "read_idx_txn_investment_flows ON transaction_ (investment_id,type,date,amount_minor,book_id,deleted_at) "
    "WHERE investment_id IS NOT NULL",
    "read_idx_txn_loan_payments ON transaction_ (book_id,type,deleted_at,loan_id,date) WHERE loan_id IS NOT NULL",
    "read_idx_txn_recurrence ON transaction_ (recurrence_id) WHERE recurrence_id IS NOT NULL",
    "read_idx_txn_transfer_account ON transaction_ (transfer_account_id,type,amount_minor,deleted_at) WHERE "
    "transfer_account_id IS NOT NULL",
    "read_idx_txn_transfer_date ON transaction_ "
    "(transfer_account_id,date,created_at,id,amount_minor,account_id,book_id,deleted_at) WHERE "
    "transfer_account_id IS NOT NULL",
};

std::vector<std::string> read_indexes(sqlite3* db) {
  return rows(db,
              "SELECT name || ' ON ' || tbl_name || ' (' || (SELECT group_concat(name) FROM pragma_index_info(m.name)) "
              "|| ')' || iif(instr(sql, ' WHERE '), substr(sql, instr(sql, ' WHERE ')), '') "
              "FROM sqlite_master m WHERE type = 'index' AND name LIKE 'read_idx_%' ORDER BY name");
}

TEST(ReadIndexes, AreMadeAtOpenAndTheSchemaVersionStaysEight) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  EXPECT_EQ(read_indexes(db.get()), kReadIndexes);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
}

TEST(ReadIndexes, AFileWithoutThemGainsThemAndKeepsItsVersionAndRows) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  make_migrated_by_hand(path,
                        "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', "
                        "'personal', 1, 1)");
  {
    Connection db = test::open_keyed_by_hand(path);
    EXPECT_EQ(read_indexes(db.get()), std::vector<std::string>{});
  }
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(read_indexes(db.get()), kReadIndexes);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
  EXPECT_EQ(one(db.get(), "SELECT name FROM book"), "Home");
  db = Connection();
  // Opening again finds them there and changes nothing.
  Connection again = test::open_or_fail(path);
  EXPECT_EQ(read_indexes(again.get()), kReadIndexes);
}

TEST(ReadIndexes, OneAWiderIndexServesIsDroppedAtOpen) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  make_migrated_by_hand(path,
                        "CREATE INDEX read_idx_txn_investment ON transaction_ (investment_id, type, amount_minor, "
                        "book_id, deleted_at) WHERE investment_id IS NOT NULL");
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(read_indexes(db.get()), kReadIndexes);
}

TEST(ReadIndexes, OneThatCannotBeMadeDoesNotFailTheOpen) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  // A table already holds the first index's name, so its CREATE fails.
  make_migrated_by_hand(path, "CREATE TABLE read_idx_txn_account (x)");
  const auto db = open_database(path, test::kKey);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(one(db->get(), "PRAGMA user_version"), "8");
}

// The plans of the reads the indexes are for: the balances and counts read only their index, the
// rule's latest payment and a holding's rows are found by their index instead of walking the book.
TEST(ReadIndexes, ServeTheReadsTheyAreFor) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT SUM(CASE type WHEN 'income' THEN amount_minor ELSE -amount_minor END) FROM transaction_ "
       "WHERE account_id = 'acc_1' AND deleted_at IS NULL",
       "COVERING INDEX read_idx_txn_account "},
      {"SELECT SUM(amount_minor) FROM transaction_ WHERE transfer_account_id = 'acc_1' AND type = 'transfer' AND "
       "deleted_at IS NULL",
       "COVERING INDEX read_idx_txn_transfer_account "},
      // What comes before a page of an account's running balance: a range of the walk order.
      {"SELECT SUM(amount_minor), COUNT(*) FROM transaction_ WHERE account_id = 'acc_1' AND deleted_at IS NULL "
       "AND book_id = 'b' AND (date, created_at, id) < ('2026-01-01', 5, 'txn_1')",
       "COVERING INDEX read_idx_txn_account_date (account_id=? AND (date,created_at,id)<(?,?,?))"},
      {"SELECT SUM(amount_minor) FROM transaction_ WHERE transfer_account_id = 'acc_1' AND deleted_at IS NULL "
       "AND book_id = 'b' AND (date, created_at, id) < ('2026-01-01', 5, 'txn_1')",
       "COVERING INDEX read_idx_txn_transfer_date (transfer_account_id=? AND (date,created_at,id)<(?,?,?))"},
      // A holding's rows, and what the book put into each holding, read without walking the book.
      {"SELECT id FROM transaction_ WHERE investment_id = 'inv_1' AND deleted_at IS NULL",
       "INDEX read_idx_txn_investment_flows (investment_id=?)"},
      {"SELECT investment_id, SUM(amount_minor), COUNT(*) FROM transaction_ WHERE +book_id = 'b' AND deleted_at IS "
       "NULL AND investment_id IS NOT NULL AND type IN ('investment_out', 'investment_in') GROUP BY investment_id",
       "COVERING INDEX read_idx_txn_investment_flows"},
      // Every holding's dated flows, for the list's yearly rates.
      {"SELECT investment_id, group_concat(date || ' ' || type || ' ' || amount_minor, ',') FROM transaction_ "
       "WHERE +book_id = 'b' AND deleted_at IS NULL AND investment_id IS NOT NULL AND type IN ('investment_out', "
       "'investment_in') GROUP BY investment_id",
       "COVERING INDEX read_idx_txn_investment_flows"},
      // The book's count, whole and of a month.
      {"SELECT COUNT(*) FROM transaction_ WHERE book_id = 'b' AND deleted_at IS NULL",
       "COVERING INDEX read_idx_txn_book_live (book_id=? AND deleted_at=?)"},
      {"SELECT COUNT(*) FROM transaction_ WHERE book_id = 'b' AND deleted_at IS NULL AND date >= '2026-01-01' AND "
       "date <= '2026-01-31'",
       "COVERING INDEX read_idx_txn_book_live (book_id=? AND deleted_at=? AND date>? AND date<?)"},
      // Net worth's EMI payments of a book: a range of their own index, not a walk of the book.
      {"SELECT loan_id AS loanId, date FROM transaction_ WHERE book_id = 'b' AND deleted_at IS NULL AND type = "
       "'expense' AND loan_id IS NOT NULL",
       "COVERING INDEX read_idx_txn_loan_payments (book_id=? AND type=? AND deleted_at=? AND loan_id>?)"},
      // The holdings' moves from about their typed day on, read from the flow index alone.
      {"SELECT t.investment_id, t.date, SUM(t.amount_minor) FROM investment i CROSS JOIN transaction_ t ON "
       "t.investment_id = i.id WHERE i.book_id = 'b' AND i.deleted_at IS NULL AND i.value_updated_at IS NOT NULL "
       "AND t.type IN ('investment_out', 'investment_in') AND +t.book_id = 'b' AND t.deleted_at IS NULL AND t.date >= "
       "date(i.value_updated_at / 1000 - 86400, 'unixepoch') GROUP BY t.investment_id, t.date",
       "COVERING INDEX read_idx_txn_investment_flows (investment_id=? AND type=? AND date>?)"},
      // The overview names the book with a unary plus, so the planner does not walk the book instead.
      {"SELECT id FROM transaction_ WHERE +book_id = 'b' AND recurrence_id = 'rec_1' AND deleted_at IS NULL "
       "ORDER BY date DESC, created_at DESC LIMIT 1",
       "INDEX read_idx_txn_recurrence"},
  };
  for (const auto& [sql, index] : cases) {
    const auto plan = rows(db.get(), std::string("EXPLAIN QUERY PLAN ") + sql);
    std::string joined;
    for (const auto& step : plan) joined += step + " | ";
    EXPECT_NE(joined.find(index), std::string::npos) << sql << "\n  plan: " << joined;
  }
}

}  // namespace
}  // namespace varnel
