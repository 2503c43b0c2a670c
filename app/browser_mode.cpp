#include "app/browser_mode.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "app/command_table.h"
#include "app/stop_waiter.h"
#include "host/facilities.h"
#include "server/web_server.h"
#include "storage/start_failure.h"
#include "storage/start_storage.h"

namespace varnel {

int run_browser_mode(const BrowserModeOptions& options) {
  // The waiting thread runs from the start: start-up may wait on the credential store (an unlock
  // prompt, a keyring that stopped answering), and a stop must end the program then too.
  std::mutex stop_mutex;
  WebServer* serving = nullptr;
  bool finishing = false;  // the program ends by itself; the wake-up is ours
  StopWaiter stopper([&stop_mutex, &serving, &finishing, name = options.program_name] {
    const std::lock_guard lock(stop_mutex);
    if (finishing) return;
    if (serving != nullptr) {
      serving->stop();
      return;
    }
    // Still starting: nothing is half-written that a stop now would spoil (the database commits
    // as it goes), and the data folder lock goes with the process.
    std::cerr << name << ": stopped during start-up" << std::endl;
    std::_Exit(1);
  });
  const auto stop_waiting = [&] {
    {
      const std::lock_guard lock(stop_mutex);
      finishing = true;
    }
    stopper.wake_and_join();
  };

  const CommandTable& table = command_table();
  auto storage = start_storage();
  if (!storage) {
    std::cerr << start_failure_text(storage.error()) << std::endl;
    stop_waiting();
    return 1;
  }

  WebServer server(table, storage->get());
  auto port = server.bind(options.port);
  if (!port) {
    std::cerr << options.program_name << ": " << port.error() << std::endl;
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
    std::thread([address, folder = storage->get()->db_path.parent_path(), open = options.open] {
      const auto page = open_url_privately(address, folder, open);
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

}  // namespace varnel
