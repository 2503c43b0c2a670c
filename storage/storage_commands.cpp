/*
 * Fills the command table with the key commands, then the SQL commands.
 */
#include "storage/storage_commands.h"

namespace varnel {

void register_storage_commands(CommandTable& table) {
  register_key_commands(table);
  register_sql_commands(table);
}

}  // namespace varnel
