#pragma once
// Registration of the storage commands, one function per concept.

#include "bridge/commands.h"

namespace varnel {

void register_storage_commands(CommandTable& table);  // all of the below

void register_key_commands(CommandTable& table);  // db_status, db_unlock, db_setup_portable, db_forget_on_this_machine
void register_sql_commands(CommandTable& table);  // db_select, db_execute

}  // namespace varnel
