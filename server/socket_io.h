#pragma once
// The socket calls of the browser-mode connections, the same on each platform: waiting on many
// sockets at once, reading and sending without blocking, closing, and a waker that interrupts
// the wait from another thread. One implementation file per platform.

#include <httplib.h>
#ifndef _WIN32
#include <poll.h>  // Winsock declares the same records itself
#endif

#include <cstddef>
#include <memory>

namespace varnel::socket_io {

// Before any socket is made (WSAStartup on Windows, once per process).
void start_sockets();

// An accepted socket made ready for the calls below (non-blocking where the calls cannot ask).
void prepare_accepted(socket_t s);

// Options of the listening socket, in place of the library's: on Windows the port is taken
// exclusively, so no other program can bind it beside ours.
void listener_options(socket_t s);

// poll on Linux, WSAPoll on Windows; the same pollfd records and flags.
int poll_sockets(pollfd* fds, std::size_t count, int timeout_ms);

// Bytes read or sent, 0 when the peer closed (receive only), -1 on failure: then
// `try_again()` tells a call that would have blocked or was interrupted from a real failure.
std::ptrdiff_t receive_now(socket_t s, char* data, std::size_t size);
std::ptrdiff_t send_now(socket_t s, const char* data, std::size_t size);
bool try_again();

void shutdown_sending(socket_t s);
void close_socket(socket_t s);

// Wakes a thread waiting in poll_sockets: the waiter polls `socket()` for reading and drains it.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  bool ready() const;
  socket_t socket() const;
  void wake();
  void drain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel::socket_io
