#pragma once
// The engines' commands: generate_loan_schedule, simulate_loan_prepayment,
// recurrence_to_rrule_string, recurrence_next_occurrences and compute_xirr.

#include "bridge/commands.h"

namespace varnel {

void register_engine_commands(CommandTable& table);

}  // namespace varnel
