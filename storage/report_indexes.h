#pragma once
// Indexes for the reports' sums over a book's live rows of a period, made when a database opens
// (as the read indexes are), so the schema version stays that of the numbered migrations.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

// Each statement is "CREATE INDEX IF NOT EXISTS …": a no-op once the index is there.
extern const std::array<std::string_view, 1> REPORT_INDEXES;

// Runs REPORT_INDEXES in order; stops at the first failure with "could not create index: {reason}".
std::expected<void, std::string> create_report_indexes(sqlite3* db);

}  // namespace varnel
