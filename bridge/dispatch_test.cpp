#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "storage/storage_state.h"

namespace varnel {
namespace {

CommandOutcome echo(const CommandCall& call) {
  auto text = arg_string(call, "text");
  if (!text) return std::unexpected(text.error());
  return Json(*text);
}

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
  t.add({"echo", false, &echo});
  t.add({"needs_storage", true, &needs_storage});
  t.add({"throws_holding_lock", true, &throws_holding_lock});
  t.add({"uses_connection", true, &uses_connection});
  return t;
}

struct Answer {
  int calls = 0;
  CommandOutcome outcome;
};

bool call(const CommandTable& t, StorageState* s, const char* name, const Json& args, Answer& a) {
  return dispatch_command(t, s, name, args, [&a](const CommandOutcome& o) {
    ++a.calls;
    a.outcome = o;
  });
}

TEST(Dispatch, UnknownNameAnswersNothingAndIsReported) {
  const auto t = test_table();
  Answer a;
  EXPECT_FALSE(call(t, nullptr, "Echo", Json::object(), a));
  EXPECT_FALSE(call(t, nullptr, "ech", Json::object(), a));
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(unknown_command_text("db_selekt"), "Command db_selekt not found");
}

TEST(Dispatch, KnownNameAnswersExactlyOnceWithValueOrText) {
  const auto t = test_table();
  Answer ok;
  ASSERT_TRUE(call(t, nullptr, "echo", Json{{"text", "₹"}, {"ignored", 1}}, ok));
  EXPECT_EQ(ok.calls, 1);
  ASSERT_TRUE(ok.outcome);
  EXPECT_EQ(to_json_text(*ok.outcome), "\"₹\"");

  Answer bad;
  ASSERT_TRUE(call(t, nullptr, "echo", Json::object(), bad));
  EXPECT_EQ(bad.calls, 1);
  EXPECT_EQ(bad.outcome.error(), "invalid args `text` for command `echo`: command echo missing required key text");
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

TEST(CommandTable, HostCommandIsRegisteredOnce) {
  const auto& t = command_table();
  const Command* c = t.find("write_text_file");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->takes_storage);
  EXPECT_EQ(t.find("write_text_file "), nullptr);
}

TEST(CommandTableDeathTest, DuplicateNameAbortsStartUp) {
  EXPECT_DEATH(
      {
        CommandTable t;
        t.add({"echo", false, &echo});
        t.add({"echo", false, &echo});
      },
      "registered twice");
}

}  // namespace
}  // namespace varnel
