// Browser mode: the same storage start-up and commands as the desktop program, served to any
// browser on 127.0.0.1.
//   varnel-web [--port N] [--no-open]
//   varnel-web --version

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <system_error>
#include <string>
#include <thread>

#include "app/command_table.h"
#include "app/stop_waiter.h"
#include "host/facilities.h"
#include "host/version.h"
#include "server/web_server.h"
#include "storage/start_failure.h"
#include "storage/start_storage.h"

namespace {

struct Options {
  int port = -1;
  bool open_browser = true;
};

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
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-open") == 0) {
      options.open_browser = false;
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      if (!parse_port(argv[++i], options.port)) return usage();
    } else {
      return usage();
    }
  }

  // The waiting thread runs from the start: start-up may wait on the credential store (an unlock
  // prompt, a keyring that stopped answering), and a stop must end the program then too.
  std::mutex stop_mutex;
  varnel::WebServer* serving = nullptr;
  bool finishing = false;  // the program ends by itself; the wake-up is ours
  varnel::StopWaiter stopper([&stop_mutex, &serving, &finishing] {
    const std::lock_guard lock(stop_mutex);
    if (finishing) return;
    if (serving != nullptr) {
      serving->stop();
      return;
    }
    // Still starting: nothing is half-written that a stop now would spoil (the database commits
    // as it goes), and the data folder lock goes with the process.
    std::cerr << "varnel-web: stopped during start-up" << std::endl;
    std::_Exit(1);
  });
  const auto stop_waiting = [&] {
    {
      const std::lock_guard lock(stop_mutex);
      finishing = true;
    }
    stopper.wake_and_join();
  };

  const varnel::CommandTable& table = varnel::command_table();
  auto storage = varnel::start_storage();
  if (!storage) {
    std::cerr << varnel::start_failure_text(storage.error()) << std::endl;
    stop_waiting();
    return 1;
  }

  varnel::WebServer server(table, storage->get());
  auto port = server.bind(options.port);
  if (!port) {
    std::cerr << "varnel-web: " << port.error() << std::endl;
    stop_waiting();
    return 1;
  }
  {
    const std::lock_guard lock(stop_mutex);
    serving = &server;
  }

  const std::string address = server.address();
  std::cout << "Varnel is running at " << address << std::endl;
  if (options.open_browser) {
    // By way of a page only this user can read: the token must not stand in a command line.
    std::thread([address, folder = storage->get()->db_path.parent_path()] {
      const auto page = varnel::open_url_privately(address, folder);
      if (!page) return;
      // The browser has read it by then; the token in it dies with this process anyway.
      std::this_thread::sleep_for(std::chrono::seconds(60));
      std::error_code ignored;
      std::filesystem::remove(*page, ignored);
    }).detach();
  }

  server.run();
  // run() returned without a signal (the listener failed): wake the waiting thread ourselves.
  stop_waiting();
  return 0;
}
