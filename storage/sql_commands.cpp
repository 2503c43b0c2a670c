#include "storage/storage_commands.h"

namespace varnel {

void register_sql_commands(CommandTable&) {}

}  // namespace varnel
