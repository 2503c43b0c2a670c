#include "storage/search_functions.h"

#include <string_view>

#include "storage/text_fold.h"

namespace varnel {
namespace {

std::string_view text_arg(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, sqlite3_value_bytes(value));
}

// The last text folded on the connection and its fold. A search of several words folds each
// row's text once per word; with the memo the row is folded once and the other words compare.
struct FoldMemo {
  bool held = false;
  std::string text;
  std::string folded;
};

void fold_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  auto* memo = static_cast<FoldMemo*>(sqlite3_user_data(context));
  const std::string_view text = text_arg(argv[0]);
  if (!memo->held || memo->text != text) {
    memo->text.assign(text);
    memo->folded = fold_text(text);
    memo->held = true;
  }
  sqlite3_result_text(context, memo->folded.data(), static_cast<int>(memo->folded.size()), SQLITE_TRANSIENT);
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
  // The memo lives as long as the function on this connection; SQLite frees it, even when the
  // registration fails.
  const auto free_memo = [](void* memo) { delete static_cast<FoldMemo*>(memo); };
  if (sqlite3_create_function_v2(db, "varnel_fold", 1, flags, new FoldMemo, fold_function, nullptr, nullptr,
                                 free_memo) != SQLITE_OK ||
      sqlite3_create_function_v2(db, "varnel_has_tag", 2, flags, nullptr, has_tag_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(db, "varnel_tag_keys", 1, flags, nullptr, tag_keys_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    return std::unexpected(std::string("could not register search functions: ") + sqlite3_errmsg(db));
  }
  return {};
}

}  // namespace varnel
