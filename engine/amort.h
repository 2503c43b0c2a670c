#pragma once
// Loan amortisation: the month-by-month schedule of a loan repaid by a fixed EMI, and the
// simulation of one extra payment on it.
//
// Pure functions of their arguments: no storage, no clock, no shared state. Every refusal is a
// value (ScheduleError, PrepaymentError) whose message() is the text the user sees; no partial
// schedule is ever returned.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/civil_date.h"

namespace varnel {

struct LoanScheduleArgs {
  std::int64_t principal_minor = 0;
  double apr_pct = 0;
  std::uint32_t tenure_months = 0;
  std::int64_t emi_minor = 0;
  Date start_date{};
};

struct ScheduleRow {
  std::uint32_t period = 0;
  Date due_date{};
  std::int64_t principal_paid_minor = 0;
  std::int64_t interest_paid_minor = 0;
  std::int64_t balance_after_minor = 0;
  bool final_period = false;

  bool operator==(const ScheduleRow&) const = default;
};

using Schedule = std::vector<ScheduleRow>;

struct ScheduleError {
  enum class Kind {
    PrincipalNotPositive,
    AprInvalid,
    TenureZero,
    EmiNotPositive,
    EmiTooSmall,   // carries emi, period, need
    DateOverflow,  // carries period
    // An amount left the signed 64-bit range (only absurd terms get here); carries period.
    AmountOverflow,
  };
  Kind kind;
  std::int64_t emi = 0;
  std::uint64_t period = 0;
  std::int64_t need = 0;

  std::string message() const;
  bool operator==(const ScheduleError&) const = default;
};

// aprPct / 12 / 100, in that order.
double monthly_rate(double apr_pct);

// Nearest integer, ties to even; saturates at the 64-bit bounds; not finite gives 0.
std::int64_t round_half_even(double x);

// The date `months` months after `date`, its day clamped to the target month's length; nothing
// when the result leaves the calendar range.
std::optional<Date> add_months_clamped(Date date, std::int32_t months);

// Always exactly tenure_months rows; the last takes whatever balance is left. The rows are
// reserved up front, but never more than the calendar has months after the start: a longer
// tenure ends with date overflow at the first period past 9999-12-31.
std::expected<Schedule, ScheduleError> generate_schedule(const LoanScheduleArgs& terms);

enum class PrepaymentStrategy { ReduceTenure, ReduceEmi };

struct PrepaymentArgs {
  LoanScheduleArgs original;
  std::int64_t extra_minor = 0;
  std::uint32_t at_period = 0;
  PrepaymentStrategy strategy = PrepaymentStrategy::ReduceTenure;
};

struct PrepaymentResult {
  Schedule new_schedule;
  Schedule original_schedule;
  std::uint32_t original_tenure_months = 0;
  std::uint32_t new_tenure_months = 0;
  std::int64_t original_total_interest_minor = 0;
  std::int64_t new_total_interest_minor = 0;
  std::int64_t new_emi_minor = 0;
  Date original_payoff_date{};
  Date new_payoff_date{};
};

struct PrepaymentError {
  enum class Kind {
    ExtraNotPositive,
    PeriodOutOfRange,     // carries tenure, at
    ExtraExceedsBalance,  // carries extra, balance, at
    Schedule,             // carries schedule
  };
  Kind kind;
  std::uint32_t tenure = 0;
  std::uint32_t at = 0;
  std::int64_t extra = 0;
  std::int64_t balance = 0;
  ScheduleError schedule{ScheduleError::Kind::PrincipalNotPositive};

  std::string message() const;
  bool operator==(const PrepaymentError&) const = default;
};

std::expected<PrepaymentResult, PrepaymentError> simulate_prepayment(const PrepaymentArgs& args);

}  // namespace varnel
