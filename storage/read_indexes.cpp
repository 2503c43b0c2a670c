#include "storage/read_indexes.h"

#include "storage/statement.h"

namespace varnel {

// The account indexes: the first two carry what a balance sums, so the Accounts screen reads them alone and never the
// rows (a balance read by a plain index fetched every row, no faster than a scan); kept narrow,
// since a balance reads every entry of its account. The two date-led ones add the walk order of
// a running balance (date, creation time, id), so the sums before a page of one account are a
// range of an index, read in order without a row. The mostly-empty columns get partial indexes:
// an equality test on the column implies the predicate, so the planner still uses them, at a
// fraction of the size.
const std::array<std::string_view, 8> READ_INDEXES = {
    "CREATE INDEX IF NOT EXISTS read_idx_txn_account ON transaction_ (account_id, type, amount_minor, deleted_at)",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_transfer_account ON transaction_ "
    "(transfer_account_id, type, amount_minor, deleted_at) WHERE transfer_account_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_account_date ON transaction_ "
    "(account_id, date, created_at, id, type, amount_minor, book_id, deleted_at)",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_transfer_date ON transaction_ "
    "(transfer_account_id, date, created_at, id, amount_minor, account_id, book_id, deleted_at) "
    "WHERE transfer_account_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS read_idx_txn_recurrence ON transaction_ (recurrence_id) "
    "WHERE recurrence_id IS NOT NULL",
    // Carries the date too, so every holding's dated flows (its yearly rate) are read from it alone.
    "CREATE INDEX IF NOT EXISTS read_idx_txn_investment_flows ON transaction_ "
    "(investment_id, type, date, amount_minor, book_id, deleted_at) WHERE investment_id IS NOT NULL",
    // The book's live rows, counted (a month of them too) without reading a row.
    "CREATE INDEX IF NOT EXISTS read_idx_txn_book_live ON transaction_ (book_id, deleted_at, date)",
    // Net worth's EMI payments of a book with their dates: a range of this index, not a walk of
    // the book's rows to find the few that carry a loan.
    "CREATE INDEX IF NOT EXISTS read_idx_txn_loan_payments ON transaction_ (book_id, type, deleted_at, loan_id, date) "
    "WHERE loan_id IS NOT NULL",
};

// Indexes an earlier copy made that a wider one above now serves.
const std::array<std::string_view, 1> RETIRED_READ_INDEXES = {
    "DROP INDEX IF EXISTS read_idx_txn_investment",
};

std::expected<void, std::string> create_read_indexes(sqlite3* db) {
  for (std::string_view statement : RETIRED_READ_INDEXES) {
    if (auto ran = run_statement(db, statement); !ran) return std::unexpected("could not drop index: " + ran.error());
  }
  for (std::string_view statement : READ_INDEXES) {
    if (auto ran = run_statement(db, statement); !ran) return std::unexpected("could not create index: " + ran.error());
  }
  return {};
}

}  // namespace varnel
