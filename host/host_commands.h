#pragma once
// The commands the host owns itself: write_text_file and export_transactions_csv, the two ways
// an export reaches a file the user chose.

#include "bridge/commands.h"

namespace varnel {

void register_host_commands(CommandTable& table);

}  // namespace varnel
