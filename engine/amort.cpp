/*
 * Builds loan schedules in whole minor units and works out what an extra payment changes.
 * generate_schedule runs the balance down month by month and leaves whatever principal remains to
 * the last period. simulate_prepayment builds the original schedule with it, keeps the rows up to
 * the extra payment, then either goes on at the old EMI or spreads the rest over the months left.
 * Interest is computed in double and rounded to an integer at once, so balances stay exact
 * integers. Failures come back as error values.
 */
#include "engine/amort.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel {

namespace {

using Kind = ScheduleError::Kind;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 2^63 as a double: the first value past the signed 64-bit range.
constexpr double kTwo63 = 9223372036854775808.0;

// Leaves the EMI and the needed amount at 0, so EmiTooSmall, whose message quotes both, is built
// in level_payment instead.
std::unexpected<ScheduleError> fail(Kind kind, std::uint64_t period = 0) {
  return std::unexpected(ScheduleError{kind, 0, period, 0});
}

// Casting a double outside the integer's range is undefined, so such values are clamped first. The
// upper test uses 2^63 because kMax itself has no exact double; -2^63 has one and passes through
// unclamped.
std::int64_t saturate(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= kTwo63) return kMax;
  if (whole < -kTwo63) return kMin;
  return static_cast<std::int64_t>(whole);
}

std::optional<Date> due_date(Date start, std::uint64_t period) {
  // Keeps the cast below from wrapping; callers report the empty result as a date overflow.
  if (period > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return add_months_clamped(start, static_cast<std::int32_t>(period));
}

// One EMI split in two: the parts add up to it exactly, and principal is at least 1.
struct Payment {
  std::int64_t interest;
  std::int64_t principal;
};

// A period that pays exactly `emi`: the interest on the balance, and the rest as principal,
// which must be at least 1.
std::expected<Payment, ScheduleError> level_payment(std::int64_t balance, double rate, std::int64_t emi,
                                                    std::uint64_t period) {
  // For example, a balance of 100000 at a rate of 0.01 owes 1000 interest, so an EMI of 8885
  // repays 7885.
  const std::int64_t interest = round_half_even(static_cast<double>(balance) * rate);
  std::int64_t principal = 0;
  if (__builtin_sub_overflow(emi, interest, &principal)) return fail(Kind::AmountOverflow, period);
  // Without this the balance would stand still or grow. With 1000 interest, an EMI of 1000 repays
  // nothing, and the error asks for at least 1001.
  if (principal < 1) {
    std::int64_t need = 0;
    if (__builtin_add_overflow(interest, 1, &need)) return fail(Kind::AmountOverflow, period);
    return std::unexpected(ScheduleError{Kind::EmiTooSmall, emi, period, need});
  }
  return Payment{interest, principal};
}

std::expected<std::int64_t, ScheduleError> total_interest(const Schedule& rows) {
  std::int64_t total = 0;
  for (const ScheduleRow& row : rows) {
    // On overflow the error names the row whose interest no longer fitted.
    if (__builtin_add_overflow(total, row.interest_paid_minor, &total)) {
      return fail(Kind::AmountOverflow, row.period);
    }
  }
  return total;
}

// The EMI that repays `balance` over `periods` months at `rate`, rounded up.
std::int64_t reamortised_emi(std::int64_t balance, double rate, std::uint32_t periods) {
  const double n = static_cast<double>(periods);
  double emi = 0;
  // The annuity formula would divide 0 by 0 at a zero rate, so the balance is split evenly.
  if (rate == 0) {
    emi = static_cast<double>(balance) / n;
  } else {
    const double w = std::pow(1 + rate, n);
    if (w - 1 == 0) {
      // The rate is too small to move (1 + r)^n off 1: the limit is an even split.
      emi = static_cast<double>(balance) / n;
    } else {
      // The annuity formula: 100000 at 0.01 over 12 months gives about 8884.88, which rounds up to
      // 8885.
      emi = static_cast<double>(balance) * rate * w / (w - 1);
    }
  }
  // Rounding down would leave a shortfall for the last period. At a zero rate, 1000 over 3 months
  // gives 334, and generate_schedule then books 334, 334 and 332.
  return saturate(std::ceil(emi));
}

}  // namespace

std::string ScheduleError::message() const {
  switch (kind) {
    case Kind::PrincipalNotPositive:
      return "principal must be > 0";
    case Kind::AprInvalid:
      return "APR must be a finite, non-negative number";
    case Kind::TenureZero:
      return "tenure must be > 0";
    case Kind::EmiNotPositive:
      return "EMI must be > 0";
    case Kind::EmiTooSmall:
      return "EMI " + std::to_string(emi) + " paise is too small to cover interest at period " +
             std::to_string(period) + "; need at least " + std::to_string(need) + " paise";
    case Kind::DateOverflow:
      return "date overflow while computing due date for period " + std::to_string(period);
    case Kind::AmountOverflow:
      return "amount overflow while computing period " + std::to_string(period);
  }
  return {};
}

