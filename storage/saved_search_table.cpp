/*
 * Creates the saved_search table by running one CREATE TABLE IF NOT EXISTS statement, which leaves
 * an existing table and its rows alone, and turns a failure into an error naming the table.
 */
#include "storage/saved_search_table.h"

#include "storage/statement.h"

namespace varnel {

const std::string_view SAVED_SEARCH_TABLE = R"(CREATE TABLE IF NOT EXISTS saved_search (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  name text NOT NULL,
  filter text NOT NULL,
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))";

std::expected<void, std::string> create_saved_search_table(sqlite3* db) {
  if (auto ran = run_statement(db, SAVED_SEARCH_TABLE); !ran) {
    return std::unexpected("could not create table saved_search: " + ran.error());
  }
  return {};
}

}  // namespace varnel
