/*
 * Checks the amortisation engine against worked numbers: schedule rows, refusals, due dates and
 * rounding. A test passes loan terms by position (principal, APR, tenure, EMI, start date) to
 * generate_schedule and compares whole rows or the exact error text. An APR of 12 recurs because
 * it makes the monthly rate 1 %, and an APR of 0 where interest would only blur the point. The
 * last tests call add_months_clamped, round_half_even and monthly_rate directly, without a
 * schedule around them.
 */
#include "engine/amort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "engine/engine_test_support.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::example_loan;
using test::ymd;

// The bounds at which round_half_even saturates; kI64Max also serves as an EMI and a principal
// that push the amounts out of range.
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// The start value is a 64-bit zero because std::accumulate sums in the type of that value; a plain
// 0 would add up in int.
std::int64_t interest_of(const Schedule& rows) {
  return std::accumulate(rows.begin(), rows.end(), std::int64_t{0},
                         [](std::int64_t sum, const ScheduleRow& r) { return sum + r.interest_paid_minor; });
}

// Row 2 shows the rounding: 1 % of 921151 is 9211.51, so interest is 9212 and principal 88849 −
// 9212 = 79637.
TEST(AmortSchedule, WorkedExampleMatchesRowByRow) {
  const auto rows = generate_schedule(example_loan());
  ASSERT_TRUE(rows) << rows.error().message();
  // Must stop the test on a wrong size, because the loop below indexes the rows by period.
  ASSERT_EQ(rows->size(), 12u);
  const ScheduleRow expected[] = {
      {1, ymd(2024, 2, 29), 78849, 10000, 921151, false}, {2, ymd(2024, 3, 31), 79637, 9212, 841514, false},
      {3, ymd(2024, 4, 30), 80434, 8415, 761080, false},  {11, ymd(2024, 12, 31), 87098, 1751, 87967, false},
      {12, ymd(2025, 1, 31), 87967, 880, 0, true},
  };
  // The expected rows are a sample, not a run, so each finds its partner through its own period,
  // which counts from 1.
  for (const ScheduleRow& want : expected) EXPECT_EQ((*rows)[want.period - 1], want) << "period " << want.period;
  // Cross-check: eleven payments of 88849 and a last one of 88847 make 1066186, which is 66186
  // above the principal.
  EXPECT_EQ(interest_of(*rows), 66186);
}

TEST(AmortSchedule, EveryRowButTheLastPaysExactlyTheEmiAndBalancesChain) {
  const auto rows = generate_schedule(example_loan());
  ASSERT_TRUE(rows);
  std::int64_t balance = 1000000;
  for (const ScheduleRow& row : *rows) {
    // The last row is left out because it pays what is owed, 87967 + 880 = 88847, not the EMI.
    if (!row.final_period) {
      EXPECT_EQ(row.principal_paid_minor + row.interest_paid_minor, 88849) << row.period;
    }
    // Subtract first: balance_after_minor is the balance once this row's principal is paid.
    balance -= row.principal_paid_minor;
    EXPECT_EQ(row.balance_after_minor, balance) << row.period;
    EXPECT_EQ(row.final_period, row.period == 12);
  }
  EXPECT_EQ(balance, 0);
}

TEST(AmortSchedule, LastPeriodTakesRemainingBalanceWhateverTheEmi) {
  // One period: any positive EMI passes, even one below the interest.
  const auto one = generate_schedule({123456, 12, 1, 1, ymd(2024, 1, 15)});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  // 1 % of 123456 is 1234.56, rounded to 1235. The EMI of 1 affects neither amount.
  EXPECT_EQ(one->front(), (ScheduleRow{1, ymd(2024, 2, 15), 123456, 1235, 0, true}));
}

TEST(AmortSchedule, ZeroAprPaysTheEmiAsPrincipal) {
  const auto rows = generate_schedule({100000, 0, 3, 30000, ymd(2024, 1, 10)});
  ASSERT_TRUE(rows);
  // Two EMIs leave 100000 − 60000 = 40000, and the last row pays all of it although that is more
  // than the EMI.
  const Schedule expected = {{1, ymd(2024, 2, 10), 30000, 0, 70000, false},
                             {2, ymd(2024, 3, 10), 30000, 0, 40000, false},
                             {3, ymd(2024, 4, 10), 40000, 0, 0, true}};
  EXPECT_EQ(*rows, expected);
}

