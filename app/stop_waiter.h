#pragma once
// The request to stop the program, taken on a thread of its own so that stopping never runs
// inside a signal handler: SIGINT or SIGTERM on Linux; Ctrl+C, Ctrl+Break or closing the console
// on Windows. One implementation file per platform.

#include <functional>
#include <thread>

namespace varnel {

class StopWaiter {
 public:
  // Starts waiting at once; `on_stop` runs on the waiting thread when a stop is asked for, or
  // when wake() is called.
  explicit StopWaiter(std::function<void()> on_stop);
  ~StopWaiter();
  StopWaiter(const StopWaiter&) = delete;
  StopWaiter& operator=(const StopWaiter&) = delete;

  // Ends the wait as a stop request would, and waits for `on_stop` to return.
  void wake_and_join();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace varnel
