// Browser mode: the same storage start-up and commands as the desktop program, served to any
// browser on 127.0.0.1.
//   varnel-web [--port N] [--no-open]
//   varnel-web --version

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/browser_mode.h"
#include "host/version.h"

namespace {

bool parse_port(const char* text, int& port) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 65535) return false;
  port = static_cast<int>(v);
  return true;
}

int usage() {
  std::cerr << "usage: varnel-web [--port N] [--no-open] | --version\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (varnel::print_version_if_asked(argc, argv)) return 0;
  varnel::BrowserModeOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-open") == 0) {
      options.open_browser = false;
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      if (!parse_port(argv[++i], options.port)) return usage();
    } else {
      return usage();
    }
  }

  return varnel::run_browser_mode(options);
}
