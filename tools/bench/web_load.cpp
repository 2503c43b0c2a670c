// Browser mode under a hostile local load: how fast an authenticated db_select answers while
// other local clients hold slow-header connections and push unauthenticated 64 MiB uploads.
//   web_load [VARNEL_WEB] [--slow N] [--uploads N] [--calls N]
// Starts VARNEL_WEB (default build/varnel-web) on a new portable folder, sets it up, measures
// db_select alone, then again with the load in flight, and prints the figures. Exit status 1
// when any call under load took 100 ms or more.

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 64 MiB is 67,108,864 bytes. The uploads announce this figure as their Content-Length and send it
// in 256 KiB blocks; 256 blocks make exactly that many bytes, so a block size that does not divide
// it would send past the announced end.
constexpr std::size_t kUpload = 64u * 1024 * 1024;
constexpr double kLimitMs = 100.0;

// Returns a connected loopback socket that the caller must close, or -1. When socket() itself
// fails, connect() on -1 fails as well, so one branch covers both cases, and the retry loops below
// leave no descriptor open.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take only part of the data, so the loop moves on by what was taken. MSG_NOSIGNAL
// turns a connection closed by the peer into an error return. After false an unknown part has gone
// out, so the callers close the socket and do not resume.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Owns the started server process and its scratch folder. Each field is set as soon as its
// resource exists, so the destructor also cleans up after a start() that failed halfway.
struct Program {
  pid_t pid = -1;
  int port = 0;
  std::string token;
  fs::path dir;

  bool start(const std::string& binary) {
    char templ[] = "/tmp/varnel-web-load-XXXXXX";
    if (!::mkdtemp(templ)) return false;
    dir = templ;
    int out[2];
    if (::pipe(out) != 0) return false;
    pid = ::fork();
    // The child writes its standard output into the pipe, which is how the parent learns the port
    // chosen for --port 0. If exec fails, _exit leaves without running the parent's destructors;
    // the pipe then ends, the line stays empty and start() returns false.
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::setenv("VARNEL_DATA_DIR", (dir / "data").c_str(), 1);
      ::execl(binary.c_str(), binary.c_str(), "--port", "0", "--no-open", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent had to close its own write end first: with it open, the read loop below would
    // wait for ever if the child died before printing a newline.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    std::smatch m;
    // The whole line must match, not just a part of it. The first group gives the port, the second
    // the 64 hexadecimal digits that later go out as the bearer token.
    if (!std::regex_match(line, m,
                          std::regex(R"(Varnel is running at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))"))) {
      std::fprintf(stderr, "unexpected first line: %s\n", line.c_str());
      return false;
    }
    port = std::stoi(m[1]);
    token = m[2];
    return true;
  }

  // The process is ended and waited for before its folder is removed, so it cannot write there
  // during the removal. The test for pid > 0 matters: kill() with -1, the value before start() or
  // after a failed fork, would signal every process the user may signal.
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) fs::remove_all(dir);
  }
};

struct Figures {
  std::vector<double> ms;
  std::size_t failed = 0;

  // Sorts a copy and picks by rank. With 300 samples, q = 0.5 takes index 150; q = 1.0 gives 300,
  // which is cut to 299, the largest sample. Without samples the answer is 0.
  double at(double q) const {
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())))];
  }
  // Failed calls have no entry in ms and are added here, so a server that refuses calls quickly
  // cannot pass. A call of exactly 100 ms counts as over.
  std::size_t over_limit() const {
    return failed +
           static_cast<std::size_t>(std::count_if(ms.begin(), ms.end(), [](double v) { return v >= kLimitMs; }));
  }
  void print(const char* label) const {
    std::printf("%-34s calls %3zu  median %7.2f ms  p95 %7.2f ms  max %8.2f ms  failed %zu  >=100ms %zu\n", label,
                ms.size() + failed, at(0.5), at(0.95), at(1.0), failed, over_limit());
  }
};

