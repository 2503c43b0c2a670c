/*
 * Turns JSON arguments into plain field structs and engine results into JSON text. Each struct
 * reader first checks the value with expect_struct, then names its accepted members to a
 * StructReader, and returns the fields only after finish() succeeds; larger readers pass smaller
 * ones as callbacks. Dates stay as text in the fields, and to_date is the separate step that
 * parses them. On the way out the size is worked out first, then the put overloads fill the buffer
 * by advancing a raw pointer with no bounds check, so the size calculation and the written text
 * must change together.
 */
#include "engine/engine_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "bridge/args.h"
#include "bridge/struct_reader.h"

namespace varnel {

namespace {

// ---- reading ----

constexpr std::array<std::string_view, 2> kStrategies{"reduceTenure", "reduceEmi"};
// The order matters: read_recurrence_args casts the matched index straight to Frequency, so these
// names must stay in the enum's order.
constexpr std::array<std::string_view, 5> kFrequencies{"daily", "weekly", "monthly", "quarterly", "yearly"};

// ---- writing ----

// The pieces of the answer, each written at p and returning the end. The hot loops keep the
// position in a local: a member would be reloaded after every character store.
template <std::size_t N>
char* put(char* p, const char (&s)[N]) {
  // N counts the literal's terminating NUL, which must not end up in the JSON, hence N - 1 here
  // and in the returned position.
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}
// 20 characters hold the longest value, -9223372036854775808, so to_chars can't run out of room
// and its error code needs no check.
char* put(char* p, std::int64_t n) { return std::to_chars(p, p + 20, n).ptr; }
// 4294967295, the largest value, has 10 digits and there is no sign.
char* put(char* p, std::uint32_t n) { return std::to_chars(p, p + 10, n).ptr; }
// Takes 12 characters: an opening quote at p[0], the ten of YYYY-MM-DD at p[1] to p[10], and a
// closing quote at p[11]. schedule_length and dates_json both count on this width.
char* put(char* p, Date d) {
  *p = '"';
  write_iso_date(d, p + 1);
  p[11] = '"';
  return p + 12;
}
// The literals pick the array template, an exact match, rather than converting to bool and calling
// this overload again.
char* put(char* p, bool b) { return b ? put(p, "true") : put(p, "false"); }

// Any change to a key, a separator or a value's format here needs the same change in
// schedule_length, which sizes the buffer this writes into.
char* put(char* p, const Schedule& rows) {
  *p++ = '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ScheduleRow& row = rows[i];
    if (i > 0) *p++ = ',';
    p = put(p, "{\"period\":");
    p = put(p, row.period);
    p = put(p, ",\"dueDate\":");
    p = put(p, row.due_date);
    p = put(p, ",\"principalPaidMinor\":");
    p = put(p, row.principal_paid_minor);
    p = put(p, ",\"interestPaidMinor\":");
    p = put(p, row.interest_paid_minor);
    p = put(p, ",\"balanceAfterMinor\":");
    p = put(p, row.balance_after_minor);
    p = put(p, ",\"finalPeriod\":");
    p = put(p, row.final_period);
    *p++ = '}';
  }
  *p++ = ']';
  return p;
}

// Writes into a buffer of at least the answer's size (exactly it for lists), then trims it.
class TextWriter {
 public:
  explicit TextWriter(std::size_t capacity) : text_(capacity, '\0'), at_(text_.data()) {}

  // Overload resolution on put chooses the format from the piece's type, so literals, numbers,
  // dates and whole schedules can be chained. The caller must have counted every piece in the
  // capacity.
  template <class T>
  TextWriter& operator<<(const T& piece) {
    at_ = put(at_, piece);
    return *this;
  }

  // Call this once, last: the string is moved out, so at_ no longer marks a place in the writer's
  // own text.
  std::string take() {
    text_.resize(static_cast<std::size_t>(at_ - text_.data()));
    return std::move(text_);
  }

