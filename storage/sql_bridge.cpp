#include "storage/sql_bridge.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "bridge/args.h"
#include "bridge/hex.h"
#include "bridge/utf8.h"
#include "storage/statement.h"

namespace varnel {
namespace {

// Recurses once per nesting level and sends names and strings through append_json_string, so they
// are escaped just like row text. For example, an object with b = 1 and a = [true, null] becomes
// {"a":[true,null],"b":1}.
void append_compact(std::string& out, const Json& value) {
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    // The JSON object keeps its members ordered by name, byte for byte.
    for (const auto& [name, member] : value.items()) {
      // Skipped before the comma is decided, so leaving this member out cannot leave a stray comma
      // behind.
      if (name == kDuplicateMembersKey) continue;
      if (!first) out.push_back(',');
      first = false;
      append_json_string(out, name);
      out.push_back(':');
      append_compact(out, member);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const Json& element : value) {
      if (!first) out.push_back(',');
      first = false;
      append_compact(out, element);
    }
    out.push_back(']');
  } else if (value.is_string()) {
    append_json_string(out, value.get_ref<const std::string&>());
  } else {
    out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

void append_integer(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

// Shortest text that reads back as the same double; a whole value keeps a ".0" so it stays a real.
void append_real(std::string& out, double value) {
  // JSON has no spelling for infinity or NaN.
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
  // 3.0 is converted to "3" and gets ".0" added, while 0.5 has its point and 1e300 comes out as
  // "1e+300", which the e already marks as a real.
  if (std::find_if(buf, end, [](char c) { return c == '.' || c == 'e'; }) == end) out.append(".0");
}

// A blob reaches the page as a plain JSON string of hex digits, so nothing in the output tells it
// from a text with the same digits. An empty blob, for which the engine gives a null pointer,
// becomes "".
void append_blob(std::string& out, const unsigned char* bytes, std::size_t n) {
  out.push_back('"');
  append_hex(out, std::span<const unsigned char>(bytes, n));
  out.push_back('"');
}

// What the engine reports about the statement being compiled and run for the page. The
// authorizer stays on the connection between calls (setting it again would make the engine
// compile the next statement twice); outside a bridge call it allows everything.
struct Watch {
  bool active = false;
  bool changes_rows = false;  // an INSERT, UPDATE or DELETE written by the page itself
  bool defines = false;       // a schema change, whose own bookkeeping is no row change
  std::string refused_pragma;
};

Watch& watch() {
  // One record per thread is enough because the engine calls the authorizer on the thread that is
  // compiling, and it keeps connections used on other threads apart.
  thread_local Watch current;
  return current;
}

bool is_refused_pragma(std::string name) {
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Every cipher setting decides how the key reads the file (and one names a log path).
  if (name.starts_with("cipher_")) return true;
  for (const char* refused : {"key", "rekey", "hexkey", "hexrekey", "textkey", "textrekey", "journal_mode",
                              "synchronous"}) {
    if (name == refused) return true;
  }
  return false;
}

int authorize(void*, int action, const char* first, const char*, const char*, const char* inside) {
  Watch& w = watch();
  if (!w.active) return SQLITE_OK;
  switch (action) {
    case SQLITE_PRAGMA: {
      const std::string name = first != nullptr ? first : "";
      if (is_refused_pragma(name)) {
        std::string lower = name;
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        w.refused_pragma = lower;
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (inside == nullptr) w.changes_rows = true;  // not from a trigger or a view
      return SQLITE_OK;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_VTABLE:
      // Creating or dropping something also writes to the schema table, which is reported as an
      // insert, update or delete and sets changes_rows. This flag lets counts_changes() cancel
      // that.
      w.defines = true;
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// Watches one bridge call from the compile to the last step.
class Watching {
 public:
  explicit Watching(sqlite3* db) {
    sqlite3_set_authorizer(db, &authorize, nullptr);
    watch() = Watch{};
    watch().active = true;
  }
  // Only the flag is cleared; the authorizer stays installed and lets everything through until the
  // next Watching.
  ~Watching() { watch().active = false; }
  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;

  // The engine's text for a failure, or the bridge's own when a refused pragma caused it.
  static std::string failure(sqlite3* db) {
    const Watch& w = watch();
    return w.refused_pragma.empty() ? std::string(sqlite3_errmsg(db)) : pragma_refused_text(w.refused_pragma);
  }
  // Meaningful only after the compile, when the authorizer has seen the whole statement.
  static bool counts_changes() { return watch().changes_rows && !watch().defines; }
};

// True when `rest` holds anything besides white space, semicolons and comments.
bool holds_another_statement(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    const char c = rest[i];
    if (c == ';' || std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (rest.substr(i, 2) == "--") {
      const auto end = rest.find('\n', i);
      i = end == std::string_view::npos ? rest.size() : end + 1;
    } else if (rest.substr(i, 2) == "/*") {
      const auto end = rest.find("*/", i + 2);
      i = end == std::string_view::npos ? rest.size() : end + 2;
    } else {
      return true;
    }
  }
  return false;
}

// Prepares the one statement of `sql`. A text with a second statement is refused before
// anything of it is compiled further, let alone run.
std::expected<Statement, std::string> prepare_one(sqlite3* db, std::string_view sql) {
  const char* tail = nullptr;
  auto stmt = prepare_statement(db, sql, &tail);
  if (!stmt) return std::unexpected(Watching::failure(db));
  // The engine compiles blank text or a lone comment without error but yields no statement, so
  // this case needs its own message.
  if (stmt->empty()) return std::unexpected(std::string("no SQL statement to run"));
  // The tail points into `sql`, so the difference is the offset of the first byte not compiled. It
  // is capped below because substr throws for a start beyond the end.
  const auto rest = static_cast<std::size_t>(tail != nullptr ? tail - sql.data() : sql.size());
  if (holds_another_statement(sql.substr(std::min(rest, sql.size())))) {
    return std::unexpected(std::string(kSeveralStatements));
  }
  return stmt;
}

std::expected<void, std::string> bind_params(sqlite3* db, sqlite3_stmt* stmt, const std::vector<SqlValue>& values) {
  // This is the highest parameter index, not the number of marks: ?1 used twice needs one value,
  // and ?3 alone needs three.
  const int needed = sqlite3_bind_parameter_count(stmt);
  if (values.size() != static_cast<std::size_t>(needed)) {
    return std::unexpected(wrong_parameter_count_text(values.size(), needed));
  }
  for (int i = 0; i < needed; ++i) {
    const SqlValue& value = values[static_cast<std::size_t>(i)];
    // Parameters count from 1, the values from 0.
    const int index = i + 1;
    int rc = SQLITE_OK;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(stmt, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt, index, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes the engine copy the text. select_rows and read_rows pass a
      // temporary vector that is gone before the first step, so a pointer into it would dangle.
      rc = sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errmsg(db)));
  }
  return {};
}

std::vector<SqlValue> convert_params(const Json& params) {
  std::vector<SqlValue> values;
  // A JSON null has size 0 and no elements, so it works as an empty parameter list.
  values.reserve(params.size());
  for (const Json& element : params) values.push_back(json_to_sql(element));
  return values;
}

// The text written before each member of a row object: `{"name":` or `,"name":`, one per distinct
// column name in ascending byte order, each with the index of the last column of that name.
struct RowLayout {
  std::vector<std::string> prefixes;
  std::vector<int> columns;
};

RowLayout row_layout(sqlite3_stmt* stmt) {
  const int count = sqlite3_column_count(stmt);
  std::vector<std::pair<std::string, int>> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    names.emplace_back(name != nullptr ? name : "", i);
  }
  // The sort must be stable: equal names stay in column order, so the last of a group is the
  // rightmost column. Columns id, name, id give the prefixes {"id": and ,"name": with the columns
  // 2 and 1.
  std::ranges::stable_sort(names, {}, &std::pair<std::string, int>::first);
  RowLayout layout;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i + 1 < names.size() && names[i + 1].first == names[i].first) continue;  // a later one wins
    // Asks whether a prefix was already written, not whether i is 0, because the first names may
    // have been skipped as duplicates.
    std::string prefix(layout.prefixes.empty() ? "{" : ",");
    append_json_string(prefix, names[i].first);
    prefix.push_back(':');
    layout.prefixes.push_back(std::move(prefix));
    layout.columns.push_back(names[i].second);
  }
  return layout;
}

}  // namespace

// Copies runs of unchanged bytes in one go and stops only where a byte needs replacing. For a"b
// the quote at index 1 flushes the a, adds the escaped quote and restarts the run at 2; the b goes
// out with the final append.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes copied as they are
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t len = utf8_sequence_length(p + i, n - i);
      // A length of 0 marks a byte that starts no valid sequence. It falls through to the switch
      // and is replaced alone, and the scan goes on at the next byte.
      if (len != 0) {
        i += len;
        continue;
      }
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        if (c < 0x20) {
          const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
          out.append(escaped, sizeof escaped);
        } else {
          out.append("\xEF\xBF\xBD");  // not UTF-8: the replacement character
        }
    }
    run = ++i;
  }
  out.append(text.data() + run, n - run);
  out.push_back('"');
}

