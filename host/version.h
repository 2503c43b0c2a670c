#pragma once
// The application's version text. It lives alone in its own library, so that a test can link
// the same program at another version (the self-update test installs such a build).

#include <string_view>

namespace varnel {

std::string_view app_version();

// `PROGRAM --version` alone on the command line: prints the version and answers true, and the
// program then ends without starting anything.
bool print_version_if_asked(int argc, const char* const* argv);

}  // namespace varnel
