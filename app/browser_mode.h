#pragma once
// Browser mode: start the storage, serve the page and its commands on 127.0.0.1, print the one
// ready line and (unless told not to) open it in the default browser; until a stop is asked for.
// varnel-web runs only this; the Windows window falls back to it when it cannot show itself.

#include <filesystem>
#include <functional>
#include <string>

#include "host/facilities.h"

namespace varnel {

struct BrowserModeOptions {
  int port = -1;  // -1: the usual port when free, else any
  bool open_browser = true;
  std::string program_name = "varnel-web";  // names the program in its error lines
  // Opens the private start page in the default browser.
  std::function<bool(const std::filesystem::path&)> open = open_local_file;
};

// The program's exit code.
int run_browser_mode(const BrowserModeOptions& options);

}  // namespace varnel