SqlValue json_to_sql(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return std::int64_t{value.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. 9223372036854775807 still fits; one more is bound as a
      // double, which may lose low digits but does not turn negative.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(u);
      return static_cast<double>(u);
    }
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::array:
    case Json::value_t::object:
      // SQL has no type for these, so they are stored as their JSON text.
      return compact_json(value);
    // JSON null ends up here and is bound as NULL.
    default:
      return std::monostate{};
  }
}

std::string compact_json(const Json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

void sql_to_json(sqlite3_stmt* stmt, int column, std::string& out) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      append_integer(out, sqlite3_column_int64(stmt, column));
      break;
    case SQLITE_FLOAT:
      append_real(out, sqlite3_column_double(stmt, column));
      break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // The size is asked after the text, since fetching the text may convert the value and change
      // its byte count. Using the size also keeps text with embedded zero bytes whole.
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
      append_json_string(out, std::string_view(text != nullptr ? text : "", size));
      break;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      append_blob(out, bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      break;
    }
    default:
      out.append("null");
  }
}

std::string wrong_parameter_count_text(std::size_t given, int needed) {
  return "Wrong number of parameters passed to query. Got " + std::to_string(given) + ", needed " +
         std::to_string(needed);
}

std::string pragma_refused_text(std::string_view name) {
  return "PRAGMA " + std::string(name) +
         " is not allowed here: it would change the database's key or how safely it is written";
}

