/*
 * Pins down simulate_prepayment with figures exact to the minor unit: both strategies on the
 * shared loan, the refusals and their order, full payoff, zero and tiny rates, and a loan that
 * hardly shrinks. Tests of accepted input go through simulate_ok. The two worked examples share
 * helpers for what the strategies must agree on: the original loan and the rows up to the extra
 * payment.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/amort.h"
#include "engine/engine_test_support.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::example_loan;
using test::ymd;

// On a refusal this records the failure with its message and returns an empty result, so the
// worked examples assert the new schedule's size before they index its rows.
PrepaymentResult simulate_ok(const PrepaymentArgs& args) {
  auto result = simulate_prepayment(args);
  EXPECT_TRUE(result) << result.error().message();
  return result ? *result : PrepaymentResult{};
}

void expect_original_figures(const PrepaymentResult& r) {
  EXPECT_EQ(r.original_schedule, *generate_schedule(example_loan()));
  EXPECT_EQ(r.original_tenure_months, 12u);
  EXPECT_EQ(r.original_total_interest_minor, 66186);
  EXPECT_EQ(r.original_payoff_date, ymd(2025, 1, 31));
}

// Period 3 owes 1 % of 841514, rounded to 8415, so the EMI of 88849 repays 80434. The extra 300000
// goes into the same row: 380434 repaid, 461080 left. A failed ASSERT leaves only this helper, not
// the calling test.
void expect_first_rows_prepaid_at_three(const PrepaymentResult& r) {
  ASSERT_GE(r.new_schedule.size(), 3u);
  EXPECT_EQ(r.new_schedule[0], r.original_schedule[0]);
  EXPECT_EQ(r.new_schedule[1], r.original_schedule[1]);
  EXPECT_EQ(r.new_schedule[2], (ScheduleRow{3, ymd(2024, 4, 30), 380434, 8415, 461080, false}));
}

TEST(Prepayment, WorkedExampleReduceTenureKeepsTheEmiAndEndsEarlier) {
  const auto r = simulate_ok({example_loan(), 300000, 3, PrepaymentStrategy::ReduceTenure});
  expect_original_figures(r);
  expect_first_rows_prepaid_at_three(r);
  ASSERT_EQ(r.new_schedule.size(), 9u);
  EXPECT_EQ(r.new_schedule[3], (ScheduleRow{4, ymd(2024, 5, 31), 84238, 4611, 376842, false}));
  // Index i holds period i + 1, so these are periods 4 to 8, which pay the unchanged EMI in full.
  for (std::size_t i = 3; i < 8; ++i) {
    const ScheduleRow& row = r.new_schedule[i];
    EXPECT_EQ(row.principal_paid_minor + row.interest_paid_minor, 88849) << "period " << row.period;
    EXPECT_FALSE(row.final_period);
  }
  // The last payment is just what is still owed, 31380 + 314 = 31694, less than a full EMI.
  EXPECT_EQ(r.new_schedule[8], (ScheduleRow{9, ymd(2024, 10, 31), 31380, 314, 0, true}));
  EXPECT_EQ(r.new_tenure_months, 9u);
  EXPECT_EQ(r.new_total_interest_minor, 42486);
  EXPECT_EQ(r.new_emi_minor, 88849);
  EXPECT_EQ(r.new_payoff_date, ymd(2024, 10, 31));
}

TEST(Prepayment, WorkedExampleReduceEmiKeepsTheEndAndLowersTheEmi) {
  const auto r = simulate_ok({example_loan(), 300000, 3, PrepaymentStrategy::ReduceEmi});
  expect_original_figures(r);
  expect_first_rows_prepaid_at_three(r);
  ASSERT_EQ(r.new_schedule.size(), 12u);
  const ScheduleRow& fourth = r.new_schedule[3];
  EXPECT_EQ(fourth.period, 4u);
  EXPECT_EQ(fourth.due_date, ymd(2024, 5, 30));  // the tail counts from period 3's clamped date
  // The 461080 left is spread over the 9 remaining months; 49216 + 4611 gives the new EMI, 53827.
  EXPECT_EQ(fourth.principal_paid_minor, 49216);
  EXPECT_EQ(fourth.interest_paid_minor, 4611);
  EXPECT_EQ(r.new_schedule[4].due_date, ymd(2024, 6, 30));
  EXPECT_EQ(r.new_schedule[5].due_date, ymd(2024, 7, 30));
  const ScheduleRow& last = r.new_schedule[11];
  // The last row clears the remainder, 53292 + 533 = 53825, two less than the EMI because that was
  // rounded up.
  EXPECT_EQ(last, (ScheduleRow{12, ymd(2025, 1, 30), 53292, 533, 0, true}));
  EXPECT_EQ(r.new_tenure_months, 12u);
  EXPECT_EQ(r.new_total_interest_minor, 50988);
  EXPECT_EQ(r.new_emi_minor, 53827);
  EXPECT_EQ(r.new_payoff_date, ymd(2025, 1, 30));
}

struct PrepaymentRefusal {
  const char* name;
  PrepaymentArgs args;
  const char* message;
};

TEST(Prepayment, RefusesInOrderWithExactMessages) {
  const auto loan = example_loan();
  auto no_principal = loan;
  no_principal.principal_minor = 0;
  auto no_tenure = loan;
  no_tenure.tenure_months = 0;
  const auto tenure = PrepaymentStrategy::ReduceTenure;
  // Cases that break two rules show which check wins: the extra, then the period, then the
  // schedule's own errors. With a tenure of 0 the range 1..=0 is empty, so even period 1 is
  // refused. The balance after the regular third payment is 761080, so 761081 is one too many.
  const PrepaymentRefusal cases[] = {
      {"extra zero", {loan, 0, 3, tenure}, "extra must be > 0"},
      {"extra negative", {loan, -1, 3, tenure}, "extra must be > 0"},
      {"extra zero beats period out of range", {loan, 0, 0, tenure}, "extra must be > 0"},
      {"period zero", {loan, 1, 0, tenure}, "at_period must be in 1..=tenure_months (12); got 0"},
      {"period past the tenure", {loan, 1, 13, tenure}, "at_period must be in 1..=tenure_months (12); got 13"},
      {"period beats tenure zero", {no_tenure, 1, 1, tenure}, "at_period must be in 1..=tenure_months (0); got 1"},
      {"schedule error passes through", {no_principal, 1, 1, tenure}, "principal must be > 0"},
      {"extra above the balance",
       {loan, 761081, 3, tenure},
       "extra payment 761081 paise exceeds remaining balance 761080 paise at period 3"},
      {"last period owes nothing",
       {loan, 1, 12, PrepaymentStrategy::ReduceEmi},
       "extra payment 1 paise exceeds remaining balance 0 paise at period 12"},
  };
  for (const PrepaymentRefusal& c : cases) {
    const auto result = simulate_prepayment(c.args);
    // This has to be an ASSERT: reading error() from a result that holds a value is undefined
    // behaviour.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

// An extra of exactly the balance is accepted and closes the loan in period 3, with 80434 + 761080
// = 841514 repaid. Nothing is left to spread, so ReduceEmi reports the old EMI too.
TEST(Prepayment, ExtraEqualToTheBalanceEndsAtThatPeriodForBothStrategies) {
  for (const auto strategy : {PrepaymentStrategy::ReduceTenure, PrepaymentStrategy::ReduceEmi}) {
    const auto r = simulate_ok({example_loan(), 761080, 3, strategy});
    ASSERT_EQ(r.new_schedule.size(), 3u);
    EXPECT_EQ(r.new_schedule.back(), (ScheduleRow{3, ymd(2024, 4, 30), 841514, 8415, 0, true}));
    EXPECT_EQ(r.new_tenure_months, 3u);
    EXPECT_EQ(r.new_emi_minor, 88849);
    EXPECT_EQ(r.new_payoff_date, ymd(2024, 4, 30));
    EXPECT_EQ(r.new_total_interest_minor, 10000 + 9212 + 8415);
  }
}

// Interest rounds to 1000 every month, so an EMI of 1001 repays 1. After period 2 the balance is
// 99998 - 10 = 99988, and 34 more periods bring it to 99954. The schedule stops at 36 rows, three
// times the tenure of 12, with no row marked final.
TEST(Prepayment, ReduceTenureStopsAtTheCeilingWhenTheEmiBarelyCoversInterest) {
  const auto r = simulate_ok({{100000, 12, 12, 1001, ymd(2024, 1, 31)}, 10, 2, PrepaymentStrategy::ReduceTenure});
  ASSERT_EQ(r.new_schedule.size(), 36u);
  EXPECT_EQ(r.new_tenure_months, 36u);
  EXPECT_EQ(r.new_schedule.back().period, 36u);
  EXPECT_EQ(r.new_schedule.back().balance_after_minor, 99954);
  for (const ScheduleRow& row : r.new_schedule) EXPECT_FALSE(row.final_period) << row.period;
  EXPECT_GT(r.new_tenure_months, r.original_tenure_months);
  EXPECT_EQ(r.new_payoff_date, ymd(2027, 1, 31));
}

TEST(Prepayment, ReduceEmiAtZeroAprSpreadsEvenlyRoundingUp) {
  // Period 1 repays 25000 plus the extra 10000, leaving 65000 for 3 months. That is 21666.67 a
  // month, rounded up to 21667, and the last row takes the remaining 21666.
  const auto r = simulate_ok({{100000, 0, 4, 25000, ymd(2024, 1, 10)}, 10000, 1, PrepaymentStrategy::ReduceEmi});
  const Schedule expected = {{1, ymd(2024, 2, 10), 35000, 0, 65000, false},
                             {2, ymd(2024, 3, 10), 21667, 0, 43333, false},
                             {3, ymd(2024, 4, 10), 21667, 0, 21666, false},
                             {4, ymd(2024, 5, 10), 21666, 0, 0, true}};
  EXPECT_EQ(r.new_schedule, expected);
  EXPECT_EQ(r.new_emi_minor, 21667);
}

TEST(Prepayment, ReduceEmiReportsTailErrorsWithTheTailsOwnPeriods) {
  // 1060 left over 600 months: the rounded-up EMI 11 meets interest 10.6 rounded to 11.
  const auto result =
      simulate_prepayment({{100000, 12, 602, 1001, ymd(2024, 1, 31)}, 98938, 2, PrepaymentStrategy::ReduceEmi});
  // Two payments repay 1 each, so the extra leaves 99998 - 98938 = 1060. The tail numbers its
  // periods afresh, so the message says period 1 for what is the loan's period 3.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "EMI 11 paise is too small to cover interest at period 1; need at least 12 paise");
}

TEST(Prepayment, ReduceEmiWithATinyRateStillSplitsTheBalance) {
  // (1 + r)^n rounds to exactly 1 here; the EMI is the even split, not a division by zero.
  const auto r = simulate_ok({{100000, 1e-15, 4, 25000, ymd(2024, 1, 10)}, 10000, 1, PrepaymentStrategy::ReduceEmi});
  // The same 65000 over 3 months as at zero APR, hence the same EMI.
  EXPECT_EQ(r.new_emi_minor, 21667);
  EXPECT_EQ(r.new_schedule.back().balance_after_minor, 0);
}

}  // namespace
}  // namespace varnel
