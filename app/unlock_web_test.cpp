// The whole key flow through the browser-mode program: portable set-up, restart, unlock,
// remember and forget; installed mode against the real Secret Service; and a start with no
// Secret Service at all. The credential-store tests run under tools/with-test-session.sh.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "app/web_program.h"
#include "bridge/commands.h"
#include "storage/keys.h"
#include "storage/secret_store.h"
#include "storage/test_database.h"

extern char** environ;

namespace varnel {
namespace {

namespace fs = std::filesystem;

using EnvChanges = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

// One run of varnel-web with its own environment; stopped with SIGTERM when it goes away.
class WebRun {
 public:
  // Merges the changes into a copy of this process's environment, starts the binary with it and
  // blocks until the first output line or the end of output. A ready line fills the port and
  // token. Anything else counts as a failed start: the constructor then waits for the exit and
  // loads stderr, so exit_code() and stderr_text() are useful only after such a start.
  WebRun(const EnvChanges& changes, const fs::path& stderr_file, const fs::path& binary = VARNEL_WEB_BINARY) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const auto eq = entry.find('=');
      // Splits at the first '=', so a value may itself contain one: "A=b=c" gives the name "A" and
      // the value "b=c".
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
      if (value) {
        env[name] = *value;
      } else {
        env.erase(name);
      }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once `entries` is complete. Adding a string later could move the
    // others and leave `envp` pointing at freed memory.
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string program = binary.string();

    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      // Stderr goes to a file and not to a second pipe, so the child can't block on a full pipe
      // that nobody is reading. O_TRUNC drops what an earlier run in the same test wrote.
      const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) dup2(err, 2);
      close(out[0]);
      close(out[1]);
      execle(program.c_str(), program.c_str(), "--port", "0", "--no-open", static_cast<char*>(nullptr), envp.data());
      // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
      // from the test process.
      _exit(127);
    }
    // The parent has to give up its copy of the write end. Otherwise a child that dies without
    // printing a newline would never produce an end of file, and the read below would hang.
    close(out[1]);
    const test::ReadyLine ready = test::read_ready_line(out[0]);
    if (ready.port > 0) {
      port_ = ready.port;
      token_ = ready.token;
    } else {
      // The wait comes before reading the file, so the text holds all that the child wrote to
      // stderr.
      wait_for_exit();
      std::ifstream in(stderr_file);
      stderr_text_.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  ~WebRun() { stop(); }
  WebRun(const WebRun&) = delete;
  WebRun& operator=(const WebRun&) = delete;

  // Tells whether a ready line was read and stop() has not run since. It doesn't notice a program
  // that ends on its own later.
  bool running() const { return port_ > 0; }
  int exit_code() const { return exit_code_; }
  const std::string& stderr_text() const { return stderr_text_; }

  // {"ok": value} or {"error": text}, as the page receives it.
  Json call(const std::string& command, const Json& args = Json::object()) {
    // A fresh client for each command, so no connection state passes from one call to the next. A
    // transport failure or a status other than 200 is recorded as a test failure and gives a null
    // Json. A command that fails still arrives with status 200 and an "error" member, which the
    // tests compare.
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    auto r = client.Post("/ipc/" + command, {{"Authorization", "Bearer " + token_}, {"Host", host}}, args.dump(),
                         "application/json");
    if (!r || r->status != 200) {
      ADD_FAILURE() << command << " got no answer";
      return Json();
    }
    return Json::parse(r->body);
  }

  void stop() {
    // A failed start has already been waited for in the constructor, which set pid_ to -1. That
    // also makes a second stop(), such as the destructor's, do nothing to any process.
    if (pid_ > 0 && running()) kill(pid_, SIGTERM);
    wait_for_exit();
    port_ = 0;
  }

 private:
  void wait_for_exit() {
    if (pid_ <= 0) return;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Follows the shell's convention for a death by signal: SIGTERM is 15, so it gives 143. A
    // normal exit keeps its own code.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Once waited for, the id may be given to another process, so it must not be signalled or
    // waited for again.
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  int exit_code_ = -1;
  std::string stderr_text_;
};

// The whole db_status answer. The tests compare it for equality, so an extra or missing member
// fails them too.
Json status(bool portable, bool locked, bool needs_setup, bool remembered) {
  return Json{{"ok", Json{{"mode", portable ? "portable" : "installed"},
                          {"locked", locked},
                          {"needsSetup", needs_setup},
                          {"remembered", remembered}}}};
}

Json pass(const std::string& passphrase, bool remember) {
  return Json{{"passphrase", passphrase}, {"remember", remember}};
}

// The answer of a command that succeeds without a result: {"ok": null}, which differs from the
// bare null Json that call() returns on failure.
const Json kNull = Json{{"ok", nullptr}};

Json error_answer(const std::string& text) { return Json{{"error", text}}; }

// The Secret Service of the test session, or a failure that says how to get one. Tests that
// remove the installed key must never meet a real user's keyring: the session puts HOME in a
// temporary folder, and these tests insist on that.
std::unique_ptr<SecretStore> test_session_store() {
  const char* home = std::getenv("HOME");
  const std::string temp = fs::temp_directory_path().string();
  // HOME has to begin with the temporary folder's path: with /tmp, a HOME of /tmp/session/home
  // passes and /home/user fails. The check comes before the store is opened, so a wrong session is
  // turned away without touching its keyring.
  if (home == nullptr || !std::string(home).starts_with(temp)) {
    ADD_FAILURE() << "HOME is not a temporary folder; run the tests under tools/with-test-session.sh";
    return nullptr;
  }
  auto store = make_system_secret_store();
  const SecretLookup probe = store->get("probe");
  // Only `unavailable` is a failure. A working service normally has no "probe" entry, and
  // not_found is just as good a sign that it answers.
  if (probe.status == SecretStatus::unavailable) {
    ADD_FAILURE() << "no Secret Service answered (" << probe.error << "); run under tools/with-test-session.sh";
    return nullptr;
  }
  return store;
}

class UnlockThroughWeb : public ::testing::Test {
 protected:
  fs::path err() const { return dir_ / "stderr.txt"; }
  test::TempDir dir_;
};

// Four runs share one data folder, and each must find what the one before left there or in the
// keyring. The braces end each run, and the destructor waits for the process, so two programs
// never have the database open together.
TEST_F(UnlockThroughWeb, PortableSetupRestartUnlockRememberAndForget) {
  auto store = test_session_store();
  ASSERT_TRUE(store);
  const EnvChanges env{{"VARNEL_DATA_DIR", (dir_ / "data").string()}};
  const std::string passphrase = "quiet harbour 1987";

  {
    WebRun web(env, err());
    ASSERT_TRUE(web.running()) << web.stderr_text();
    // Nothing exists yet: portable, locked and in need of set-up. Setting up also unlocks, as the
    // status after it shows.
    EXPECT_EQ(web.call("db_status"), status(true, true, true, false));
    EXPECT_EQ(web.call("db_setup_portable", pass(passphrase, false)), kNull);
    EXPECT_EQ(web.call("db_status"), status(true, false, false, false));
  }
  // The keyring entry is named after the salt in this file, so the test can look for the key in
  // the store directly and need not rely on db_status.
  const auto meta = read_portable_meta(dir_ / "data" / "varnel.portable.json");
  ASSERT_TRUE(meta.has_value()) << meta.error();
  {
    WebRun web(env, err());
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(true, true, false, false));
    // Wrong by one digit, and with remember set: a failed unlock must leave the data locked and
    // must not store a key.
    EXPECT_EQ(web.call("db_unlock", pass("quiet harbour 1988", true)),
              error_answer("Wrong passphrase. Could not unlock this data."));
    EXPECT_EQ(web.call("db_status"), status(true, true, false, false));
    EXPECT_EQ(store->get("portable-dek-" + meta->salt_hex).status, SecretStatus::not_found);
    EXPECT_EQ(web.call("db_unlock", pass(passphrase, true)), kNull);
    EXPECT_EQ(web.call("db_status"), status(true, false, false, true));
  }
  EXPECT_EQ(store->get("portable-dek-" + meta->salt_hex).status, SecretStatus::found);
  {
    WebRun web(env, err());  // opens without the passphrase
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(true, false, false, true));
    EXPECT_EQ(web.call("db_forget_on_this_machine"), kNull);
    EXPECT_EQ(web.call("db_status"), status(true, false, false, false));
    // Forgetting twice is not an error, even though the entry is already gone.
    EXPECT_EQ(web.call("db_forget_on_this_machine"), kNull);
  }
  // Forgetting doesn't lock the running program. Its effect shows here in the store and, in the
  // next run, as a locked start.
  EXPECT_EQ(store->get("portable-dek-" + meta->salt_hex).status, SecretStatus::not_found);
  {
    WebRun web(env, err());
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(true, true, false, false));
  }
}

