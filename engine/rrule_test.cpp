/*
 * Table-driven checks of the two recurrence functions, to_rrule_string and next_occurrences. Each
 * table row holds a rule and its expected text, message or dates, and a loop runs the rows through
 * one or both functions, using the row's name to label a failure. Rules are built by one helper
 * and dates are compared as ISO strings. Two further tests replace the fixed table with a sweep,
 * one over requested counts and one over late starting points.
 */
#include "engine/rrule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/engine_test_support.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::ymd;
using namespace weekday_bits;

// Comparing strings instead of Date values lets the expected tables be plain literals and makes a
// mismatch print readable dates.
std::vector<std::string> texts(const std::vector<Date>& dates) {
  std::vector<std::string> out;
  for (Date d : dates) out.push_back(format_iso_date(d));
  return out;
}

// The defaults carry meaning: no day falls back to the start's day in the monthly and yearly
// cases, whereas day 0 is an invalid value. A caller that needs a mask or an end must fill the
// earlier places, hence the std::nullopt and 0 arguments in the tables.
Recurrence rule(Frequency f, std::uint32_t interval, Date start, std::optional<std::uint8_t> day = std::nullopt,
                std::uint8_t mask = 0, std::optional<Date> end = std::nullopt) {
  // Initialised by position in the order of Recurrence, where the end comes before the day and the
  // mask, unlike this helper's parameters.
  return Recurrence{f, interval, start, end, day, mask};
}

struct RenderCase {
  const char* name;
  Recurrence rule;
  const char* text;
};

