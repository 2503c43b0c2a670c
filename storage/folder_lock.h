#pragma once
// One program per data folder. Two programs on one folder could both set it up, and the second
// would overwrite the key file of the first while the first keeps writing a database whose salt
// is gone; so the folder is locked for the program's whole life, with flock on a lock file
// beside the database. The lock goes with the process, however it ends.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace varnel {

inline constexpr std::string_view kLockFileName = "varnel.lock";

class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(int fd) : fd_(fd) {}
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Takes the lock without waiting. Fails with "another Varnel is already using this data folder
// ({folder})" when another program holds it, or "could not lock data dir: {reason}".
std::expected<FolderLock, std::string> lock_data_folder(const std::filesystem::path& folder);

}  // namespace varnel
