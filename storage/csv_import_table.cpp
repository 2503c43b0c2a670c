/*
 * Makes the csv_import table on an open connection, passing on SQLite's reason when that fails.
 */
#include "storage/csv_import_table.h"

#include "storage/statement.h"

namespace varnel {

// The ids written, the counts and closed_at may be NULL, so a run can be recorded before its
// outcome is known.
const std::string_view CSV_IMPORT_TABLE = R"(CREATE TABLE IF NOT EXISTS csv_import (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  stamp integer NOT NULL,
  row_ids text NOT NULL,
  written_ids text,
  inserted integer,
  skipped integer,
  failed integer,
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  closed_at integer
))";

std::expected<void, std::string> create_csv_import_table(sqlite3* db) {
  if (auto ran = run_statement(db, CSV_IMPORT_TABLE); !ran) {
    return std::unexpected("could not create table csv_import: " + ran.error());
  }
  return {};
}

}  // namespace varnel
