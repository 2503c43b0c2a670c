// Starts the real browser-mode program and speaks its protocol.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/web_program.h"
#include "bridge/commands.h"
#include "host/asset_table.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Starts one program for the whole suite and talks to it over HTTP. The tests share its data
// folder and token, so none of them may stop it or rely on running first.
class WebProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("varnel-web-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      setenv("VARNEL_DATA_DIR", (dir_ / "data").c_str(), 1);
      execl(VARNEL_WEB_BINARY, VARNEL_WEB_BINARY, "--port", "0", "--no-open", static_cast<char*>(nullptr));
      _exit(127);
    }
    // While the parent holds this end open, a child that fails to start never causes an end of
    // file, and reading the ready line would hang.
    close(out[1]);
    const test::ReadyLine ready = test::read_ready_line(out[0]);
    ready_line_ = ready.text;
    ASSERT_GT(ready.port, 0) << ready.text;
    port_ = ready.port;
    token_ = ready.token;
  }

  static void TearDownTestSuite() {
    // The check matters: kill with -1, the value before a successful fork, would signal every
    // process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  static httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  static std::string host() { return "127.0.0.1:" + std::to_string(port_); }
  // The default argument is evaluated at each call, so it uses the port that set-up has stored by
  // then.
  static httplib::Headers auth(std::string host_header = host()) {
    return {{"Authorization", "Bearer " + token_}, {"Host", std::move(host_header)}};
  }
  // For commands that reach the program. Even a failed command has status 200, with the error
  // inside the JSON, so callers compare the whole body. No answer at all is recorded as a failure
  // and gives a null Json.
  static Json post_ok(const std::string& path, const Json& body) {
    auto r = client().Post(path, auth(), body.dump(), "application/json");
    EXPECT_TRUE(r);
    if (!r) return Json();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    return Json::parse(r->body);
  }

  static inline fs::path dir_;
  static inline pid_t pid_ = -1;
  static inline int port_ = 0;
  static inline std::string token_;
  static inline std::string ready_line_;
};

// No asset has this path. The server answers with the index page so that the page's own routes
// survive a reload. The policy is compared in full, so any change to it has to be made here too.
TEST_F(WebProgram, RoutePathServesIndexWithStrictHeaders) {
  auto r = client().Get("/settings/books");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<div id=\"root\">"), std::string::npos);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
}