std::expected<void, std::string> select_rows(sqlite3* db, std::string_view sql, const Json& params, std::string& out) {
  const Watching watching(db);
  auto stmt = prepare_one(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  sqlite3_stmt* s = stmt->get();
  // Names and order are worked out once, so each row only appends ready prefixes and values.
  const RowLayout layout = row_layout(s);
  // Binding comes before the first output, so a wrong parameter count leaves `out` untouched.
  if (auto bound = bind_params(db, s, convert_params(params)); !bound) return bound;

  out.push_back('[');
  bool first = true;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!first) out.push_back(',');
    first = false;
    for (std::size_t m = 0; m < layout.columns.size(); ++m) {
      out.append(layout.prefixes[m]);
      sql_to_json(s, layout.columns[m], out);
    }
    out.append(layout.columns.empty() ? "{}" : "}");
  }
  // Rows already appended stay in `out` without the closing bracket, so the caller must discard
  // the text on failure.
  if (rc != SQLITE_DONE) return std::unexpected(Watching::failure(db));
  out.push_back(']');
  return {};
}

std::expected<void, std::string> read_rows(sqlite3* db, std::string_view sql, const Json& params, RowReader& reader) {
  const Watching watching(db);
  auto stmt = prepare_one(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  sqlite3_stmt* s = stmt->get();
  // Checked before the reader starts and before any step, so a writing statement is refused
  // without effect.
  if (!sqlite3_stmt_readonly(s)) return std::unexpected(std::string(kReadOnlyStatement));
  if (auto bound = bind_params(db, s, convert_params(params)); !bound) return bound;
  // The reader sees the prepared statement before its first step, when its columns are known but
  // no row is.
  if (auto started = reader.start(s); !started) return started;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // A reader's error ends the loop early; its own text is returned, not the engine's.
    if (auto read = reader.row(s); !read) return read;
  }
  if (rc != SQLITE_DONE) return std::unexpected(Watching::failure(db));
  return {};
}

std::expected<ExecuteResult, std::string> execute_statement(sqlite3* db, std::string_view sql, const Json& params) {
  const std::vector<SqlValue> values = convert_params(params);
  const Watching watching(db);
  auto stmt = prepare_one(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  sqlite3_stmt* s = stmt->get();
  // Refused before it runs: an answer of "failed" must never stand for a change that was made.
  if (sqlite3_column_count(s) > 0) return std::unexpected(std::string(kExecuteReturnedRows));
  if (auto bound = bind_params(db, s, values); !bound) return std::unexpected(bound.error());

  const int rc = sqlite3_step(s);
  std::expected<ExecuteResult, std::string> result;
  if (rc == SQLITE_DONE) {
    // The engine keeps the count of the last row change, so without the check a BEGIN after a
    // three-row UPDATE would report 3 again. The row id is passed on as it is and may come from an
    // earlier insert.
    result = ExecuteResult{Watching::counts_changes() ? sqlite3_changes64(db) : 0, sqlite3_last_insert_rowid(db)};
  } else if (rc == SQLITE_ROW) {
    result = std::unexpected(std::string(kExecuteReturnedRows));
  } else {
    result = std::unexpected(Watching::failure(db));
  }
  sqlite3_reset(s);
  return result;
}

}  // namespace varnel
