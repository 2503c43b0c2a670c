/*
 * Serves HTTP with one waiting thread that polls the connections between requests, and a fixed
 * number of workers that each answer one request at a time, so an idle client occupies no worker.
 * An accepted socket goes to the waiting thread through `incoming`. Once its header block is
 * buffered it moves to `ready`, where a worker takes it and afterwards sends it back through
 * `incoming`, for the next request or to linger before the close. A unique_ptr travels this path,
 * so each connection has one owner, and dropping it closes the socket. The threads share both
 * queues under one mutex.
 */
#include "server/web_connections.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/socket_io.h"

namespace varnel {
namespace {

namespace io = socket_io;

using Clock = std::chrono::steady_clock;

// Output is gathered so that a small answer leaves in one segment.
constexpr std::size_t kOutputChunk = 64 * 1024;
// A refused client may still be sending. The close waits this long, reading and dropping up to
// its allowance (at least kLingerBytes) meanwhile, so that a reset does not destroy the refusal
// before the client reads it; a client that sends more is left blocked on full buffers rather
// than read at full speed.
constexpr std::chrono::milliseconds kLingerTime{5'000};
constexpr std::size_t kLingerBytes = 256 * 1024;

// Owns the socket: destroying the object is how a connection gets closed. `deadline` limits the
// wait for a header block or, when lingering, the time until the close; `since` decides who is
// dropped first when too many wait.
struct Connection {
  socket_t fd;
  std::string buffer;  // received, not yet parsed
  // Start of the bytes not yet handed to the request parser. It must stay within the buffer's
  // size, or unread() would throw.
  std::size_t offset = 0;
  Clock::time_point since;
  Clock::time_point deadline;
  bool lingering = false;
  std::size_t dropped = 0;  // bytes read and dropped while lingering
  std::size_t may_drop = kLingerBytes;
  std::size_t served = 0;  // requests answered on this connection

  Connection(socket_t f, Clock::time_point now, Clock::duration wait) : fd(f), since(now), deadline(now + wait) {
    io::prepare_accepted(fd);
  }
  ~Connection() { io::close_socket(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::string_view unread() const { return std::string_view(buffer).substr(offset); }
  // Drops the parsed bytes and keeps what follows, which may be the start of the next request:
  // with 300 bytes buffered and an offset of 200, the last 100 move to the front.
  void compact() {
    buffer.erase(0, offset);
    offset = 0;
  }
  // The library's header reader stops at the first empty line, which always follows a "\n".
  bool has_header_block() const { return unread().find("\n\r\n") != std::string_view::npos; }
};

// Waits for `events` on fd until the deadline; false on timeout.
bool wait_for(socket_t fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of counting as a timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    // The cap keeps the cast within int; a longer wait goes round the loop again, as does one that
    // was interrupted.
    const int r = io::poll_sockets(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000)));
    if (r > 0) return true;
    if (r < 0 && !io::try_again()) return false;
  }
}

void send_status_and_close_hint(socket_t fd, std::string_view status_line) {
  std::string text(status_line);
  text += "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  // One attempt without blocking, with the result ignored: it runs on the thread that serves all
  // waiting connections, and the socket is closed right after.
  [[maybe_unused]] const auto sent = io::send_now(fd, text.data(), text.size());
}

// Gives the local end when `local` is set, else the peer's. On failure ip and port are left as
// they were.
bool peer_address(socket_t fd, bool local, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int r = local ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                      : ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (r != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

// One request on a worker: the buffered header block first, then the socket, within the
// request's deadlines and read budget.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(Connection& c, const ConnectionLimits& limits)
      : c_(c), limits_(limits), body_deadline_(Clock::now() + limits.body_deadline) {
    const auto blank_line = c.unread().find("\n\r\n");
    // The header block does not count against request_bytes. In "GET / HTTP/1.1\r\n\r\n" the
    // search finds position 15, and 15 + 3 = 18 is the length including the blank line.
    budget_ = (blank_line == std::string_view::npos ? 0 : blank_line + 3) + limits.request_bytes;
  }

  bool failed() const { return failed_; }

  bool is_readable() const override { return c_.offset < c_.buffer.size() || wait_for(c_.fd, POLLIN, body_deadline_); }
  bool is_writable() const override { return wait_for(c_.fd, POLLOUT, answer_deadline()); }

  ssize_t read(char* ptr, std::size_t size) override {
    // Gathered output goes out before any read, since the client may be waiting for it, as for a
    // "100 Continue", before it sends more.
    if (!flush()) return -1;
    if (read_ >= budget_) return fail();
    size = std::min(size, budget_ - read_);
    // Buffered bytes go first and may fill only part of the request; the socket is read only when
    // the buffer is used up, which keeps the order.
    if (c_.offset < c_.buffer.size()) {
      const std::size_t n = std::min(size, c_.buffer.size() - c_.offset);
      std::memcpy(ptr, c_.buffer.data() + c_.offset, n);
      c_.offset += n;
      read_ += n;
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      if (!wait_for(c_.fd, POLLIN, body_deadline_)) return fail();
      const auto n = io::receive_now(c_.fd, ptr, size);
      if (n > 0) {
        read_ += static_cast<std::size_t>(n);
        return static_cast<ssize_t>(n);
      }
      // A peer that closes while more of the request is expected counts as a failure, so the
      // connection is not reused.
      if (n == 0) return fail();
      if (!io::try_again()) return fail();
    }
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    // Reports success before anything is sent, so an error can appear only at a later flush. A
    // piece that does not fit is sent directly, after the gathered bytes: with 60 KiB held and 10
    // KiB coming, the 60 leave first.
    if (out_.size() + size <= kOutputChunk) {
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (!flush() || !send_all(ptr, size)) return -1;
    return static_cast<ssize_t>(size);
  }

  bool flush() {
    if (out_.empty()) return true;
    const bool ok = send_all(out_.data(), out_.size());
    // Cleared even after a failed send, so a second flush would return true. failed() is what
    // remembers the error.
    out_.clear();
    return ok;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { peer_address(c_.fd, false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { peer_address(c_.fd, true, ip, port); }
  socket_t socket() const override { return c_.fd; }

 private:
  ssize_t fail() {
    failed_ = true;
    return -1;
  }

  Clock::time_point answer_deadline() const {
    // The clock starts at the first attempt to send and is not restarted, so a client that takes a
    // few bytes at a time cannot prolong the answer. The members are mutable because is_writable
    // is const.
    if (!answer_started_) {
      answer_deadline_ = Clock::now() + limits_.answer_deadline;
      answer_started_ = true;
    }
    return answer_deadline_;
  }

  bool send_all(const char* ptr, std::size_t size) {
    const auto deadline = answer_deadline();
    while (size > 0) {
      if (!wait_for(c_.fd, POLLOUT, deadline)) return fail(), false;
      const auto n = io::send_now(c_.fd, ptr, size);
      if (n < 0) {
        if (io::try_again()) continue;
        return fail(), false;
      }
      ptr += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  Connection& c_;
  const ConnectionLimits& limits_;
  Clock::time_point body_deadline_;
  mutable Clock::time_point answer_deadline_{};
  mutable bool answer_started_ = false;
  std::size_t budget_ = 0;
  std::size_t read_ = 0;
  std::string out_;
  bool failed_ = false;
};

// The accepting thread hands each socket over at once; the waiting thread and the workers do
// the rest.
class HandOver final : public httplib::TaskQueue {
 public:
  // Runs on the accepting thread itself, so the function must not wait for the client;
  // process_and_close_socket only queues the connection.
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

struct CloseAfterAnswer {
  bool close = false;
  std::size_t may_drop = 0;
};
// Lets code deep inside a request handler reach the record of the worker it runs on. It is null
// outside a request, and close_after_answer then does nothing.
thread_local CloseAfterAnswer* t_close_after_answer = nullptr;

}  // namespace

struct ConnectionServer::State {
  explicit State(ConnectionLimits l) : limits(l) {}

  ConnectionLimits limits;
  io::Waker waker;
  // Atomic because stop_serving sets it without taking the mutex.
  std::atomic<bool> stop_requested = false;
  std::mutex mutex;
  std::condition_variable work_ready;
  bool running = false;
  bool stopping = false;
  std::vector<std::unique_ptr<Connection>> incoming;  // to the waiting thread
  std::deque<std::unique_ptr<Connection>> ready;      // to the workers
  std::thread waiter;
  std::vector<std::thread> workers;

  void wake() { waker.wake(); }

  // Back to the waiting thread: for the next request, or to linger before the close.
  void hand_to_waiter(std::unique_ptr<Connection> c) {
    {
      std::lock_guard lock(mutex);
      // Once stopping, nobody would take the connection up, so it is destroyed here and its socket
      // closed.
      if (stopping) return;
      incoming.push_back(std::move(c));
    }
    wake();
  }

  void linger(std::unique_ptr<Connection> c, std::size_t may_drop) {
    // Ends only the sending side: the client sees the end of the answer while what it still sends
    // can be read and dropped.
    io::shutdown_sending(c->fd);
    c->lingering = true;
    c->dropped = 0;
    c->may_drop = std::max(kLingerBytes, may_drop);
    c->buffer.clear();
    c->offset = 0;
    c->since = Clock::now();
    c->deadline = c->since + kLingerTime;
    hand_to_waiter(std::move(c));
  }

  // Each turn takes in new connections, sorts out which are ready or expired, then polls and reads
  // the rest. `waiting` belongs to this thread alone and needs no lock.
  void wait_loop(httplib::Server& server) {
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    char scratch[16 * 1024];
    bool stop_sent = false;
    for (;;) {
      // The library's stop() does nothing before its listener runs, so a stop asked for early
      // is repeated here until it takes.
      const bool stop_pending = stop_requested && !stop_sent;
      if (stop_pending && server.is_running()) {
        server.stop();
        stop_sent = true;
      }
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        for (auto& c : incoming) waiting.push_back(std::move(c));
        incoming.clear();
      }

      const auto now = Clock::now();
      std::vector<std::unique_ptr<Connection>> kept;
      kept.reserve(waiting.size());
      for (auto& c : waiting) {
        // Checked before polling, because a following request may already be complete in the
        // buffer and no further bytes would then wake the poll. It also comes before the deadline,
        // so a complete block is served even if it is late.
        if (!c->lingering && c->has_header_block()) {
          {
            std::lock_guard lock(mutex);
            ready.push_back(std::move(c));
          }
          work_ready.notify_one();
        } else if (now >= c->deadline) {
          // Only a client that began a request is told of the timeout; an idle one is closed
          // silently. The connection is not moved to `kept`, so replacing `waiting` below destroys
          // it.
          if (!c->lingering && !c->unread().empty()) send_status_and_close_hint(c->fd, "HTTP/1.1 408 Request Timeout");
        } else {
          kept.push_back(std::move(c));
        }
      }
      waiting = std::move(kept);
      if (waiting.size() > limits.waiting) {
        // Newcomers keep their chance: the connections that have waited longest go first.
        std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a->since > b->since; });
        // Sorted newest first, the tail holds the oldest: with room for two and connections since
        // 10, 20 and 30, the one since 10 is closed.
        waiting.resize(limits.waiting);
      }

      // Entry 0 is the waker, so fds[i + 1] belongs to waiting[i]. That is why the loop below only
      // resets closed connections and erases them afterwards.
      fds.assign(1, pollfd{waker.socket(), POLLIN, 0});
      auto next = now + std::chrono::hours(1);
      for (const auto& c : waiting) {
        // With its allowance used up, a lingering connection is polled for no event; poll still
        // reports a hang-up or an error.
        const bool reading = !c->lingering || c->dropped < c->may_drop;
        fds.push_back(pollfd{c->fd, static_cast<short>(reading ? POLLIN : 0), 0});
        next = std::min(next, c->deadline);
      }
      const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
      // While a stop waits for the listener to start, the loop looks again every 10 ms, since
      // nothing would wake it at that moment.
      const long long limit = stop_pending && !stop_sent ? 10 : 3'600'000;
      const int r = io::poll_sockets(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(timeout, 0, limit)));
      if (r < 0) continue;
      if (fds[0].revents != 0) waker.drain();
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (fds[i + 1].revents == 0) continue;
        auto& c = waiting[i];
        if (!receive(*c, scratch, sizeof scratch)) c.reset();
      }
      std::erase(waiting, nullptr);
    }
  }

  // Reads what has arrived; false when the connection is to be closed now.
  bool receive(Connection& c, char* scratch, std::size_t scratch_size) {
    if (c.lingering) {
      if (c.dropped >= c.may_drop) return false;  // no longer read: only a hang-up or an error wakes it
      while (c.dropped < c.may_drop) {
        const auto n = io::receive_now(c.fd, scratch, std::min(scratch_size, c.may_drop - c.dropped));
        // Zero means the client has closed, so the lingering can end early. With nothing more to
        // read for now, the connection stays until its deadline.
        if (n <= 0) return n < 0 && io::try_again();
        c.dropped += static_cast<std::size_t>(n);
      }
      return true;
    }
    // Parsed bytes go first, so they take no room from the next header block.
    c.compact();
    // The min keeps the unsigned subtraction from wrapping below zero. With a limit of 8000 and
    // 3000 bytes buffered, 5000 more may be read.
    const std::size_t room = limits.header_bytes - std::min(limits.header_bytes, c.buffer.size());
    if (room == 0) {
      send_status_and_close_hint(c.fd, "HTTP/1.1 431 Request Header Fields Too Large");
      return false;
    }
    const std::size_t old = c.buffer.size();
    c.buffer.resize(old + room);
    const auto n = io::receive_now(c.fd, c.buffer.data() + old, room);
    // Shrinks back to what arrived; a failed read adds nothing.
    c.buffer.resize(old + static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
    if (n == 0) return false;
    if (n < 0) return io::try_again();
    // A full buffer is refused only if the header block has not ended in it; otherwise the bytes
    // behind the block belong to the body.
    if (c.buffer.size() >= limits.header_bytes && !c.has_header_block()) {
      send_status_and_close_hint(c.fd, "HTTP/1.1 431 Request Header Fields Too Large");
      return false;
    }
    return true;
  }
};

ConnectionServer::ConnectionServer(ConnectionLimits limits) : state_(std::make_unique<State>(limits)) {
  new_task_queue = [] { return new HandOver; };
  set_socket_options(io::listener_options);
  // Rounded up to whole seconds, so that a deadline of 500 ms becomes 1 and not 0.
  set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.header_deadline).count());
  set_keep_alive_max_count(limits.requests_per_connection);
  // Any refusal may have left bytes of its request unread: such a connection is not reused.
  set_logger([](const httplib::Request&, const httplib::Response& res) {
    if (res.status >= 400) close_after_answer();
  });
}

ConnectionServer::~ConnectionServer() = default;

void ConnectionServer::stop_serving() {
  // The flag is set before the wake, so the waiting thread finds it when it comes round and calls
  // stop() itself.
  state_->stop_requested = true;
  state_->wake();
}

void ConnectionServer::close_after_answer(std::size_t may_drop) {
  if (!t_close_after_answer) return;
  t_close_after_answer->close = true;
  // Several calls in one request keep the largest allowance.
  t_close_after_answer->may_drop = std::max(t_close_after_answer->may_drop, may_drop);
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
  const auto now = Clock::now();
  auto c = std::make_unique<Connection>(sock, now, state_->limits.header_deadline);
  std::lock_guard lock(state_->mutex);
  if (!state_->running || state_->stopping) return false;  // the Connection closes the socket
  state_->incoming.push_back(std::move(c));
  state_->wake();
  return true;
}

bool ConnectionServer::serve() {
  State& s = *state_;
  // Without a working waker, new connections and a stop could not interrupt the poll.
  if (!s.waker.ready()) return false;
  {
    std::lock_guard lock(s.mutex);
    // Set before the listener starts, since process_and_close_socket turns connections away until
    // then.
    s.running = true;
  }
  s.waiter = std::thread([this, &s] { s.wait_loop(*this); });
  for (std::size_t i = 0; i < s.limits.workers; ++i) {
    s.workers.emplace_back([this, &s] {
      for (;;) {
        std::unique_ptr<Connection> c;
        {
          std::unique_lock lock(s.mutex);
          // Stopping wins over queued work: connections still in `ready` are closed unanswered
          // when the queue is cleared.
          s.work_ready.wait(lock, [&s] { return s.stopping || !s.ready.empty(); });
          if (s.stopping) return;
          c = std::move(s.ready.front());
          s.ready.pop_front();
        }
        CloseAfterAnswer close_after;
        t_close_after_answer = &close_after;
        RequestStream stream(*c, s.limits);
        bool connection_closed = false;
        // Counted before the request is processed, so the library knows while answering that this
        // is the last one.
        const bool last = ++c->served >= s.limits.requests_per_connection;
        const bool written = process_request(stream, last, connection_closed, nullptr);
        // A small answer is still only gathered at this point; without this flush it would never
        // leave.
        const bool flushed = stream.flush();
        t_close_after_answer = nullptr;
        // Reuse needs every condition to hold. Any other outcome lingers, because closing with
        // unread bytes could reset the connection and destroy the answer.
        if (written && flushed && !stream.failed() && !connection_closed && !last && !close_after.close) {
          c->since = Clock::now();
          c->deadline = c->since + s.limits.header_deadline;
          s.hand_to_waiter(std::move(c));
        } else {
          s.linger(std::move(c), close_after.may_drop);
        }
      }
    });
  }

  // Blocks until the listener stops. A stop requested beforehand skips listening and counts as
  // success.
  const bool ok = s.stop_requested || listen_after_bind();

  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex, so a worker about to sleep cannot miss it. The wake frees the waiting
    // thread and the notification the workers. A worker in the middle of a request finishes it
    // first, and the queues are cleared only after all threads have been joined.
    s.stopping = true;
  }
  s.wake();
  s.work_ready.notify_all();
  s.waiter.join();
  for (auto& w : s.workers) w.join();
  s.workers.clear();
  s.incoming.clear();
  s.ready.clear();
  return ok;
}

}  // namespace varnel
