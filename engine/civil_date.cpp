/*
 * Converts day numbers, month indexes and YYYY-MM-DD text to dates and back, within the years 0000
 * to 9999. Ranges are checked on the 64-bit number before it is narrowed to chrono's types, and
 * text is checked for shape, then digits, then a real date.
 */
#include "engine/civil_date.h"

namespace varnel {

using namespace std::chrono;

std::optional<Date> date_from_day_number(std::int64_t days) {
  if (days < kMinDayNumber || days > kMaxDayNumber) return std::nullopt;
  return Date{sys_days{sys_days::duration{days}}};
}

std::optional<Date> clamped_date_in_month(std::int64_t index, unsigned day) {
  if (index < kMinMonthIndex || index > kMaxMonthIndex) return std::nullopt;
  // Index 24289 is year 2024 with remainder 1, so February, since chrono counts months from 1.
  const year_month ym{year{static_cast<int>(index / 12)}, month{static_cast<unsigned>(index % 12) + 1}};
  const unsigned month_end = static_cast<unsigned>((ym / last).day());
  return Date{ym / std::chrono::day{day < month_end ? day : month_end}};
}

namespace {

// An empty view passes; parse_iso_date fixes the lengths beforehand.
bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

unsigned number(std::string_view s) {
  unsigned n = 0;
  for (char c : s) n = n * 10 + static_cast<unsigned>(c - '0');
  return n;
}

}  // namespace

std::optional<Date> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const Date date{year{static_cast<int>(number(y))}, month{number(m)}, day{number(d)}};
  // Refuses 2023-02-29, since chrono can hold a date that does not exist.
  if (!date.ok()) return std::nullopt;
  return date;
}

// Writes ten characters and no terminating zero.
void write_iso_date(Date d, char* out) {
  const int y = static_cast<int>(d.year());
  const unsigned m = static_cast<unsigned>(d.month()), dd = static_cast<unsigned>(d.day());
  out[0] = static_cast<char>('0' + y / 1000 % 10);
  out[1] = static_cast<char>('0' + y / 100 % 10);
  out[2] = static_cast<char>('0' + y / 10 % 10);
  out[3] = static_cast<char>('0' + y % 10);
  out[4] = '-';
  out[5] = static_cast<char>('0' + m / 10);
  out[6] = static_cast<char>('0' + m % 10);
  out[7] = '-';
  out[8] = static_cast<char>('0' + dd / 10);
  out[9] = static_cast<char>('0' + dd % 10);
}

std::string format_iso_date(Date d) {
  std::string s(10, '\0');
  write_iso_date(d, s.data());
  return s;
}

}  // namespace varnel
