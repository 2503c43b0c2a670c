// The connections' socket calls, the same on every platform: the waker interrupts a wait, and
// a loopback connection reads, sends and reports "try again" without blocking.

#include "server/socket_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnel::socket_io {
namespace {

TEST(SocketIo, WakerEndsAWaitAndDrainsQuiet) {
  start_sockets();
  Waker waker;
  ASSERT_TRUE(waker.ready());
  pollfd p{waker.socket(), POLLIN, 0};
  // Nothing has woken it yet, so a poll with no timeout finds nothing.
  EXPECT_EQ(poll_sockets(&p, 1, 0), 0);

  std::thread other([&waker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    waker.wake();
    // Two wakes before one drain: the drain must clear both, or the last poll would still report
    // the socket readable.
    waker.wake();
  });
  p.revents = 0;
  EXPECT_EQ(poll_sockets(&p, 1, 10'000), 1);
  other.join();
  EXPECT_NE(p.revents & POLLIN, 0);
  waker.drain();
  p.revents = 0;
  EXPECT_EQ(poll_sockets(&p, 1, 0), 0);
}

// A connected pair on 127.0.0.1.
struct Pair {
  // INVALID_SOCKET marks an end not yet made, so the destructor closes only what exists, even when
  // connect_pair stops halfway.
  socket_t server = INVALID_SOCKET;
  socket_t client = INVALID_SOCKET;
  ~Pair() {
    if (server != INVALID_SOCKET) close_socket(server);
    if (client != INVALID_SOCKET) close_socket(client);
  }
};

bool connect_pair(Pair& pair) {
  const socket_t listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system choose a free port; getsockname then writes it into address for the
  // client to connect to.
  bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(listener, 1) == 0;
  if (ok) {
    // One thread can connect before it accepts, because the system completes the connection in the
    // listener's queue.
    pair.client = ::socket(AF_INET, SOCK_STREAM, 0);
    ok = pair.client != INVALID_SOCKET &&
         ::connect(pair.client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (ok) {
    pair.server = ::accept(listener, nullptr, nullptr);
    ok = pair.server != INVALID_SOCKET;
  }
  close_socket(listener);
  return ok;
}

TEST(SocketIo, ReadsSendsAndSaysWhenToTryAgain) {
  start_sockets();
  Pair pair;
  ASSERT_TRUE(connect_pair(pair));
  prepare_accepted(pair.server);

  char buffer[16];
  // Nothing was sent, so this must return at once with -1. try_again has to follow directly, as it
  // reads the error of the last call.
  EXPECT_EQ(receive_now(pair.server, buffer, sizeof buffer), -1);
  EXPECT_TRUE(try_again());

  ASSERT_EQ(send_now(pair.client, "ping", 4), 4);
  pollfd p{pair.server, POLLIN, 0};
  ASSERT_EQ(poll_sockets(&p, 1, 10'000), 1);
  ASSERT_EQ(receive_now(pair.server, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  ASSERT_EQ(send_now(pair.server, "pong", 4), 4);
  shutdown_sending(pair.server);
  pollfd q{pair.client, POLLIN, 0};
  ASSERT_EQ(poll_sockets(&q, 1, 10'000), 1);
  // The shutdown came after the send, so the client still gets all four bytes before the end of
  // the stream.
  EXPECT_EQ(::recv(pair.client, buffer, sizeof buffer, 0), 4);
  // After the shutdown the peer sees the end.
  ASSERT_EQ(poll_sockets(&q, 1, 10'000), 1);
  EXPECT_EQ(::recv(pair.client, buffer, sizeof buffer, 0), 0);
}

}  // namespace
}  // namespace varnel::socket_io
