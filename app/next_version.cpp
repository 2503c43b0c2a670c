// The program at its next version: linked only into varnel-next, which the self-update test
// signs, serves from a local feed and installs over a copy of build/varnel.
#include "host/version.h"

namespace varnel {

std::string_view app_version() { return VARNEL_NEXT_VERSION; }

}  // namespace varnel
