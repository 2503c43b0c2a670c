/*
 * Supplies the version text, fixed at compile time by the VARNEL_VERSION_TEXT macro.
 */
#include "host/version.h"

namespace varnel {

std::string_view app_version() { return VARNEL_VERSION_TEXT; }

}  // namespace varnel
