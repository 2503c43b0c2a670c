// Replacing the program file on Windows. A running .exe cannot be written or deleted, but it can
// be renamed: the old build is moved aside and the new one moved into its place, each move with
// MOVEFILE_WRITE_THROUGH, which returns once the rename is on the disk (NTFS journals its names,
// so there is no folder to sync). Every call takes the path's own UTF-16.

#include <sodium.h>
#include <windows.h>

#include <string>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "update/program_file.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

std::string cannot_replace(const fs::path& program, DWORD error) {
  return "The program file " + path_text(program) +
         " cannot be replaced: " + os_error_message(static_cast<int>(error)) +
         ". Update Varnel the way it was installed, or move it to a folder you can write to.";
}

// Letters and digits only, so the name never ends like a program (".exe").
std::wstring random_letters() {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) std::abort();  // libsodium cannot work at all on this machine
  std::wstring out;
  for (int i = 0; i < 12; ++i) out += kLetters[randombytes_uniform(sizeof kLetters / sizeof kLetters[0] - 1)];
  return out;
}

std::wstring staging_prefix(const fs::path& program) { return L"." + program.filename().native() + L".update-"; }
std::wstring aside_prefix(const fs::path& program) { return L"." + program.filename().native() + L".replaced-"; }

// A new file in the program's folder under `prefix` and random letters; the name is never one
// that exists.
HANDLE create_beside(const fs::path& program, const std::wstring& prefix, DWORD flags, fs::path& made, DWORD& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = program.parent_path() / (prefix + random_letters());
    // Others may read it, never delete or rename it while it is written.
    const HANDLE h = ::CreateFileW(made.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// A name beside `program` that nothing has: the file set aside is moved there.
fs::path free_name_beside(const fs::path& program, const std::wstring& prefix) {
  for (;;) {
    fs::path name = program.parent_path() / (prefix + random_letters());
    if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// A file just written is often opened for a moment by a virus scanner, which refuses the rename
// meanwhile: a few tries over a second before giving up.
bool move_in(const fs::path& from, const fs::path& to) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = ::GetLastError();
    if (attempt == 10 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
      ::SetLastError(error);
      return false;
    }
    ::Sleep(100);
  }
}

}  // namespace

std::expected<void, std::string> check_program_replaceable(const fs::path& program) {
  if (program.empty()) return std::unexpected(cannot_replace(program, ERROR_FILE_NOT_FOUND));
  const DWORD attributes = ::GetFileAttributesW(program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(cannot_replace(program, ::GetLastError()));
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return std::unexpected(cannot_replace(program, ERROR_INVALID_NAME));
  }
  // Windows answers "may I write here" only by trying: a file that goes when it is closed.
  fs::path probe;
  DWORD error = ERROR_ACCESS_DENIED;
  const HANDLE h = create_beside(program, staging_prefix(program), FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                 probe, error);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(cannot_replace(program, error));
  ::CloseHandle(h);
  return {};
}

void remove_replaced_program(const fs::path& program) {
  std::error_code ec;
  const std::wstring aside = aside_prefix(program);
  const std::wstring staging = staging_prefix(program);
  for (const auto& entry : fs::directory_iterator(program.parent_path(), ec)) {
    const std::wstring name = entry.path().filename().native();
    if (!name.starts_with(aside) && !name.starts_with(staging)) continue;
    // Refused while the old process still runs from it (or another Varnel writes its staging
    // file): the next start tries again.
    ::DeleteFileW(entry.path().c_str());
  }
}

std::expected<StagedProgram, std::string> StagedProgram::create(const fs::path& program) {
  if (auto ok = check_program_replaceable(program); !ok) return std::unexpected(ok.error());
  fs::path staging;
  DWORD error = ERROR_ACCESS_DENIED;
  const HANDLE h = create_beside(program, staging_prefix(program), FILE_ATTRIBUTE_NORMAL, staging, error);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(cannot_replace(program, error));
  return StagedProgram(program, staging, h);
}

StagedProgram::StagedProgram(fs::path program, fs::path staging, File file)
    : program_(std::move(program)), staging_(std::move(staging)), file_(file) {}

StagedProgram::StagedProgram(StagedProgram&& other) noexcept
    : program_(std::move(other.program_)),
      staging_(std::move(other.staging_)),
      file_(other.file_),
      installed_(other.installed_) {
  other.file_ = kNoFile;
  other.installed_ = true;  // nothing left for the moved-from one to remove
}

StagedProgram::~StagedProgram() {
  if (file_ != kNoFile) ::CloseHandle(file_);
  if (!installed_) ::DeleteFileW(staging_.c_str());
}

std::expected<void, std::string> StagedProgram::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected("the update could not be saved: " + os_error_text(static_cast<int>(::GetLastError())));
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

std::expected<void, std::string> StagedProgram::install() {
  if (!::FlushFileBuffers(file_)) return std::unexpected(cannot_replace(program_, ::GetLastError()));
  const bool closed = ::CloseHandle(file_) != 0;
  file_ = kNoFile;
  if (!closed) return std::unexpected(cannot_replace(program_, ::GetLastError()));

  const fs::path aside = free_name_beside(program_, aside_prefix(program_));
  if (!::MoveFileExW(program_.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(cannot_replace(program_, ::GetLastError()));
  }
  if (!move_in(staging_, program_)) {
    const DWORD error = ::GetLastError();
    // The old build goes back, so the program on disk stays whole.
    if (!::MoveFileExW(aside.c_str(), program_.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return std::unexpected(cannot_replace(program_, error) + " The previous build is kept as " + path_text(aside) +
                             ".");
    }
    return std::unexpected(cannot_replace(program_, error));
  }
  installed_ = true;
  // Refused while the old build still runs: remove_replaced_program takes it at the next start.
  ::DeleteFileW(aside.c_str());
  return {};
}

}  // namespace varnel
