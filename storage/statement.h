#pragma once
// The one way the back end runs SQL it holds itself: prepare, bind, step, reset and finalize.
// Every failure is the engine's own error text for the failed statement, so callers can put it
// into their messages unchanged. Values are bound as parameters, never written into SQL text:
// paths and passphrases stay out of the statement text (and out of any trace of it).

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace varnel {

// One prepared statement, finalized when it goes away. Empty when the text held no statement.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    if (this != &other) {
      sqlite3_finalize(stmt_);
      stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }
  sqlite3_stmt** out() { return &stmt_; }
  bool empty() const { return stmt_ == nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares the first statement of `sql`; the rest of the text is not compiled. `tail`, when
// given, is set to where the rest begins. The statement is empty when only white space or
// comments were left.
std::expected<Statement, std::string> prepare_statement(sqlite3* db, std::string_view sql,
                                                        const char** tail = nullptr);

// Binds a text the caller keeps alive until the statement is done with it (no copy is made).
int bind_text(sqlite3_stmt* stmt, int index, std::string_view text);

// Steps to the end, ignoring any rows.
std::expected<void, std::string> step_to_end(sqlite3* db, sqlite3_stmt* stmt);

// Runs one statement with `texts` bound to ?1..?n, stepping it to the end. A text without a
// statement does nothing.
std::expected<void, std::string> run_statement(sqlite3* db, std::string_view sql,
                                               std::initializer_list<std::string_view> texts = {});

// Runs one statement that answers a single integer in its first row.
std::expected<std::int64_t, std::string> query_int64(sqlite3* db, std::string_view sql);

// A text value bound by name (":name") wherever a statement of a script uses it.
using NamedText = std::pair<std::string_view, std::string_view>;

// Runs every statement of `script` in order, as one batch; the first failing statement stops it.
std::expected<void, std::string> run_script(sqlite3* db, std::string_view script,
                                            std::initializer_list<NamedText> named = {});

}  // namespace varnel
