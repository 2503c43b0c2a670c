// Dispatch with the storage: passed only when started, and a body that fails while holding a
// slot poisons that slot alone.

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/commands.h"
#include "bridge/dispatch_test_support.h"
#include "storage/storage_state.h"

namespace varnel {
namespace {

using test::Answer;
using test::call;

CommandOutcome needs_storage(const CommandCall& call) { return Json(call.storage != nullptr); }

// A body that fails abnormally while holding the connection slot.
CommandOutcome throws_holding_lock(const CommandCall& call) {
  auto guard = call.storage->connection.lock();
  if (!guard) return std::unexpected(guard.error());
  throw std::runtime_error("boom");
}

CommandOutcome uses_connection(const CommandCall& call) {
  auto guard = call.storage->connection.lock();
  if (!guard) return std::unexpected(guard.error());
  return Json(nullptr);
}

CommandTable test_table() {
  CommandTable t;
  t.add({"needs_storage", true, &needs_storage});
  t.add({"throws_holding_lock", true, &throws_holding_lock});
  t.add({"uses_connection", true, &uses_connection});
  return t;
}

TEST(Dispatch, StorageIsPassedOnlyWhenStarted) {
  const auto t = test_table();
  StorageState storage;
  Answer with;
  call(t, &storage, "needs_storage", Json::object(), with);
  EXPECT_EQ(to_json_text(*with.outcome), "true");
  Answer without;
  call(t, nullptr, "needs_storage", Json::object(), without);
  EXPECT_FALSE(without.outcome);
}

TEST(Dispatch, FaultInBodyBecomesItsTextAndPoisonsTheHeldSlot) {
  const auto t = test_table();
  StorageState storage;
  Answer fault;
  ASSERT_TRUE(call(t, &storage, "throws_holding_lock", Json::object(), fault));
  EXPECT_EQ(fault.calls, 1);
  EXPECT_EQ(fault.outcome.error(), "internal error in throws_holding_lock: boom");
  Answer after;
  call(t, &storage, "uses_connection", Json::object(), after);
  EXPECT_EQ(after.outcome.error(), "database lock poisoned");
  // The other slot is untouched.
  EXPECT_TRUE(storage.current_key.lock().has_value());
}

// The step every body on the database begins with: the slot's own refusal first, then "locked".
TEST(LockOpenConnection, RefusesAPoisonedSlotThenAnEmptyOneAndHoldsAnOpenOne) {
  StorageState storage;
  EXPECT_EQ(lock_open_connection(storage).error(), "database is locked");

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  **storage.connection.lock() = Connection(raw);
  {
    auto held = lock_open_connection(storage);
    ASSERT_TRUE(held);
    EXPECT_EQ((**held)->get(), raw);
  }
  EXPECT_TRUE(lock_open_connection(storage));  // released when the guard went

  Answer fault;
  call(test_table(), &storage, "throws_holding_lock", Json::object(), fault);
  EXPECT_EQ(lock_open_connection(storage).error(), "database lock poisoned");
}

}  // namespace
}  // namespace varnel
