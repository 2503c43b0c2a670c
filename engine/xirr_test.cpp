#include "engine/xirr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/amort.h"
#include "engine/engine_test_support.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::ymd;

using Flows = std::vector<CashFlow>;

// ₹10,000 on 2024-04-01 and on 2024-10-01, valued ₹22,000 on 2025-03-31.
Flows worked_example() {
  return {{ymd(2024, 4, 1), -1000000}, {ymd(2024, 10, 1), -1000000}, {ymd(2025, 3, 31), 2200000}};
}

// The sum the rate is a root of, in long double and written out again so the solver's own
// arithmetic is not what checks it.
long double present_value(const Flows& flows, long double rate) {
  const auto first = std::min_element(flows.begin(), flows.end(), [](const CashFlow& a, const CashFlow& b) {
                       return day_number(a.date) < day_number(b.date);
                     })->date;
  long double sum = 0;
  for (const CashFlow& f : flows) {
    const long double years = static_cast<long double>(day_number(f.date) - day_number(first)) / 365;
    sum += static_cast<long double>(f.amount_minor) / std::pow(1 + rate, years);
  }
  return sum;
}

// Within 1e-9 of a root: the sum changes sign (or vanishes) across rate ± 1e-9.
::testing::AssertionResult within_1e9_of_a_root(const Flows& flows, double rate) {
  const long double below = present_value(flows, static_cast<long double>(rate) - 1e-9L);
  const long double above = present_value(flows, static_cast<long double>(rate) + 1e-9L);
  if (below == 0 || above == 0 || (below < 0) != (above < 0)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rate " << rate << ": sum " << static_cast<double>(below) << " below, "
                                       << static_cast<double>(above) << " above";
}

struct SolvedCase {
  const char* name;
  Flows flows;
  double rate;       // the expected rate, from outside the solver (see each case)
  double tolerance;  // how closely that outside figure is known
};

void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.name; }

class XirrSolves : public ::testing::TestWithParam<SolvedCase> {};

TEST_P(XirrSolves, ToTheExpectedRateAndWithin1e9OfARoot) {
  const SolvedCase& c = GetParam();
  const auto rate = xirr(c.flows);
  ASSERT_TRUE(rate) << rate.error().message();
  EXPECT_NEAR(*rate, c.rate, c.tolerance);
  EXPECT_TRUE(within_1e9_of_a_root(c.flows, *rate));
  EXPECT_GE(*rate, kXirrMinRate);
  EXPECT_LE(*rate, kXirrMaxRate);
}

Flows with(Flows flows, CashFlow extra) {
  flows.push_back(extra);
  return flows;
}

// Two flows a given number of days apart: the rate is (out / in) ^ (365 / days) − 1 exactly.
double two_flow_rate(double in, double out, double days) { return std::pow(out / in, 365.0 / days) - 1; }

