#pragma once
// The import script (import.sql), compiled into the program at build time.

#include <string_view>

namespace varnel {

std::string_view import_script();

}  // namespace varnel