// The only test that touches the installed key's entry, so parallel runs never meet on it.
TEST_F(UnlockThroughWeb, InstalledModeCreatesItsKeyOnceAndRefusesALostOne) {
  auto store = test_session_store();
  ASSERT_TRUE(store);
  // Clears what an earlier run may have left, so the first start below has to create the key
  // itself.
  store->remove(kInstalledKeyAccount);
  // These apply to the child alone. VARNEL_DATA_DIR is removed in case the caller has set it,
  // since it would select portable mode.
  const EnvChanges env{{"VARNEL_DATA_DIR", std::nullopt},
                       {"HOME", (dir_ / "home").string()},
                       {"XDG_DATA_HOME", (dir_ / "xdg").string()}};
  const fs::path db = dir_ / "xdg" / "app.varnel.desktop" / "varnel.db";
  {
    WebRun web(env, err());
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(false, false, false, false));
    EXPECT_EQ(web.call("db_unlock", pass("anything", false)), error_answer("this build is not in portable mode"));
  }
  EXPECT_TRUE(fs::exists(db));
  SecretLookup first = store->get(kInstalledKeyAccount);
  ASSERT_EQ(first.status, SecretStatus::found);
  // 64 lower-case hex digits, which is 32 bytes.
  EXPECT_TRUE(std::regex_match(std::string(first.secret.view()), std::regex("[0-9a-f]{64}")));
  {
    WebRun web(env, err());
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(false, false, false, false));
  }
  // The second start must reuse the key. A new one would not open the database made with the
  // first.
  EXPECT_EQ(store->get(kInstalledKeyAccount).secret.view(), first.secret.view());

  // The entry is lost: start-up fails, makes no new key, and leaves the database file as it was.
  store->remove(kInstalledKeyAccount);
  const std::string before = test::file_bytes(db);
  {
    WebRun web(env, err());
    EXPECT_FALSE(web.running());
    EXPECT_NE(web.exit_code(), 0);
    // Compared as a whole, so the failure must print exactly this one line and nothing else on
    // stderr.
    EXPECT_EQ(web.stderr_text(),
              "database init failed: could not read key: the keyring holds no key for the existing database\n");
  }
  EXPECT_EQ(test::file_bytes(db), before);
  EXPECT_EQ(store->get(kInstalledKeyAccount).status, SecretStatus::not_found);
}