INSTANTIATE_TEST_SUITE_P(
    Cases, XirrSolves,
    ::testing::Values(
        // 13.5400 % to four places.
        SolvedCase{"worked_example", worked_example(), 0.135400, 0.5e-6},
        SolvedCase{"flat_year", {{ymd(2024, 1, 1), -1000000}, {ymd(2025, 1, 1), 1000000}}, 0.0, 0},
        // Worked out by hand, separately from this solver: 60-digit decimal bisection on the rate
        // itself (Python's decimal module), 200 halvings of [−0.9999, 100], giving
        // 64.76702079849145738762923864 %; a scan of 20,000 points over the range found this the
        // only sign change.
        SolvedCase{"worked_example_with_a_withdrawal", with(worked_example(), {ymd(2024, 7, 1), 500000}),
                   0.6476702079849146, 1e-9},
        // The flows in another order, and one contribution split in two on its day, change nothing.
        SolvedCase{"unsorted",
                   {{ymd(2025, 3, 31), 2200000}, {ymd(2024, 10, 1), -1000000}, {ymd(2024, 4, 1), -1000000}},
                   0.135400,
                   0.5e-6},
        SolvedCase{"same_day_flows",
                   {{ymd(2024, 10, 1), -400000},
                    {ymd(2024, 4, 1), -1000000},
                    {ymd(2025, 3, 31), 2200000},
                    {ymd(2024, 10, 1), -600000}},
                   0.135400,
                   0.5e-6},
        SolvedCase{"zero_amount_flows_count_for_nothing",
                   {{ymd(2023, 1, 1), 0},
                    {ymd(2024, 4, 1), -1000000},
                    {ymd(2024, 10, 1), -1000000},
                    {ymd(2025, 3, 31), 2200000},
                    {ymd(2026, 1, 1), 0}},
                   0.135400,
                   0.5e-6},
        SolvedCase{"loss", {{ymd(2023, 1, 1), -1000000}, {ymd(2024, 1, 1), 750000}}, -0.25, 1e-9},
        // 1 % in 3 days is 236.7 % a year.
        SolvedCase{"large_gain_over_three_days",
                   {{ymd(2024, 3, 1), -1000000}, {ymd(2024, 3, 4), 1010000}},
                   two_flow_rate(1000000, 1010000, 3),
                   1e-9},
        // 44 % in 30 days is 8,350 % a year: near the +10,000 % bound.
        SolvedCase{"near_the_upper_bound",
                   {{ymd(2024, 3, 1), -1000000}, {ymd(2024, 3, 31), 1440000}},
                   two_flow_rate(1000000, 1440000, 30),
                   1e-9},
        SolvedCase{"near_minus_100_percent", {{ymd(2023, 1, 1), -1000000}, {ymd(2024, 1, 1), 200}}, -0.9998, 1e-9},
        // Money paid out first and back later (a loan given): the rate is what the borrower paid.
        SolvedCase{"money_out_first", {{ymd(2023, 1, 1), 1000000}, {ymd(2024, 1, 1), -1100000}}, 0.10, 1e-9},
        SolvedCase{
            "sixty_years", {{ymd(1960, 1, 1), -100}, {ymd(2020, 1, 1), 10000}}, two_flow_rate(100, 10000, 21915), 1e-9},
        // The rate sits where the last two flows cancel, 366 days apart: ₹10,000 falling to ₹5
        // is −99.95 % a year. A century out at that rate each of them is about 1e335, past what
        // a double holds, so the sum has to be scaled to be seen at all.
        SolvedCase{"a_century_then_a_near_total_loss",
                   {{ymd(1900, 1, 1), 1}, {ymd(2000, 1, 1), 1000000}, {ymd(2001, 1, 1), -500}},
                   std::pow(2000.0, -365.0 / 366.0) - 1,
                   1e-9},
        SolvedCase{"a_thousand_years_at_a_loss",
                   {{ymd(1000, 1, 1), -100000000}, {ymd(2000, 1, 1), 1}},
                   two_flow_rate(100000000, 1, 365242),
                   1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

struct XirrRefusal {
  const char* name;
  Flows flows;
  XirrError::Kind kind;
  const char* message;
};

void PrintTo(const XirrRefusal& c, std::ostream* os) { *os << c.name; }

class XirrRefuses : public ::testing::TestWithParam<XirrRefusal> {};

TEST_P(XirrRefuses, WithItsOwnSentence) {
  const XirrRefusal& c = GetParam();
  const auto rate = xirr(c.flows);
  ASSERT_FALSE(rate) << *rate;
  EXPECT_EQ(rate.error(), XirrError{c.kind});
  EXPECT_EQ(rate.error().message(), c.message);
}

constexpr const char* kTooFew = "XIRR needs at least two cash flows";
constexpr const char* kNoSignChange =
    "XIRR needs money both put in and taken out: at least one negative and one positive cash flow";
constexpr const char* kOneDay = "XIRR needs cash flows on at least two different days";
constexpr const char* kNoRate = "no yearly rate between \u221299.99 % and +10,000 % fits these cash flows";

INSTANTIATE_TEST_SUITE_P(
    Cases, XirrRefuses,
    ::testing::Values(XirrRefusal{"no_flows", {}, XirrError::Kind::TooFewFlows, kTooFew},
                      XirrRefusal{"one_flow", {{ymd(2024, 1, 1), -1000000}}, XirrError::Kind::TooFewFlows, kTooFew},
                      XirrRefusal{"only_contributions",
                                  {{ymd(2024, 1, 1), -1000000}, {ymd(2024, 6, 1), -1000000}},
                                  XirrError::Kind::NoSignChange,
                                  kNoSignChange},
                      XirrRefusal{"only_money_out",
                                  {{ymd(2024, 1, 1), 1000000}, {ymd(2024, 6, 1), 0}},
                                  XirrError::Kind::NoSignChange,
                                  kNoSignChange},
                      XirrRefusal{"all_zero",
                                  {{ymd(2024, 1, 1), 0}, {ymd(2024, 6, 1), 0}},
                                  XirrError::Kind::NoSignChange,
                                  kNoSignChange},
                      // Checked in order: one flow alone is too few, whatever else is wrong with it.
                      XirrRefusal{"too_few_before_sign", {{ymd(2024, 1, 1), 0}}, XirrError::Kind::TooFewFlows, kTooFew},
                      XirrRefusal{"all_on_one_day",
                                  {{ymd(2024, 1, 1), -1000000}, {ymd(2024, 1, 1), 1100000}},
                                  XirrError::Kind::OneDay,
                                  kOneDay},
                      XirrRefusal{"one_day_apart_from_empty_flows",
                                  {{ymd(2023, 1, 1), 0}, {ymd(2024, 1, 1), -1000000}, {ymd(2024, 1, 1), 1100000}},
                                  XirrError::Kind::OneDay,
                                  kOneDay},
                      // 10 % in 3 days is about 108,000 times a year.
                      XirrRefusal{"gain_past_the_upper_bound",
                                  {{ymd(2024, 3, 1), -1000000}, {ymd(2024, 3, 4), 1100000}},
                                  XirrError::Kind::NoRate,
                                  kNoRate},
                      // 50 paise back on ₹10,000 after a year is −99.995 %.
                      XirrRefusal{"loss_past_the_lower_bound",
                                  {{ymd(2023, 1, 1), -1000000}, {ymd(2024, 1, 1), 50}},
                                  XirrError::Kind::NoRate,
                                  kNoRate},
                      // Out and back on the first day, then a contribution alone: no rate makes that sum zero.
                      XirrRefusal{"cancelled_within_a_day",
                                  {{ymd(2024, 1, 1), -1000000}, {ymd(2024, 1, 1), 1000000}, {ymd(2024, 6, 1), -500000}},
                                  XirrError::Kind::NoRate,
                                  kNoRate},
                      // Paid in at both ends with a positive flow between: the sum stays below zero everywhere.
                      XirrRefusal{"negative_at_every_rate",
                                  {{ymd(2024, 1, 1), -1000000}, {ymd(2024, 7, 1), 100}, {ymd(2025, 1, 1), -1000000}},
                                  XirrError::Kind::NoRate,
                                  kNoRate}),
    [](const auto& info) { return std::string(info.param.name); });

// A monthly SIP growing at exactly `rate` to its value date; the value is rounded to paise, so
// the rate comes back to within what that rounding moves it.
Flows sip(int months, std::int64_t each, double rate, Date first, Date value_date) {
  Flows flows;
  double value = 0;
  for (int m = 0; m < months; ++m) {
    const Date date = *add_months_clamped(first, m);
    flows.push_back({date, -each});
    value += static_cast<double>(each) *
             std::pow(1 + rate, static_cast<double>(day_number(value_date) - day_number(date)) / 365);
  }
  flows.push_back({value_date, std::llround(value)});
  return flows;
}

TEST(Xirr, TwoHundredMonthlyContributionsGiveBackTheirGrowthRate) {
  const Flows flows = sip(200, 500000, 0.08, ymd(2008, 1, 5), ymd(2024, 9, 30));
  const auto rate = xirr(flows);
  ASSERT_TRUE(rate) << rate.error().message();
  EXPECT_NEAR(*rate, 0.08, 1e-9);
  EXPECT_TRUE(within_1e9_of_a_root(flows, *rate));
}

// Fifty holdings of 200 flows, some withdrawals among them, together: the order they come in
// changes nothing, to the last bit.
TEST(Xirr, TenThousandFlowsInAnyOrderGiveTheSameRate) {
  Flows all;
  for (int h = 0; h < 50; ++h) {
    Flows holding = sip(198, 100000 + 1000 * h, 0.04 + 0.002 * h, ymd(2008, 1, 1 + h % 28), ymd(2024, 9, 30));
    holding.push_back({ymd(2015, 1 + h % 12, 10), 50000});  // a withdrawal
    all.insert(all.end(), holding.begin(), holding.end());
  }
  ASSERT_EQ(all.size(), 10000u);
  const auto rate = xirr(all);
  ASSERT_TRUE(rate) << rate.error().message();
  EXPECT_GT(*rate, 0.04);
  EXPECT_LT(*rate, 0.14);
  EXPECT_TRUE(within_1e9_of_a_root(all, *rate));

  Flows reversed(all.rbegin(), all.rend());
  EXPECT_EQ(xirr(reversed), rate);
  Flows by_amount = all;
  std::stable_sort(by_amount.begin(), by_amount.end(),
                   [](const CashFlow& a, const CashFlow& b) { return a.amount_minor < b.amount_minor; });
  EXPECT_EQ(xirr(by_amount), rate);
}

// −₹100, +₹230 a year later, −₹132 a year after that: both 10 % and 20 % make the sum zero.
// A Newton step from 0 % points upwards, and the rate nearest 0 % on that side is taken.
TEST(Xirr, OfTwoFittingRatesTheNearestOnTheNewtonSideOfZeroWins) {
  const Flows flows = {{ymd(2021, 1, 1), -10000}, {ymd(2022, 1, 1), 23000}, {ymd(2023, 1, 1), -13200}};
  const auto rate = xirr(flows);
  ASSERT_TRUE(rate) << rate.error().message();
  EXPECT_NEAR(*rate, 0.10, 1e-9);
}

}  // namespace
}  // namespace varnel
