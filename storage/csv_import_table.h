#pragma once
// The table of a book's CSV imports, kept so the last one can be undone after a reload or a
// restart, and so a write whose answer was lost is found in the file instead of written again.
// Made when a database opens, not by a migration, so the schema version stays that of the
// numbered migrations and an older program opens the file as before.
//
// csv_import  one row per run: the ids it meant to write in write order (row i stamped
//             `stamp` + i), the ids it wrote once it finished, its counts, and closed_at once
//             it was undone, dismissed or followed by another import of the book.

#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

extern const std::string_view CSV_IMPORT_TABLE;

// Runs CSV_IMPORT_TABLE ("CREATE TABLE IF NOT EXISTS …"); fails with
// "could not create table csv_import: {reason}".
std::expected<void, std::string> create_csv_import_table(sqlite3* db);

}  // namespace varnel
