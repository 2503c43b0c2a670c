// Browser mode's command round trip: `select 1` through POST /ipc/db_select on one kept-alive
// connection (as a browser sends its calls), against a new connection for every call.
//
// Target: the kept-alive call under 1 ms median (the `median_ms` counter). A server that lets
// Nagle's algorithm hold its answer's body behind the client's delayed acknowledgement shows
// about 40 ms here.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/commands.h"
#include "server/web_server.h"
#include "storage/database.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace {

constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kSelectOne = R"({"sql":"select 1","params":[]})";

// varnel-web's server and storage in this process, on a fresh database, serving on a thread.
struct Served {
  std::filesystem::path dir;
  varnel::CommandTable table;
  std::unique_ptr<varnel::StorageState> storage = std::make_unique<varnel::StorageState>();
  std::unique_ptr<varnel::WebServer> server;
  int port = 0;
  std::thread thread;

  Served() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-web-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    auto opened = varnel::open_database(dir / "varnel.db", kKey);
    if (!opened) std::abort();
    **storage->connection.lock() = std::move(*opened);
    varnel::register_sql_commands(table);
    server = std::make_unique<varnel::WebServer>(table, storage.get());
    auto bound = server->bind(0);
    if (!bound) std::abort();
    port = *bound;
    thread = std::thread([this] { server->run(); });
  }
  ~Served() {
    server->stop();
    thread.join();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  httplib::Headers headers(bool keep_alive) const {
    httplib::Headers h{{"Authorization", "Bearer " + server->token()}, {"Host", "127.0.0.1:" + std::to_string(port)}};
    if (!keep_alive) h.emplace("Connection", "close");
    return h;
  }
};

Served& served() {
  static Served s;
  return s;
}

// Browsers switch Nagle off on their side; the client here does the same, so what is measured
// is the server's answer.
httplib::Client client(bool keep_alive) {
  httplib::Client c("127.0.0.1", served().port);
  c.set_keep_alive(keep_alive);
  c.set_tcp_nodelay(true);
  c.set_read_timeout(30, 0);
  return c;
}

void call(httplib::Client& c, const httplib::Headers& headers) {
  auto r = c.Post("/ipc/db_select", headers, kSelectOne, "application/json");
  if (!r || r->status != 200 || r->body != R"({"ok":[{"1":1}]})") {
    std::fprintf(stderr, "select 1 failed: %s\n", r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
    std::abort();
  }
}

void report_median(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
}

void run_calls(benchmark::State& state, bool keep_alive) {
  auto c = client(keep_alive);
  const auto headers = served().headers(keep_alive);
  call(c, headers);  // the connection is open before timing starts
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call(c, headers);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  report_median(state, ms);
}

void BM_SelectOneKeptAlive(benchmark::State& state) { run_calls(state, true); }
void BM_SelectOneNewConnectionEachCall(benchmark::State& state) { run_calls(state, false); }

BENCHMARK(BM_SelectOneKeptAlive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectOneNewConnectionEachCall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