// INTERVAL is left out when it is 1, except for quarterly rules, which are written as monthly with
// the interval tripled: 1 becomes 3 and 2 becomes 6. Tripling 4294967295 would overflow 32 bits,
// so the expected text stays at that maximum. BYDAY follows Monday-to-Sunday order whichever way
// the mask was combined, and mask bit 128 adds nothing.
TEST(RRuleText, RendersThePartsInOrder) {
  // The 20th differs from the explicit days 5, 9 and 15 below, so BYMONTHDAY=20 can only come from
  // the fallback to the start.
  const Date start = ymd(2025, 1, 20);
  const RenderCase cases[] = {
      {"monthly on the 5th", rule(Frequency::Monthly, 1, start, 5), "RRULE:FREQ=MONTHLY;BYMONTHDAY=5"},
      {"weekly every other MO WE FR until the year end",
       rule(Frequency::Weekly, 2, start, std::nullopt, kMonday | kWednesday | kFriday, ymd(2025, 12, 31)),
       "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;UNTIL=20251231"},
      {"quarterly always writes its interval", rule(Frequency::Quarterly, 1, start, 15),
       "RRULE:FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15"},
      {"every second quarter", rule(Frequency::Quarterly, 2, start, 15), "RRULE:FREQ=MONTHLY;INTERVAL=6;BYMONTHDAY=15"},
      {"quarterly interval caps at the 32-bit maximum", rule(Frequency::Quarterly, 4294967295u, start, 1),
       "RRULE:FREQ=MONTHLY;INTERVAL=4294967295;BYMONTHDAY=1"},
      {"daily", rule(Frequency::Daily, 1, start), "RRULE:FREQ=DAILY"},
      {"every third day ignores the day of month", rule(Frequency::Daily, 3, start, 9), "RRULE:FREQ=DAILY;INTERVAL=3"},
      {"monthly without a day uses the start's day", rule(Frequency::Monthly, 1, start),
       "RRULE:FREQ=MONTHLY;BYMONTHDAY=20"},
      {"yearly every second year", rule(Frequency::Yearly, 2, start), "RRULE:FREQ=YEARLY;INTERVAL=2;BYMONTHDAY=20"},
      {"weekly with no mask has no BYDAY", rule(Frequency::Weekly, 1, start), "RRULE:FREQ=WEEKLY"},
      {"weekly mask 128 names no day", rule(Frequency::Weekly, 1, start, std::nullopt, 128), "RRULE:FREQ=WEEKLY"},
      {"weekly every day in week order", rule(Frequency::Weekly, 1, start, std::nullopt, 255),
       "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU"},
      {"weekly ignores the day of month", rule(Frequency::Weekly, 1, start, 3, kSunday | kSaturday),
       "RRULE:FREQ=WEEKLY;BYDAY=SA,SU"},
      {"end date equal to the start", rule(Frequency::Daily, 1, start, std::nullopt, 0, start),
       "RRULE:FREQ=DAILY;UNTIL=20250120"},
  };
  for (const RenderCase& c : cases) {
    const auto text = to_rrule_string(c.rule);
    // The assertion must precede the dereference, because reading the value of a failed result is
    // undefined. It also ends the test at the first failing row.
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

struct InvalidCase {
  const char* name;
  Recurrence rule;
  const char* message;
};

// Rows with several faults pin the order of checks: interval, then day, then end. The day is
// checked even for daily and weekly rules, which otherwise ignore it, so changing the frequency
// does not hide a bad day.
TEST(RRuleValidation, RefusesInOrderForRenderingAndExpansion) {
  const Date start = ymd(2025, 1, 10);
  // The closest end that is refused; an end equal to the start is accepted by the other tables.
  const Date day_before = ymd(2025, 1, 9);
  const InvalidCase cases[] = {
      {"interval zero", rule(Frequency::Monthly, 0, start), "interval must be >= 1"},
      {"interval beats day and end", rule(Frequency::Monthly, 0, start, 0, 0, day_before), "interval must be >= 1"},
      {"day zero even for daily", rule(Frequency::Daily, 1, start, 0), "day_of_month must be 1..=31"},
      {"day 32 for weekly", rule(Frequency::Weekly, 1, start, 32), "day_of_month must be 1..=31"},
      {"day 255", rule(Frequency::Yearly, 1, start, 255), "day_of_month must be 1..=31"},
      {"day beats end", rule(Frequency::Monthly, 1, start, 32, 0, day_before), "day_of_month must be 1..=31"},
      {"end a day early", rule(Frequency::Monthly, 1, start, 10, 0, day_before),
       "end_date 2025-01-09 is before start_date 2025-01-10"},
  };
  for (const InvalidCase& c : cases) {
    const auto text = to_rrule_string(c.rule);
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error().message(), c.message) << c.name;
    // Asking for zero dates still has to report the error, so validation must run before any early
    // return for n = 0.
    const auto dates = next_occurrences(c.rule, start, 0);
    ASSERT_FALSE(dates) << c.name;
    EXPECT_EQ(dates.error().message(), c.message) << c.name;
  }
}

struct ExpandCase {
  const char* name;
  Recurrence rule;
  // Inclusive lower bound: a rule starting on this date yields it as the first result.
  Date from;
  // An upper limit on the count; a rule may run out sooner through its end date or the calendar's
  // end.
  std::uint32_t n;
  std::vector<std::string> dates;
};

// Month-based dates are clamped from the original day, not from the previous result: day 31 gives
// 28 February and then 31 March. A candidate before the start is dropped but still uses up its
// step, so every other month on the 5th from 20 January gives 5 March, not 5 February.
TEST(RRuleOccurrences, ExpandsEachFrequency) {
  const Date wed = ymd(2025, 1, 1);  // a Wednesday
  // Weeks run Monday to Sunday and the interval counts from the start's week. With interval 2 from
  // Wednesday 1 January, Friday the 3rd belongs to the first week, its Monday is before the start,
  // and the next week used begins on Monday the 13th. Mask 0 means the start's weekday, but mask
  // 128 selects no day and must end with an empty list.
  const ExpandCase cases[] = {
      {"monthly on the 31st clamps per month",
       rule(Frequency::Monthly, 1, ymd(2025, 1, 31), 31),
       ymd(2025, 1, 1),
       4,
       {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"}},
      {"monthly candidate before the start is skipped",
       rule(Frequency::Monthly, 1, ymd(2025, 1, 20), 5),
       ymd(2025, 1, 1),
       2,
       {"2025-02-05", "2025-03-05"}},
      {"every other month steps from the start's month",
       rule(Frequency::Monthly, 2, ymd(2025, 1, 20), 5),
       ymd(2025, 1, 1),
       2,
       {"2025-03-05", "2025-05-05"}},
      {"monthly without a day keeps the start's day",
       rule(Frequency::Monthly, 1, ymd(2024, 1, 30)),
       ymd(2024, 1, 1),
       3,
       {"2024-01-30", "2024-02-29", "2024-03-30"}},
      {"quarterly every second quarter",
       rule(Frequency::Quarterly, 2, ymd(2025, 1, 15), 15),
       ymd(2025, 1, 1),
       3,
       {"2025-01-15", "2025-07-15", "2026-01-15"}},
      {"yearly from 29 February",
       rule(Frequency::Yearly, 1, ymd(2024, 2, 29)),
       ymd(2024, 1, 1),
       5,
       {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
      {"daily every third day from a later day",
       rule(Frequency::Daily, 3, ymd(2025, 1, 1)),
       ymd(2025, 1, 5),
       2,
       {"2025-01-07", "2025-01-10"}},
      {"weekly mask 0 uses the start's weekday",
       rule(Frequency::Weekly, 2, wed),
       wed,
       3,
       {"2025-01-01", "2025-01-15", "2025-01-29"}},
      {"weekly Monday and Friday from a Wednesday",
       rule(Frequency::Weekly, 1, wed, std::nullopt, kMonday | kFriday),
       wed,
       3,
       {"2025-01-03", "2025-01-06", "2025-01-10"}},
      {"every other week Monday and Friday",
       rule(Frequency::Weekly, 2, wed, std::nullopt, kMonday | kFriday),
       wed,
       4,
       {"2025-01-03", "2025-01-13", "2025-01-17", "2025-01-27"}},
      {"weekly Sunday closes the week",
       rule(Frequency::Weekly, 2, wed, std::nullopt, kSunday | kMonday),
       wed,
       3,
       {"2025-01-05", "2025-01-13", "2025-01-19"}},
      {"weekly mask 128 has no candidates", rule(Frequency::Weekly, 1, wed, std::nullopt, 128), wed, 5, {}},
      {"end equal to the start gives one date",
       rule(Frequency::Daily, 1, wed, std::nullopt, 0, wed),
       ymd(2024, 1, 1),
       5,
       {"2025-01-01"}},
      {"end date is inclusive",
       rule(Frequency::Monthly, 1, wed, 1, 0, ymd(2025, 3, 1)),
       wed,
       10,
       {"2025-01-01", "2025-02-01", "2025-03-01"}},
      {"from after the end is empty",
       rule(Frequency::Daily, 1, wed, std::nullopt, 0, ymd(2025, 1, 31)),
       ymd(2025, 2, 1),
       5,
       {}},
      {"from before the start begins at the start",
       rule(Frequency::Daily, 7, wed),
       ymd(2000, 1, 1),
       2,
       {"2025-01-01", "2025-01-08"}},
      {"n zero is empty", rule(Frequency::Daily, 1, wed), wed, 0, {}},
      {"daily ends quietly at the calendar's end",
       rule(Frequency::Daily, 1, ymd(9999, 12, 30)),
       ymd(9999, 1, 1),
       5,
       {"9999-12-30", "9999-12-31"}},
      {"monthly ends quietly at the calendar's end",
       rule(Frequency::Monthly, 1, ymd(9999, 11, 30), 31),
       ymd(9999, 1, 1),
       5,
       {"9999-11-30", "9999-12-31"}},
      {"weekly ends quietly at the calendar's end",
       rule(Frequency::Weekly, 1, ymd(9999, 12, 27), std::nullopt, 255),
       ymd(9999, 12, 1),
       10,
       {"9999-12-27", "9999-12-28", "9999-12-29", "9999-12-30", "9999-12-31"}},
      {"a huge interval leaves only the start", rule(Frequency::Daily, 4294967295u, wed), wed, 5, {"2025-01-01"}},
      {"a huge yearly step leaves only the start", rule(Frequency::Yearly, 4294967295u, wed), wed, 5, {"2025-01-01"}},
  };
  for (const ExpandCase& c : cases) {
    const auto dates = next_occurrences(c.rule, c.from, c.n);
    ASSERT_TRUE(dates) << c.name;
    // Whole lists are compared, so a surplus or missing date fails as well as a wrong one.
    EXPECT_EQ(texts(*dates), c.dates) << c.name;
  }
}

TEST(RRuleOccurrences, AskingForMoreThanTenThousandGivesTenThousand) {
  // Covers the limit itself, one above it and the largest possible request; a larger count is
  // shortened, not refused.
  for (const std::uint32_t n : {10000u, 10001u, 50000u, std::numeric_limits<std::uint32_t>::max()}) {
    const auto dates = next_occurrences(rule(Frequency::Daily, 1, ymd(2025, 1, 1)), ymd(2025, 1, 1), n);
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 10000u) << n;
    // The start is the first of the 10000 dates, so the last lies 9999 days after 2025-01-01.
    EXPECT_EQ(format_iso_date(dates->back()), "2052-05-18");
  }
}

// A late `from` must give exactly the tail of the walk from the start.
TEST(RRuleOccurrences, StartingLateGivesTheSameDatesAsWalkingFromTheStart) {
  // A month-end start makes the monthly rule clamp in shorter months, where a jump ahead could
  // drift from the step-by-step walk.
  const Date start = ymd(2019, 8, 31);
  const Recurrence rules[] = {
      rule(Frequency::Daily, 1, start),
      rule(Frequency::Daily, 13, start),
      rule(Frequency::Weekly, 1, start, std::nullopt, kMonday | kSaturday),
      rule(Frequency::Weekly, 3, start, std::nullopt, kTuesday | kSunday),
      rule(Frequency::Weekly, 5, start),
      rule(Frequency::Monthly, 1, start),
      rule(Frequency::Monthly, 7, start, 30),
      rule(Frequency::Quarterly, 1, start, 29),
      rule(Frequency::Yearly, 1, ymd(2020, 2, 29)),
  };
  // For the yearly rule the first of these lies before its start and the second falls exactly on
  // it, so both edges are covered.
  const Date froms[] = {ymd(2019, 9, 1), ymd(2020, 2, 29), ymd(2021, 3, 1), ymd(2023, 12, 31), ymd(2024, 6, 17)};
  for (const Recurrence& r : rules) {
    // The full walk must reach well past the last `from`; even the daily rule, the densest, runs
    // into January 2047.
    const auto all = next_occurrences(r, r.start_date, 10000);
    ASSERT_TRUE(all);
    for (Date from : froms) {
      const auto late = next_occurrences(r, from, 6);
      ASSERT_TRUE(late);
      // Relies on ascending order, so the first match begins the tail. For every seventh month on
      // the 30th, `from` 2020-02-29 leads to 2020-03-30.
      const auto first = std::find_if(all->begin(), all->end(), [&](Date d) { return d >= from; });
      // The smaller count keeps the end iterator within the walk if fewer than six dates remain.
      // The explicit type is needed because the literal and the iterator difference have different
      // types.
      const std::vector<Date> expected(first, first + std::min<std::ptrdiff_t>(6, all->end() - first));
      EXPECT_EQ(texts(*late), texts(expected)) << format_iso_date(r.start_date) << " from " << format_iso_date(from);
    }
  }
}

}  // namespace
}  // namespace varnel
