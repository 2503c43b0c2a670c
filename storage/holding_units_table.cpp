/*
 * Keeps the SQL of the holding_units table and runs it on an open connection; IF NOT EXISTS lets
 * it run again on a file that has the table.
 */
#include "storage/holding_units_table.h"

#include "storage/statement.h"

namespace varnel {

// SQLite would store 1.5 in an integer column as a real, so the typeof check is needed to refuse
// it.
const std::string_view HOLDING_UNITS_TABLE = R"(CREATE TABLE IF NOT EXISTS holding_units (
  txn_id text NOT NULL PRIMARY KEY REFERENCES transaction_(id),
  book_id text NOT NULL REFERENCES book(id),
  units_e4 integer NOT NULL CHECK (typeof(units_e4) = 'integer' AND units_e4 > 0),
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))";

std::expected<void, std::string> create_holding_units_table(sqlite3* db) {
  if (auto ran = run_statement(db, HOLDING_UNITS_TABLE); !ran) {
    return std::unexpected("could not create table holding_units: " + ran.error());
  }
  return {};
}

}  // namespace varnel
