// The finance engine per call: a 360-month schedule, a prepayment on it, 10,000 occurrences of a
// daily rule; each once as the bare calculation, once as JSON writing alone, and once through its
// command (arguments object in, JSON text out) so the JSON share can be read off the medians.
// Then the investments list's worst case: XIRR of 50 holdings of 200 flows each, and of all of
// them together, bare and through the command.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/amort.h"
#include "engine/engine_json.h"
#include "engine/rrule.h"
#include "engine/xirr.h"
#include "bridge/args.h"
#include "bridge/commands.h"
#include "app/command_table.h"

namespace varnel {
namespace {

using namespace std::chrono;

constexpr int kRepetitions = 9;

// 50 lakh rupees at 8.5 % over 30 years, with the EMI rounded up so every period covers interest.
LoanScheduleArgs housing_loan() {
  const std::int64_t principal = 500000000;
  const double r = monthly_rate(8.5);
  const double w = std::pow(1 + r, 360);
  const auto emi = static_cast<std::int64_t>(std::ceil(principal * r * w / (w - 1)));
  return {principal, 8.5, 360, emi, Date{year{2024}, January, day{31}}};
}

PrepaymentArgs prepayment(PrepaymentStrategy strategy) { return {housing_loan(), 20000000, 60, strategy}; }

Recurrence daily_rule() { return {Frequency::Daily, 1, Date{year{2025}, January, day{1}}, {}, {}, 0}; }
const Date kFrom{year{2025}, January, day{1}};

Json loan_json(const LoanScheduleArgs& loan) {
  return Json{{"principalMinor", loan.principal_minor},
              {"aprPct", loan.apr_pct},
              {"tenureMonths", loan.tenure_months},
              {"emiMinor", loan.emi_minor},
              {"startDate", format_iso_date(loan.start_date)}};
}

// Runs the command up to its answer text; returns the text's length.
std::size_t run_command(const char* name, const Json& args) {
  std::size_t length = 0;
  const bool known = dispatch_command(command_table(), nullptr, name, args, [&](const CommandOutcome& outcome) {
    if (!outcome) std::abort();  // a benchmark of a refusal would measure the wrong thing
    const auto* raw = std::get_if<RawJson>(&*outcome);
    length = raw ? raw->text().size() : to_json_text(*outcome).size();
  });
  if (!known) std::abort();
  return length;
}

void BM_Schedule360(benchmark::State& state) {
  const auto loan = housing_loan();
  for (auto _ : state) benchmark::DoNotOptimize(generate_schedule(loan));
}
BENCHMARK(BM_Schedule360)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Schedule360WriteJson(benchmark::State& state) {
  const auto rows = *generate_schedule(housing_loan());
  for (auto _ : state) benchmark::DoNotOptimize(schedule_json(rows));
}
BENCHMARK(BM_Schedule360WriteJson)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Schedule360Command(benchmark::State& state) {
  const Json args{{"input", loan_json(housing_loan())}};
  for (auto _ : state) benchmark::DoNotOptimize(run_command("generate_loan_schedule", args));
}
BENCHMARK(BM_Schedule360Command)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Schedule360CommandFromText(benchmark::State& state) {
  const std::string body = Json{{"input", loan_json(housing_loan())}}.dump();
  for (auto _ : state) {
    const auto args = parse_json_body(body);
    benchmark::DoNotOptimize(run_command("generate_loan_schedule", *args));
  }
}
BENCHMARK(BM_Schedule360CommandFromText)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Prepayment360(benchmark::State& state) {
  const auto args = prepayment(static_cast<PrepaymentStrategy>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(simulate_prepayment(args));
}
BENCHMARK(BM_Prepayment360)
    ->ArgName("reduceEmi")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_Prepayment360WriteJson(benchmark::State& state) {
  const auto result = *simulate_prepayment(prepayment(PrepaymentStrategy::ReduceTenure));
  for (auto _ : state) benchmark::DoNotOptimize(prepayment_result_json(result));
}
BENCHMARK(BM_Prepayment360WriteJson)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Prepayment360Command(benchmark::State& state) {
  const auto p = prepayment(PrepaymentStrategy::ReduceTenure);
  const Json args{{"input",
                   {{"original", loan_json(p.original)},
                    {"extraMinor", p.extra_minor},
                    {"atPeriod", p.at_period},
                    {"strategy", "reduceTenure"}}}};
  for (auto _ : state) benchmark::DoNotOptimize(run_command("simulate_loan_prepayment", args));
}
BENCHMARK(BM_Prepayment360Command)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Daily10000(benchmark::State& state) {
  const auto rule = daily_rule();
  for (auto _ : state) benchmark::DoNotOptimize(next_occurrences(rule, kFrom, 10000));
}
BENCHMARK(BM_Daily10000)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Daily10000WriteJson(benchmark::State& state) {
  const auto dates = *next_occurrences(daily_rule(), kFrom, 10000);
  for (auto _ : state) benchmark::DoNotOptimize(dates_json(dates));
}
BENCHMARK(BM_Daily10000WriteJson)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Daily10000Command(benchmark::State& state) {
  const Json args{
      {"input",
       {{"recurrence", {{"frequency", "daily"}, {"interval", 1}, {"startDate", "2025-01-01"}, {"weekdayMask", 0}}},
        {"from", "2025-01-01"},
        {"n", 10000}}}};
  for (auto _ : state) benchmark::DoNotOptimize(run_command("recurrence_next_occurrences", args));
}
BENCHMARK(BM_Daily10000Command)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

constexpr int kHoldings = 50;
constexpr int kFlowsPerHolding = 200;

// 199 monthly contributions from 2008 and a value on 2024-09-30, each holding with its own
// amount, day of the month and growth.
std::vector<std::vector<CashFlow>> holdings() {
  const Date value_date{year{2024}, September, day{30}};
  std::vector<std::vector<CashFlow>> all(kHoldings);
  for (int h = 0; h < kHoldings; ++h) {
    const std::int64_t each = 100000 + 1000 * h;
    const double rate = 0.04 + 0.002 * h;
    double value = 0;
    for (int m = 0; m < kFlowsPerHolding - 1; ++m) {
      const Date date = *add_months_clamped(Date{year{2008}, January, day{static_cast<unsigned>(1 + h % 28)}}, m);
      all[h].push_back({date, -each});
      value += static_cast<double>(each) *
               std::pow(1 + rate, static_cast<double>(day_number(value_date) - day_number(date)) / 365);
    }
    all[h].push_back({value_date, std::llround(value)});
  }
  return all;
}

Json flows_json(const std::vector<CashFlow>& flows) {
  Json items = Json::array();
  for (const CashFlow& f : flows) items.push_back({{"date", format_iso_date(f.date)}, {"amountMinor", f.amount_minor}});
  return Json{{"input", {{"flows", std::move(items)}}}};
}

// One set of the list's command: the dates and the amounts as two parallel lists.
Json set_json(const std::vector<CashFlow>& flows) {
  Json dates = Json::array();
  Json amounts = Json::array();
  for (const CashFlow& f : flows) {
    dates.push_back(format_iso_date(f.date));
    amounts.push_back(f.amount_minor);
  }
  return Json{{"dates", std::move(dates)}, {"amountsMinor", std::move(amounts)}};
}

void BM_Xirr50Holdings200Flows(benchmark::State& state) {
  const auto each = holdings();
  std::vector<CashFlow> together;
  for (const auto& h : each) together.insert(together.end(), h.begin(), h.end());
  for (auto _ : state) {
    for (const auto& h : each) benchmark::DoNotOptimize(xirr(h));
    benchmark::DoNotOptimize(xirr(together));
  }
}
BENCHMARK(BM_Xirr50Holdings200Flows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The list as the page would ask for it: one command per holding, one for the portfolio, each
// from its body text.
void BM_Xirr50Holdings200FlowsCommands(benchmark::State& state) {
  std::vector<std::string> bodies;
  std::vector<CashFlow> together;
  for (const auto& h : holdings()) {
    bodies.push_back(flows_json(h).dump());
    together.insert(together.end(), h.begin(), h.end());
  }
  bodies.push_back(flows_json(together).dump());
  for (auto _ : state) {
    for (const std::string& body : bodies) {
      const auto args = parse_json_body(body);
      benchmark::DoNotOptimize(run_command("compute_xirr", *args));
    }
  }
}
BENCHMARK(BM_Xirr50Holdings200FlowsCommands)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The same list asked in one command, as the Investments screen asks it.
void BM_Xirr50Holdings200FlowsOneCommand(benchmark::State& state) {
  Json sets = Json::array();
  std::vector<CashFlow> together;
  for (const auto& h : holdings()) {
    sets.push_back(set_json(h));
    together.insert(together.end(), h.begin(), h.end());
  }
  sets.push_back(set_json(together));
  const std::string body = Json{{"input", {{"sets", sets}}}}.dump();
  for (auto _ : state) {
    const auto args = parse_json_body(body);
    benchmark::DoNotOptimize(run_command("compute_xirr_sets", *args));
  }
}
BENCHMARK(BM_Xirr50Holdings200FlowsOneCommand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace varnel

BENCHMARK_MAIN();