TEST_F(WebProgram, ScriptIsSentAsStoredBrotliOnlyWhenAccepted) {
  const EmbeddedAsset* script = nullptr;
  for (const auto& a : embedded_assets())
    if (a.path.ends_with(".js")) script = &a;
  ASSERT_NE(script, nullptr);
  auto c = client();
  // The client would otherwise unpack the body, and the comparison with the stored Brotli bytes
  // would fail.
  c.set_decompress(false);
  auto br = c.Get(std::string(script->path), {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(br->get_header_value("Vary"), "Accept-Encoding");
  EXPECT_EQ(br->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(br->body, script->brotli);

  auto plain = c.Get(std::string(script->path), {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  // A client that doesn't accept Brotli gets the unpacked script, checked by its original size.
  EXPECT_EQ(plain->body.size(), script->raw_size);
}

TEST_F(WebProgram, CommandsNeedTokenRightHostAndSameOrigin) {
  // A command with a visible effect: if even one of the refused requests ran, the file would exist
  // at the end.
  const std::string body = R"({"path":"/tmp/should-not-exist","contents":"x"})";
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const std::string port = std::to_string(port_);
  // A missing, wrong or badly formed token gives 401. With the right token, a foreign host, port
  // or origin still gives 403, so holding the token alone is not enough.
  const Case cases[] = {
      {"no token", {{"Host", host()}}, 401},
      {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}, {"Host", host()}}, 401},
      {"token without scheme", {{"Authorization", token_}, {"Host", host()}}, 401},
      {"foreign host", auth("evil.example:" + port), 403},
      {"right host wrong port", auth("127.0.0.1:1"), 403},
      {"foreign origin", [&] { auto h = auth(); h.emplace("Origin", "http://evil.example"); return h; }(), 403},
  };
  for (const auto& c : cases) {
    auto r = client().Post("/ipc/write_text_file", c.headers, body, "application/json");
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
    // The refusal doesn't say that a token was the problem.
    EXPECT_EQ(r->body.find("token"), std::string::npos) << c.name;
  }
  EXPECT_FALSE(fs::exists("/tmp/should-not-exist"));

  auto h = auth("localhost:" + port);
  h.emplace("Origin", "http://localhost:" + port);
  auto r = client().Post("/ipc/no_such_command", h, "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(WebProgram, CommandRoundTripAndErrors) {
  const fs::path out = dir_ / "export.csv";
  // The contents are one character of three UTF-8 bytes. The file is read back in binary mode, so
  // a change of encoding or an added byte would show.
  EXPECT_EQ(post_ok("/ipc/write_text_file", Json{{"path", out.string()}, {"contents", "\xE2\x82\xB9"}}),
            Json::parse(R"({"ok":null})"));
  std::ifstream in(out, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "\xE2\x82\xB9");

  // A path of blanks counts as no path.
  EXPECT_EQ(post_ok("/ipc/write_text_file", Json{{"path", "   "}, {"contents", ""}}),
            Json::parse(R"({"error":"no file path provided"})"));
  EXPECT_EQ(post_ok("/ipc/db_selekt", Json::object()), Json::parse(R"({"error":"Command db_selekt not found"})"));
  // The version is written out here, so this line has to change whenever the program's version
  // does.
  EXPECT_EQ(post_ok("/shell/app_version", Json::object()), Json::parse(R"({"ok":"0.1.8"})"));
}

TEST_F(WebProgram, BodiesThatAreNotAnObjectAreRefused) {
  // An empty body, plain text, an array, a string and a cut-off object. The last two steps differ:
  // "text" is valid JSON but not an object, while {"a": doesn't parse. Each is refused with 400,
  // unlike a command's own error, which comes with 200.
  for (const char* body : {"", "not json", "[1,2]", "\"text\"", "{\"a\":"}) {
    auto r = client().Post("/ipc/write_text_file", auth(), body, "application/json");
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 400) << body;
  }
}

TEST_F(WebProgram, HugeBodyIsRefusedWith413) {
  // 67108865 bytes, one more than 64 MiB, so this tests the exact edge of the limit. Here the
  // length is declared, not chunked.
  const std::string big(64u * 1024 * 1024 + 1, ' ');
  auto r = client().Post("/ipc/write_text_file", auth(), big, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
}

// Without these headers a browser refuses to send the real cross-origin request that the preflight
// asks about.
TEST_F(WebProgram, PreflightGetsNoCorsAnswer) {
  auto r = client().Options("/ipc/write_text_file",
                            {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Methods"));
}

// Needs a process of its own, because the suite's shared program must stay alive. An ignored
// signal stays ignored across exec, so the program has to restore SIGINT itself or the signal is
// lost.
TEST(WebProgramLifecycle, EndsCleanlyOnSigintEvenWhenStartedInBackground) {
  const fs::path dir = fs::temp_directory_path() / ("varnel-web-sig-" + std::to_string(::getpid()));
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    signal(SIGINT, SIG_IGN);  // as a shell's background job inherits it
    setenv("VARNEL_DATA_DIR", dir.c_str(), 1);
    execl(VARNEL_WEB_BINARY, VARNEL_WEB_BINARY, "--port", "0", "--no-open", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Waits for the first output line, so the signal doesn't arrive while the program is still
  // starting.
  test::read_ready_line(out[0]);
  kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  // Polls up to 200 times with 50 ms between, about 10 s in all. With WNOHANG, waitpid gives 0
  // while the child is still running, and a plain wait could hang the test run.
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(50 * 1000);
  }
  if (done == 0) {
    // A child that ignored SIGINT must not outlive the test. SIGKILL can't be ignored, so the wait
    // after it ends.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "varnel-web did not end within 10 s of SIGINT";
  }
  // Being killed by SIGINT would also end the process, but not as a normal exit. This tells a
  // clean shutdown from the signal's default action.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::remove_all(dir);
}

// The version alone, and nothing started: no data folder is made, no port taken.
TEST(WebProgramLifecycle, VersionOptionPrintsTheBuildsVersionAndStartsNothing) {
  const fs::path dir = fs::temp_directory_path() / ("varnel-web-version-" + std::to_string(::getpid()));
  // popen takes no environment, so the variable is set in the test process for the child to
  // inherit. It can be unset right after, since the child already has its copy.
  setenv("VARNEL_DATA_DIR", dir.c_str(), 1);
  FILE* out = popen(VARNEL_WEB_BINARY " --version", "r");
  unsetenv("VARNEL_DATA_DIR");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  // pclose gives the wait status, and 0 means a normal exit with code 0. It also waits for the
  // program, so the folder check below can't run too early.
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(text, VARNEL_VERSION "\n");
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace varnel
