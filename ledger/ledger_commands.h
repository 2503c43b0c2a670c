#pragma once
// The commands that read a book's rows where they are and compute or write from them:
// export_transactions_csv and compute_xirr_of_rows.

#include "bridge/commands.h"

namespace varnel {

void register_ledger_commands(CommandTable& table);

}  // namespace varnel
