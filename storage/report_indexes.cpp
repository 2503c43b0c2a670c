#include "storage/report_indexes.h"

#include "storage/statement.h"

namespace varnel {

// A period's sums by type and category (or month) are one range of this index per type, and it
// holds every column they read: the rows themselves are never fetched. On the book/date index
// alone every row of the period had to be read to learn its type, category and amount. The type
// comes before deleted_at so that a count of the book's live rows keeps to the narrower
// book/date index rather than walking this wider one.
const std::array<std::string_view, 1> REPORT_INDEXES = {
    "CREATE INDEX IF NOT EXISTS report_idx_txn_book_type_date ON transaction_ "
    "(book_id, type, deleted_at, date, category_id, amount_minor)",
};

std::expected<void, std::string> create_report_indexes(sqlite3* db) {
  for (std::string_view statement : REPORT_INDEXES) {
    if (auto ran = run_statement(db, statement); !ran) return std::unexpected("could not create index: " + ran.error());
  }
  return {};
}

}  // namespace varnel
