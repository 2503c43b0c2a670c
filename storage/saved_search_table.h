#pragma once
// The table of a book's saved searches: a name and the Transactions filter it stands for, as the
// screen's address writes it. Made when a database opens, not by a migration, so the schema
// version stays that of the numbered migrations and an older program opens the file as before;
// a whole backup copies it with every other table.

#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

extern const std::string_view SAVED_SEARCH_TABLE;

// Runs SAVED_SEARCH_TABLE ("CREATE TABLE IF NOT EXISTS …"); fails with
// "could not create table saved_search: {reason}".
std::expected<void, std::string> create_saved_search_table(sqlite3* db);

}  // namespace varnel
