// The connections' socket calls on Linux: poll, MSG_DONTWAIT and an eventfd waker.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "server/socket_io.h"

namespace varnel::socket_io {

void start_sockets() {}

// Nothing to set: the calls below pass MSG_DONTWAIT each time.
void prepare_accepted(socket_t) {}

void listener_options(socket_t s) { httplib::default_socket_options(s); }

int poll_sockets(pollfd* fds, std::size_t count, int timeout_ms) {
  return ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

std::ptrdiff_t receive_now(socket_t s, char* data, std::size_t size) { return ::recv(s, data, size, MSG_DONTWAIT); }

std::ptrdiff_t send_now(socket_t s, const char* data, std::size_t size) {
  // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
  // would end the process.
  return ::send(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Reads errno, so ask right after the failed call.
bool try_again() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

void shutdown_sending(socket_t s) { ::shutdown(s, SHUT_WR); }

void close_socket(socket_t s) { ::close(s); }

struct Waker::Impl {
  // Non-blocking, so draining an unwoken waker returns at once. A failed eventfd leaves -1, which
  // ready() reports.
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

Waker::Waker() : impl_(std::make_unique<Impl>()) {}

Waker::~Waker() {
  if (impl_->fd >= 0) ::close(impl_->fd);
}

bool Waker::ready() const { return impl_->fd >= 0; }

socket_t Waker::socket() const { return impl_->fd; }

void Waker::wake() {
  // An eventfd adds each eight-byte write to its counter: two wakes make 2, and one read resets it
  // to 0.
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(impl_->fd, &one, sizeof one);
}

void Waker::drain() {
  std::uint64_t count;
  [[maybe_unused]] const auto n = ::read(impl_->fd, &count, sizeof count);
}

}  // namespace varnel::socket_io
