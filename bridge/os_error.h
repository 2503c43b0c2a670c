#pragma once
// The operating system's words for an error number, in the two forms the messages use.

#include <string>

namespace varnel {

// "{message} (os error {n})": file and process failures shown to the user.
std::string os_error_text(int error_number);

// "{message}" alone: the key file and the random source.
std::string os_error_message(int error_number);

}  // namespace varnel
