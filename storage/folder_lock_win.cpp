// The data folder lock on Windows: LockFileEx on the lock file, exclusive and without waiting.
// The system drops the lock when the handle closes or the process ends.

#include <windows.h>

#include <utility>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/folder_lock.h"

namespace varnel {

namespace {

void release(FolderLock::Native file) {
  if (file != -1) ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release(file_);
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() { release(file_); }

std::expected<FolderLock, std::string> lock_data_folder(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kLockFileName;
  // Not inherited: a restarted program must not hold the lock it is about to take again.
  const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(lock_failure(folder, os_error_message(last_os_error())));
  FolderLock lock(reinterpret_cast<FolderLock::Native>(h));
  OVERLAPPED at{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) {
      return std::unexpected("another Varnel is already using this data folder (" + path_text(folder) + ")");
    }
    return std::unexpected(lock_failure(folder, os_error_message(static_cast<int>(error))));
  }
  return lock;
}

}  // namespace varnel
