/*
 * Takes an exclusive flock on the lock file of a data folder and ties it to a FolderLock, whose
 * destructor or move assignment closes the descriptor and so drops the lock. lock_data_folder
 * creates a missing lock file, does not wait for another holder, and names the folder in its
 * failures.
 */
#include "storage/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "storage/durable_file.h"

namespace varnel {

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (file_ != -1) ::close(static_cast<int>(file_));
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (file_ != -1) ::close(static_cast<int>(file_));
}

std::expected<FolderLock, std::string> lock_data_folder(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kLockFileName;
  // Close-on-exec: a restarted program must not inherit the lock it is about to take again.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) return std::unexpected(lock_failure(folder, std::generic_category().message(errno)));
  // Owns fd from here on, so the error returns below close it.
  FolderLock lock(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return std::unexpected("another Varnel is already using this data folder (" + folder.string() + ")");
    }
    return std::unexpected(lock_failure(folder, std::generic_category().message(errno)));
  }
  return lock;
}

}  // namespace varnel
