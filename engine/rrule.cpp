/*
 * Turns a recurrence rule into RRULE text and into its next dates. Both operations validate the
 * rule first, and the walks depend on that because they divide by a step built from the interval.
 * next_occurrences narrows the wanted range to the rule and the calendar, then picks one walk by
 * frequency. The walk offers candidates in ascending order to a Collector, whose false answer ends
 * it.
 */
#include "engine/rrule.h"

#include <algorithm>
#include <limits>

namespace varnel {

namespace {

using std::chrono::sys_days;

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// The product is taken in 64 bits, where the factors used here, 3 and 12, cannot make it wrap, and
// is then capped: 2000000000 tripled is 6000000000, which becomes 4294967295.
std::uint64_t capped_product(std::uint32_t interval, std::uint64_t factor) {
  return std::min(std::uint64_t{interval} * factor, kU32Max);
}

// Months between candidates of a monthly, quarterly or yearly rule.
std::int64_t month_step(const Recurrence& rule) {
  switch (rule.frequency) {
    case Frequency::Quarterly:
      return static_cast<std::int64_t>(capped_product(rule.interval, 3));
    case Frequency::Yearly:
      return static_cast<std::int64_t>(capped_product(rule.interval, 12));
    default:
      return rule.interval;
  }
}

unsigned target_day(const Recurrence& rule) {
  return rule.day_of_month ? *rule.day_of_month : static_cast<unsigned>(rule.start_date.day());
}

// Monday 0 … Sunday 6.
unsigned weekday_index(Date d) { return std::chrono::weekday{sys_days{d}}.iso_encoding() - 1; }

// Takes candidates in ascending order and keeps those from `from` up to the last day.
class Collector {
 public:
  Collector(std::int64_t from, std::int64_t last, std::uint32_t limit) : from_(from), last_(last), limit_(limit) {
    dates_.reserve(limit);
  }

  // False once the walk should stop: past the last day, or enough dates.
  bool offer(std::int64_t day) {
    if (day > last_) return false;
    if (day < from_) return true;
    // The lookup is dereferenced unchecked: next_occurrences keeps both bounds within the
    // calendar's day numbers, and the two tests above keep the day between them.
    dates_.push_back(*date_from_day_number(day));
    // False comes together with the last wanted date, not on the offer after it.
    return dates_.size() < limit_;
  }

  std::vector<Date> take() { return std::move(dates_); }

