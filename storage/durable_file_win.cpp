// Durable writes on Windows. A file is flushed with FlushFileBuffers where Linux fsyncs it, and
// a name is replaced with MoveFileExW(MOVEFILE_WRITE_THROUGH), which returns once the rename is
// on the disk: NTFS journals its names, so there is no folder to sync. Windows has no file
// modes; the per-user data folder and the folders' inherited permissions stand in for them.

#include <windows.h>

#include <limits>
#include <string>
#include <system_error>

#include "storage/durable_file.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

std::unexpected<int> fail(DWORD error) { return std::unexpected(static_cast<int>(error)); }
std::unexpected<int> fail_last() { return fail(::GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool close() {
    if (!valid()) return true;
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::expected<void, int> write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return fail_last();
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::expected<void, int> sync_file(const fs::path& path) {
  // Flushing needs write access; nothing is written.
  Handle h(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!h.valid()) return fail_last();
  if (!::FlushFileBuffers(h.get())) return fail_last();
  return {};
}

std::expected<void, int> sync_folder_of(const fs::path&) { return {}; }

std::expected<void, int> move_into_place(const fs::path& from, const fs::path& to, bool refuse_existing) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (refuse_existing ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
  const DWORD error = ::GetLastError();
  // A read-only file is replaced as on Linux, where only the folder's permission counts.
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (refuse_existing || error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      !::SetFileAttributesW(to.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
    return fail(error);
  }
  if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
  const DWORD again = ::GetLastError();
  ::SetFileAttributesW(to.c_str(), attributes);
  return fail(again);
}

std::expected<void, int> replace_file(const fs::path& path, std::string_view bytes, const ReplaceOptions& options) {
  const fs::path target = final_target(path);
  if (options.refuse_existing) {
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) return fail(ERROR_FILE_EXISTS);
  }
  const fs::path temporary = temporary_sibling(target);
  Handle h(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return fail_last();
  auto written = write_all(h.get(), bytes);
  if (written && !::FlushFileBuffers(h.get())) written = fail_last();
  if (!h.close() && written) written = fail_last();
  if (!written) {
    ::DeleteFileW(temporary.c_str());
    return written;
  }
  if (auto moved = move_into_place(temporary, target, options.refuse_existing); !moved) {
    ::DeleteFileW(temporary.c_str());
    return moved;
  }
  return {};
}

std::expected<void, int> create_private_folders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    if (part.empty() || !built.has_relative_path()) continue;
    if (::CreateDirectoryW(built.c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    // A share name or a drive answers with other errors than "exists"; what counts is a folder.
    std::error_code ec;
    if (fs::is_directory(built, ec)) continue;
    if (error == ERROR_ALREADY_EXISTS) return fail(ERROR_DIRECTORY);
    return fail(error);
  }
  return {};
}

std::expected<std::string, int> read_whole_file(const fs::path& path) {
  Handle h(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!h.valid()) return fail_last();
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) return fail_last();
    if (n == 0) break;
    text.append(buffer, n);
  }
  return text;
}

std::expected<void, int> rename_entry(const fs::path& from, const fs::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail_last();
  return {};
}

std::expected<void, int> link_entry(const fs::path& existing, const fs::path& link) {
  if (!::CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) return fail_last();
  return {};
}

}  // namespace varnel
