// The browser-mode server's start and stop, whatever order they come in.

#include "server/web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "bridge/commands.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

// A server that never ends cannot be destroyed or joined: end the test binary with a message.
void expect_ends(std::future<void>& run, const char* what) {
  if (run.wait_for(20s) != std::future_status::ready) {
    std::fprintf(stderr, "%s: run() did not end\n", what);
    std::_Exit(1);
  }
}

TEST(WebServerStop, BeforeRunMakesRunReturnAtOnce) {
  const CommandTable table;
  WebServer server(table, nullptr);
  ASSERT_TRUE(server.bind(0));
  server.stop();
  auto run = std::async(std::launch::async, [&server] { server.run(); });
  expect_ends(run, "stop before run");
}

// A signal that arrives right after the ready line: stop() while run() is still starting.
TEST(WebServerStop, RacingRunStartAlwaysEndsIt) {
  const CommandTable table;
  for (int i = 0; i < 50; ++i) {
    WebServer server(table, nullptr);
    ASSERT_TRUE(server.bind(0));
    auto run = std::async(std::launch::async, [&server] { server.run(); });
    if (i % 2 == 1) std::this_thread::yield();
    server.stop();
    expect_ends(run, "stop racing run");
  }
}

TEST(WebServerStop, WhileServingEndsRunAndFreesThePort) {
  const CommandTable table;
  WebServer server(table, nullptr);
  const auto port = server.bind(0);
  ASSERT_TRUE(port);
  auto run = std::async(std::launch::async, [&server] { server.run(); });
  httplib::Client client("127.0.0.1", *port);
  client.set_connection_timeout(20, 0);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  server.stop();
  expect_ends(run, "stop while serving");
  EXPECT_FALSE(client.Get("/"));
}

}  // namespace
}  // namespace varnel
