// Feeds arbitrary bytes, read by the bridge's own body parser, to the engine's five commands,
// both as the whole arguments object and as their `input`. Any crash, hang or sanitizer report
// is a fault; so is a call answered other than exactly once, or a result that is not JSON, or a
// rate outside the bounds XIRR promises.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "engine/engine_commands.h"
#include "engine/xirr.h"

namespace {

const varnel::CommandTable& engine_table() {
  static const varnel::CommandTable table = [] {
    varnel::CommandTable t;
    varnel::register_engine_commands(t);
    return t;
  }();
  return table;
}

constexpr const char* kCommands[] = {"generate_loan_schedule", "simulate_loan_prepayment", "recurrence_to_rrule_string",
                                     "recurrence_next_occurrences", "compute_xirr", "compute_xirr_sets"};

bool rate_in_bounds(const varnel::Json& rate) {
  return rate.is_number() && rate.get<double>() >= varnel::kXirrMinRate * 100 &&
         rate.get<double>() <= varnel::kXirrMaxRate * 100;
}

// Every set answers with a rate in bounds or a sentence.
bool sets_in_bounds(const varnel::Json& answers) {
  if (!answers.is_array()) return false;
  for (const varnel::Json& a : answers) {
    if (a.contains("ratePct") ? !rate_in_bounds(a.at("ratePct")) : !a.contains("error")) return false;
  }
  return true;
}

void call(const char* name, const varnel::Json& args) {
  int answers = 0;
  const bool known = varnel::dispatch_command(engine_table(), nullptr, name, args,
                                              [&](const varnel::CommandOutcome& outcome) {
                                                ++answers;
                                                if (!outcome) return;
                                                const std::string text = varnel::to_json_text(*outcome);
                                                if (!varnel::Json::accept(text)) std::abort();
                                                const std::string_view command(name);
                                                if (command == "compute_xirr" &&
                                                    !rate_in_bounds(varnel::Json::parse(text))) {
                                                  std::abort();
                                                }
                                                if (command == "compute_xirr_sets" &&
                                                    !sets_in_bounds(varnel::Json::parse(text))) {
                                                  std::abort();
                                                }
                                              });
  if (!known || answers != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = varnel::parse_json_body(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  varnel::Json wrapped = varnel::Json::object();
  wrapped["input"] = *parsed;
  for (const char* name : kCommands) {
    call(name, *parsed);
    call(name, wrapped);
  }
  return 0;
}
