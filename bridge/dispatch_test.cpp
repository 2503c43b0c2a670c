/*
 * Drives dispatch_command through a one-command table and a counting responder, to show when a
 * call is answered, how often and with what text.
 */
#include <gtest/gtest.h>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "bridge/dispatch_test_support.h"

namespace varnel {
namespace {

using test::Answer;
using test::call;

CommandOutcome echo(const CommandCall& call) {
  auto text = arg_string(call, "text");
  if (!text) return std::unexpected(text.error());
  return Json(*text);
}

CommandTable test_table() {
  CommandTable t;
  // takes_storage is false, so the tests can pass a null storage and still reach the body.
  t.add({"echo", false, &echo});
  return t;
}

TEST(Dispatch, UnknownNameAnswersNothingAndIsReported) {
  const auto t = test_table();
  Answer a;
  // Names match exactly: neither another letter case nor a prefix finds the command.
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
  // A refusal is an answer too: the call returns true and the error arrives through the responder.
  ASSERT_TRUE(call(t, nullptr, "echo", Json::object(), bad));
  EXPECT_EQ(bad.calls, 1);
  EXPECT_EQ(bad.outcome.error(), "invalid args `text` for command `echo`: command echo missing required key text");
}

// EXPECT_DEATH runs the block in a child process, so the abort does not end the test run.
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
