// Every file operation of a backup export, an import (with its safety snapshot) and a revert is
// made to fail in turn, once and from then on: afterwards the data folder opens and holds the
// state before or the state after, never a mix and never an unreadable file, and a backup file
// is either whole or absent.
//
// The failing calls are this binary's own definitions of the C library's file functions, which
// every caller in the process reaches first (the engine's I/O, std::filesystem, ours). They pass
// straight through unless armed, and when armed count only calls on files in the sweep folder.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/backup_test_support.h"
#include "backup/snapshot.h"
#include "storage/database.h"
#include "storage/file_fault_test_support.h"

namespace varnel::test {
namespace {

struct Fault {
  bool armed = false;
  std::string folder;  // only calls on paths under it count
  long fail_at = 0;    // 1-based number of the call that fails
  bool persistent = false;
  long calls = 0;
  long failed = 0;
};
Fault g_fault;
thread_local bool g_inside = false;  // the checks below call the C library themselves

bool under_folder(const char* path) {
  if (path == nullptr) return false;
  std::string p = path;
  if (!p.starts_with("/")) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    p = std::string(cwd) + "/" + p;
  }
  return p.starts_with(g_fault.folder);
}

bool fd_under_folder(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::string(target).starts_with(g_fault.folder);
}

// True when this call must fail (errno set).
bool should_fail(bool relevant, int error) {
  if (!g_fault.armed || g_inside || !relevant) return false;
  const long n = ++g_fault.calls;
  if (n == g_fault.fail_at || (g_fault.persistent && n > g_fault.fail_at)) {
    ++g_fault.failed;
    errno = error;
    return true;
  }
  return false;
}

bool path_fails(const char* path, int error) {
  if (!g_fault.armed || g_inside) return false;
  g_inside = true;
  const bool relevant = under_folder(path);
  g_inside = false;
  return should_fail(relevant, error);
}

bool fd_fails(int fd, int error) {
  if (!g_fault.armed || g_inside) return false;
  g_inside = true;
  const bool relevant = fd_under_folder(fd);
  g_inside = false;
  return should_fail(relevant, error);
}

template <class F>
F next(const char* name) {
  static_assert(sizeof(F) == sizeof(void*));
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace varnel::test

using varnel::test::fd_fails;
using varnel::test::next;
using varnel::test::path_fails;

extern "C" {

// open and open64 differ only in the name of the function they pass on to.
static int checked_open(const char* real_name, const char* path, int flags, va_list args) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0;
  if (writes && path_fails(path, EIO)) return -1;
  const auto real = next<int (*)(const char*, int, ...)>(real_name);
  return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = checked_open("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = checked_open("open64", path, flags, args);
  va_end(args);
  return fd;
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (fd > 2 && fd_fails(fd, ENOSPC)) return -1;
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (fd_fails(fd, ENOSPC)) return -1;
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  if (fd_fails(fd, ENOSPC)) return -1;
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return real(fd, buf, n, offset);
}

int fsync(int fd) {
  if (fd_fails(fd, EIO)) return -1;
  static const auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (fd_fails(fd, EIO)) return -1;
  static const auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}

int ftruncate64(int fd, off64_t length) {
  if (fd_fails(fd, EIO)) return -1;
  static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
  return real(fd, length);
}

int rename(const char* from, const char* to) {
  if (path_fails(from, EIO)) return -1;
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int link(const char* from, const char* to) {
  if (path_fails(from, EIO)) return -1;
  static const auto real = next<int (*)(const char*, const char*)>("link");
  return real(from, to);
}

// std::filesystem::remove goes through remove(), whose unlink inside the C library is not
// reached from here.
int remove(const char* path) {
  if (path_fails(path, EIO)) return -1;
  static const auto real = next<int (*)(const char*)>("remove");
  return real(path);
}

int unlink(const char* path) {
  if (path_fails(path, EIO)) return -1;
  static const auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}

}  // extern "C"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

class Armed {
 public:
  Armed(const fs::path& folder, long fail_at, bool persistent) {
    g_fault = Fault{true, folder.string(), fail_at, persistent, 0, 0};
  }
  ~Armed() { g_fault.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

// The state of a data folder as a fresh start would find it.
std::string judge(const fs::path& db_path) {
  if (!fs::exists(db_path)) return "database missing";
  auto opened = open_database(db_path, kLiveKey);
  if (!opened) return "does not open: " + opened.error();
  if (one(opened->get(), "PRAGMA integrity_check") != "ok") return "integrity check failed";
  if (one(opened->get(), "PRAGMA foreign_key_check") != "<no row>") return "foreign keys broken";
  return "books=" + one(opened->get(), "SELECT count(*) FROM book") +
         " txns=" + one(opened->get(), "SELECT count(*) FROM transaction_");
}

// A backup file is whole (opens with its passphrase and holds every book) or absent.
std::string judge_backup(const fs::path& file, const std::string& whole) {
  if (!fs::exists(file)) return "absent";
  auto opened = open_with_passphrase(file, kPassphrase);
  const std::string books = one(opened->db, "SELECT count(*) FROM book");
  return books == whole ? "whole" : "broken: " + books;
}

void copy_folder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

std::unique_ptr<StorageState> open_state(const fs::path& folder) {
  auto state = std::make_unique<StorageState>();
  state->db_path = folder / "varnel.db";
  auto opened = open_database(state->db_path, kLiveKey);
  if (!opened) throw std::runtime_error(opened.error());
  **state->connection.lock() = std::move(*opened);
  **state->current_key.lock() = SecretText(kLiveKey);
  return state;
}

enum class Op { backup, import, revert };

struct Sweep {
  long calls = 0;
  int runs = 0;
  int failures_seen = 0;
};

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_books(source.db());
    ASSERT_TRUE(backup_database(*source.state, backup_file.string(), SecretText(kPassphrase)).has_value());
    LiveStore target("pristine");
    exec(target.db(),
         "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', 'personal', 1, 1)");
    target.state.reset();
    copy_folder(target.dir.path(), pristine);
    // The state after a whole import, snapshot included: where a revert starts.
    copy_folder(pristine, work);
    {
      auto state = open_state(work);
      ASSERT_TRUE(import_database(*state, backup_file.string(), SecretText(kPassphrase), " (i)").has_value());
    }
    copy_folder(work, imported);
    none = judge(pristine / "varnel.db");
    all = judge(imported / "varnel.db");
    ASSERT_NE(none, all);
  }

  // Runs `op` on a fresh copy of its starting folder with the `fail_at`-th file call failing.
  // Returns the number of counted calls and whether the operation reported success.
  std::pair<long, bool> run(Op op, long fail_at, bool persistent) {
    copy_folder(op == Op::revert ? imported : pristine, work);
    fs::remove(dest);
    if (op == Op::backup) fs::copy_file(earlier_backup, dest);
    auto state = open_state(work);
    bool ok = false;
    long calls = 0;
    {
      const Armed armed(root.path(), fail_at, persistent);
      switch (op) {
        case Op::backup:
          ok = backup_database(*state, dest.string(), SecretText(kPassphrase)).has_value();
          break;
        case Op::import:
          ok = import_database(*state, backup_file.string(), SecretText(kPassphrase), " (i)").has_value();
          break;
        case Op::revert:
          ok = revert_to_snapshot(*state).has_value();
          break;
      }
      calls = g_fault.calls;
    }
    state.reset();
    return {calls, ok};
  }

  Sweep sweep(Op op) {
    Sweep s;
    const auto [total, whole_ok] = run(op, 0, false);
    EXPECT_TRUE(whole_ok);
    s.calls = total;
    // Every call with VARNEL_FULL_SWEEP set (the figures in the notes); otherwise a spread of
    // calls and the last few, where the renames and syncs are, to keep the test run short.
    const bool full = std::getenv("VARNEL_FULL_SWEEP") != nullptr;
    const long stride = full ? 1 : std::max(1L, total / 4);
    for (long at = 1; at <= total; ++at) {
      if (at % stride != 0 && at <= total - 4) continue;
      for (const bool persistent : {false, true}) {
        SCOPED_TRACE("call " + std::to_string(at) + (persistent ? " and on" : " once"));
        const auto [calls, ok] = run(op, at, persistent);
        ++s.runs;
        if (!ok) ++s.failures_seen;
        const std::string state = judge(work / "varnel.db");
        switch (op) {
          case Op::backup: {
            EXPECT_EQ(state, none);
            // The destination holds the earlier backup or the whole new one, never a part. (A
            // folder sync that fails after the rename reports failure over a whole new file.)
            const std::string file = judge_backup(dest, "1");
            if (ok) {
              EXPECT_EQ(file, "whole");
            } else {
              EXPECT_TRUE(file == "whole" || file_bytes(dest) == file_bytes(earlier_backup)) << file;
            }
            // A partial file is removed, unless removing is what fails: then a hidden temporary
            // stays beside the destination, never in its place.
            std::set<std::string> names = names_in(root.path());
            std::erase_if(names, [](const std::string& n) { return n.starts_with(".out.varnelbackup."); });
            EXPECT_EQ(names, (std::set<std::string>{"imported", "out.varnelbackup", "pristine", "work"}));
            for (const auto& e : fs::directory_iterator(root.path())) {
              if (e.path().filename().string().starts_with(".out.varnelbackup.")) fs::remove(e.path());
            }
            break;
          }
          case Op::import:
            EXPECT_TRUE(state == none || state == all) << state;
            if (ok) {
              EXPECT_EQ(state, all);
            }
            break;
          case Op::revert:
            EXPECT_TRUE(state == none || state == all) << state;
            if (ok) {
              EXPECT_EQ(state, none);
            }
            // Nothing lost: whichever state is live, the other one is still on disk.
            if (state == all) {
              EXPECT_TRUE(fs::exists(work / "varnel-presnapshot.db")) << "snapshot gone, revert not done";
            }
            break;
        }
      }
    }
    std::printf("[ sweep    ] %s: %ld file calls, %d runs, %d reported failures\n",
                op == Op::backup ? "backup" : op == Op::import ? "import" : "revert", s.calls, s.runs,
                s.failures_seen);
    return s;
  }

  LiveStore source{"source"};
  ScratchDir root{"sweep"};
  fs::path backup_file = root.root() / "in.varnelbackup";
  fs::path pristine = root / "pristine";
  fs::path imported = root / "imported";
  fs::path work = root / "work";
  fs::path dest = root / "out.varnelbackup";
  fs::path earlier_backup = backup_file;  // a whole earlier backup sits at the destination
  std::string none;
  std::string all;
};

TEST_F(FaultSweep, BackupExport) { EXPECT_GT(sweep(Op::backup).calls, 5); }
TEST_F(FaultSweep, ImportWithItsSnapshot) { EXPECT_GT(sweep(Op::import).calls, 5); }
TEST_F(FaultSweep, Revert) { EXPECT_GT(sweep(Op::revert).calls, 3); }

}  // namespace
}  // namespace varnel::test