 private:
  std::int64_t from_;
  std::int64_t last_;
  std::size_t limit_;
  std::vector<Date> dates_;
};

// Candidate k of each walk is the k-th step from the start; the walks begin at the last step
// that cannot yet reach `from`, which skips nothing the caller would see.

void walk_daily(const Recurrence& rule, std::int64_t from, Collector& out) {
  const std::int64_t start = day_number(rule.start_date);
  const std::int64_t step = rule.interval;
  // Rounded down, so the walk never starts past `from`. With a step of 10 and `from` 24 days after
  // the start, skip is 2: day 20 is offered and dropped, and day 30 is the first kept.
  const std::int64_t skip = from > start ? (from - start) / step : 0;
  for (std::int64_t day = start + skip * step;; day += step) {
    if (!out.offer(day)) return;
  }
}

void walk_weekly(const Recurrence& rule, std::int64_t from, Collector& out) {
  const std::int64_t start = day_number(rule.start_date);
  // Mask 0 stands for the start date's own weekday. Mask 128 has no day left after masking, and
  // the return below is then essential: the loop would never offer a candidate and so never end.
  const unsigned days = rule.weekday_mask == 0 ? 1u << weekday_index(rule.start_date) : rule.weekday_mask & 0x7Fu;
  if (days == 0) return;
  // Weeks count from the Monday of the start week. For a start on Wednesday 3 January 2024 and
  // interval 2, the active weeks begin on 1, 15 and 29 January.
  const std::int64_t first_monday = start - weekday_index(rule.start_date);
  const std::int64_t span = std::int64_t{7} * rule.interval;
  const std::int64_t skip = from > first_monday ? (from - first_monday) / span : 0;
  for (std::int64_t monday = first_monday + skip * span;; monday += span) {
    for (unsigned d = 0; d < 7; ++d) {
      if ((days & (1u << d)) == 0 || monday + d < start) continue;
      if (!out.offer(monday + d)) return;
    }
  }
}

void walk_monthly(const Recurrence& rule, std::int64_t from_month, Collector& out) {
  const std::int64_t start = day_number(rule.start_date);
  const std::int64_t first = month_index(rule.start_date);
  const std::int64_t step = month_step(rule);
  const unsigned day = target_day(rule);
  const std::int64_t skip = from_month > first ? (from_month - first) / step : 0;
  for (std::int64_t m = first + skip * step;; m += step) {
    // Each date is built from its month index, not from the previous date, so a day 31 clamped to
    // 29 in February is 31 again in March. A month that yields no date ends the walk.
    const auto date = clamped_date_in_month(m, day);
    if (!date) return;
    const std::int64_t candidate = day_number(*date);
    // With a start of 20 January and day 5, 5 January lies before the start, so 5 February is the
    // first occurrence.
    if (candidate >= start && !out.offer(candidate)) return;
  }
}

void append_number(std::string& s, std::uint64_t n) { s += std::to_string(n); }

}  // namespace

std::string RecurrenceError::message() const {
  switch (kind) {
    case Kind::IntervalZero:
      return "interval must be >= 1";
    case Kind::DayOfMonthOutOfRange:
      return "day_of_month must be 1..=31";
    case Kind::EndBeforeStart:
      return "end_date " + format_iso_date(end_date) + " is before start_date " + format_iso_date(start_date);
  }
  return {};
}

std::expected<void, RecurrenceError> validate_recurrence(const Recurrence& rule) {
  using Kind = RecurrenceError::Kind;
  if (rule.interval == 0) return std::unexpected(RecurrenceError{Kind::IntervalZero});
  if (rule.day_of_month && (*rule.day_of_month < 1 || *rule.day_of_month > 31)) {
    return std::unexpected(RecurrenceError{Kind::DayOfMonthOutOfRange});
  }
  // An end date equal to the start date is accepted.
  if (rule.end_date && *rule.end_date < rule.start_date) {
    return std::unexpected(RecurrenceError{Kind::EndBeforeStart, rule.start_date, *rule.end_date});
  }
  return {};
}

std::expected<std::string, RecurrenceError> to_rrule_string(const Recurrence& rule) {
  if (auto valid = validate_recurrence(rule); !valid) return std::unexpected(valid.error());
  std::string s = "RRULE:FREQ=";
  switch (rule.frequency) {
    case Frequency::Daily:
      s += "DAILY";
      break;
    case Frequency::Weekly:
      s += "WEEKLY";
      break;
    case Frequency::Monthly:
    case Frequency::Quarterly:
      s += "MONTHLY";
      break;
    case Frequency::Yearly:
      s += "YEARLY";
      break;
  }
  // RRULE has no quarterly frequency, so it is written as MONTHLY with the interval tripled: 2
  // gives INTERVAL=6. For the others an interval of 1 is left out, being the standard's default.
  if (rule.frequency == Frequency::Quarterly) {
    s += ";INTERVAL=";
    append_number(s, capped_product(rule.interval, 3));
  } else if (rule.interval >= 2) {
    s += ";INTERVAL=";
    append_number(s, rule.interval);
  }
  if (rule.frequency == Frequency::Weekly) {
    static constexpr const char* kCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    // The first day found brings the prefix and later ones a comma: mask 17 gives ";BYDAY=MO,FR",
    // and mask 0 adds nothing.
    const char* separator = ";BYDAY=";
    for (unsigned d = 0; d < 7; ++d) {
      if ((rule.weekday_mask & (1u << d)) == 0) continue;
      s += separator;
      s += kCodes[d];
      separator = ",";
    }
  } else if (rule.frequency != Frequency::Daily) {
    s += ";BYMONTHDAY=";
    append_number(s, target_day(rule));
  }
  if (rule.end_date) {
    char date[10];
    write_iso_date(*rule.end_date, date);
    s += ";UNTIL=";
    // Copies around the dashes, so 2025-03-09 becomes 20250309; explicit lengths are needed
    // because the buffer has no room for a terminator.
    s.append(date, 4).append(date + 5, 2).append(date + 8, 2);
  }
  return s;
}

std::expected<std::vector<Date>, RecurrenceError> next_occurrences(const Recurrence& rule, Date from, std::uint32_t n) {
  if (auto valid = validate_recurrence(rule); !valid) return std::unexpected(valid.error());
  const std::uint32_t limit = std::min(n, kMaxOccurrences);
  const std::int64_t last = std::min(rule.end_date ? day_number(*rule.end_date) : kMaxDayNumber, kMaxDayNumber);
  const std::int64_t first_wanted = std::max({day_number(from), day_number(rule.start_date), kMinDayNumber});
  // This must precede the Collector, which would take one date even with a limit of 0, and the
  // month lookup below, which needs first_wanted inside the calendar.
  if (limit == 0 || first_wanted > last) return std::vector<Date>{};

  Collector out(first_wanted, last, limit);
  switch (rule.frequency) {
    case Frequency::Daily:
      walk_daily(rule, first_wanted, out);
      break;
    case Frequency::Weekly:
      walk_weekly(rule, first_wanted, out);
      break;
    default:
      walk_monthly(rule, month_index(*date_from_day_number(first_wanted)), out);
      break;
  }
  return out.take();
}

}  // namespace varnel
