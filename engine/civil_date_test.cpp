/*
 * Checks date parsing, formatting and range limits at their edges, mostly by round trips through
 * YYYY-MM-DD text.
 */
#include "engine/civil_date.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Year 0000 is a leap year, being divisible by 400, so its February 29 must parse; 1900 is not, so
// February ends on the 28th.
TEST(CivilDate, ParsesRealFourDigitDatesAndWritesThemBack) {
  for (const char* text : {"2024-02-29", "2025-01-31", "0000-01-01", "0000-02-29", "9999-12-31", "1900-02-28"}) {
    const auto date = parse_iso_date(text);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(format_iso_date(*date), text);
  }
}

// Holds dates that do not exist and near misses in form, such as a sign in place of a digit or one
// space too many.
TEST(CivilDate, RefusesAnythingButAnExactRealDate) {
  for (const char* text : {"2023-02-29",       "2024-02-30", "1900-02-29", "2024-04-31",  "2024-13-01",  "2024-00-10",
                           "2024-01-00",       "2024-1-05",  "2024-01-5",  "2024-01-05 ", " 2024-01-05", "2024-01-05x",
                           "2024-01-05T00:00", "+024-01-05", "-024-01-05", "2024/01/05",  "20240105",    "10000-01-01",
                           "2024-0a-05",       "",           "2024-01-+5"}) {
    EXPECT_FALSE(parse_iso_date(text)) << text;
  }
}

TEST(CivilDate, ClampedDateInMonthKeepsToTheMonthAndTheRange) {
  EXPECT_EQ(format_iso_date(*clamped_date_in_month(month_index(*parse_iso_date("2023-02-01")), 31)), "2023-02-28");
  EXPECT_EQ(format_iso_date(*clamped_date_in_month(kMaxMonthIndex, 31)), "9999-12-31");
  // One step beyond either end must give nothing, not wrap or clamp.
  EXPECT_FALSE(clamped_date_in_month(kMaxMonthIndex + 1, 1));
  EXPECT_FALSE(clamped_date_in_month(kMinMonthIndex - 1, 1));
  EXPECT_FALSE(date_from_day_number(kMaxDayNumber + 1));
  EXPECT_FALSE(date_from_day_number(kMinDayNumber - 1));
  EXPECT_EQ(format_iso_date(*date_from_day_number(0)), "1970-01-01");
}

}  // namespace
}  // namespace varnel
