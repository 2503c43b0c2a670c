// The report index: made at open beside the migrated schema, and the one the reports' period sums
// read, while the reads the book/date index serves keep it.

#include "storage/report_indexes.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/test_database.h"

namespace varnel {
namespace {

using test::one;
using test::rows;
using test::TempDir;

std::string plan_of(sqlite3* db, const std::string& sql) {
  std::string joined;
  for (const auto& step : rows(db, "EXPLAIN QUERY PLAN " + sql)) joined += step + " | ";
  return joined;
}

TEST(ReportIndexes, AreMadeAtOpenAndTheSchemaVersionStaysEight) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  EXPECT_EQ(one(db.get(), "SELECT group_concat(name) FROM pragma_index_info('report_idx_txn_book_type_date')"),
            "book_id,type,deleted_at,date,category_id,amount_minor");
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
}

TEST(ReportIndexes, ServeThePeriodSumsWithoutReadingARow) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT type, category_id, SUM(amount_minor), COUNT(*) FROM transaction_ WHERE book_id = 'b' AND deleted_at "
       "IS NULL AND type IN ('expense', 'income', 'investment_out', 'investment_in') AND date >= '2025-04-01' AND "
       "date <= '2026-03-31' GROUP BY type, category_id",
       "COVERING INDEX report_idx_txn_book_type_date (book_id=? AND type=? AND deleted_at=? AND date>? AND date<?)"},
      {"SELECT substr(date, 1, 7) AS ym, SUM(amount_minor) FROM transaction_ WHERE book_id = 'b' AND deleted_at IS "
       "NULL AND type IN ('expense', 'income') AND date >= '2025-04-01' AND date <= '2026-03-31' GROUP BY ym",
       "COVERING INDEX report_idx_txn_book_type_date (book_id=? AND type=? AND deleted_at=? AND date>? AND date<?)"},
      // Counts of the book's rows, whole or of a month, keep to the narrower book/date index.
      {"SELECT COUNT(*) FROM transaction_ WHERE book_id = 'b' AND deleted_at IS NULL",
       "COVERING INDEX read_idx_txn_book_live (book_id=? AND deleted_at=?)"},
      // The Overview's twelve months of every type stay a range of the book/date index too.
      {"SELECT substr(date, 1, 7) AS ym, SUM(CASE WHEN type = 'income' THEN amount_minor ELSE 0 END) FROM "
       "transaction_ WHERE book_id = 'b' AND deleted_at IS NULL AND date >= '2025-04-01' AND date <= '2026-03-31' "
       "GROUP BY ym",
       "INDEX read_idx_txn_book_live (book_id=? AND deleted_at=? AND date>? AND date<?)"},
      {"SELECT COUNT(*) FROM transaction_ WHERE book_id = 'b' AND deleted_at IS NULL AND date >= '2026-01-01' AND "
       "date <= '2026-01-31'",
       "COVERING INDEX read_idx_txn_book_live (book_id=? AND deleted_at=? AND date>? AND date<?)"},
  };
  for (const auto& [sql, index] : cases) {
    const auto plan = plan_of(db.get(), sql);
    EXPECT_NE(plan.find(index), std::string::npos) << sql << "\n  plan: " << plan;
  }
}

}  // namespace
}  // namespace varnel