// Sequential db_select calls: on one kept-alive connection (as the page's) or a new one each.
Figures measure(const Program& p, int calls, bool reuse) {
  Figures f;
  const httplib::Headers auth = {{"Authorization", "Bearer " + p.token}};
  const std::string body = R"({"sql":"SELECT 1 AS one","params":[]})";
  std::unique_ptr<httplib::Client> kept;
  for (int i = 0; i < calls; ++i) {
    // With reuse the first client serves all calls; without it each call gets a new one. The
    // client connects inside Post, after t0 is taken, so the time of a new connection is part of
    // the figure.
    if (!kept || !reuse) {
      kept = std::make_unique<httplib::Client>("127.0.0.1", p.port);
      kept->set_keep_alive(reuse);
      kept->set_tcp_nodelay(true);  // as browsers do
      kept->set_read_timeout(10, 0);
    }
    const auto t0 = Clock::now();
    auto r = kept->Post("/ipc/db_select", auth, body, "application/json");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // A sample counts only when the body is exactly the expected row. No answer within the 10
    // second read timeout, another status or another body goes to failed.
    if (!r || r->status != 200 || r->body != R"({"ok":[{"one":1}]})") {
      ++f.failed;
    } else {
      f.ms.push_back(ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = "build/varnel-web";
  int slow_count = 16, upload_count = 8, calls = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--slow" && i + 1 < argc) {
      slow_count = std::atoi(argv[++i]);
    } else if (a == "--uploads" && i + 1 < argc) {
      upload_count = std::atoi(argv[++i]);
    } else if (a == "--calls" && i + 1 < argc) {
      calls = std::atoi(argv[++i]);
    } else {
      binary = a;
    }
  }
  // Covers socket writes made outside send_all. An ignored signal stays ignored across exec, so
  // the program started below inherits this, which matters once start() has closed the reading end
  // of its output pipe.
  signal(SIGPIPE, SIG_IGN);

  Program p;
  if (!p.start(binary)) return 2;
  {
    httplib::Client c("127.0.0.1", p.port);
    c.set_read_timeout(60, 0);
    auto r = c.Post("/ipc/db_setup_portable", {{"Authorization", "Bearer " + p.token}},
                    R"({"passphrase":"load test passphrase","remember":false})", "application/json");
    if (!r || r->body != R"({"ok":null})") {
      std::fprintf(stderr, "set-up failed: %s\n", r ? r->body.c_str() : "no answer");
      return 2;
    }
  }

  // Both baselines are taken before any load thread exists; the same two measurements are repeated
  // under load.
  const Figures quiet_kept = measure(p, calls, true);
  const Figures quiet_new = measure(p, calls, false);

  // Shared with the load threads by reference, so these must outlive them: all the threads are
  // joined before main reads the final counts.
  std::atomic<bool> stop = false;
  std::atomic<std::size_t> slow_open = 0, slow_reopened = 0, uploads_started = 0, uploads_refused = 0;
  std::atomic<std::uint64_t> upload_bytes = 0;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(p.port) + "\r\n";

  // Slow headers: one byte a second, reopened whenever the server lets one go.
  std::thread slow([&] {
    std::vector<int> fds(static_cast<std::size_t>(slow_count), -1);
    const std::string head = "POST /ipc/db_select HTTP/1.1\r\n" + host;
    while (!stop) {
      std::size_t open = 0;
      for (int& fd : fds) {
        // The byte lengthens a header line that is never ended, and no blank line follows, so the
        // request stays incomplete. A failed send means the server dropped the connection; it is
        // counted and reopened in the same pass.
        if (fd >= 0 && !send_all(fd, "X", 1)) {
          ::close(fd);
          fd = -1;
          ++slow_reopened;
        }
        if (fd < 0) {
          fd = connect_to(p.port);
          if (fd >= 0 && !send_all(fd, head.data(), head.size())) {
            ::close(fd);
            fd = -1;
          }
        }
        if (fd >= 0) ++open;
      }
      slow_open = open;
      // The one second pause is cut into ten parts so that the thread notices stop within about
      // 100 ms.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  });

  // Unauthenticated uploads of 64 MiB, each started again as soon as it ends.
  std::vector<std::thread> uploads;
  for (int u = 0; u < upload_count; ++u) {
    uploads.emplace_back([&] {
      const std::string head = "POST /ipc/db_select HTTP/1.1\r\n" + host +
                               "Content-Type: application/json\r\nContent-Length: " + std::to_string(kUpload) +
                               "\r\n\r\n";
      const std::string block(256 * 1024, ' ');
      while (!stop) {
        const int fd = connect_to(p.port);
        if (fd < 0) continue;
        ++uploads_started;
        bool ok = send_all(fd, head.data(), head.size());
        for (std::size_t sent = 0; ok && sent < kUpload && !stop; sent += block.size()) {
          ok = send_all(fd, block.data(), block.size());
          if (ok) upload_bytes += block.size();
        }
        char answer[64] = {};
        // Looks only at what has already arrived, without waiting, so a refusal that comes later
        // is not counted. The last byte of the buffer stays zero for strstr.
        if (::recv(fd, answer, sizeof answer - 1, MSG_DONTWAIT) > 0 && std::strstr(answer, " 401 ")) ++uploads_refused;
        ::close(fd);
      }
    });
  }

  // Gives the load 1.5 seconds to build up before the measured calls begin.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto t0 = Clock::now();
  const Figures loaded_kept = measure(p, calls, true);
  const Figures loaded_new = measure(p, calls, false);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // Read before stop is set, so it tells how many slow connections were held while the load was
  // still on.
  const std::size_t open_at_end = slow_open;
  stop = true;
  slow.join();
  for (auto& t : uploads) t.join();

  std::printf("program: %s\n", binary.c_str());
  std::printf(
      "load: %d slow-header connections (open at the end: %zu, reopened %zu), %d unauthenticated 64 MiB "
      "uploads in flight (%zu started, %zu answered 401, %.0f MiB sent in %.1f s)\n",
      slow_count, open_at_end, slow_reopened.load(), upload_count, uploads_started.load(), uploads_refused.load(),
      static_cast<double>(upload_bytes.load()) / (1024 * 1024), seconds);
  quiet_kept.print("db_select alone, kept connection");
  quiet_new.print("db_select alone, new connection");
  loaded_kept.print("db_select loaded, kept connection");
  loaded_new.print("db_select loaded, new connection");
  const bool pass = loaded_kept.over_limit() == 0 && loaded_new.over_limit() == 0;
  std::printf("%s: every authenticated call under load answered within 100 ms\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
