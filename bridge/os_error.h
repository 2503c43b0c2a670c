#pragma once
// The operating system's words for an error number, in the two forms the messages use. The
// numbers are the platform's own: errno values on Linux, system error codes on Windows.

#include <string>

namespace varnel {

// "{message} (os error {n})": file and process failures shown to the user.
std::string os_error_text(int error_number);

// "{message}" alone: the key file and the random source.
std::string os_error_message(int error_number);

// The error number of the platform call that just failed (errno, GetLastError).
int last_os_error();

// The platform's number for a name no file can have (EINVAL; ERROR_INVALID_NAME on Windows).
int invalid_name_error();

}  // namespace varnel
