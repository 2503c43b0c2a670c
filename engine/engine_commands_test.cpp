/*
 * Runs the engine commands end to end: body text is parsed, dispatched through a table filled by
 * register_engine_commands, and the reply is compared as JSON or as exact error text. Small
 * helpers splice raw JSON members into bodies, so a case can repeat, omit or reorder members.
 * Tables of CommandCase feed one parameterised test, while separate tests handle answers that need
 * parsing, a tolerance or several calls. Many cases break more than one rule on purpose, to pin
 * which refusal wins: the shape of the input, then its dates, then the engine's own checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "engine/engine_commands.h"

namespace varnel {
namespace {

// Built on first use and then shared by the tests, which is fine because they only read it. The
// lambda lets the table be filled and still be const.
const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_engine_commands(t);
    return t;
  }();
  return table;
}

// One command's answer flattened for comparison; ok tells which of its two meanings text has.
struct Reply {
  bool ok = false;
  std::string text;  // the value as JSON text, or the error
};

// Calls a command the way the shells do: body text parsed by the bridge's reader, then dispatch.
Reply run(std::string_view command, std::string_view body) {
  // A body that does not parse is reported here, and the call then goes on with an empty object,
  // so a typing slip in a case shows up as this failure first.
  const auto args = parse_json_body(body);
  EXPECT_TRUE(args) << body;
  Reply reply;
  // Counts the callback's runs, to prove below that a command answers exactly once.
  int answers = 0;
  // The null argument stands where storage would go; these commands are registered as not taking
  // any. The callback captures locals by reference, so the answer has to arrive before
  // dispatch_command returns.
  const bool known = dispatch_command(command_table(), nullptr, command, args ? *args : Json::object(),
                                      [&](const CommandOutcome& outcome) {
                                        ++answers;
                                        reply.ok = outcome.has_value();
                                        // Success is serialised to text whether the command built
                                        // a Json value or ready-made JSON text, so cases compare
                                        // both kinds alike.
                                        reply.text = outcome ? to_json_text(*outcome) : outcome.error();
                                      });
  // An unknown command name would leave reply at its defaults, so it is reported by name here.
  EXPECT_TRUE(known) << command;
  EXPECT_EQ(answers, 1) << command;
  return reply;
}

// The worked example as a bare object, without the `input` wrapper, so that it can be the whole
// input of a schedule or the `original` of a prepayment.
constexpr const char* kLoan =
    R"({"principalMinor":1000000,"aprPct":12,"tenureMonths":12,"emiMinor":88849,"startDate":"2024-01-31"})";

// Takes the members as raw text without the outer braces. Text is used because a built JSON object
// could not hold the same member twice, which some cases need.
std::string loan_input(const std::string& members) { return R"({"input":{)" + members + "}}"; }

// Puts the worked loan first and the given members after it. The comma is fixed, so extra must
// hold at least one member.
std::string prepayment_input(const std::string& extra) {
  return std::string(R"({"input":{"original":)") + kLoan + "," + extra + "}}";
}

TEST(EngineCommands, AllAreRegisteredWithoutStorage) {
  for (const char* name : {"generate_loan_schedule", "simulate_loan_prepayment", "recurrence_to_rrule_string",
                           "recurrence_next_occurrences", "compute_xirr", "compute_xirr_sets"}) {
    const Command* command = command_table().find(name);
    // Stops the test before the pointer is used if the name is not registered.
    ASSERT_NE(command, nullptr) << name;
    EXPECT_FALSE(command->takes_storage) << name;
  }
}

// Compares the raw text at both ends of the reply, because parsing could hide a change in member
// order. The rows between are covered by the count and the interest total.
TEST(EngineCommands, ScheduleIsWrittenWithMembersInOrder) {
  const Reply r = run("generate_loan_schedule", std::string(R"({"input":)") + kLoan + "}");
  ASSERT_TRUE(r.ok) << r.text;
  const std::string first =
      R"([{"period":1,"dueDate":"2024-02-29","principalPaidMinor":78849,"interestPaidMinor":10000,)"
      R"("balanceAfterMinor":921151,"finalPeriod":false},)";
  const std::string last = R"({"period":12,"dueDate":"2025-01-31","principalPaidMinor":87967,"interestPaidMinor":880,)"
                           R"("balanceAfterMinor":0,"finalPeriod":true}])";
  EXPECT_EQ(r.text.substr(0, first.size()), first);
  // Without this check a short reply would make the subtraction below wrap round and substr throw.
  ASSERT_GE(r.text.size(), last.size());
  EXPECT_EQ(r.text.substr(r.text.size() - last.size()), last);
  const Json rows = Json::parse(r.text);
  ASSERT_EQ(rows.size(), 12u);
  std::int64_t interest = 0;
  for (const Json& row : rows) interest += row.at("interestPaidMinor").get<std::int64_t>();
  // The same total as in the engine's own test: payments of 1066186 less the principal of 1000000.
  EXPECT_EQ(interest, 66186);
}

// Uses reduceEmi at period 3: the balance there is 761080, the extra 300000 leaves 461080, and the
// nine remaining periods repay it with a smaller EMI.
TEST(EngineCommands, PrepaymentResultHasItsMembersInOrder) {
  const Reply r =
      run("simulate_loan_prepayment", prepayment_input(R"("extraMinor":300000,"atPeriod":3,"strategy":"reduceEmi")"));
  ASSERT_TRUE(r.ok) << r.text;
  // ordered_json keeps members as they stand in the text, while nlohmann's default json type sorts
  // them by key and would make the order check meaningless.
  const auto result = nlohmann::ordered_json::parse(r.text);
  std::vector<std::string> keys;
  for (const auto& item : result.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"newSchedule", "originalSchedule", "originalTenureMonths",
                                            "newTenureMonths", "originalTotalInterestMinor", "newTotalInterestMinor",
                                            "newEmiMinor", "originalPayoffDate", "newPayoffDate"}));
  EXPECT_EQ(result["newSchedule"].size(), 12u);
  // Exactly what generate_loan_schedule answers for the same terms.
  const Reply schedule = run("generate_loan_schedule", std::string(R"({"input":)") + kLoan + "}");
  // dump() without arguments writes compact JSON, so it can be compared directly with the other
  // command's text.
  EXPECT_EQ(result["originalSchedule"].dump(), schedule.text);
  EXPECT_EQ(result["originalTenureMonths"], 12);
  // reduceEmi keeps the tenure: three periods already paid and nine at the new EMI.
  EXPECT_EQ(result["newTenureMonths"], 12);
  EXPECT_EQ(result["originalTotalInterestMinor"], 66186);
  // The first three periods keep their interest, 10000 + 9212 + 8415 = 27627; the other 23361
  // falls on the reduced balance.
  EXPECT_EQ(result["newTotalInterestMinor"], 50988);
  EXPECT_EQ(result["newEmiMinor"], 53827);
  EXPECT_EQ(result["originalPayoffDate"], "2025-01-31");
  // One day earlier than the original payoff. Nine months from period 3's due date, 2024-04-30,
  // give January 30, while the original counts from a start on the 31st.
  EXPECT_EQ(result["newPayoffDate"], "2025-01-30");
}

// One request and its exact answer. The name becomes part of the GoogleTest test name, so it may
// hold only letters, digits and underscores and must be unique within its suite.
struct CommandCase {
  const char* name;
  const char* command;
  std::string body;
  bool ok;
  std::string text;  // exact JSON result or exact error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. It prints the case's name in place of a dump of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own; the instantiations below give it their tables.
class EngineCommandCases : public ::testing::TestWithParam<CommandCase> {};

// Both checks are non-fatal, so a case that fails where it should succeed shows the error text it
// got as well.
TEST_P(EngineCommandCases, AnswerExactly) {
  const CommandCase& c = GetParam();
  const Reply r = run(c.command, c.body);
  EXPECT_EQ(r.ok, c.ok) << r.text;
  EXPECT_EQ(r.text, c.text);
}

// The wrapping put round refusals that come from reading `input`. Refusals of date texts and of
// the engine itself come without it, so a case's use of this helper also states the stage at which
// the call must stop.
std::string schedule_error(const std::string& reason) {
  return "invalid args `input` for command `generate_loan_schedule`: " + reason;
}
std::string prepayment_error(const std::string& reason) {
  return "invalid args `input` for command `simulate_loan_prepayment`: " + reason;
}
std::string rrule_error(const std::string& reason) {
  return "invalid args `input` for command `recurrence_to_rrule_string`: " + reason;
}
std::string occurrences_error(const std::string& reason) {
  return "invalid args `input` for command `recurrence_next_occurrences`: " + reason;
}

// The error helpers above spell these same names inside their texts, so a renamed command has to
// be changed in both places.
const char* const kSchedule = "generate_loan_schedule";
const char* const kPrepay = "simulate_loan_prepayment";
const char* const kRRule = "recurrence_to_rrule_string";
const char* const kNext = "recurrence_next_occurrences";

// A loan with one field replaced; the others are the worked example's.
std::string loan_with(const std::string& replaced) {
  // Kept as text in a fixed order, because the replacement below works on characters and not on
  // parsed members.
  std::string members =
      R"("principalMinor":1000000,"aprPct":12,"tenureMonths":12,"emiMinor":88849,"startDate":"2024-01-31")";
  // Everything up to and including the first colon: for `"tenureMonths":-1` the key is
  // `"tenureMonths":`. The quotes and colon keep it from matching inside another name.
  const std::string key = replaced.substr(0, replaced.find(':') + 1);
  // The key has to be one of the five members above; if it is not found, replace() throws
  // std::out_of_range.
  const auto at = members.find(key);
  // The member ends where the next comma and quote begin, so for tenureMonths just before
  // `,"emiMinor"`. startDate is last and has no such end, so there the cut runs to the end of the
  // text.
  const auto end = members.find(",\"", at + 1);
  members.replace(at, (end == std::string::npos ? members.size() : end) - at, replaced);
  return loan_input(members);
}

// 1 % of 123456 is 1234.56, hence interest of 1235. With a single period the whole principal is
// repaid in it, whatever the EMI.
const std::string kOneRow =
    R"([{"period":1,"dueDate":"2024-02-15","principalPaidMinor":123456,"interestPaidMinor":1235,)"
    R"("balanceAfterMinor":0,"finalPeriod":true}])";

// Unknown members are ignored and a null input counts as missing. Duplicates are reported before
// wrong types, and wrong types before missing members. Number texts follow the JSON value: 12.0 is
// fine as a rate but not as a tenure, 2^63 is still an integer though too big for i64, and 2^64
// has already become a floating-point number. The last case breaks several terms as well as the
// date, and the date is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    LoanSchedule, EngineCommandCases,
    ::testing::Values(
        CommandCase{
            "one_period", kSchedule,
            loan_input(
                R"("principalMinor":123456,"aprPct":12.0,"tenureMonths":1,"emiMinor":1,"startDate":"2024-01-15","note":"ignored")"),
            true, kOneRow},
        CommandCase{
            "negative_zero_apr", kSchedule,
            loan_input(R"("principalMinor":100,"aprPct":-0.0,"tenureMonths":1,"emiMinor":1,"startDate":"2024-01-15")"),
            true,
            R"([{"period":1,"dueDate":"2024-02-15","principalPaidMinor":100,"interestPaidMinor":0,"balanceAfterMinor":0,"finalPeriod":true}])"},
        CommandCase{"input_missing", kSchedule, "{}", false,
                    schedule_error("command generate_loan_schedule missing required key input")},
        CommandCase{"input_null", kSchedule, R"({"input":null})", false,
                    schedule_error("command generate_loan_schedule missing required key input")},
        CommandCase{"input_not_an_object", kSchedule, R"({"input":"x"})", false,
                    schedule_error("invalid type: string \"x\", expected a map")},
        CommandCase{"member_missing", kSchedule,
                    loan_input(R"("principalMinor":1,"aprPct":1,"tenureMonths":1,"startDate":"2024-01-31")"), false,
                    schedule_error("missing field `emiMinor`")},
        CommandCase{"first_missing_in_declaration_order", kSchedule, loan_input(R"("startDate":"2024-01-31")"), false,
                    schedule_error("missing field `principalMinor`")},
        CommandCase{"wrong_type_beats_missing", kSchedule, loan_input(R"("startDate":5)"), false,
                    schedule_error("invalid type: integer `5`, expected a string")},
        CommandCase{
            "duplicate_member", kSchedule,
            R"({"input":{"principalMinor":1,"principalMinor":2,"aprPct":1,"tenureMonths":1,"emiMinor":1,"startDate":"2024-01-31"}})",
            false, schedule_error("duplicate field `principalMinor`")},
        CommandCase{"duplicate_beats_wrong_type", kSchedule,
                    R"({"input":{"principalMinor":"x","startDate":"a","startDate":"b"}})", false,
                    schedule_error("duplicate field `startDate`")},
        CommandCase{"tenure_negative", kSchedule, loan_with(R"("tenureMonths":-1)"), false,
                    schedule_error("invalid value: integer `-1`, expected u32")},
        CommandCase{"tenure_fraction", kSchedule, loan_with(R"("tenureMonths":1.5)"), false,
                    schedule_error("invalid type: floating point `1.5`, expected u32")},
        CommandCase{"tenure_whole_float", kSchedule, loan_with(R"("tenureMonths":12.0)"), false,
                    schedule_error("invalid type: floating point `12.0`, expected u32")},
        CommandCase{"tenure_past_u32", kSchedule, loan_with(R"("tenureMonths":4294967296)"), false,
                    schedule_error("invalid value: integer `4294967296`, expected u32")},
        CommandCase{
            "tenure_u32_max", kSchedule,
            loan_input(
                R"("principalMinor":1000000,"aprPct":0,"tenureMonths":4294967295,"emiMinor":1,"startDate":"2024-01-31")"),
            false, "date overflow while computing due date for period 95712"},
        CommandCase{"tenure_zero", kSchedule, loan_with(R"("tenureMonths":0)"), false, "tenure must be > 0"},
        CommandCase{"principal_zero", kSchedule, loan_with(R"("principalMinor":0)"), false, "principal must be > 0"},
        CommandCase{"principal_past_i64", kSchedule, loan_with(R"("principalMinor":9223372036854775808)"), false,
                    schedule_error("invalid value: integer `9223372036854775808`, expected i64")},
        CommandCase{"principal_past_u64", kSchedule, loan_with(R"("principalMinor":18446744073709551616)"), false,
                    schedule_error("invalid type: floating point `1.8446744073709552e+19`, expected i64")},
        CommandCase{"principal_fraction", kSchedule, loan_with(R"("principalMinor":1.5)"), false,
                    schedule_error("invalid type: floating point `1.5`, expected i64")},
        CommandCase{"emi_i64_min_is_read_and_refused", kSchedule, loan_with(R"("emiMinor":-9223372036854775808)"),
                    false, "EMI must be > 0"},
        CommandCase{"apr_string", kSchedule, loan_with(R"("aprPct":"12")"), false,
                    schedule_error("invalid type: string \"12\", expected f64")},
        CommandCase{"apr_negative", kSchedule, loan_with(R"("aprPct":-0.01)"), false,
                    "APR must be a finite, non-negative number"},
        CommandCase{"apr_null", kSchedule, loan_with(R"("aprPct":null)"), false,
                    schedule_error("invalid type: null, expected f64")},
        CommandCase{"february_30", kSchedule, loan_with(R"("startDate":"2024-02-30")"), false,
                    "invalid startDate \"2024-02-30\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"trailing_characters", kSchedule, loan_with(R"("startDate":"2024-01-31T00:00")"), false,
                    "invalid startDate \"2024-01-31T00:00\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"single_digit_month", kSchedule, loan_with(R"("startDate":"2024-1-31")"), false,
                    "invalid startDate \"2024-1-31\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"date_checked_before_terms", kSchedule,
                    loan_input(R"("principalMinor":0,"aprPct":12,"tenureMonths":0,"emiMinor":0,"startDate":"x")"),
                    false, "invalid startDate \"x\" \u2014 expected YYYY-MM-DD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every case here is a refusal. extra_zero also has a period out of range, which shows that the
// extra is checked first. At period 12 the balance is already 0, so even an extra of 1 exceeds it.
// Errors inside `original` name only the inner member, with no path to it. The last case has a
// zero extra and a zero period too, but the loan's impossible start date is reported before
// either.
INSTANTIATE_TEST_SUITE_P(
    Prepayment, EngineCommandCases,
    ::testing::Values(
        CommandCase{"extra_zero", kPrepay, prepayment_input(R"("extraMinor":0,"atPeriod":0,"strategy":"reduceTenure")"),
                    false, "extra must be > 0"},
        CommandCase{"at_period_zero", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":0,"strategy":"reduceTenure")"), false,
                    "at_period must be in 1..=tenure_months (12); got 0"},
        CommandCase{"at_period_past_tenure", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":13,"strategy":"reduceEmi")"), false,
                    "at_period must be in 1..=tenure_months (12); got 13"},
        CommandCase{"at_period_u32_max", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":4294967295,"strategy":"reduceEmi")"), false,
                    "at_period must be in 1..=tenure_months (12); got 4294967295"},
        CommandCase{"at_last_period", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":12,"strategy":"reduceEmi")"), false,
                    "extra payment 1 paise exceeds remaining balance 0 paise at period 12"},
        CommandCase{"unknown_strategy", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":3,"strategy":"shorten")"), false,
                    prepayment_error("unknown variant `shorten`, expected `reduceTenure` or `reduceEmi`")},
        CommandCase{"strategy_wrong_case", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":3,"strategy":"ReduceEmi")"), false,
                    prepayment_error("unknown variant `ReduceEmi`, expected `reduceTenure` or `reduceEmi`")},
        CommandCase{"strategy_number", kPrepay, prepayment_input(R"("extraMinor":1,"atPeriod":3,"strategy":1)"), false,
                    prepayment_error("invalid type: integer `1`, expected enum PrepaymentStrategy")},
        CommandCase{"original_not_an_object", kPrepay,
                    R"({"input":{"original":[],"extraMinor":1,"atPeriod":3,"strategy":"reduceEmi"}})", false,
                    prepayment_error("invalid type: sequence, expected struct LoanScheduleArgs")},
        CommandCase{"original_member_missing", kPrepay,
                    R"({"input":{"original":{"principalMinor":1},"extraMinor":1,"atPeriod":3,"strategy":"reduceEmi"}})",
                    false, prepayment_error("missing field `aprPct`")},
        CommandCase{
            "original_member_duplicate", kPrepay,
            R"({"input":{"original":{"aprPct":1,"aprPct":2},"extraMinor":1,"atPeriod":3,"strategy":"reduceEmi"}})",
            false, prepayment_error("duplicate field `aprPct`")},
        CommandCase{"strategy_missing", kPrepay, prepayment_input(R"("extraMinor":1,"atPeriod":3)"), false,
                    prepayment_error("missing field `strategy`")},
        CommandCase{"at_period_negative", kPrepay,
                    prepayment_input(R"("extraMinor":1,"atPeriod":-3,"strategy":"reduceEmi")"), false,
                    prepayment_error("invalid value: integer `-3`, expected u32")},
        CommandCase{
            "original_start_date", kPrepay,
            R"({"input":{"original":{"principalMinor":1000000,"aprPct":12,"tenureMonths":12,"emiMinor":88849,"startDate":"2024-02-30"},"extraMinor":0,"atPeriod":0,"strategy":"reduceEmi"}})",
            false, "invalid startDate \"2024-02-30\" \u2014 expected YYYY-MM-DD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same wrapper as loan_input, for the members of a recurrence rule.
std::string recurrence(const std::string& members) { return R"({"input":{)" + members + "}}"; }

// Here the rule sits one level deeper: rule holds the members of `recurrence`, and rest the
// members beside it, such as `from` and `n`. Neither may be empty, because a comma always follows
// the rule and JSON allows no dangling one.
std::string next(const std::string& rule, const std::string& rest) {
  return R"({"input":{"recurrence":{)" + rule + "}," + rest + "}}";
}

// Day 31 makes clamping visible: February gives the 28th, yet March returns to the 31st because
// each month is clamped on its own.
const std::string kMonthly31 =
    R"("frequency":"monthly","interval":1,"startDate":"2025-01-31","dayOfMonth":31,"weekdayMask":0)";

// Mask 21 is binary 10101 and yields MO, WE, FR, so the lowest bit is Monday. Quarterly is written
// as MONTHLY with an interval of 3, and without a day of month the start date's day, 15, is used.
// Day 256 fails in the reader because it does not fit u8, while 0 and 32 fit and are refused by
// the rule check. Dates are checked in the order startDate, endDate, from, all before the rule;
// the rule is checked even when n is 0.
INSTANTIATE_TEST_SUITE_P(
    Recurrence, EngineCommandCases,
    ::testing::Values(
        CommandCase{
            "rrule_monthly", kRRule,
            recurrence(R"("frequency":"monthly","interval":1,"startDate":"2025-01-20","dayOfMonth":5,"weekdayMask":0)"),
            true, R"("RRULE:FREQ=MONTHLY;BYMONTHDAY=5")"},
        CommandCase{
            "rrule_weekly_until", kRRule,
            recurrence(
                R"("weekdayMask":21,"endDate":"2025-12-31","interval":2,"frequency":"weekly","startDate":"2025-01-01")"),
            true, R"("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;UNTIL=20251231")"},
        CommandCase{
            "rrule_nulls_mean_absent", kRRule,
            recurrence(
                R"("frequency":"quarterly","interval":1,"startDate":"2025-01-15","endDate":null,"dayOfMonth":null,"weekdayMask":0,"extra":[1])"),
            true, R"("RRULE:FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15")"},
        CommandCase{
            "rrule_unknown_frequency", kRRule,
            recurrence(R"("frequency":"hourly","interval":1,"startDate":"2025-01-15","weekdayMask":0)"), false,
            rrule_error(
                "unknown variant `hourly`, expected one of `daily`, `weekly`, `monthly`, `quarterly`, `yearly`")},
        CommandCase{"rrule_frequency_null", kRRule,
                    recurrence(R"("frequency":null,"interval":1,"startDate":"2025-01-15","weekdayMask":0)"), false,
                    rrule_error("invalid type: null, expected enum Frequency")},
        CommandCase{
            "rrule_day_256", kRRule,
            recurrence(
                R"("frequency":"monthly","interval":1,"startDate":"2025-01-15","dayOfMonth":256,"weekdayMask":0)"),
            false, rrule_error("invalid value: integer `256`, expected u8")},
        CommandCase{
            "rrule_day_0", kRRule,
            recurrence(R"("frequency":"daily","interval":1,"startDate":"2025-01-15","dayOfMonth":0,"weekdayMask":0)"),
            false, "day_of_month must be 1..=31"},
        CommandCase{
            "rrule_day_32", kRRule,
            recurrence(
                R"("frequency":"monthly","interval":1,"startDate":"2025-01-15","dayOfMonth":32,"weekdayMask":0)"),
            false, "day_of_month must be 1..=31"},
        CommandCase{"rrule_mask_256", kRRule,
                    recurrence(R"("frequency":"weekly","interval":1,"startDate":"2025-01-15","weekdayMask":256)"),
                    false, rrule_error("invalid value: integer `256`, expected u8")},
        CommandCase{"rrule_mask_missing", kRRule,
                    recurrence(R"("frequency":"weekly","interval":1,"startDate":"2025-01-15")"), false,
                    rrule_error("missing field `weekdayMask`")},
        CommandCase{"rrule_interval_zero", kRRule,
                    recurrence(R"("frequency":"weekly","interval":0,"startDate":"2025-01-15","weekdayMask":1)"), false,
                    "interval must be >= 1"},
        CommandCase{
            "rrule_interval_past_u32", kRRule,
            recurrence(R"("frequency":"weekly","interval":4294967296,"startDate":"2025-01-15","weekdayMask":1)"), false,
            rrule_error("invalid value: integer `4294967296`, expected u32")},
        CommandCase{
            "rrule_end_before_start", kRRule,
            recurrence(
                R"("frequency":"daily","interval":1,"startDate":"2025-01-15","endDate":"2025-01-14","weekdayMask":0)"),
            false, "end_date 2025-01-14 is before start_date 2025-01-15"},
        CommandCase{
            "rrule_start_date_before_end_date", kRRule,
            recurrence(
                R"("frequency":"daily","interval":0,"startDate":"2025-1-15","endDate":"2025-02-30","weekdayMask":0)"),
            false, "invalid startDate \"2025-1-15\" \u2014 expected YYYY-MM-DD"},
        CommandCase{
            "rrule_end_date_before_rule_checks", kRRule,
            recurrence(
                R"("frequency":"daily","interval":0,"startDate":"2025-01-15","endDate":"2025-02-30","weekdayMask":0)"),
            false, "invalid endDate \"2025-02-30\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"next_monthly_31", kNext, next(kMonthly31, R"("from":"2025-01-01","n":4)"), true,
                    R"(["2025-01-31","2025-02-28","2025-03-31","2025-04-30"])"},
        CommandCase{"next_n_zero", kNext, next(kMonthly31, R"("from":"2025-01-01","n":0)"), true, "[]"},
        CommandCase{
            "next_end_date_before_from", kNext,
            next(R"("frequency":"daily","interval":0,"startDate":"2025-01-15","endDate":"2025-13-01","weekdayMask":0)",
                 R"("from":"nope","n":1)"),
            false, "invalid endDate \"2025-13-01\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"next_from_before_rule_checks", kNext,
                    next(R"("frequency":"daily","interval":0,"startDate":"2025-01-15","weekdayMask":0)",
                         R"("from":"2025-01-15 ","n":1)"),
                    false, "invalid from \"2025-01-15 \" \u2014 expected YYYY-MM-DD"},
        CommandCase{"next_rule_checked", kNext,
                    next(R"("frequency":"daily","interval":0,"startDate":"2025-01-15","weekdayMask":0)",
                         R"("from":"2025-01-15","n":0)"),
                    false, "interval must be >= 1"},
        CommandCase{"next_n_negative", kNext, next(kMonthly31, R"("from":"2025-01-01","n":-1)"), false,
                    occurrences_error("invalid value: integer `-1`, expected u32")},
        CommandCase{"next_n_missing", kNext, next(kMonthly31, R"("from":"2025-01-01")"), false,
                    occurrences_error("missing field `n`")},
        CommandCase{"next_recurrence_not_an_object", kNext, R"({"input":{"recurrence":7,"from":"2025-01-01","n":1}})",
                    false, occurrences_error("invalid type: integer `7`, expected struct RecurrenceArgs")},
        CommandCase{"next_nested_duplicate", kNext,
                    next(kMonthly31 + R"(,"interval":2)", R"("from":"2025-01-01","n":1)"), false,
                    occurrences_error("duplicate field `interval`")},
        CommandCase{"next_outer_duplicate", kNext, next(kMonthly31, R"("from":"2025-01-01","n":1,"n":2)"), false,
                    occurrences_error("duplicate field `n`")}),
    [](const auto& info) { return std::string(info.param.name); });

const char* const kXirr = "compute_xirr";

// Wraps only the reader's refusals; the sentences about dates and rates are compared bare.
std::string xirr_error(const std::string& reason) {
  return "invalid args `input` for command `compute_xirr`: " + reason;
}

// Takes the flow objects as raw text, separated by commas. Empty text is valid and gives an empty
// list, which the reader accepts and the engine refuses.
std::string flows(const std::string& items) { return R"({"input":{"flows":[)" + items + "]}}"; }

// ₹10,000 on 2024-04-01 and on 2024-10-01, valued ₹22,000 on 2025-03-31.
const std::string kWorkedFlows = R"({"date":"2024-04-01","amountMinor":-1000000},)"
                                 R"({"date":"2024-10-01","amountMinor":-1000000},)"
                                 R"({"date":"2025-03-31","amountMinor":2200000})";

// The result is a decimal fraction that depends on an iterative-looking precision, so it is
// compared within a tolerance and not as text like the table's cases.
TEST(EngineCommands, XirrAnswersTheWorkedExampleInPercent) {
  const Reply r = run(kXirr, flows(kWorkedFlows));
  ASSERT_TRUE(r.ok) << r.text;
  const Json rate = Json::parse(r.text);
  // Checked before the conversion, so that an integer or a string in the reply fails with the
  // reply's text.
  ASSERT_TRUE(rate.is_number_float()) << r.text;
  // The unit is percent, not a fraction: a yearly rate of about 0.1354 must arrive as 13.54. The
  // tolerance is half a unit in the fourth decimal place.
  EXPECT_NEAR(rate.get<double>(), 13.5400, 0.5e-4);
}

// Getting back exactly what was put in gives 0.0, written with its decimal point. Every flow is
// read before any date is parsed, so an amount missing from the second flow wins over a bad date
// in the first; a bad date in turn wins over having too few flows. xirr_no_rate gains 10 % in
// three days, which compounded over a year lies far above the upper limit of 10,000 %. The
// sentence uses the minus sign U+2212, not a hyphen.
INSTANTIATE_TEST_SUITE_P(
    Xirr, EngineCommandCases,
    ::testing::Values(
        CommandCase{"xirr_flat_year", kXirr,
                    flows(R"({"date":"2024-01-01","amountMinor":-1000000,"note":"ignored"},)"
                          R"({"amountMinor":1000000,"date":"2025-01-01"})"),
                    true, "0.0"},
        CommandCase{"xirr_input_missing", kXirr, "{}", false,
                    xirr_error("command compute_xirr missing required key input")},
        CommandCase{"xirr_input_not_an_object", kXirr, R"({"input":[]})", false,
                    xirr_error("invalid type: sequence, expected a map")},
        CommandCase{"xirr_flows_missing", kXirr, R"({"input":{"flow":[]}})", false,
                    xirr_error("missing field `flows`")},
        CommandCase{"xirr_flows_null", kXirr, R"({"input":{"flows":null}})", false,
                    xirr_error("invalid type: null, expected a sequence")},
        CommandCase{"xirr_flows_not_a_sequence", kXirr, R"({"input":{"flows":{}}})", false,
                    xirr_error("invalid type: map, expected a sequence")},
        CommandCase{"xirr_flows_duplicate", kXirr, R"({"input":{"flows":[],"flows":[]}})", false,
                    xirr_error("duplicate field `flows`")},
        CommandCase{"xirr_flow_not_an_object", kXirr, flows(kWorkedFlows + ",5"), false,
                    xirr_error("invalid type: integer `5`, expected struct CashFlow")},
        CommandCase{"xirr_amount_missing", kXirr, flows(R"({"date":"2024-01-01"})"), false,
                    xirr_error("missing field `amountMinor`")},
        CommandCase{"xirr_amount_fraction", kXirr, flows(R"({"date":"2024-01-01","amountMinor":1.5})"), false,
                    xirr_error("invalid type: floating point `1.5`, expected i64")},
        CommandCase{"xirr_amount_text", kXirr, flows(R"({"date":"2024-01-01","amountMinor":"100"})"), false,
                    xirr_error("invalid type: string \"100\", expected i64")},
        CommandCase{"xirr_amount_past_i64", kXirr,
                    flows(R"({"date":"2024-01-01","amountMinor":9223372036854775808})"), false,
                    xirr_error("invalid value: integer `9223372036854775808`, expected i64")},
        CommandCase{"xirr_date_number", kXirr, flows(R"({"date":20240101,"amountMinor":1})"), false,
                    xirr_error("invalid type: integer `20240101`, expected a string")},
        CommandCase{"xirr_flow_member_duplicate", kXirr,
                    flows(R"({"date":"2024-01-01","amountMinor":1,"amountMinor":2})"), false,
                    xirr_error("duplicate field `amountMinor`")},
        CommandCase{"xirr_reader_before_dates", kXirr, flows(R"({"date":"x","amountMinor":1},{"date":"2024-01-01"})"),
                    false, xirr_error("missing field `amountMinor`")},
        CommandCase{"xirr_february_30", kXirr, flows(kWorkedFlows + R"(,{"date":"2025-02-30","amountMinor":1})"),
                    false, "invalid date \"2025-02-30\" \u2014 expected YYYY-MM-DD"},
        CommandCase{"xirr_date_before_engine_checks", kXirr, flows(R"({"date":"2024-01-01 ","amountMinor":0})"), false,
                    "invalid date \"2024-01-01 \" \u2014 expected YYYY-MM-DD"},
        CommandCase{"xirr_no_flows", kXirr, flows(""), false, "XIRR needs at least two cash flows"},
        CommandCase{"xirr_only_contributions", kXirr,
                    flows(R"({"date":"2024-01-01","amountMinor":-1},{"date":"2024-02-01","amountMinor":-1})"), false,
                    "XIRR needs money both put in and taken out: at least one negative and one positive cash flow"},
        CommandCase{"xirr_one_day", kXirr,
                    flows(R"({"date":"2024-01-01","amountMinor":-1},{"date":"2024-01-01","amountMinor":2})"), false,
                    "XIRR needs cash flows on at least two different days"},
        CommandCase{"xirr_no_rate", kXirr,
                    flows(R"({"date":"2024-03-01","amountMinor":-1000000},{"date":"2024-03-04","amountMinor":1100000})"),
                    false, "no yearly rate between \u221299.99 % and +10,000 % fits these cash flows"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list form of the command above; its cases do not go through CommandCase, since its answers
// mix exact errors with a rate that needs a tolerance.
const char* const kXirrSets = "compute_xirr_sets";

// The worked example as one set of the list's command: dates and amounts side by side.
const std::string kWorkedSet = R"({"dates":["2024-04-01","2024-10-01","2025-03-31"],)"
                               R"("amountsMinor":[-1000000,-1000000,2200000]})";

// Takes the sets as raw text, separated by commas; empty text gives an empty list, which is a
// valid call.
std::string sets(const std::string& items) { return R"({"input":{"sets":[)" + items + "]}}"; }

// A list asks once for all its holdings: each set answers for itself, in order, with the single
// command's rate or its sentence; a malformed call fails whole.
TEST(EngineCommands, XirrSetsAnswerEachSetInOrder) {
  // Five sets: the worked example, an empty one, one with an impossible date, a flat year, and one
  // with contributions only. Refused sets stand between good ones to show that they do not disturb
  // their neighbours, and the last one gives its members in reverse order to show that the order
  // does not matter.
  const Reply r = run(kXirrSets, sets(kWorkedSet + R"(,{"dates":[],"amountsMinor":[]},)"
                                                   R"({"dates":["2025-02-30"],"amountsMinor":[1]},)"
                                                   R"({"dates":["2024-01-01","2025-01-01"],)"
                                                   R"("amountsMinor":[-1000000,1000000]},)"
                                                   R"({"amountsMinor":[-1,-1],"dates":["2024-01-01","2024-02-01"]})"));
  ASSERT_TRUE(r.ok) << r.text;
  const Json answers = Json::parse(r.text);
  // Stops here on a wrong count, because the answers are then read by index.
  ASSERT_EQ(answers.size(), 5u) << r.text;
  EXPECT_NEAR(answers[0].at("ratePct").get<double>(), 13.5400, 0.5e-4);
  // Comparing the whole object also proves that a refused set has no ratePct member beside its
  // error.
  EXPECT_EQ(answers[1], Json({{"error", "XIRR needs at least two cash flows"}}));
  EXPECT_EQ(answers[2], Json({{"error", "invalid date \"2025-02-30\" \u2014 expected YYYY-MM-DD"}}));
  // A rate of zero is still an answer and must come as ratePct, not be taken for a missing one.
  EXPECT_EQ(answers[3], Json({{"ratePct", 0.0}}));
  EXPECT_EQ(answers[4], Json({{"error", "XIRR needs money both put in and taken out: at least one negative and one "
                                        "positive cash flow"}}));
  const Reply single = run(kXirr, flows(kWorkedFlows));
  // Compared without a tolerance: both commands compute the rate through the same function, from
  // the same dates and amounts, so the doubles must be identical.
  EXPECT_EQ(Json::parse(single.text).get<double>(), answers[0].at("ratePct").get<double>());
}

// Where a set that merely cannot be solved gets its own error entry, a set that cannot be read
// fails the entire call. This covers missing, repeated and wrongly typed members, and lists of
// unequal length.
TEST(EngineCommands, XirrSetsRefuseAMalformedCallWhole) {
  // Local to this test, as it is the only one that expects reader errors from this command.
  const auto sets_error = [](const std::string& reason) {
    return "invalid args `input` for command `compute_xirr_sets`: " + reason;
  };
  // Pairs of a request body and its full error text. When the lengths differ, `dates` sets the
  // expected length and `amountsMinor` is the one reported, whether it is too short or too long.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"input":{}})", sets_error("missing field `sets`")},
      {R"({"input":{"sets":{}}})", sets_error("invalid type: map, expected a sequence")},
      {sets(kWorkedSet + ",5"), sets_error("invalid type: integer `5`, expected struct XirrSet")},
      {sets(R"({"dates":["2024-01-01"]})"), sets_error("missing field `amountsMinor`")},
      {sets(R"({"amountsMinor":[1]})"), sets_error("missing field `dates`")},
      {sets(R"({"dates":"2024-01-01","amountsMinor":[1]})"),
       sets_error("invalid type: string \"2024-01-01\", expected a sequence")},
      {sets(R"({"dates":["2024-01-01"],"amountsMinor":{}})"), sets_error("invalid type: map, expected a sequence")},
      {sets(R"({"dates":[20240101],"amountsMinor":[1]})"),
       sets_error("invalid type: integer `20240101`, expected a string")},
      {sets(R"({"dates":["2024-01-01"],"amountsMinor":[1.5]})"),
       sets_error("invalid type: floating point `1.5`, expected i64")},
      {sets(R"({"dates":["2024-01-01"],"amountsMinor":["100"]})"),
       sets_error("invalid type: string \"100\", expected i64")},
      {sets(R"({"dates":["2024-01-01"],"amountsMinor":[9223372036854775808]})"),
       sets_error("invalid value: integer `9223372036854775808`, expected i64")},
      {sets(R"({"dates":["2024-01-01"],"dates":["2024-01-02"],"amountsMinor":[1]})"),
       sets_error("duplicate field `dates`")},
      // Every set is read before any is solved: a good first set does not answer alone.
      {sets(kWorkedSet + R"(,{"dates":["2024-01-01","2024-02-01"],"amountsMinor":[-1]})"),
       sets_error("invalid length 1 of `amountsMinor`, expected 2 as `dates`")},
      {sets(R"({"dates":["2024-01-01"],"amountsMinor":[-1,2]})"),
       sets_error("invalid length 2 of `amountsMinor`, expected 1 as `dates`")},
  };
  for (const auto& [body, error] : cases) {
    // Each body goes through the full path, so the texts include the wrapping added round the
    // reader's reason.
    const Reply r = run(kXirrSets, body);
    EXPECT_FALSE(r.ok) << body;
    EXPECT_EQ(r.text, error) << body;
  }
  // No sets at all is not an error: there is nothing to answer, so the list is empty. An empty set
  // inside the list, by contrast, gets an error entry of its own.
  const Reply empty = run(kXirrSets, sets(""));
  ASSERT_TRUE(empty.ok) << empty.text;
  EXPECT_EQ(empty.text, "[]");
}

// The largest u32 passes the reader, and the answer is cut to 10000 dates without an error. The
// rule has no end date, so nothing but that limit stops it here.
TEST(EngineCommands, NextOccurrencesWithTheLargestNStopsAtTenThousand) {
  const Reply r = run(kNext, next(R"("frequency":"daily","interval":1,"startDate":"2025-01-01","weekdayMask":0)",
                                  R"("from":"2025-01-01","n":4294967295)"));
  ASSERT_TRUE(r.ok) << r.text;
  const Json dates = Json::parse(r.text);
  // Has to hold before front() and back() are used, which need a list that is not empty.
  ASSERT_EQ(dates.size(), 10000u);
  EXPECT_EQ(dates.front(), "2025-01-01");
  // The first date counts as one of the 10000, so the last is 9999 days later: 9861 days reach
  // 2052-01-01, and 138 more reach May 18 of that leap year.
  EXPECT_EQ(dates.back(), "2052-05-18");
}

}  // namespace
}  // namespace varnel