 private:
  // Must be declared before at_, which is initialised from this string's data.
  std::string text_;
  // Next position to write, pointing into text_; growing or replacing the string before take()
  // would leave it dangling.
  char* at_;
};

// Characters of n written in decimal, with its sign.
std::size_t decimal_length(std::int64_t n) {
  // The start value covers the first digit, plus the sign when negative, so 0 gives 1. For -120 it
  // starts at 2, and the divisions to 12 and 1 bring it to 4.
  std::size_t length = n < 0 ? 2 : 1;
  // Negated in unsigned arithmetic, where the smallest value has a magnitude too.
  std::uint64_t rest = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  while (rest >= 10) {
    rest /= 10;
    ++length;
  }
  return length;
}

// The exact length of the schedule's text, so the answer is written into one right-sized buffer.
std::size_t schedule_length(const Schedule& rows) {
  // The keys and punctuation of one row with the values left out, less each literal's NUL; the
  // final 10 is the date between its quotes. That makes 113 characters per row.
  constexpr std::size_t kFixed = sizeof(R"({"period":,"dueDate":"","principalPaidMinor":,"interestPaidMinor":,)") - 1 +
                                 sizeof(R"("balanceAfterMinor":,"finalPeriod":})") - 1 + 10;
  // Two brackets, plus a comma between neighbouring rows. The empty case is split off because
  // size() - 1 would wrap around on an unsigned zero.
  std::size_t length = 2 + (rows.empty() ? 0 : rows.size() - 1);
  for (const ScheduleRow& row : rows) {
    // The last term is the length of "true" or "false". A final row with period 1, principal 100,
    // interest 5 and balance 0 takes 113 + 1 + 3 + 1 + 1 + 4 = 123 characters, or 125 as a whole
    // list.
    length += kFixed + decimal_length(row.period) + decimal_length(row.principal_paid_minor) +
              decimal_length(row.interest_paid_minor) + decimal_length(row.balance_after_minor) +
              (row.final_period ? 4 : 5);
  }
  return length;
}

}  // namespace