TEST(AmortSchedule, OverpayingEmiDrivesTheBalanceNegativeAndTheLastRowSettlesIt) {
  const auto rows = generate_schedule({100000, 0, 3, 60000, ymd(2024, 1, 31)});
  ASSERT_TRUE(rows);
  // The schedule keeps its three rows even though the second EMI overshoots by 20000; the last row
  // carries that as negative principal, which brings the balance back to 0.
  const Schedule expected = {{1, ymd(2024, 2, 29), 60000, 0, 40000, false},
                             {2, ymd(2024, 3, 31), 60000, 0, -20000, false},
                             {3, ymd(2024, 4, 30), -20000, 0, 0, true}};
  EXPECT_EQ(*rows, expected);
}

TEST(AmortSchedule, NegativeBalanceEarnsNegativeInterestRoundedTheSameWay) {
  const auto rows = generate_schedule({100000, 12, 3, 150000, ymd(2024, 1, 1)});
  ASSERT_TRUE(rows);
  // Period 1: interest 1000, principal 149000, balance −49000; period 2: interest −490.
  EXPECT_EQ((*rows)[1].interest_paid_minor, -490);
  // Principal is the EMI less the interest, 150000 − (−490) = 150490, so the balance goes from
  // −49000 to −199490.
  EXPECT_EQ((*rows)[1].principal_paid_minor, 150490);
  EXPECT_EQ((*rows)[2].principal_paid_minor, -199490);
  EXPECT_EQ((*rows)[2].balance_after_minor, 0);
}

// A balance and the interest that one month at 1 % must give on it.
struct TieCase {
  std::int64_t balance;
  std::int64_t interest;
};

// The raw interests are 2.5, 1.5, 0.5 and 3.5, so halves go both down and up to reach an even
// number. A tenure of 1 keeps the EMI of 1 from being refused as too small.
TEST(AmortSchedule, InterestTiesRoundToEven) {
  for (const TieCase c : {TieCase{250, 2}, TieCase{150, 2}, TieCase{50, 0}, TieCase{350, 4}}) {
    const auto rows = generate_schedule({c.balance, 12, 1, 1, ymd(2024, 1, 1)});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->front().interest_paid_minor, c.interest) << "balance " << c.balance;
  }
}

// Interest in period 1 is 1000, so an EMI of 1001 repays 1 and an EMI of 1000 repays nothing. The
// tenure is 2 because a single period would accept either.
TEST(AmortSchedule, EmiLeavingOnePaisaOfPrincipalPassesAndOneLessFails) {
  EXPECT_TRUE(generate_schedule({100000, 12, 2, 1001, ymd(2024, 1, 1)}));
  const auto refused = generate_schedule({100000, 12, 2, 1000, ymd(2024, 1, 1)});
  ASSERT_FALSE(refused);
  // The numbers are emi, period and need, in the order ScheduleError declares them.
  EXPECT_EQ(refused.error(), (ScheduleError{ScheduleError::Kind::EmiTooSmall, 1000, 1, 1001}));
  EXPECT_EQ(refused.error().message(),
            "EMI 1000 paise is too small to cover interest at period 1; need at least 1001 paise");
}

struct ScheduleRefusal {
  const char* name;
  LoanScheduleArgs terms;
  const char* message;
};

