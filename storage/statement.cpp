/*
 * Compiles SQL text with SQLite, binds text values, steps statements to their end and turns
 * failures into error strings. The functions that run SQL from text all compile it through
 * prepare_statement: run_statement and query_int64 take one statement, while run_script moves
 * through the text by the tail pointer. Each keeps its statement in a local Statement, which
 * finalizes it on every way out, after the error text has been copied.
 */
#include "storage/statement.h"

#include <climits>

namespace varnel {

namespace {

// Returns a copy, because SQLite may overwrite its message at the next call on the connection.
std::string error_text(sqlite3* db) { return sqlite3_errmsg(db); }

}  // namespace

std::expected<Statement, std::string> prepare_statement(sqlite3* db, std::string_view sql, const char** tail) {
  // The length is passed on as an int. No call on `db` has failed here, so the text comes from the
  // code and not from the connection.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string(sqlite3_errstr(SQLITE_TOOBIG)));
  Statement stmt;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), stmt.out(), tail) != SQLITE_OK) {
    return std::unexpected(error_text(db));
  }
  return stmt;
}

int bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::expected<void, std::string> step_to_end(sqlite3* db, sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return std::unexpected(error_text(db));
  return {};
}

std::expected<void, std::string> run_statement(sqlite3* db, std::string_view sql,
                                               std::initializer_list<std::string_view> texts) {
  auto stmt = prepare_statement(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (stmt->empty()) return {};
  // SQLite numbers parameters from 1, so the first text goes to ?1.
  int index = 1;
  for (std::string_view text : texts) {
    if (bind_text(stmt->get(), index++, text) != SQLITE_OK) return std::unexpected(error_text(db));
  }
  return step_to_end(db, stmt->get());
}

std::expected<std::int64_t, std::string> query_int64(sqlite3* db, std::string_view sql) {
  auto stmt = prepare_statement(db, sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (stmt->empty()) return std::unexpected(std::string("query returned no rows"));
  const int rc = sqlite3_step(stmt->get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(stmt->get(), 0);
  if (rc == SQLITE_DONE) return std::unexpected(std::string("query returned no rows"));
  return std::unexpected(error_text(db));
}

std::expected<void, std::string> run_script(sqlite3* db, std::string_view script,
                                            std::initializer_list<NamedText> named) {
  const char* next = script.data();
  const char* const end = script.data() + script.size();
  while (next < end) {
    const char* tail = nullptr;
    auto stmt = prepare_statement(db, std::string_view(next, static_cast<std::size_t>(end - next)), &tail);
    if (!stmt) return std::unexpected(stmt.error());
    // For "A; B" this now points behind the first semicolon. It moves before the empty check, so a
    // trailing comment cannot hold up the loop.
    next = tail;
    if (stmt->empty()) continue;  // only white space or comments were left
    for (const auto& [name, value] : named) {
      const int index = sqlite3_bind_parameter_index(stmt->get(), std::string(name).c_str());
      // Index 0 means this statement does not use the name, which is no error in a script.
      if (index > 0 && bind_text(stmt->get(), index, value) != SQLITE_OK) return std::unexpected(error_text(db));
    }
    if (auto done = step_to_end(db, stmt->get()); !done) return done;
  }
  return {};
}

}  // namespace varnel
