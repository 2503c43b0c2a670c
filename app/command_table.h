#pragma once
// The program's one command table: every folder's commands.

#include "bridge/commands.h"

namespace varnel {

// Built on first use.
const CommandTable& command_table();

}  // namespace varnel
