// The installed key against a keyring that is locked, that has another keyring as its default,
// or that stops answering: start-up says what is wrong and ends, the entry and the database are
// left as they were, no second key is ever made, and a signal ends a start-up that waits.
// These tests lock and stop the Secret Service, so they get one of their own: ctest runs this
// binary under tools/with-test-session.sh, inside the session the other tests share.

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "app/web_program.h"
#include "storage/keys.h"
#include "storage/secret_store.h"
#include "storage/test_database.h"

extern char** environ;

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLogin = "/org/freedesktop/secrets/collection/login";
constexpr const char* kSessionKeyring = "/org/freedesktop/secrets/collection/session";
constexpr const char* kLoginPassword = "testpass";  // tools/with-test-session.sh unlocks with it

// The Secret Service of this session, driven over D-Bus the way a desktop would: Lock, the
// default alias, and gnome-keyring's own unlock with the password (no prompt needed).
class Keyring {
 public:
  Keyring() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  ~Keyring() {
    if (bus_ != nullptr) g_object_unref(bus_);
  }
  Keyring(const Keyring&) = delete;
  Keyring& operator=(const Keyring&) = delete;

  // The service may still be taking its name when the first test starts.
  bool usable() {
    for (int i = 0; i < 100 && bus_ != nullptr; ++i) {
      if (daemon_pid(true) > 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void lock(const char* collection) {
    drop(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
              g_variant_new("(@ao)", g_variant_new_objv(&collection, 1))));
  }

  void unlock(const char* collection) {
    GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (opened == nullptr) return;
    const gchar* session = nullptr;
    GVariant* output = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kLoginPassword, std::strlen(kLoginPassword), 1), "text/plain");
    drop(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
              "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection, secret)));
    g_variant_unref(output);
    g_variant_unref(opened);
  }

  void set_default(const char* collection) {
    drop(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SetAlias",
              g_variant_new("(so)", "default", collection)));
  }

  // How many entries of the installed key there are: {unlocked, locked}.
  std::pair<std::size_t, std::size_t> installed_entries() {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", std::string(kSecretService).c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", std::string(kInstalledKeyAccount).c_str());
    GVariant* found = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                           g_variant_new("(a{ss})", &attributes));
    if (found == nullptr) return {99, 99};
    GVariant* unlocked = g_variant_get_child_value(found, 0);
    GVariant* locked = g_variant_get_child_value(found, 1);
    const std::pair<std::size_t, std::size_t> counts{g_variant_n_children(unlocked), g_variant_n_children(locked)};
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(found);
    return counts;
  }

  pid_t daemon_pid(bool quiet = false) {
    GVariant* r = call("/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                       g_variant_new("(s)", "org.freedesktop.secrets"), "org.freedesktop.DBus", quiet);
    if (r == nullptr) return -1;
    guint32 pid = 0;
    g_variant_get(r, "(u)", &pid);
    g_variant_unref(r);
    return static_cast<pid_t>(pid);
  }

 private:
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args,
                 const char* destination = "org.freedesktop.secrets", bool quiet = false) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus_, destination, path, interface, method, args, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
    if (error != nullptr) {
      if (!quiet) ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
    }
    return r;
  }
  static void drop(GVariant* v) {
    if (v != nullptr) g_variant_unref(v);
  }
  GDBusConnection* bus_;
};

// One run of varnel-web in installed mode with its own data folder.
class Program {
 public:
  Program(const fs::path& home, const fs::path& err) : err_(err) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (const auto eq = entry.find('='); eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env.erase("VARNEL_DATA_DIR");
    env["HOME"] = (home / "home").string();
    env["XDG_DATA_HOME"] = (home / "xdg").string();
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {VARNEL_WEB_BINARY, "--port", "0", "--no-open", nullptr};
    if (posix_spawn(&pid_, VARNEL_WEB_BINARY, &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // True once the program says it serves; false when it ended first.
  bool serving() {
    const int fd = std::exchange(stdout_, -1);
    return test::read_ready_line(fd).port > 0;
  }
  // The exit status once the program ends within `limit`.
  std::optional<int> ended_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  std::string stderr_text() const { return test::file_bytes(err_); }

 private:
  fs::path err_;
  pid_t pid_ = -1;
  int stdout_ = -1;
};

class LockedKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyring_.usable()) << "no Secret Service; run under tools/with-test-session.sh";
    clear_installed_key();
  }
  void TearDown() override {
    if (stopped_ > 0) ::kill(stopped_, SIGCONT);
    keyring_.set_default(kLogin);
    keyring_.unlock(kLogin);
    clear_installed_key();
  }
  void clear_installed_key() {
    auto store = make_system_secret_store();
    while (store->remove(kInstalledKeyAccount).status == SecretStatus::found) {
    }
  }
  fs::path db() const { return dir_ / "xdg" / "app.varnel.desktop" / "varnel.db"; }

