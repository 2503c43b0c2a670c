/*
 * Passes one table through the five registration functions on the first call; later calls, from
 * whichever thread, get that same table as const, already complete.
 */
#include "app/command_table.h"

#include "backup/backup_commands.h"
#include "engine/engine_commands.h"
#include "host/host_commands.h"
#include "ledger/ledger_commands.h"
#include "storage/storage_commands.h"

namespace varnel {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_host_commands(t);
    register_ledger_commands(t);
    register_storage_commands(t);
    register_backup_commands(t);
    register_engine_commands(t);
    return t;
  }();
  return table;
}

}  // namespace varnel
