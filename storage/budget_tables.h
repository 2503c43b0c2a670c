#pragma once
// The budget tables: a category's monthly amount from a month onward, and whether its leftover
// carries into the next month. Made when a database opens, not by a migration, as the read
// indexes are: the schema version stays that of the numbered migrations, and an older copy of
// the program opens the file as before (it never reads these tables, and a whole-file backup
// copies them like any other).
//
// budget          one row per category and month it changes: amount_minor from that month on,
//                 NULL = no budget from that month on. One live row per category and month.
// budget_rollover one row per category that has ever had its carry switched; rollover 0 or 1.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

// Each statement is "CREATE … IF NOT EXISTS": a no-op once the object is there.
extern const std::array<std::string_view, 3> BUDGET_TABLES;

// Runs BUDGET_TABLES in order; stops at the first failure with "could not create budget tables: {reason}".
std::expected<void, std::string> create_budget_tables(sqlite3* db);

}  // namespace varnel
