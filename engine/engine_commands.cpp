#include "host/commands.h"

namespace varnel {

void register_engine_commands(CommandTable&) {}

}  // namespace varnel
