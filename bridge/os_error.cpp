/*
 * Words errno values through the standard library, with or without the number appended.
 */
#include "bridge/os_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace varnel {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_message(int error_number) { return std::generic_category().message(error_number); }

// Later library calls may overwrite errno, so read it straight after the failure.
int last_os_error() { return errno; }

int invalid_name_error() { return EINVAL; }

}  // namespace varnel
