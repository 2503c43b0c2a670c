// On Windows the console's control events stand for the signals. The system calls the handler
// on a thread of its own; the handler only sets an event for the waiting thread.

#include <windows.h>

#include <atomic>

#include "app/stop_waiter.h"

namespace varnel {

namespace {

std::atomic<HANDLE> g_stop_event = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (HANDLE e = g_stop_event.load(); e != nullptr) ::SetEvent(e);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

struct StopWaiter::Impl {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread;
};

StopWaiter::StopWaiter(std::function<void()> on_stop) : impl_(new Impl) {
  // Without the event no stop can be asked for; the program still runs and can be ended.
  if (impl_->event == nullptr) return;
  g_stop_event = impl_->event;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  impl_->thread = std::thread([event = impl_->event, on_stop = std::move(on_stop)] {
    ::WaitForSingleObject(event, INFINITE);
    on_stop();
  });
}

StopWaiter::~StopWaiter() {
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  g_stop_event = nullptr;
  if (impl_->thread.joinable()) impl_->thread.detach();
  else if (impl_->event != nullptr) ::CloseHandle(impl_->event);
  delete impl_;
}

void StopWaiter::wake_and_join() {
  if (!impl_->thread.joinable()) return;
  ::SetEvent(impl_->event);
  impl_->thread.join();
}

}  // namespace varnel
