#pragma once
// Small statement runners for the backup commands. Every failure is the engine's own error text
// for the failed statement, so callers can put it into their messages unchanged. Values are
// bound as parameters, never written into SQL text: paths and passphrases stay out of the
// statement text (and out of any trace of it).

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace varnel {

// Runs one statement with `texts` bound to ?1..?n, stepping it to the end.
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
