#pragma once
// The engines' command arguments read from JSON, and their results written as JSON text.
//
// Readers follow the argument reader's rules: members in any order, unknown members ignored,
// a known member given twice "duplicate field `{name}`", a required one absent "missing field
// `{name}`", numbers outside their type "invalid value: integer `{n}`, expected u32" and values
// of the wrong kind "invalid type: {what}, expected {type}". Dates stay text here; to_date turns
// them into dates with the engines' own message, after the reader has accepted the object.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/amort.h"
#include "engine/rrule.h"
#include "engine/xirr.h"
#include "bridge/commands.h"

namespace varnel {

struct LoanScheduleFields {
  std::int64_t principal_minor = 0;
  double apr_pct = 0;
  std::uint32_t tenure_months = 0;
  std::int64_t emi_minor = 0;
  std::string start_date;
};

struct PrepaymentFields {
  LoanScheduleFields original;
  std::int64_t extra_minor = 0;
  std::uint32_t at_period = 0;
  PrepaymentStrategy strategy = PrepaymentStrategy::ReduceTenure;
};

struct RecurrenceFields {
  Frequency frequency = Frequency::Daily;
  std::uint32_t interval = 0;
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::uint8_t> day_of_month;
  std::uint8_t weekday_mask = 0;
};

struct NextOccurrencesFields {
  RecurrenceFields recurrence;
  std::string from;
  std::uint32_t n = 0;
};

struct CashFlowFields {
  std::string date;
  std::int64_t amount_minor = 0;
};

struct XirrFields {
  std::vector<CashFlowFields> flows;
};

// Many holdings' flows in one call: one rate (or one refusal) per set, in order. Each set comes
// as `{"dates": [...], "amountsMinor": [...]}`, the i-th date paired with the i-th amount.
struct XirrSetsFields {
  std::vector<XirrFields> sets;
};

// Each fails with the reader's reason alone; the command wraps it in the invalid-args text.
std::expected<LoanScheduleFields, std::string> read_loan_schedule_args(const Json& value);
std::expected<PrepaymentFields, std::string> read_prepayment_args(const Json& value);
std::expected<RecurrenceFields, std::string> read_recurrence_args(const Json& value);
std::expected<NextOccurrencesFields, std::string> read_next_occurrences_args(const Json& value);
std::expected<XirrFields, std::string> read_xirr_args(const Json& value);
std::expected<XirrSetsFields, std::string> read_xirr_sets_args(const Json& value);

// `invalid {member} "{text}" — expected YYYY-MM-DD` for anything but a real YYYY-MM-DD date.
std::expected<Date, std::string> to_date(std::string_view member, std::string_view text);

// JSON text with the members in their fixed order.
std::string schedule_json(const Schedule& rows);
std::string prepayment_result_json(const PrepaymentResult& result);
std::string dates_json(const std::vector<Date>& dates);

}  // namespace varnel
