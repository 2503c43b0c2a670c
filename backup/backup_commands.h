#pragma once
// The backup commands: backup_database, import_database and revert_to_snapshot.

#include "bridge/commands.h"

namespace varnel {

void register_backup_commands(CommandTable& table);

}  // namespace varnel
