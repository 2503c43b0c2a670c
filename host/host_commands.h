#pragma once
// The command the host owns itself: write_text_file, the way a page-made export reaches a file
// the user chose.

#include "bridge/commands.h"

namespace varnel {

void register_host_commands(CommandTable& table);

}  // namespace varnel
