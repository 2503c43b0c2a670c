#include "storage/storage_commands.h"

namespace varnel {

void register_key_commands(CommandTable&) {}

}  // namespace varnel
