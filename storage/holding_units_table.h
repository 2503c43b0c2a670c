#pragma once
// The units a contribution to or a withdrawal from a holding bought or sold, kept apart from the
// transaction so that units stay optional and an older program opens the file as before. Made
// when a database opens, not by a migration, so the schema version stays that of the numbered
// migrations.
//
// holding_units  one row per transaction that has units: units_e4 is the count of units in
//                exact ten-thousandths (1.5 units = 15000), always above 0; the transaction's
//                type says whether they were bought or sold.

#include <expected>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

extern const std::string_view HOLDING_UNITS_TABLE;

// Runs HOLDING_UNITS_TABLE ("CREATE TABLE IF NOT EXISTS …"); fails with
// "could not create table holding_units: {reason}".
std::expected<void, std::string> create_holding_units_table(sqlite3* db);

}  // namespace varnel
