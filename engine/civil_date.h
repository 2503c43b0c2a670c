#pragma once
// Calendar dates of the engines: proleptic Gregorian, no time of day, no time zone.
//
// The range is exactly the dates that can be written as "YYYY-MM-DD" with a four-digit year,
// 0000-01-01 to 9999-12-31. Arithmetic that would leave it yields nothing; the engines turn that
// into an error (schedules) or a quiet end (recurrences).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

using Date = std::chrono::year_month_day;

inline constexpr int kMinYear = 0;
inline constexpr int kMaxYear = 9999;
inline constexpr Date kMinDate{std::chrono::year{kMinYear}, std::chrono::January, std::chrono::day{1}};
inline constexpr Date kMaxDate{std::chrono::year{kMaxYear}, std::chrono::December, std::chrono::day{31}};

// Months since 0000-01: year × 12 + (month − 1).
constexpr std::int64_t month_index(Date d) {
  return std::int64_t{static_cast<int>(d.year())} * 12 + (static_cast<unsigned>(d.month()) - 1);
}

// Days since 1970-01-01.
constexpr std::int64_t day_number(Date d) { return std::chrono::sys_days{d}.time_since_epoch().count(); }

inline constexpr std::int64_t kMinMonthIndex = month_index(kMinDate);
inline constexpr std::int64_t kMaxMonthIndex = month_index(kMaxDate);
inline constexpr std::int64_t kMinDayNumber = day_number(kMinDate);
inline constexpr std::int64_t kMaxDayNumber = day_number(kMaxDate);

// The date of a day number, or nothing outside the range.
std::optional<Date> date_from_day_number(std::int64_t days);

// The date with day min(day, length of that month) in the month of the given index, or nothing
// outside the range.
std::optional<Date> clamped_date_in_month(std::int64_t month_index, unsigned day);

// Exactly four digits, "-", two digits, "-", two digits, naming a real date. Anything else
// (February 30, trailing characters, single-digit months, signs, spaces) is nothing.
std::optional<Date> parse_iso_date(std::string_view text);

// Writes the date as "YYYY-MM-DD" into out[0..10); the date must be in range.
void write_iso_date(Date d, char* out);
std::string format_iso_date(Date d);

}  // namespace varnel