// Cases that break two rules show which is reported: principal comes before APR, APR before
// tenure, tenure before EMI. In the date case, period 6 falls on 9999-12-15 and period 7 would
// need the year 10000.
TEST(AmortSchedule, ValidationRefusesInOrderWithExactMessages) {
  const Date start = ymd(2024, 1, 31);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const ScheduleRefusal cases[] = {
      {"principal zero", {0, 12, 12, 100, start}, "principal must be > 0"},
      {"principal negative", {-5, 12, 12, 100, start}, "principal must be > 0"},
      {"principal zero beats tenure zero", {0, 12, 0, 100, start}, "principal must be > 0"},
      {"apr negative", {1000, -0.01, 12, 100, start}, "APR must be a finite, non-negative number"},
      {"apr nan", {1000, nan, 12, 100, start}, "APR must be a finite, non-negative number"},
      {"apr infinite", {1000, inf, 12, 100, start}, "APR must be a finite, non-negative number"},
      {"apr minus infinity", {1000, -inf, 12, 100, start}, "APR must be a finite, non-negative number"},
      {"apr beats tenure", {1000, nan, 0, 0, start}, "APR must be a finite, non-negative number"},
      {"tenure zero", {1000, 12, 0, 100, start}, "tenure must be > 0"},
      {"tenure beats emi", {1000, 12, 0, 0, start}, "tenure must be > 0"},
      {"emi zero", {1000, 12, 12, 0, start}, "EMI must be > 0"},
      {"emi negative", {1000, 12, 12, -1, start}, "EMI must be > 0"},
      {"date past the calendar",
       {1000, 0, 12, 1, ymd(9999, 6, 15)},
       "date overflow while computing due date for period 7"},
  };
  for (const ScheduleRefusal& c : cases) {
    const auto rows = generate_schedule(c.terms);
    ASSERT_FALSE(rows) << c.name;
    EXPECT_EQ(rows.error().message(), c.message) << c.name;
  }
}

// Negative zero is not less than zero, so it passes the non-negative check, and the rows come out
// as for an APR of 0.
TEST(AmortSchedule, NegativeZeroAprActsAsZero) {
  const auto rows = generate_schedule({100000, -0.0, 3, 30000, ymd(2024, 1, 10)});
  ASSERT_TRUE(rows);
  EXPECT_EQ(interest_of(*rows), 0);
  EXPECT_EQ(rows->back().principal_paid_minor, 40000);
}

// Without interest an EMI of 1 is enough in each period, so only the calendar can end this run.
TEST(AmortSchedule, HugeTenureEndsWithDateOverflowAtTheFirstMonthPastTheCalendar) {
  // 2024-01 to 9999-12 holds 95711 further months, so period 95712 has no date.
  const auto rows = generate_schedule({1000000, 0, std::numeric_limits<std::uint32_t>::max(), 1, ymd(2024, 1, 31)});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message(), "date overflow while computing due date for period 95712");
}

// The first period's interest of 10000 already exceeds the EMI, so this error comes long before
// the dates run out.
TEST(AmortSchedule, HugeTenureStillReportsAnEarlierShortEmiFirst) {
  const auto rows = generate_schedule({1000000, 12, std::numeric_limits<std::uint32_t>::max(), 1, ymd(2024, 1, 31)});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message(),
            "EMI 1 paise is too small to cover interest at period 1; need at least 10001 paise");
}

TEST(AmortSchedule, ScheduleEndingOnTheCalendarsLastMonthIsAccepted) {
  const auto rows = generate_schedule({1000, 0, 6, 100, ymd(9999, 6, 30)});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->back().due_date, ymd(9999, 12, 30));
}

TEST(AmortSchedule, AmountsPastTheSixtyFourBitRangeAreRefusedNotWrapped) {
  // Period 1 leaves a balance near −2^63; period 2's principal would need more than 2^63 − 1.
  const auto rows = generate_schedule({1, 12, 3, kI64Max, ymd(2024, 1, 1)});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message(), "amount overflow while computing period 2");

  // Interest that saturates cannot name the EMI it would need.
  const auto saturated = generate_schedule({kI64Max, 1e6, 2, 1, ymd(2024, 1, 1)});
  // The interest is capped at kI64Max and the EMI needed would be one more, which does not fit;
  // hence an amount overflow and not a too-small EMI.
  ASSERT_FALSE(saturated);
  EXPECT_EQ(saturated.error().message(), "amount overflow while computing period 1");
}

