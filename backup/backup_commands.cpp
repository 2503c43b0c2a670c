#include "host/commands.h"

namespace varnel {

void register_backup_commands(CommandTable&) {}

}  // namespace varnel
