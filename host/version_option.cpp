/*
 * Recognises a lone --version argument and prints what app_version() returns.
 */
#include <iostream>
#include <string_view>

#include "host/version.h"

namespace varnel {

bool print_version_if_asked(int argc, const char* const* argv) {
  // argc counts the program name too, so `--version x` gives 3 and is refused before argv[1] is
  // read.
  if (argc != 2 || std::string_view(argv[1]) != "--version") return false;
  std::cout << app_version() << std::endl;
  return true;
}

}  // namespace varnel