std::expected<LoanScheduleFields, std::string> read_loan_schedule_args(const Json& value) {
  auto object = expect_struct(value, "LoanScheduleArgs");
  if (!object) return std::unexpected(object.error());
  LoanScheduleFields f;
  StructReader r(value, {"principalMinor", "aprPct", "tenureMonths", "emiMinor", "startDate"});
  r.required("principalMinor", f.principal_minor, read_i64);
  r.required("aprPct", f.apr_pct, read_f64);
  r.required("tenureMonths", f.tenure_months, read_u32);
  r.required("emiMinor", f.emi_minor, read_i64);
  r.required("startDate", f.start_date, read_string);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

std::expected<PrepaymentFields, std::string> read_prepayment_args(const Json& value) {
  auto object = expect_struct(value, "PrepaymentArgs");
  if (!object) return std::unexpected(object.error());
  PrepaymentFields f;
  std::size_t strategy = 0;
  StructReader r(value, {"original", "extraMinor", "atPeriod", "strategy"});
  r.required("original", f.original, read_loan_schedule_args);
  r.required("extraMinor", f.extra_minor, read_i64);
  r.required("atPeriod", f.at_period, read_u32);
  r.required("strategy", strategy, [](const Json& v) { return read_variant(v, "PrepaymentStrategy", kStrategies); });
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  // Index 0 is "reduceTenure" in kStrategies, so reordering that list would swap the two
  // strategies. The index is used only after finish() has succeeded, so its initial 0 can't pass
  // for a choice.
  f.strategy = strategy == 0 ? PrepaymentStrategy::ReduceTenure : PrepaymentStrategy::ReduceEmi;
  return f;
}

std::expected<RecurrenceFields, std::string> read_recurrence_args(const Json& value) {
  auto object = expect_struct(value, "RecurrenceArgs");
  if (!object) return std::unexpected(object.error());
  RecurrenceFields f;
  std::size_t frequency = 0;
  StructReader r(value, {"frequency", "interval", "startDate", "endDate", "dayOfMonth", "weekdayMask"});
  r.required("frequency", frequency, [](const Json& v) { return read_variant(v, "Frequency", kFrequencies); });
  r.required("interval", f.interval, read_u32);
  r.required("startDate", f.start_date, read_string);
  // endDate and dayOfMonth are the only members read as optional; the others go through
  // required().
  r.optional("endDate", f.end_date, read_string);
  r.optional("dayOfMonth", f.day_of_month, read_u8);
  r.required("weekdayMask", f.weekday_mask, read_u8);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  f.frequency = static_cast<Frequency>(frequency);
  return f;
}

std::expected<NextOccurrencesFields, std::string> read_next_occurrences_args(const Json& value) {
  auto object = expect_struct(value, "NextOccurrencesArgs");
  if (!object) return std::unexpected(object.error());
  NextOccurrencesFields f;
  StructReader r(value, {"recurrence", "from", "n"});
  r.required("recurrence", f.recurrence, read_recurrence_args);
  r.required("from", f.from, read_string);
  r.required("n", f.n, read_u32);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

namespace {

Read<CashFlowFields> read_cash_flow(const Json& value) {
  auto object = expect_struct(value, "CashFlow");
  if (!object) return std::unexpected(object.error());
  CashFlowFields f;
  StructReader r(value, {"date", "amountMinor"});
  r.required("date", f.date, read_string);
  r.required("amountMinor", f.amount_minor, read_i64);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

Read<std::vector<CashFlowFields>> read_cash_flows(const Json& value) {
  return read_sequence<CashFlowFields>(value, read_cash_flow);
}

// One set as two parallel lists: ten thousand flows as objects cost the bridge several times
// what solving them does.
Read<XirrFields> read_xirr_set(const Json& value) {
  auto object = expect_struct(value, "XirrSet");
  if (!object) return std::unexpected(object.error());
  std::vector<std::string> dates;
  std::vector<std::int64_t> amounts;
  StructReader r(value, {"dates", "amountsMinor"});
  r.required("dates", dates, [](const Json& v) { return read_sequence<std::string>(v, read_string); });
  r.required("amountsMinor", amounts, [](const Json& v) { return read_sequence<std::int64_t>(v, read_i64); });
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  // The lists are paired by position, so unequal lengths are refused before the loop below indexes
  // amounts by the size of dates. Three dates with two amounts give "invalid length 2 of
  // `amountsMinor`, expected 3 as `dates`".
  if (dates.size() != amounts.size()) {
    return std::unexpected("invalid length " + std::to_string(amounts.size()) + " of `amountsMinor`, expected " +
                           std::to_string(dates.size()) + " as `dates`");
  }
  XirrFields f;
  f.flows.reserve(dates.size());
  // Each date string is moved into its flow, leaving the local list spent; both lists end with
  // this function.
  for (std::size_t i = 0; i < dates.size(); ++i) f.flows.push_back({std::move(dates[i]), amounts[i]});
  return f;
}

}  // namespace

std::expected<XirrFields, std::string> read_xirr_args(const Json& value) {
  auto object = expect_struct(value, "XirrArgs");
  if (!object) return std::unexpected(object.error());
  XirrFields f;
  StructReader r(value, {"flows"});
  r.required("flows", f.flows, read_cash_flows);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

std::expected<XirrSetsFields, std::string> read_xirr_sets_args(const Json& value) {
  auto object = expect_struct(value, "XirrSetsArgs");
  if (!object) return std::unexpected(object.error());
  XirrSetsFields f;
  StructReader r(value, {"sets"});
  r.required("sets", f.sets, [](const Json& sets) { return read_sequence<XirrFields>(sets, read_xirr_set); });
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

// The member name serves only the error message: member "from" with unparsable text "soon" gives
// invalid from "soon", followed by the expected format.
std::expected<Date, std::string> to_date(std::string_view member, std::string_view text) {
  if (auto date = parse_iso_date(text)) return *date;
  std::string message = "invalid ";
  message.append(member).append(" \"").append(text).append("\" \u2014 expected YYYY-MM-DD");
  return std::unexpected(std::move(message));
}

std::string schedule_json(const Schedule& rows) {
  TextWriter out(schedule_length(rows));
  out << rows;
  return out.take();
}

std::string prepayment_result_json(const PrepaymentResult& r) {
  // 512 covers everything outside the two schedules: 188 characters of keys and punctuation, and
  // at most 124 for five numbers of up to 20 characters and two quoted dates of 12. take() cuts
  // off the surplus.
  TextWriter out(512 + schedule_length(r.new_schedule) + schedule_length(r.original_schedule));
  out << "{\"newSchedule\":" << r.new_schedule << ",\"originalSchedule\":" << r.original_schedule
      << ",\"originalTenureMonths\":" << r.original_tenure_months << ",\"newTenureMonths\":" << r.new_tenure_months
      << ",\"originalTotalInterestMinor\":" << r.original_total_interest_minor
      << ",\"newTotalInterestMinor\":" << r.new_total_interest_minor << ",\"newEmiMinor\":" << r.new_emi_minor
      << ",\"originalPayoffDate\":" << r.original_payoff_date << ",\"newPayoffDate\":" << r.new_payoff_date << "}";
  return out.take();
}

std::string dates_json(const std::vector<Date>& dates) {
  // Each date takes 12 characters with its quotes; n dates need n - 1 commas and two brackets, so
  // 12n + (n - 1) + 2 = 13n + 1. Two dates make 27. With none, that formula would give 1, too
  // short for "[]", hence the separate 2.
  std::string text(dates.empty() ? 2 : dates.size() * 13 + 1, '\0');
  char* p = text.data();
  *p++ = '[';
  for (std::size_t i = 0; i < dates.size(); ++i) {
    if (i > 0) *p++ = ',';
    p = put(p, dates[i]);
  }
  *p = ']';
  return text;
}

}  // namespace varnel
