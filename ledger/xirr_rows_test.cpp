// compute_xirr_of_rows through the bridge: the holdings' rows read in the back end, each set closed
// by the flow the page gives, and only the rates sent back.

#include "ledger/xirr_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "bridge/commands.h"
#include "engine/xirr.h"
#include "ledger/ledger_commands.h"
#include "storage/sql_bridge.h"
#include "storage/storage_state.h"

namespace varnel {
namespace {

// The page's statement: a book's live contributions (money put in, negative) and withdrawals.
constexpr const char* kFlowsSql =
    "SELECT investment_id AS key, date, "
    "CASE type WHEN 'investment_out' THEN -amount_minor ELSE amount_minor END AS amountMinor "
    "FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL AND type IN ('investment_out', 'investment_in')";

// Each test gets a fresh state and command table. The state has no database until open is called,
// which the "database is locked" check relies on.
class ComputeXirrOfRows : public ::testing::Test {
 protected:
  void SetUp() override { register_ledger_commands(table_); }

  // Creates an in-memory book, runs the test's own SQL on it and then puts the handle into state_,
  // where the dispatched command finds it. It returns nothing because the ASSERT macros need a
  // void function. amount_minor is declared without a type, so SQLite keeps each value in the
  // storage class it was inserted with, 1.5 included.
  void open(const char* rows) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    exec(raw,
         "CREATE TABLE transaction_ (id text PRIMARY KEY, book_id text, investment_id text, date text, "
         "type text, amount_minor, deleted_at integer)");
    exec(raw, rows);
    auto slot = state_.connection.lock();
    ASSERT_TRUE(slot);
    **slot = Connection(raw);
  }

  static void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
  }

  static Json closing(const char* key, const char* date, std::int64_t amount) {
    return Json{{"key", key}, {"date", date}, {"amountMinor", amount}};
  }

  // The default parameter fills $1, the book, in kFlowsSql. A statement without placeholders has
  // to be given an empty array instead.
  static Json args(Json closing_flows, const char* sql = kFlowsSql, Json params = Json::array({"b1"})) {
    return Json{{"sql", sql}, {"params", std::move(params)}, {"closing", std::move(closing_flows)}};
  }

  // The answer, or "error: {text}".
  Json run(const Json& call_args) {
    // Stays in place if the command is known but its callback has not run by the time
    // dispatch_command returns, so a missing answer shows in the failed comparison.
    Json answer = "<no answer>";
    const bool known = dispatch_command(table_, &state_, "compute_xirr_of_rows", call_args, [&](const CommandOutcome& out) {
      if (!out) {
        answer = "error: " + out.error();
      } else if (const auto* raw = std::get_if<RawJson>(&*out)) {
        // An answer can come as JSON text or as a Json value; parsing the text lets the tests
        // compare both in the same way.
        answer = Json::parse(raw->text());
      } else {
        answer = std::get<Json>(*out);
      }
    });
    return known ? answer : Json("<unknown command>");
  }

  // Solves the reference flows with xirr directly and scales to percent, like the command does. A
  // missing rate turns into NAN, which makes any later EXPECT_NEAR fail rather than reading an
  // empty result.
  static double rate_of(std::initializer_list<CashFlow> flows) {
    const std::vector<CashFlow> list(flows);
    const auto rate = xirr(list);
    EXPECT_TRUE(rate) << "the reference flows have a rate";
    return rate.value_or(NAN) * 100;
  }

  StorageState state_;
  CommandTable table_;
};

// Dereferences without a check, so it takes only literals that are valid dates.
Date day(const char* text) { return *parse_iso_date(text); }

