// The connections' socket calls on Winsock: WSAPoll, non-blocking accepted sockets, and a
// waker made of a loopback datagram socket connected to itself (Windows has no eventfd). A
// connected datagram socket takes datagrams from its peer only, and the port is held
// exclusively, so no other program can wake the waiting thread.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "server/socket_io.h"

namespace varnel::socket_io {

void start_sockets() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    // A failure shows at the first socket call, which then fails as any other would.
    (void)::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

void prepare_accepted(socket_t s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

void listener_options(socket_t s) {
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

int poll_sockets(pollfd* fds, std::size_t count, int timeout_ms) {
  return ::WSAPoll(fds, static_cast<ULONG>(count), timeout_ms);
}

namespace {

int clamp_size(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 1u << 30)); }

}  // namespace

std::ptrdiff_t receive_now(socket_t s, char* data, std::size_t size) {
  const int n = ::recv(s, data, clamp_size(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

std::ptrdiff_t send_now(socket_t s, const char* data, std::size_t size) {
  const int n = ::send(s, data, clamp_size(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool try_again() {
  const int error = ::WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

void shutdown_sending(socket_t s) { ::shutdown(s, SD_SEND); }

void close_socket(socket_t s) { ::closesocket(s); }

struct Waker::Impl {
  SOCKET s = INVALID_SOCKET;
};

Waker::Waker() : impl_(std::make_unique<Impl>()) {
  start_sockets();
  SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return;
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  u_long nonblocking = 1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
    ::closesocket(s);
    return;
  }
  impl_->s = s;
}

Waker::~Waker() {
  if (impl_->s != INVALID_SOCKET) ::closesocket(impl_->s);
}

bool Waker::ready() const { return impl_->s != INVALID_SOCKET; }

socket_t Waker::socket() const { return impl_->s; }

void Waker::wake() {
  const char one = 1;
  ::send(impl_->s, &one, 1, 0);
}

void Waker::drain() {
  char scratch[64];
  while (::recv(impl_->s, scratch, sizeof scratch, 0) > 0) {
  }
}

}  // namespace varnel::socket_io