std::string PrepaymentError::message() const {
  switch (kind) {
    case Kind::ExtraNotPositive:
      return "extra must be > 0";
    case Kind::PeriodOutOfRange:
      return "at_period must be in 1..=tenure_months (" + std::to_string(tenure) + "); got " + std::to_string(at);
    case Kind::ExtraExceedsBalance:
      return "extra payment " + std::to_string(extra) + " paise exceeds remaining balance " + std::to_string(balance) +
             " paise at period " + std::to_string(at);
    case Kind::Schedule:
      // A failure inside a schedule keeps its own wording.
      return schedule.message();
  }
  return {};
}

double monthly_rate(double apr_pct) { return apr_pct / 12 / 100; }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.6 gives 3. NaN and
// infinities give 0.
std::int64_t round_half_even(double x) {
  if (!std::isfinite(x)) return 0;
  const double f = std::floor(x);
  const double d = x - f;
  double whole = f;
  // fmod keeps the sign of f, so an odd negative floor yields -1; comparing with 0 catches both
  // signs.
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) whole = f + 1;
  return saturate(whole);
}

std::optional<Date> add_months_clamped(Date date, std::int32_t months) {
  return clamped_date_in_month(month_index(date) + months, static_cast<unsigned>(date.day()));
}

std::expected<Schedule, ScheduleError> generate_schedule(const LoanScheduleArgs& terms) {
  if (terms.principal_minor < 1) return fail(Kind::PrincipalNotPositive);
  // NaN compares false with 0, so the finite test is what refuses it.
  if (!std::isfinite(terms.apr_pct) || terms.apr_pct < 0) return fail(Kind::AprInvalid);
  if (terms.tenure_months == 0) return fail(Kind::TenureZero);
  if (terms.emi_minor < 1) return fail(Kind::EmiNotPositive);

  const double rate = monthly_rate(terms.apr_pct);
  const std::uint64_t tenure = terms.tenure_months;
  // Periods past the calendar's last month end in date overflow, so they never need room.
  const std::int64_t months_left = std::max<std::int64_t>(0, kMaxMonthIndex - month_index(terms.start_date));
  Schedule rows;
  rows.reserve(std::min<std::uint64_t>(tenure, static_cast<std::uint64_t>(months_left)));

  std::int64_t balance = terms.principal_minor;
  for (std::uint64_t p = 1; p <= tenure; ++p) {
    // Counted from the start date, not from the previous row, so a day adjusted for one month does
    // not carry into the next.
    const auto due = due_date(terms.start_date, p);
    if (!due) return fail(Kind::DateOverflow, p);
    std::int64_t interest = 0;
    // The last period keeps this default and clears the whole balance, whatever the EMI. At a zero
    // rate, 1000 over 3 months with an EMI of 300 books 300, 300 and 400.
    std::int64_t principal = balance;
    if (p < tenure) {
      const auto payment = level_payment(balance, rate, terms.emi_minor, p);
      if (!payment) return std::unexpected(payment.error());
      interest = payment->interest;
      principal = payment->principal;
    } else {
      // Does not go through level_payment, so an EMI below the interest is not refused in the last
      // period.
      interest = round_half_even(static_cast<double>(balance) * rate);
    }
    if (__builtin_sub_overflow(balance, principal, &balance)) return fail(Kind::AmountOverflow, p);
    rows.push_back(ScheduleRow{static_cast<std::uint32_t>(p), *due, principal, interest, balance, p == tenure});
  }
  return rows;
}

