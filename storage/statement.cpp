#include "storage/statement.h"

namespace varnel {

namespace {

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string error_text(sqlite3* db) { return sqlite3_errmsg(db); }

int bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  // The caller's buffer outlives the statement, so SQLite needs no copy of it.
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::expected<void, std::string> step_to_end(sqlite3* db, sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return std::unexpected(error_text(db));
  return {};
}

}  // namespace

std::expected<void, std::string> run_statement(sqlite3* db, std::string_view sql,
                                               std::initializer_list<std::string_view> texts) {
  Statement stmt;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), stmt.out(), nullptr) != SQLITE_OK) {
    return std::unexpected(error_text(db));
  }
  int index = 1;
  for (std::string_view text : texts) {
    if (bind_text(stmt.get(), index++, text) != SQLITE_OK) return std::unexpected(error_text(db));
  }
  return step_to_end(db, stmt.get());
}

std::expected<std::int64_t, std::string> query_int64(sqlite3* db, std::string_view sql) {
  Statement stmt;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), stmt.out(), nullptr) != SQLITE_OK) {
    return std::unexpected(error_text(db));
  }
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(stmt.get(), 0);
  if (rc == SQLITE_DONE) return std::unexpected(std::string("query returned no rows"));
  return std::unexpected(error_text(db));
}

std::expected<void, std::string> run_script(sqlite3* db, std::string_view script,
                                            std::initializer_list<NamedText> named) {
  const char* next = script.data();
  const char* const end = script.data() + script.size();
  while (next < end) {
    Statement stmt;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, next, static_cast<int>(end - next), stmt.out(), &tail) != SQLITE_OK) {
      return std::unexpected(error_text(db));
    }
    next = tail;
    if (stmt.get() == nullptr) continue;  // only white space or comments were left
    for (const auto& [name, value] : named) {
      const int index = sqlite3_bind_parameter_index(stmt.get(), std::string(name).c_str());
      if (index > 0 && bind_text(stmt.get(), index, value) != SQLITE_OK) return std::unexpected(error_text(db));
    }
    if (auto done = step_to_end(db, stmt.get()); !done) return done;
  }
  return {};
}

}  // namespace varnel
