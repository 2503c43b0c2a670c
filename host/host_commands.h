#pragma once
// The one command the host owns itself: write_text_file.

#include "bridge/commands.h"

namespace varnel {

void register_host_commands(CommandTable& table);

}  // namespace varnel
