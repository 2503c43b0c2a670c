#pragma once
// One program per data folder. Two programs on one folder could both set it up, and the second
// would overwrite the key file of the first while the first keeps writing a database whose salt
// is gone; so the folder is locked for the program's whole life, with an exclusive lock on a
// lock file beside the database (flock; LockFileEx on Windows). The lock goes with the process,
// however it ends.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/path_text.h"

namespace varnel {

inline constexpr std::string_view kLockFileName = "varnel.lock";

class FolderLock {
 public:
  // The open lock file: a descriptor, or a Windows HANDLE; -1 is none.
  using Native = std::intptr_t;
  FolderLock() = default;
  explicit FolderLock(Native file) : file_(file) {}
  FolderLock(FolderLock&& other) noexcept : file_(std::exchange(other.file_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return file_ != -1; }

 private:
  Native file_ = -1;
};

// Takes the lock without waiting. Fails with "another Varnel is already using this data folder
// ({folder})" when another program holds it, or "could not lock data dir: {reason} ({folder})".
// The folder is named in every failure: the person reading it may not know which one is in use.
inline std::string lock_failure(const std::filesystem::path& folder, std::string_view reason) {
  return "could not lock data dir: " + std::string(reason) + " (" + path_text(folder) + ")";
}

std::expected<FolderLock, std::string> lock_data_folder(const std::filesystem::path& folder);

}  // namespace varnel