// Three closing flows over a book that also holds rows the statement filters out and a key that no
// closing flow names. The statement negates investment_out, so inv_a becomes -1000000, -1000000
// and the closing 2200000.
TEST_F(ComputeXirrOfRows, SolvesEachSetFromItsRowsAndItsClosingFlow) {
  open(
      "INSERT INTO transaction_ VALUES "
      // The worked example: 10,000 in twice, worth 22,000 on 2025-03-31.
      "('t1', 'b1', 'inv_a', '2024-04-01', 'investment_out', 1000000, NULL),"
      "('t2', 'b1', 'inv_a', '2024-10-01', 'investment_out', 1000000, NULL),"
      // A deleted row, a row of another book and an expense never count.
      "('t3', 'b1', 'inv_a', '2024-05-01', 'investment_out', 9999900, 1),"
      "('t4', 'b2', 'inv_a', '2024-05-01', 'investment_out', 9999900, NULL),"
      "('t5', 'b1', 'inv_a', '2024-05-01', 'expense', 9999900, NULL),"
      // Money in and a withdrawal.
      "('t6', 'b1', 'inv_b', '2024-01-01', 'investment_out', 1000000, NULL),"
      "('t7', 'b1', 'inv_b', '2024-07-01', 'investment_in', 500000, NULL),"
      // Only a withdrawal: no rate, its own answer.
      "('t8', 'b1', 'inv_c', '2024-02-01', 'investment_in', 500000, NULL),"
      // No closing flow names it: left out of the sets and of the whole.
      "('t9', 'b1', 'inv_z', '2024-03-01', 'investment_out', 7700000, NULL)");
  const Json answer = run(args(Json::array({closing("inv_a", "2025-03-31", 2200000),
                                            closing("inv_b", "2025-01-01", 600000),
                                            closing("inv_c", "2025-01-01", 100000)})));
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  const Json& sets = answer["sets"];
  ASSERT_EQ(sets.size(), 3u);
  // The tolerance is half of the fourth decimal, to which the expected figure is written. The
  // comparisons with rate_of can be far tighter because both sides come from the same solver.
  EXPECT_NEAR(sets[0]["ratePct"].get<double>(), 13.5400, 0.00005);
  EXPECT_NEAR(sets[1]["ratePct"].get<double>(),
              rate_of({{day("2024-01-01"), -1000000}, {day("2024-07-01"), 500000}, {day("2025-01-01"), 600000}}), 1e-9);
  // inv_c holds 500000 and 100000, both positive, so no rate exists. Its flows still count in the
  // whole: the 500000 stands on 2024-02-01, and the 100000 joins inv_b's 600000 to make 700000.
  EXPECT_EQ(sets[2], Json({{"error", XirrError{XirrError::Kind::NoSignChange}.message()}}));

  // The whole: every named set's flows, 2025-01-01's two closing values as one flow.
  EXPECT_NEAR(answer["together"]["ratePct"].get<double>(),
              rate_of({{day("2024-01-01"), -1000000},
                       {day("2024-02-01"), 500000},
                       {day("2024-04-01"), -1000000},
                       {day("2024-07-01"), 500000},
                       {day("2024-10-01"), -1000000},
                       {day("2025-01-01"), 700000},
                       {day("2025-03-31"), 2200000}}),
              1e-9);
}

// Two sets' flows of one day beyond what 64 bits hold: the whole refuses with a sentence, each set
// still answers for itself.
TEST_F(ComputeXirrOfRows, ADayWhoseFlowsAddUpBeyondCountingRefusesTheWhole) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  open(
      "INSERT INTO transaction_ VALUES "
      "('t1', 'b1', 'inv_a', '2024-01-01', 'investment_out', 1000000, NULL),"
      "('t2', 'b1', 'inv_b', '2024-01-01', 'investment_out', 1000000, NULL)");
  // Tries both ends of the range: twice kMax is too large and twice -kMax too small. The day the
  // money went in sums to only -2000000, so 2025-01-01 is the one day that can overflow.
  for (const std::int64_t sign : {1, -1}) {
    const Json answer = run(
        args(Json::array({closing("inv_a", "2025-01-01", sign * kMax), closing("inv_b", "2025-01-01", sign * kMax)})));
    ASSERT_TRUE(answer.is_object()) << answer.dump();
    EXPECT_EQ(answer["together"], Json({{"error", "the flows of 2025-01-01 add up to more than can be counted"}}))
        << sign;
    ASSERT_EQ(answer["sets"].size(), 2u);
    // Both sets hold the same two flows, so their answers must be equal whether the solver gives a
    // rate or a refusal.
    EXPECT_EQ(answer["sets"][0], answer["sets"][1]) << "each set is solved on its own";
  }
}

