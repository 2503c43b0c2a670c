#pragma once
// Test helpers for writes that must survive a full disk: a file-size limit that makes every
// write past it fail with EFBIG as a full disk would, the mode bits of an entry, and the names
// in a folder (to see that no temporary file was left behind).

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace varnel::test {

#ifndef _WIN32
// While alive, this process cannot write past `bytes` in any file; the write fails instead of
// the process being stopped by SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_handler_ = SIG_DFL;
};
#else
// Windows has no per-process file-size limit: the cases that need one are left out of the
// Windows run (cmake/windows_skips.cmake), and one that runs anyway fails here, not silently.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long) { ADD_FAILURE() << "no file-size limit on Windows"; }
};
#endif

// The permission bits of an entry (not following a link), or -1 when it cannot be read.
inline int mode_of(const std::filesystem::path& path) {
#ifndef _WIN32
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
#else
  // Windows keeps no POSIX modes; what the library makes of the read-only mark.
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return ec ? -1 : static_cast<int>(status.permissions() & std::filesystem::perms::mask);
#endif
}

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace varnel::test
