#pragma once
// Running the page's own SQL on the open connection: JSON parameters bound by position, result
// rows written straight into JSON text. Every failure is SQLite's own message, unchanged, except
// the two the bridge adds itself (parameter count, rows from an execute).

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace varnel {

using Json = nlohmann::json;

// An SQL value to bind: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// true/false as 1/0; whole numbers in the signed 64-bit range as integers, any other number as a
// real; strings as text; arrays and objects as compact JSON text with members sorted by name.
SqlValue json_to_sql(const Json& value);

// Compact JSON text with object members in ascending byte order of their names.
std::string compact_json(const Json& value);

// Appends one column of the current row as JSON: NULL as null, integers and reals as numbers
// (an infinite real as null), text as a string, a blob as a string of lowercase hex.
void sql_to_json(sqlite3_stmt* stmt, int column, std::string& out);

// Appends `text` as a JSON string. Bytes that are not valid UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// "Wrong number of parameters passed to query. Got {given}, needed {needed}"
std::string wrong_parameter_count_text(std::size_t given, int needed);

inline constexpr const char* kExecuteReturnedRows = "Execute returned results - did you mean to call query?";

// Runs the first statement of `sql` with `params` (a JSON array) and appends its rows to `out` as
// a JSON array of objects, one member per distinct column name in ascending byte order, the later
// of two same-named columns winning.
std::expected<void, std::string> select_rows(sqlite3* db, std::string_view sql, const Json& params, std::string& out);

struct ExecuteResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// Runs the first statement of `sql` once with `params`. A statement that yields a row fails with
// kExecuteReturnedRows; whatever it changed before that stays changed.
std::expected<ExecuteResult, std::string> execute_statement(sqlite3* db, std::string_view sql, const Json& params);

}  // namespace varnel
