// The finance engine's commands. None takes the storage: each reads its `input` object,
// turns the date texts into dates, runs the pure engine and writes the result.
//
// Failure order: the `input` argument itself, then the reader's reason for its members (wrapped
// in the invalid-args text), then the date texts, then the engine's own checks.

#include "engine/engine_commands.h"

#include "bridge/args.h"
#include "engine/amort.h"
#include "engine/engine_json.h"
#include "engine/rrule.h"
#include "engine/xirr.h"

namespace varnel {

namespace {

// The `input` argument read by `read`, or the full invalid-args text.
template <class Reader>
auto read_input(const CommandCall& call, Reader read) -> decltype(read(call.args)) {
  auto input = arg_object(call, "input");
  if (!input) return std::unexpected(input.error());
  auto fields = read(*input);
  if (!fields) return std::unexpected(invalid_args_text(call.command, "input", fields.error()));
  return fields;
}

std::expected<LoanScheduleArgs, std::string> loan_terms(const LoanScheduleFields& f) {
  auto start = to_date("startDate", f.start_date);
  if (!start) return std::unexpected(start.error());
  return LoanScheduleArgs{f.principal_minor, f.apr_pct, f.tenure_months, f.emi_minor, *start};
}

std::expected<Recurrence, std::string> recurrence_rule(const RecurrenceFields& f) {
  auto start = to_date("startDate", f.start_date);
  if (!start) return std::unexpected(start.error());
  std::optional<Date> end;
  if (f.end_date) {
    auto date = to_date("endDate", *f.end_date);
    if (!date) return std::unexpected(date.error());
    end = *date;
  }
  return Recurrence{f.frequency, f.interval, *start, end, f.day_of_month, f.weekday_mask};
}

CommandOutcome generate_loan_schedule(const CommandCall& call) {
  const auto fields = read_input(call, read_loan_schedule_args);
  if (!fields) return std::unexpected(fields.error());
  const auto terms = loan_terms(*fields);
  if (!terms) return std::unexpected(terms.error());
  const auto rows = generate_schedule(*terms);
  if (!rows) return std::unexpected(rows.error().message());
  return RawJson(schedule_json(*rows));
}

CommandOutcome simulate_loan_prepayment(const CommandCall& call) {
  const auto fields = read_input(call, read_prepayment_args);
  if (!fields) return std::unexpected(fields.error());
  const auto terms = loan_terms(fields->original);
  if (!terms) return std::unexpected(terms.error());
  const auto result =
      simulate_prepayment(PrepaymentArgs{*terms, fields->extra_minor, fields->at_period, fields->strategy});
  if (!result) return std::unexpected(result.error().message());
  return RawJson(prepayment_result_json(*result));
}

CommandOutcome recurrence_to_rrule_string(const CommandCall& call) {
  const auto fields = read_input(call, read_recurrence_args);
  if (!fields) return std::unexpected(fields.error());
  const auto rule = recurrence_rule(*fields);
  if (!rule) return std::unexpected(rule.error());
  auto text = to_rrule_string(*rule);
  if (!text) return std::unexpected(text.error().message());
  return Json(std::move(*text));
}

CommandOutcome recurrence_next_occurrences(const CommandCall& call) {
  const auto fields = read_input(call, read_next_occurrences_args);
  if (!fields) return std::unexpected(fields.error());
  const auto rule = recurrence_rule(fields->recurrence);
  if (!rule) return std::unexpected(rule.error());
  const auto from = to_date("from", fields->from);
  if (!from) return std::unexpected(from.error());
  const auto dates = next_occurrences(*rule, *from, fields->n);
  if (!dates) return std::unexpected(dates.error().message());
  return RawJson(dates_json(*dates));
}

// The yearly rate in percent, as rates cross the bridge elsewhere (aprPct), or the sentence why not.
std::expected<double, std::string> rate_pct(const XirrFields& fields) {
  std::vector<CashFlow> flows;
  flows.reserve(fields.flows.size());
  for (const CashFlowFields& f : fields.flows) {
    const auto date = to_date("date", f.date);
    if (!date) return std::unexpected(date.error());
    flows.push_back({*date, f.amount_minor});
  }
  const auto rate = xirr(flows);
  if (!rate) return std::unexpected(rate.error().message());
  return *rate * 100;
}

CommandOutcome compute_xirr(const CommandCall& call) {
  const auto fields = read_input(call, read_xirr_args);
  if (!fields) return std::unexpected(fields.error());
  const auto rate = rate_pct(*fields);
  if (!rate) return std::unexpected(rate.error());
  return Json(*rate);
}

// A list of holdings asks once rather than once per holding: a set's refusal is its own answer,
// `{"error": …}`, beside the others' `{"ratePct": …}`; only a malformed call fails as a whole.
CommandOutcome compute_xirr_sets(const CommandCall& call) {
  const auto fields = read_input(call, read_xirr_sets_args);
  if (!fields) return std::unexpected(fields.error());
  Json answers = Json::array();
  for (const XirrFields& set : fields->sets) {
    const auto rate = rate_pct(set);
    answers.push_back(rate ? Json{{"ratePct", *rate}} : Json{{"error", rate.error()}});
  }
  return answers;
}

}  // namespace

void register_engine_commands(CommandTable& table) {
  table.add({"generate_loan_schedule", false, &generate_loan_schedule});
  table.add({"simulate_loan_prepayment", false, &simulate_loan_prepayment});
  table.add({"recurrence_to_rrule_string", false, &recurrence_to_rrule_string});
  table.add({"recurrence_next_occurrences", false, &recurrence_next_occurrences});
  table.add({"compute_xirr", false, &compute_xirr});
  table.add({"compute_xirr_sets", false, &compute_xirr_sets});
}

}  // namespace varnel
