#include "storage/search_functions.h"

#include <string_view>

#include "storage/text_fold.h"

namespace varnel {
namespace {

std::string_view text_arg(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, sqlite3_value_bytes(value));
}

void fold_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const std::string folded = fold_text(text_arg(argv[0]));
  sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

void has_tag_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  sqlite3_result_int(context, has_tag(text_arg(argv[0]), text_arg(argv[1])) ? 1 : 0);
}

void tag_keys_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const std::string keys = tag_keys(text_arg(argv[0]));
  sqlite3_result_text(context, keys.data(), static_cast<int>(keys.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::expected<void, std::string> register_search_functions(sqlite3* db) {
  // Deterministic and innocuous: the planner may cache them, and they are safe anywhere SQL may
  // call a function.
  constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  struct Entry {
    const char* name;
    int args;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  for (const Entry& f : {Entry{"varnel_fold", 1, fold_function}, Entry{"varnel_has_tag", 2, has_tag_function},
                         Entry{"varnel_tag_keys", 1, tag_keys_function}}) {
    if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.body, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(std::string("could not register search functions: ") + sqlite3_errmsg(db));
    }
  }
  return {};
}

}  // namespace varnel