// Each due date is counted from the start date, not from the previous due date: 2024-01-31 gives
// February 29 and then March 31, where chaining would stay on the 29th.
TEST(AmortDueDates, StartsLateInTheMonthClampAndReturnToTheirDay) {
  struct Case {
    Date start;
    std::vector<Date> due;
  };
  const Case cases[] = {
      {ymd(2024, 1, 31), {ymd(2024, 2, 29), ymd(2024, 3, 31), ymd(2024, 4, 30), ymd(2024, 5, 31)}},
      {ymd(2023, 1, 31), {ymd(2023, 2, 28), ymd(2023, 3, 31), ymd(2023, 4, 30), ymd(2023, 5, 31)}},
      {ymd(2024, 1, 30), {ymd(2024, 2, 29), ymd(2024, 3, 30), ymd(2024, 4, 30), ymd(2024, 5, 30)}},
      {ymd(2023, 1, 29), {ymd(2023, 2, 28), ymd(2023, 3, 29), ymd(2023, 4, 29), ymd(2023, 5, 29)}},
      {ymd(2024, 11, 30), {ymd(2024, 12, 30), ymd(2025, 1, 30), ymd(2025, 2, 28), ymd(2025, 3, 30)}},
  };
  for (const Case& c : cases) {
    const auto rows = generate_schedule({100000, 0, 4, 100, c.start});
    ASSERT_TRUE(rows);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ((*rows)[i].due_date, c.due[i]) << format_iso_date(c.start) << " period " << i + 1;
  }
}

// Covers clamping, steps backwards across a year (2024-01 less 13 months is 2022-12), both ends of
// the calendar, and the extreme month counts, which must give nothing and not wrap.
TEST(AmortDueDates, AddMonthsClampedCountsFromTheGivenDate) {
  struct Case {
    Date from;
    std::int32_t months;
    std::optional<Date> expected;
  };
  const Case cases[] = {
      {ymd(2024, 1, 31), 1, ymd(2024, 2, 29)},
      {ymd(2024, 1, 31), 0, ymd(2024, 1, 31)},
      {ymd(2024, 3, 31), -1, ymd(2024, 2, 29)},
      {ymd(2024, 2, 29), 12, ymd(2025, 2, 28)},
      {ymd(2024, 2, 29), 48, ymd(2028, 2, 29)},
      {ymd(2024, 12, 15), 1, ymd(2025, 1, 15)},
      {ymd(2024, 1, 15), -13, ymd(2022, 12, 15)},
      {ymd(9999, 12, 1), 0, ymd(9999, 12, 1)},
      {ymd(9999, 12, 1), 1, std::nullopt},
      {ymd(0, 1, 15), -1, std::nullopt},
      {ymd(2024, 1, 15), std::numeric_limits<std::int32_t>::max(), std::nullopt},
      {ymd(2024, 1, 15), std::numeric_limits<std::int32_t>::min(), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(add_months_clamped(c.from, c.months), c.expected) << format_iso_date(c.from) << " + " << c.months;
}

TEST(AmortRounding, RoundHalfEvenTable) {
  struct Case {
    double x;
    std::int64_t expected;
  };
  // Non-finite input gives 0, while finite input beyond the range saturates. 9223372036854775808.0
  // is 2^63, one more than kI64Max, which a double cannot hold exactly.
  const Case cases[] = {
      {2.5, 2},
      {1.5, 2},
      {0.5, 0},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999999, 2},
      {2.5000001, 3},
      {-2.5000001, -3},
      {-0.0, 0},
      {10000.0, 10000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e19, kI64Max},
      {9223372036854775808.0, kI64Max},
      {-1e19, kI64Min},
      {-9223372036854775808.0, kI64Min},
  };
  for (const Case& c : cases) EXPECT_EQ(round_half_even(c.x), c.expected) << c.x;
}

// Exact comparison works here: 12 / 12 is exactly 1, and 1 / 100 rounds to the same double as the
// literal 0.01.
TEST(AmortRounding, MonthlyRateOfTwelvePercentIsOnePercent) { EXPECT_EQ(monthly_rate(12), 0.01); }

}  // namespace
}  // namespace varnel
