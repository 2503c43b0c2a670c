// db_select and db_execute: the page's SQL, run on the one open connection while its mutex is held.

#include <atomic>
#include <memory>
#include <mutex>

#include "bridge/args.h"
#include "bridge/fail.h"
#include "storage/sql_bridge.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace varnel {
namespace {

// The text of the last row set is written into again once the shell has sent it on, so a warm
// call fills memory it already has instead of faulting in tens of megabytes afresh.
class RowTextBuffer {
 public:
  std::shared_ptr<std::string> take() {
    const std::lock_guard lock(mutex_);
    if (text_ && text_.use_count() == 1 && text_->capacity() <= kMaxKept) {
      // Pairs with the release in the last reader's drop of its reference.
      std::atomic_thread_fence(std::memory_order_acquire);
      text_->clear();
      return text_;
    }
    text_ = std::make_shared<std::string>();
    return text_;
  }

 private:
  static constexpr std::size_t kMaxKept = std::size_t{256} << 20;
  std::mutex mutex_;
  std::shared_ptr<std::string> text_;
};

RowTextBuffer& row_text_buffer() {
  static RowTextBuffer buffer;
  return buffer;
}

struct SqlArgs {
  std::string sql;
  Json params;
};

// Reads `sql` and `params`, then runs `body` with the open connection, holding its mutex throughout.
template <class Body>
CommandOutcome on_connection(const CommandCall& call, Body body) {
  auto sql = arg_string(call, "sql");
  if (!sql) return std::unexpected(sql.error());
  auto params = arg_array(call, "params");
  if (!params) return std::unexpected(params.error());
  auto connection = lock_open_connection(*call.storage);
  if (!connection) return fail(connection.error());
  return body((**connection)->get(), SqlArgs{std::move(*sql), std::move(*params)});
}

CommandOutcome db_select(const CommandCall& call) {
  return on_connection(call, [](sqlite3* db, const SqlArgs& args) -> CommandOutcome {
    std::shared_ptr<std::string> text = row_text_buffer().take();
    if (auto rows = select_rows(db, args.sql, args.params, *text); !rows) return std::unexpected(rows.error());
    return RawJson(std::shared_ptr<const std::string>(std::move(text)));
  });
}

CommandOutcome db_execute(const CommandCall& call) {
  return on_connection(call, [](sqlite3* db, const SqlArgs& args) -> CommandOutcome {
    const auto done = execute_statement(db, args.sql, args.params);
    if (!done) return std::unexpected(done.error());
    return RawJson("{\"rowsAffected\":" + std::to_string(done->rows_affected) +
                   ",\"lastInsertId\":" + std::to_string(done->last_insert_id) + "}");
  });
}

}  // namespace

void register_sql_commands(CommandTable& table) {
  table.add(Command{"db_select", true, &db_select});
  table.add(Command{"db_execute", true, &db_execute});
}

}  // namespace varnel
