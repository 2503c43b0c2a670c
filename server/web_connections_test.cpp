// The connection layer with short deadlines and one worker: no slow or silent client holds it.

#include "server/web_connections.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "server/raw_connection_test_support.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

// Runs a ConnectionServer with three small routes on its own thread for the length of one test.
// The constructor returns only once the server is running, so a test can connect at once.
class Served {
 public:
  explicit Served(ConnectionLimits limits) : server_(limits) {
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(32u * 1024 * 1024, 'b'), "text/plain");
    });
    // Takes a content reader, so the body is read while the handler runs on the worker. A reader
    // that ends early, by deadline or budget, gives false and the route sets 400.
    server_.Post("/echo", [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
      std::string body;
      if (!reader([&](const char* d, std::size_t n) {
            body.append(d, n);
            return true;
          })) {
        res.status = 400;
        return;
      }
      res.set_content(body, "text/plain");
    });
    // Binding comes before the thread starts, so port_ is settled before anything uses it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.serve(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~Served() {
    // Must precede the join, which would otherwise wait on a serve() that never returns.
    server_.stop_serving();
    thread_.join();
  }
  int port() const { return port_; }

  // A whole GET of "/" on a new connection; the status, or 0 when none came within 3 s.
  int fetch() const {
    Raw raw(port_);
    raw.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return status_of(raw.receive(3000));
  }

 private:
  ConnectionServer server_;
  int port_ = 0;
  std::thread thread_;
};

// With a single worker, one client that held it would leave fetch() without an answer. The 400 ms
// deadlines lie well inside the 3 s that most tests wait.
ConnectionLimits small_limits() {
  ConnectionLimits l;
  l.header_deadline = 400ms;
  l.body_deadline = 400ms;
  l.answer_deadline = 400ms;
  l.request_bytes = 4096;
  l.workers = 1;
  l.waiting = 8;
  return l;
}

TEST(ConnectionServer, HeaderBlockMustArriveInTime) {
  Served s(small_limits());
  Raw partial(s.port());
  Raw silent(s.port());
  ASSERT_TRUE(partial.send("GET / HTTP/1.1\r\nHost:"));
  const std::string answer = partial.receive(3000);
  EXPECT_EQ(status_of(answer), 408) << answer;
  EXPECT_TRUE(partial.closed_by_peer());
  EXPECT_EQ(silent.receive(3000), "");
  EXPECT_TRUE(silent.closed_by_peer());
}

// Six slow clients and the fetch make seven connections, below the waiting limit of 8, so none is
// dropped to make room.
TEST(ConnectionServer, SlowClientsNeverReachTheOneWorker) {
  Served s(small_limits());
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 6; ++i) {
    slow.push_back(std::make_unique<Raw>(s.port()));
    slow.back()->send("GET / HTTP/1.1\r\n");
  }
  EXPECT_EQ(s.fetch(), 200);
}

TEST(ConnectionServer, OldestWaitingConnectionMakesRoom) {
  auto limits = small_limits();
  // Long enough that a close seen within this test comes from the limit of 4, not from the
  // deadline.
  limits.header_deadline = 10s;
  limits.waiting = 4;
  Served s(limits);
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 6; ++i) {
    idle.push_back(std::make_unique<Raw>(s.port()));
    // Spaces the connections out so that their age follows the order of opening.
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(s.fetch(), 200);
  idle.front()->receive(1000);
  EXPECT_TRUE(idle.front()->closed_by_peer());
  EXPECT_FALSE(idle.back()->readable(0));
}

TEST(ConnectionServer, BodyMustArriveInTimeAndWithinBudget) {
  Served s(small_limits());
  {
    Raw stalled(s.port());
    // Declares 100 bytes but sends 10, so the body can end only by its deadline.
    stalled.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly ten b");
    stalled.receive(3000);
    EXPECT_TRUE(stalled.closed_by_peer());
  }
  {
    Raw long_body(s.port());
    std::string request = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 3e8 is 1000 in hexadecimal: ten chunks carry 10,000 bytes against a budget of 4096, so an
    // echo holding 5000 in a row would prove an overrun.
    for (int i = 0; i < 10; ++i) request += "3e8\r\n" + std::string(1000, 'z') + "\r\n";
    request += "0\r\n\r\n";
    long_body.send(request);
    const std::string answer = long_body.receive(3000);
    EXPECT_EQ(answer.find(std::string(5000, 'z')), std::string::npos) << "read past its budget";
    EXPECT_TRUE(long_body.closed_by_peer());
  }
  // Served by the same single worker, which both failed bodies must have released.
  Raw fine(s.port());
  fine.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
  const std::string answer = fine.receive(500);
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_TRUE(answer.ends_with("hello"));
}

TEST(ConnectionServer, ClientThatDoesNotReadItsAnswerIsLetGo) {
  Served s(small_limits());
  Raw sink(s.port());
  sink.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");  // and never read
  // Lets the worker take up the large answer first, so that the fetch has to wait for its release.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(s.fetch(), 200);
}

TEST(ConnectionServer, KeepAliveServesSeveralRequestsUpToItsMaximum) {
  auto limits = small_limits();
  limits.requests_per_connection = 3;
  Served s(limits);
  Raw raw(s.port());
  for (int i = 0; i < 3; ++i) {
    raw.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // The wait stays below the 400 ms header deadline, which also runs between requests; a longer
    // one could close the connection before the third answer.
    const std::string answer = raw.receive(200);
    EXPECT_EQ(status_of(answer), 200) << i;
    EXPECT_TRUE(answer.ends_with("hello")) << i;
    EXPECT_EQ(answer.find("Connection: close") != std::string::npos, i == 2) << i;
    EXPECT_EQ(raw.closed_by_peer(), i == 2) << i;
  }
}

}  // namespace
}  // namespace varnel
