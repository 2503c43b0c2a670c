#include "storage/budget_tables.h"

#include "storage/statement.h"

namespace varnel {

const std::array<std::string_view, 4> BUDGET_TABLES = {
    "CREATE TABLE IF NOT EXISTS budget ("
    "id TEXT PRIMARY KEY NOT NULL, "
    "book_id TEXT NOT NULL REFERENCES book(id), "
    "category_id TEXT NOT NULL REFERENCES category(id), "
    "month TEXT NOT NULL, "
    "amount_minor INTEGER, "
    "created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL, "
    "deleted_at INTEGER)",
    // A second change to the same month replaces the first instead of standing beside it.
    "CREATE UNIQUE INDEX IF NOT EXISTS budget_idx_category_month ON budget (category_id, month) "
    "WHERE deleted_at IS NULL",
    "CREATE TABLE IF NOT EXISTS budget_rollover ("
    "category_id TEXT PRIMARY KEY NOT NULL REFERENCES category(id), "
    "book_id TEXT NOT NULL REFERENCES book(id), "
    "rollover INTEGER NOT NULL DEFAULT 0, "
    "created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL)",
    // A month's spending by category, read from the index alone.
    "CREATE INDEX IF NOT EXISTS budget_idx_txn_spending ON transaction_ "
    "(book_id, type, date, category_id, amount_minor, deleted_at)",
};

std::expected<void, std::string> create_budget_tables(sqlite3* db) {
  for (std::string_view statement : BUDGET_TABLES) {
    if (auto ran = run_statement(db, statement); !ran) {
      return std::unexpected("could not create budget tables: " + ran.error());
    }
  }
  return {};
}

}  // namespace varnel
