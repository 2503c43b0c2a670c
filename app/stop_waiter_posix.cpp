/*
 * Blocks SIGINT and SIGTERM, then has one thread collect them with sigwait, so the callback runs
 * as ordinary code. Threads inherit the mask, so construction has to come before other threads
 * start; a thread with the signals unblocked could take one and end the process.
 */
#include <pthread.h>
#include <signal.h>

#include "app/stop_waiter.h"

namespace varnel {

struct StopWaiter::Impl {
  sigset_t signals{};
  std::thread thread;
};

StopWaiter::StopWaiter(std::function<void()> on_stop) : impl_(new Impl) {
  // A background start leaves SIGINT ignored, and an ignored signal is dropped even while blocked.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigemptyset(&impl_->signals);
  sigaddset(&impl_->signals, SIGINT);
  sigaddset(&impl_->signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &impl_->signals, nullptr);
  // A write to a closed connection then fails with EPIPE instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  impl_->thread = std::thread([signals = impl_->signals, on_stop = std::move(on_stop)] {
    int sig = 0;
    sigwait(&signals, &sig);
    on_stop();
  });
}

StopWaiter::~StopWaiter() {
  if (impl_->thread.joinable()) impl_->thread.detach();
  delete impl_;
}

void StopWaiter::wake_and_join() {
  // Aimed at the waiting thread, where SIGTERM is blocked, so sigwait takes it as a stop request.
  pthread_kill(impl_->thread.native_handle(), SIGTERM);
  impl_->thread.join();
}

}  // namespace varnel
