#pragma once
// Running the page's own SQL on the open connection: JSON parameters bound by position, result
// rows written straight into JSON text. Every failure is SQLite's own message, unchanged, except
// the ones the bridge adds itself (parameter count, rows from an execute, several statements,
// a refused pragma).

#include <sqlite3.h>

#include <array>
#include <cstddef>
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

// Both commands run exactly one statement: a text with a second one is refused whole.
inline constexpr const char* kSeveralStatements =
    "only one SQL statement can run per call; this text holds more than one";

// "PRAGMA {name} is not allowed here: …" for the pragmas that set or change the file's key
// (key, rekey and their hex and text forms) or how safely it is written (journal_mode,
// synchronous). They are refused while the statement is compiled, before the engine acts on them.
std::string pragma_refused_text(std::string_view name);

// Runs the statement of `sql` with `params` (a JSON array) and appends its rows to `out` as
// a JSON array of objects, one member per distinct column name in ascending byte order, the later
// of two same-named columns winning.
std::expected<void, std::string> select_rows(sqlite3* db, std::string_view sql, const Json& params, std::string& out);

// Reads the rows of the page's statement for a use of the back end's own (an export): the one
// statement of `sql`, bound and watched as select_rows does, refused with kReadOnlyStatement when
// it would change anything. `start` sees the prepared statement once, before the first step (to
// find its columns); `row` sees it at each row. The first error of either stops the walk.
class RowReader {
 public:
  virtual ~RowReader() = default;
  virtual std::expected<void, std::string> start(sqlite3_stmt* stmt) = 0;
  virtual std::expected<void, std::string> row(sqlite3_stmt* stmt) = 0;
};
std::expected<void, std::string> read_rows(sqlite3* db, std::string_view sql, const Json& params, RowReader& reader);

inline constexpr const char* kReadOnlyStatement = "only a statement that reads rows can be used here";

// Where each of `names` is among the statement's columns (the later of two same-named columns
// wins, as in the page's rows), or "{statement} gives no column named {name}" for the first one
// missing. For a RowReader's start().
template <std::size_t N>
std::expected<std::array<int, N>, std::string> named_columns(sqlite3_stmt* stmt,
                                                            const std::array<const char*, N>& names,
                                                            std::string_view statement) {
  std::array<int, N> columns;
  columns.fill(-1);
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    for (std::size_t c = 0; c < N; ++c) {
      if (name != nullptr && std::string_view(name) == names[c]) columns[c] = i;
    }
  }
  for (std::size_t c = 0; c < N; ++c) {
    if (columns[c] < 0) return std::unexpected(std::string(statement) + " gives no column named " + names[c]);
  }
  return columns;
}

struct ExecuteResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// Runs the statement of `sql` once with `params`. A statement that would yield rows is refused
// with kExecuteReturnedRows before it runs: rows are db_select's answer. rows_affected is the
// count of the INSERT, UPDATE or DELETE just run, and 0 for any other statement.
std::expected<ExecuteResult, std::string> execute_statement(sqlite3* db, std::string_view sql, const Json& params);

}  // namespace varnel