  // A first start makes the key and the database; the key is answered.
  std::string first_start() {
    {
      Program program(dir_ / "", dir_ / "first.err");
      EXPECT_TRUE(program.serving()) << program.stderr_text();
      program.signal(SIGTERM);
      EXPECT_EQ(program.ended_within(10s), 0);
    }
    SecretLookup found = make_system_secret_store()->get(kInstalledKeyAccount);
    EXPECT_EQ(found.status, SecretStatus::found) << found.error;
    return std::string(found.secret.view());
  }

  // A start that must fail: its message, and nothing served.
  std::string failed_start() {
    Program program(dir_ / "", dir_ / "failed.err");
    EXPECT_FALSE(program.serving());
    EXPECT_EQ(program.ended_within(60s), 1);
    return program.stderr_text();
  }

  void stop_the_keyring() {
    stopped_ = keyring_.daemon_pid();
    ASSERT_GT(stopped_, 0);
    ::kill(stopped_, SIGSTOP);
  }

  test::TempDir dir_;
  Keyring keyring_;
  pid_t stopped_ = -1;
};

constexpr const char* kLockedMessage = "database init failed: secret store unavailable: the keyring is locked\n";

TEST_F(LockedKeyring, HoldingTheKeyEndsStartUpAndChangesNothing) {
  const std::string key = first_start();
  const std::string before = test::file_bytes(db());
  keyring_.lock(kLogin);

  EXPECT_EQ(failed_start(), kLockedMessage);
  EXPECT_EQ(keyring_.installed_entries(), std::make_pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(test::file_bytes(db()), before);
  keyring_.unlock(kLogin);
  EXPECT_EQ(make_system_secret_store()->get(kInstalledKeyAccount).secret.view(), key);
}

// The key sits in the locked login keyring while another, open keyring is the default: no
// second entry with a new key is made there.
TEST_F(LockedKeyring, WithAnotherKeyringAsDefaultMakesNoSecondKey) {
  const std::string key = first_start();
  const std::string before = test::file_bytes(db());
  keyring_.lock(kLogin);
  keyring_.set_default(kSessionKeyring);

  EXPECT_EQ(failed_start(), kLockedMessage);
  EXPECT_EQ(keyring_.installed_entries(), std::make_pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(test::file_bytes(db()), before);
  keyring_.unlock(kLogin);
  EXPECT_EQ(make_system_secret_store()->get(kInstalledKeyAccount).secret.view(), key);
}

TEST_F(LockedKeyring, AtTheFirstStartMakesNoKeyAndNoDatabase) {
  keyring_.lock(kLogin);
  EXPECT_EQ(failed_start(), kLockedMessage);
  EXPECT_EQ(keyring_.installed_entries(), std::make_pair(std::size_t{0}, std::size_t{0}));
  EXPECT_FALSE(fs::exists(db()));
}

TEST_F(LockedKeyring, IsReportedAsLockedNotAsMissingAndAnAddNeverReplaces) {
  auto store = make_system_secret_store({.call = 10s, .prompt = 10s});
  ASSERT_EQ(store->add(kInstalledKeyAccount, "the real key").status, SecretStatus::found);
  EXPECT_EQ(store->add(kInstalledKeyAccount, "a new key").status, SecretStatus::exists);
  keyring_.lock(kLogin);

  const SecretLookup locked = store->get(kInstalledKeyAccount);
  EXPECT_EQ(locked.status, SecretStatus::unavailable);
  EXPECT_EQ(locked.error, "the keyring is locked");
  const SecretChange add = store->add(kInstalledKeyAccount, "a new key");
  EXPECT_EQ(add.status, SecretStatus::unavailable);
  EXPECT_EQ(add.error, "the keyring is locked");
  EXPECT_EQ(store->remove(kInstalledKeyAccount).status, SecretStatus::unavailable);

  keyring_.unlock(kLogin);
  EXPECT_EQ(store->get(kInstalledKeyAccount).secret.view(), "the real key");
  EXPECT_EQ(keyring_.installed_entries(), std::make_pair(std::size_t{1}, std::size_t{0}));
}

TEST_F(LockedKeyring, ThatStopsAnsweringIsGivenUpAtTheDeadline) {
  auto store = make_system_secret_store({.call = 300ms, .prompt = 300ms});
  stop_the_keyring();
  const auto started = std::chrono::steady_clock::now();
  const SecretLookup silent = store->get(kInstalledKeyAccount);
  EXPECT_EQ(silent.status, SecretStatus::unavailable);
  EXPECT_EQ(silent.error, "the keyring did not answer in time");
  EXPECT_EQ(store->add(kInstalledKeyAccount, "a key").error, "the keyring did not answer in time");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// Before, the stop signals stayed blocked until the server was up: only SIGKILL ended a start
// that waited on the keyring.
TEST_F(LockedKeyring, SignalEndsAStartUpThatWaitsOnTheKeyring) {
  stop_the_keyring();
  Program program(dir_ / "", dir_ / "waiting.err");
  EXPECT_EQ(program.ended_within(1s), std::nullopt);  // waiting on the keyring
  program.signal(SIGTERM);
  EXPECT_EQ(program.ended_within(5s), 1);
  EXPECT_EQ(program.stderr_text(), "varnel-web: stopped during start-up\n");
  EXPECT_FALSE(fs::exists(db()));
}

}  // namespace
}  // namespace varnel