TEST_F(ComputeXirrOfRows, ASetWithNoRowsAndAnEmptyListAnswerForThemselves) {
  // Adds no row, so the table exists but is empty.
  open("SELECT 1");
  // With no rows the set consists of its closing flow alone, and so does the whole; one flow is
  // too few for the solver in both.
  EXPECT_EQ(run(args(Json::array({closing("inv_a", "2025-01-01", 100)}))),
            Json::parse(R"({"sets": [{"error": "XIRR needs at least two cash flows"}],
                            "together": {"error": "XIRR needs at least two cash flows"}})"));
  EXPECT_EQ(run(args(Json::array()))["sets"], Json::array());
}

// Each case must end the whole call with its own sentence, not with an answer inside a set.
TEST_F(ComputeXirrOfRows, RefusesWhatIsNotAFlowAndChangesNothing) {
  const Json one = Json::array({closing("inv_a", "2025-01-01", 100)});
  // Runs before open, while the state still has no connection.
  EXPECT_EQ(run(args(one)), "error: database is locked");
  // One row with month 13 and one with a fractional amount. Each is reached only when a closing
  // flow names its key.
  open("INSERT INTO transaction_ VALUES ('t1', 'b1', 'inv_a', '2024-13-01', 'investment_out', 100, NULL),"
       "('t2', 'b1', 'inv_b', '2024-01-01', 'investment_out', 1.5, NULL)");
  struct Case {
    Json call;
    std::string error;
  };
  // The second case names only inv_b, so the bad date of inv_a is passed over and the amount is
  // what fails. The inv_x cases fail on the closing flows themselves. The DELETE returns all three
  // expected columns, so only the rule against writing can refuse it.
  const Case cases[] = {
      {args(one), "invalid date \"2024-13-01\" \u2014 expected YYYY-MM-DD"},
      {args(Json::array({closing("inv_b", "2025-01-01", 100)})),
       "a flow of inv_b has an amount that is not a whole number of paise"},
      {args(Json::array({closing("inv_x", "2025-02-30", 100)})), "invalid date \"2025-02-30\" \u2014 expected YYYY-MM-DD"},
      {args(Json::array({closing("inv_x", "2025-01-01", 1), closing("inv_x", "2025-01-02", 2)})),
       "the set inv_x has two closing flows"},
      {args(Json::array({Json{{"key", "inv_x"}, {"date", "2025-01-01"}}})),
       "invalid args `closing` for command `compute_xirr_of_rows`: missing field `amountMinor`"},
      {args(one, "SELECT investment_id AS key, date FROM transaction_", Json::array()),
       "the flows' statement gives no column named amountMinor"},
      {args(one, kFlowsSql, Json::array()), wrong_parameter_count_text(0, 1)},
      {args(one, "DELETE FROM transaction_ RETURNING investment_id AS key, date, amount_minor AS amountMinor",
            Json::array()),
       kReadOnlyStatement},
      {args(one, "SELECT 1; DELETE FROM transaction_", Json::array()), kSeveralStatements},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.call), Json("error: " + c.error)) << c.call.dump();
  auto slot = state_.connection.lock();
  std::string out;
  // Both rows must still be there after the two cases that contain a DELETE.
  ASSERT_TRUE(select_rows((**slot)->get(), "SELECT count(*) AS n FROM transaction_", Json::array(), out));
  EXPECT_EQ(out, R"([{"n":2}])") << "no statement changed the book";
}

}  // namespace
}  // namespace varnel
