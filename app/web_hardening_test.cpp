// The browser-mode program against a hostile local client: refusals decided from the headers
// before any body byte, bodies bounded whatever their framing, no encoded bodies, slow clients
// that cannot hold the server, and each header sent once.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "app/web_program.h"
#include "bridge/commands.h"
#include "server/raw_connection_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// One program serves the whole suite, so a test that left it stuck or stopped would fail the ones
// after it. The state is static because gtest runs the suite's set-up and tear-down without a
// fixture object.
class WebHardening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running side by side out of each other's folders.
    dir_ = fs::temp_directory_path() / ("varnel-web-hard-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    test::ReadyLine ready;
    pid_ = test::start_web_program(VARNEL_WEB_BINARY, (dir_ / "data").string(), ready);
    ASSERT_GT(ready.port, 0) << ready.text;
    port_ = ready.port;
    token_ = ready.token;
  }

  static void TearDownTestSuite() {
    // Stops the program and waits for it before its data folder is deleted beneath it.
    test::stop_web_program(pid_);
    fs::remove_all(dir_);
  }

  static std::string host() { return "127.0.0.1:" + std::to_string(port_); }
  static std::string bearer() { return "Authorization: Bearer " + token_ + "\r\n"; }
  static httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    // Short limits turn a server that is held up into a failed request within seconds, where the
    // test would otherwise hang.
    c.set_read_timeout(4, 0);
    c.set_connection_timeout(4, 0);
    return c;
  }

  static inline fs::path dir_;
  static inline pid_t pid_ = -1;
  static inline int port_ = 0;
  static inline std::string token_;
};

TEST_F(WebHardening, RefusalsComeFromTheHeadersBeforeAnyBodyByte) {
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  const std::string h = "Host: " + host() + "\r\n";
  // Nearly every case breaks a single rule. "gzip body without token" breaks two and expects 401,
  // which fixes the order: the token is checked before the encoding. 1073741824 bytes is 1 GiB,
  // declared but never sent, so 413 has to come from the header alone.
  const Case cases[] = {
      {"chunked without token", h + "Transfer-Encoding: chunked\r\n", 401},
      {"declared length without token", h + "Content-Length: 1000\r\n", 401},
      {"chunked from a foreign host", "Host: evil.example\r\n" + bearer() + "Transfer-Encoding: chunked\r\n", 403},
      {"chunked from a foreign origin", h + bearer() + "Origin: http://evil.example\r\nTransfer-Encoding: chunked\r\n",
       403},
      {"declared length above the limit", h + bearer() + "Content-Length: 1073741824\r\n", 413},
      {"gzip body", h + bearer() + "Content-Encoding: gzip\r\nContent-Length: 100\r\n", 415},
      {"gzip body without token", h + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 401},
      {"expecting continue without token", h + "Expect: 100-continue\r\nContent-Length: 1000\r\n", 401},
  };
  for (const auto& c : cases) {
    // Each case needs its own connection, since the server is expected to close it after refusing.
    Raw raw(port_);
    ASSERT_TRUE(raw.connected()) << c.name;
    ASSERT_TRUE(raw.send("POST /ipc/db_status HTTP/1.1\r\n" + c.headers + "Content-Type: application/json\r\n\r\n"))
        << c.name;
    // The body is never sent: the answer must not wait for it.
    const std::string answer = raw.receive(4000);
    EXPECT_EQ(status_of(answer), c.status) << c.name << ": " << answer;
    EXPECT_TRUE(raw.closed_by_peer()) << c.name << ": a connection with an unread body is not reused";
  }
}