std::expected<PrepaymentResult, PrepaymentError> simulate_prepayment(const PrepaymentArgs& args) {
  using PKind = PrepaymentError::Kind;
  const LoanScheduleArgs& loan = args.original;
  const std::uint32_t tenure = loan.tenure_months;
  const std::uint32_t at = args.at_period;
  // Wraps a schedule failure so that both kinds of error leave through one type.
  const auto schedule_error = [](const ScheduleError& e) {
    PrepaymentError error{PKind::Schedule};
    error.schedule = e;
    return std::unexpected(error);
  };

  if (args.extra_minor < 1) return std::unexpected(PrepaymentError{PKind::ExtraNotPositive});
  if (at < 1 || at > tenure) {
    PrepaymentError error{PKind::PeriodOutOfRange};
    error.tenure = tenure;
    error.at = at;
    return std::unexpected(error);
  }
  auto original = generate_schedule(loan);
  if (!original) return schedule_error(original.error());

  PrepaymentResult result;
  const auto original_interest = total_interest(*original);
  if (!original_interest) return schedule_error(original_interest.error());
  result.original_total_interest_minor = *original_interest;
  result.original_payoff_date = original->back().due_date;
  result.original_tenure_months = tenure;

  // Periods count from 1 and rows from 0. This is the balance after the regular payment of that
  // period.
  const std::int64_t balance_at = (*original)[at - 1].balance_after_minor;
  // The last period ends at balance 0 and the extra is at least 1, so a prepayment in the last
  // period is refused here.
  if (balance_at < args.extra_minor) {
    PrepaymentError error{PKind::ExtraExceedsBalance};
    error.extra = args.extra_minor;
    error.balance = balance_at;
    error.at = at;
    return std::unexpected(error);
  }
  const std::int64_t remaining = balance_at - args.extra_minor;

  Schedule& fresh = result.new_schedule;
  fresh.assign(original->begin(), original->begin() + at);
  // This reference dies when fresh grows, so the row must be finished before the tail is appended.
  ScheduleRow& paid = fresh.back();
  // The extra is booked as principal in the existing row, not as a row of its own, so interest up
  // to here is unchanged.
  if (__builtin_add_overflow(paid.principal_paid_minor, args.extra_minor, &paid.principal_paid_minor)) {
    return schedule_error(ScheduleError{Kind::AmountOverflow, 0, at, 0});
  }
  paid.balance_after_minor = remaining;
  // When the extra clears the loan, neither branch below runs and this row ends the schedule.
  paid.final_period = remaining == 0;

  const double rate = monthly_rate(loan.apr_pct);
  if (remaining > 0 && args.strategy == PrepaymentStrategy::ReduceTenure) {
    // Bounds the rows when the EMI barely exceeds the interest: a tenure of 120 stops at period
    // 252. Computed in 64 bits so that doubling a large tenure cannot wrap.
    const std::uint64_t ceiling = 2 * std::uint64_t{tenure} + 12;
    std::int64_t balance = remaining;
    for (std::uint64_t p = std::uint64_t{at} + 1;; ++p) {
      const auto due = due_date(loan.start_date, p);
      if (!due) return schedule_error(ScheduleError{Kind::DateOverflow, 0, p, 0});
      const auto payment = level_payment(balance, rate, loan.emi_minor, p);
      if (!payment) return schedule_error(payment.error());
      const std::int64_t after = balance - payment->principal;
      const auto period = static_cast<std::uint32_t>(p);
      // The closing payment is cut to what is owed: with 500 left and a principal share of 800,
      // after is -300, and the row books 500 with balance 0.
      if (after <= 0) {
        fresh.push_back(ScheduleRow{period, *due, balance, payment->interest, 0, true});
        break;
      }
      fresh.push_back(ScheduleRow{period, *due, payment->principal, payment->interest, after, false});
      if (p >= ceiling) break;
      balance = after;
    }
  } else if (remaining > 0) {
    // At least 1, because a balance above 0 means the prepayment came before the last period;
    // reamortised_emi divides by this.
    const std::uint32_t periods = tenure - at;
    // The tail starts on the month of the prepayment, so its first due date falls one month later.
    // The original schedule already reached this period, so the cast fits.
    const auto tail_start = add_months_clamped(loan.start_date, static_cast<std::int32_t>(at));
    if (!tail_start) return schedule_error(ScheduleError{Kind::DateOverflow, 0, at, 0});
    const LoanScheduleArgs tail_terms{remaining, loan.apr_pct, periods, reamortised_emi(remaining, rate, periods),
                                      *tail_start};
    auto tail = generate_schedule(tail_terms);
    if (!tail) return schedule_error(tail.error());
    for (ScheduleRow row : *tail) {
      // The tail numbers its rows from 1; after a prepayment at 12 its first row becomes 13.
      row.period += at;
      fresh.push_back(row);
    }
  }

  const auto new_interest = total_interest(fresh);
  if (!new_interest) return schedule_error(new_interest.error());
  result.new_total_interest_minor = *new_interest;
  result.new_payoff_date = fresh.back().due_date;
  // Rows run from period 1 without gaps, so their count is also the last period's number.
  result.new_tenure_months = static_cast<std::uint32_t>(fresh.size());
  result.new_emi_minor = loan.emi_minor;
  // Index at is the first row after the prepayment, and its two parts add up to the new payment.
  // With no such row, or when the tenure is reduced, the loan's own EMI stands.
  if (args.strategy == PrepaymentStrategy::ReduceEmi && fresh.size() > at) {
    const ScheduleRow& next = fresh[at];
    if (__builtin_add_overflow(next.principal_paid_minor, next.interest_paid_minor, &result.new_emi_minor)) {
      return schedule_error(ScheduleError{Kind::AmountOverflow, 0, next.period, 0});
    }
  }
  // Moved only now, since the steps above still read the original rows.
  result.original_schedule = std::move(*original);
  return result;
}

}  // namespace varnel
