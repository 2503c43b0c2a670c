#include "storage/read_indexes.h"

#include "storage/statement.h"

namespace varnel {

// The account indexes carry what a balance sums, so the Accounts screen reads them alone and
// never the rows (a balance read by a plain index fetched every row, no faster than a scan). The
// two mostly-empty columns get partial indexes: an equality test on the column implies the
// predicate, so the planner still uses them, at a fraction of the size.
const std::array<std::string_view, 3> READ_INDEXES = {
    "CREATE INDEX IF NOT EXISTS read_idx_txn_account ON transaction_ (account_id, type, amount_minor, deleted_at)",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_transfer_account ON transaction_ "
    "(transfer_account_id, type, amount_minor, deleted_at) WHERE transfer_account_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_recurrence ON transaction_ (recurrence_id) "
    "WHERE recurrence_id IS NOT NULL",
};

std::expected<void, std::string> create_read_indexes(sqlite3* db) {
  for (std::string_view statement : READ_INDEXES) {
    if (auto ran = run_statement(db, statement); !ran) return std::unexpected("could not create index: " + ran.error());
  }
  return {};
}

}  // namespace varnel