TEST_F(WebHardening, ChunkedBodyIsRefusedAtTheLimit) {
  Raw raw(port_);
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(raw.send("POST /ipc/db_status HTTP/1.1\r\nHost: " + host() + "\r\n" + bearer() +
                       "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // The size line is hexadecimal: 100000 is 1048576 bytes, the same number as the 0x100000 spaces
  // after it.
  const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";  // 1 MiB of content
  std::size_t sent_mib = 0;
  while (sent_mib < 80 && !raw.readable(0) && raw.send(chunk)) ++sent_mib;
  // Reached only if all 80 MiB were accepted. The closing chunk completes the request, so a server
  // without a limit can answer and the test fails on its status.
  if (sent_mib == 80) raw.send("0\r\n\r\n");
  const std::string answer = raw.receive(4000);
  EXPECT_EQ(status_of(answer), 413) << answer.substr(0, 200);
  // The count is of chunks sent, not read. 72 lies above 64 MiB to leave room for data still in
  // the socket buffers when the server refuses.
  EXPECT_LE(sent_mib, 72u) << "the server went on reading past the limit";
}

// The counterpart of the refusal above: two chunks of one byte each, "{" and "}", must be joined
// into the body {}. The "not found" answer shows that the request got as far as command lookup.
TEST_F(WebHardening, SmallChunkedBodyIsServed) {
  Raw raw(port_);
  ASSERT_TRUE(raw.connected());
  ASSERT_TRUE(
      raw.send("POST /ipc/no_such_command HTTP/1.1\r\nHost: " + host() + "\r\n" + bearer() +
               "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{\r\n1\r\n}\r\n0\r\n\r\n"));
  const std::string answer = raw.receive(1000);
  EXPECT_EQ(status_of(answer), 200) << answer;
  EXPECT_NE(answer.find(R"({"error":"Command no_such_command not found"})"), std::string::npos) << answer;
}

TEST_F(WebHardening, EncodedBodyIsNeverUnpacked) {
  // The command would create this file, so its absence shows that the body was refused and not
  // unpacked and run.
  const fs::path target = dir_ / "from-gzip.txt";
  auto c = client();
  c.set_compress(true);  // gzip body with Content-Encoding: gzip
  auto r = c.Post("/ipc/write_text_file", {{"Authorization", "Bearer " + token_}},
                  Json{{"path", target.string()}, {"contents", "x"}}.dump(), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 415);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(WebHardening, SlowHeaderConnectionsDoNotHoldTheServer) {
  // Sixteen clients that send their headers one byte a second, the rest never.
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<Raw>(port_));
    ASSERT_TRUE(slow.back()->connected());
    // There is no blank line, so the header block stays open and the server can't yet decide
    // anything about the request.
    ASSERT_TRUE(slow.back()->send("POST /ipc/db_status HTTP/1.1\r\nHost: " + host() + "\r\n"));
  }
  std::atomic<bool> done = false;
  std::thread drip([&] {
    while (!done) {
      // Each X lengthens the same unfinished header line, so the connection is never idle for long
      // but also never completes a request.
      for (auto& s : slow) s->send("X");
      // One second in ten steps, so the thread notices `done` within about 100 ms.
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Gives the server time to take up the slow connections before the ordinary requests compete
  // with them.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto r = client().Post("/ipc/db_status", {{"Authorization", "Bearer " + token_}}, "{}", "application/json");
  auto page = client().Get("/");
  // The thread has to be joined before the first ASSERT: a failing one returns from the test, and
  // destroying a joinable std::thread ends the whole process.
  done = true;
  drip.join();
  ASSERT_TRUE(r) << "no answer while slow clients were connected";
  EXPECT_EQ(r->status, 200);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

TEST_F(WebHardening, EachHeaderIsSentOnce) {
  auto page = client().Get("/");
  auto command = client().Post("/ipc/db_status", {{"Authorization", "Bearer " + token_}}, "{}", "application/json");
  ASSERT_TRUE(page);
  ASSERT_TRUE(command);
  // Checks a page and a command answer alike. A count of 2 would mean that two places in the
  // server both add the header.
  for (const auto* r : {&page.value(), &command.value()}) {
    EXPECT_EQ(r->get_header_value_count("X-Content-Type-Options"), 1u);
    EXPECT_EQ(r->get_header_value_count("Referrer-Policy"), 1u);
    EXPECT_EQ(r->get_header_value_count("Content-Type"), 1u);
  }
  EXPECT_EQ(page->get_header_value_count("Content-Security-Policy"), 1u);
}

TEST_F(WebHardening, PipelinedRequestsOnOneConnectionAreAllAnswered) {
  Raw raw(port_);
  ASSERT_TRUE(raw.connected());
  const std::string post = "POST /ipc/no_such_command HTTP/1.1\r\nHost: " + host() + "\r\n" + bearer() +
                           "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  // Three requests in one write, so the later ones may already be in the server's buffer while it
  // answers the first. Dropping buffered bytes between requests would lose them.
  ASSERT_TRUE(raw.send("GET / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n" + post + post));
  std::string answers;
  // Collects until both command answers are in, for at most 20 rounds. [^]* also matches newlines,
  // which a dot would not, and the two answers lie several lines apart.
  for (int i = 0; i < 20 && std::regex_search(answers, std::regex("not found[^]*not found")) == false; ++i) {
    answers += raw.receive(200);
  }
  EXPECT_EQ(status_of(answers), 200);
  EXPECT_NE(answers.find("<div id=\"root\">"), std::string::npos);
  const auto first = answers.find("Command no_such_command not found");
  ASSERT_NE(first, std::string::npos) << answers.substr(0, 300);
  // Searches from just after the first match, so one answer can't be counted twice.
  EXPECT_NE(answers.find("Command no_such_command not found", first + 1), std::string::npos);
  // Ordinary requests leave the connection open, unlike the refusals with an unread body.
  EXPECT_FALSE(raw.closed_by_peer());
}

TEST_F(WebHardening, OversizedHeaderBlockIsRefused) {
  Raw raw(port_);
  ASSERT_TRUE(raw.connected());
  // Each filler line is 1012 bytes, and lines are added until the request reaches at least 81920.
  // The blank line that ends the headers is never sent, so the refusal has to come from the size
  // alone.
  std::string request = "GET / HTTP/1.1\r\nHost: " + host() + "\r\n";
  while (request.size() < 80 * 1024) request += "X-Filler: " + std::string(1000, 'a') + "\r\n";
  raw.send(request);  // the server may stop reading before all of it
  const std::string answer = raw.receive(4000);
  EXPECT_EQ(status_of(answer), 431) << answer.substr(0, 200);
  EXPECT_TRUE(raw.closed_by_peer());
}

}  // namespace
}  // namespace varnel
