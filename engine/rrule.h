#pragma once
// Recurrence rules: the RRULE text stored with a rule, and the dates of its next occurrences.
//
// Pure calculation on calendar dates; "today" is the caller's `from`. Both operations validate
// the rule first and return its RecurrenceError; once the rule is valid they cannot fail.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/civil_date.h"

namespace varnel {

enum class Frequency { Daily, Weekly, Monthly, Quarterly, Yearly };

// Bit 0 is Monday … bit 6 Sunday; 128 names no day.
namespace weekday_bits {
inline constexpr std::uint8_t kMonday = 1, kTuesday = 2, kWednesday = 4, kThursday = 8, kFriday = 16, kSaturday = 32,
                              kSunday = 64;
}

struct Recurrence {
  Frequency frequency = Frequency::Daily;
  std::uint32_t interval = 1;
  Date start_date{};
  std::optional<Date> end_date;
  std::optional<std::uint8_t> day_of_month;  // read for monthly, quarterly, yearly; checked always
  std::uint8_t weekday_mask = 0;             // read for weekly only
};

struct RecurrenceError {
  enum class Kind { IntervalZero, DayOfMonthOutOfRange, EndBeforeStart };
  Kind kind;
  Date start_date{};
  Date end_date{};

  std::string message() const;
  bool operator==(const RecurrenceError&) const = default;
};

// The first failing check, in the order interval, day of month, end date.
std::expected<void, RecurrenceError> validate_recurrence(const Recurrence& rule);

// "RRULE:FREQ=…[;INTERVAL=…][;BYMONTHDAY=…|;BYDAY=…][;UNTIL=YYYYMMDD]"
std::expected<std::string, RecurrenceError> to_rrule_string(const Recurrence& rule);

// At most 10,000 dates.
inline constexpr std::uint32_t kMaxOccurrences = 10000;

// Ascending occurrences on or after `from`, at most min(n, 10,000). A rule that runs past the
// calendar's end simply stops there.
std::expected<std::vector<Date>, RecurrenceError> next_occurrences(const Recurrence& rule, Date from, std::uint32_t n);

}  // namespace varnel
