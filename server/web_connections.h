#pragma once
// Connections of the browser-mode server. Any local process can reach the port, so no client
// may hold a worker by sending slowly:
//   - one waiting thread gathers each request's header block (and watches idle keep-alive
//     connections); a request reaches a worker only once its whole header block is in;
//   - the header block must arrive within a deadline and fit a size limit;
//   - on a worker, the body must arrive and the answer be taken within deadlines, and a request
//     never reads more than a fixed budget of bytes;
//   - the oldest waiting connection is dropped when too many wait.
// HTTP parsing, routing and answers stay with the library.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>

namespace varnel {

struct ConnectionLimits {
  std::size_t header_bytes = 64 * 1024;
  std::chrono::milliseconds header_deadline{10'000};  // from accept or from the previous answer
  std::chrono::milliseconds body_deadline{30'000};    // from the header block to the last body byte
  std::chrono::milliseconds answer_deadline{30'000};  // from the first byte of the answer to its last
  std::size_t request_bytes = 0;                      // read budget of one request after its headers
  std::size_t requests_per_connection = 100;
  std::size_t workers = 8;
  std::size_t waiting = 256;  // connections gathering headers or idle between requests
};

class ConnectionServer : public httplib::Server {
 public:
  explicit ConnectionServer(ConnectionLimits limits);
  ~ConnectionServer() override;

  // Serves until stop_serving(); starts and ends the waiting thread and the workers.
  bool serve();
  // From any thread, before or while serve() runs.
  void stop_serving();

  // Called while handling a request: the connection closes after this answer (a refusal that
  // left the body unread). Up to `may_drop` bytes the client goes on sending are read and
  // dropped before the close, so that a client that reads only after sending still gets the
  // answer; give that allowance only to a client that proved to be the page.
  static void close_after_answer(std::size_t may_drop = 0);

 private:
  bool process_and_close_socket(socket_t sock) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnel
