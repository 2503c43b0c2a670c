#pragma once
// Indexes that serve the screens' reads by account, by holding, by recurring rule, by loan and of a book's
// live rows. They are made when a database opens, not by a migration: the schema version stays
// that of the numbered migrations, and an older copy of the program opens the file as before
// (SQLite keeps any index current on every write, whoever writes). Their names sit outside the
// "idx_" names a migration may take.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

// Each statement is "CREATE INDEX IF NOT EXISTS …": a no-op once the index is there.
extern const std::array<std::string_view, 8> READ_INDEXES;

// Runs READ_INDEXES in order; stops at the first failure with "could not create index: {reason}".
std::expected<void, std::string> create_read_indexes(sqlite3* db);

}  // namespace varnel