TEST_F(UnlockThroughWeb, WithoutSecretServiceInstalledFailsAndPortableStartsLocked) {
  // A socket path inside the test's own folder that is never created, so a connection to this bus
  // address fails.
  const std::string no_bus = "unix:path=" + (dir_ / "no-bus").string();
  EnvChanges env{{"DBUS_SESSION_BUS_ADDRESS", no_bus},
                 {"DISPLAY", std::nullopt},
                 {"VARNEL_DATA_DIR", std::nullopt},
                 {"HOME", (dir_ / "home").string()},
                 {"XDG_DATA_HOME", (dir_ / "xdg").string()}};
  {
    WebRun web(env, err());
    EXPECT_FALSE(web.running());
    EXPECT_NE(web.exit_code(), 0);
    // Only the first line is checked, and its ending is left open because the text after the
    // prefix comes from the failed connection. Without a newline, find gives npos and substr takes
    // the whole text.
    const std::string first_line = web.stderr_text().substr(0, web.stderr_text().find('\n'));
    EXPECT_TRUE(std::regex_match(first_line, std::regex("database init failed: secret store unavailable: .+")))
        << web.stderr_text();
  }
  // No key could be stored, so no database may be left behind either.
  EXPECT_FALSE(fs::exists(dir_ / "xdg" / "app.varnel.desktop" / "varnel.db"));

  // The same environment without a bus, now in portable mode, where the passphrase is enough to
  // open the data.
  env["VARNEL_DATA_DIR"] = (dir_ / "portable").string();
  WebRun web(env, err());
  ASSERT_TRUE(web.running()) << web.stderr_text();
  EXPECT_EQ(web.call("db_status"), status(true, true, true, false));
  // Remembering is best effort: the set-up still succeeds.
  EXPECT_EQ(web.call("db_setup_portable", pass("quiet harbour 1987", true)), kNull);
  // `remembered` stays false although remembering was asked for, so the page isn't told of a key
  // that was never stored.
  EXPECT_EQ(web.call("db_status"), status(true, false, false, false));
  // Unlike set-up, forgetting must report the missing service: a silent success would claim a
  // removal that nobody could check.
  const Json forget = web.call("db_forget_on_this_machine");
  ASSERT_TRUE(forget.contains("error")) << forget;
  EXPECT_TRUE(forget["error"].get<std::string>().starts_with("secret store unavailable: ")) << forget;
}

TEST_F(UnlockThroughWeb, MarkerBesideTheExecutableSelectsPortableUnlessTheVariableIsSet) {
  const fs::path app = dir_ / "app";
  fs::create_directories(app / "Varnel-Portable.txt");  // a folder counts as a marker too
  // The marker is looked for beside the running executable, so the test needs its own copy of the
  // program in a folder it can write to.
  fs::copy_file(VARNEL_WEB_BINARY, app / "varnel-web");
  fs::permissions(app / "varnel-web", fs::perms::owner_exec, fs::perm_options::add);
  {
    // A variable of blanks alone counts as not set, so the marker decides and the data goes to
    // app/data.
    WebRun web({{"VARNEL_DATA_DIR", "   "}}, err(), app / "varnel-web");
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(true, true, true, false));
  }
  EXPECT_TRUE(fs::is_directory(app / "data"));
  // Removed so that the last check can show that the second run did not make it again.
  fs::remove_all(app / "data");
  {
    // The marker is still there, but a real value in the variable wins over it.
    WebRun web({{"VARNEL_DATA_DIR", (dir_ / "chosen").string()}}, err(), app / "varnel-web");
    ASSERT_TRUE(web.running()) << web.stderr_text();
    EXPECT_EQ(web.call("db_status"), status(true, true, true, false));
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "chosen"));
  EXPECT_FALSE(fs::exists(app / "data"));
}

}  // namespace
}  // namespace varnel
