// Replacing the program file on Windows. A running program's file cannot be replaced, but it
// can be renamed: the old build steps aside under a name beside it and the new one moves into
// its place, both with MOVEFILE_WRITE_THROUGH. File modes mean nothing here.

#include <windows.h>

#include <array>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "host/program_file.h"
#include "storage/keys.h"

namespace varnel {
namespace {

std::string cannot_replace(const std::filesystem::path& program, int error) {
  return "The program file " + path_text(program) + " cannot be replaced: " + os_error_message(error) +
         ". Update Varnel the way it was installed, or move it to a folder you can write to.";
}

std::wstring random_tag() {
  std::array<unsigned char, 6> random{};
  (void)secure_random(random);
  std::wstring tag;
  for (const unsigned char b : random) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    tag.push_back(kDigits[b >> 4]);
    tag.push_back(kDigits[b & 0x0F]);
  }
  return tag;
}

std::filesystem::path beside(const std::filesystem::path& program, const std::wstring& suffix) {
  return program.parent_path() / (L"." + program.filename().native() + suffix);
}

HANDLE handle_of(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

std::expected<void, std::string> check_program_replaceable(const std::filesystem::path& program) {
  if (program.empty()) return std::unexpected(cannot_replace(program, ERROR_FILE_NOT_FOUND));
  const DWORD attributes = ::GetFileAttributesW(program.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(cannot_replace(program, last_os_error()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::unexpected(cannot_replace(program, ERROR_DIRECTORY));
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return std::unexpected(cannot_replace(program, ERROR_ACCESS_DENIED));
  return {};
}

std::expected<StagedProgram, std::string> StagedProgram::create(const std::filesystem::path& program) {
  if (auto ok = check_program_replaceable(program); !ok) return std::unexpected(ok.error());
  // Creating the staging file is also the test that the folder takes new files.
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path staging = beside(program, L".update-" + random_tag());
    const HANDLE h = ::CreateFileW(staging.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return StagedProgram(program, staging, reinterpret_cast<Native>(h));
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt == 100) return std::unexpected(cannot_replace(program, static_cast<int>(error)));
  }
}

StagedProgram::StagedProgram(std::filesystem::path program, std::filesystem::path staging, Native file)
    : program_(std::move(program)), staging_(std::move(staging)), file_(file) {}

StagedProgram::StagedProgram(StagedProgram&& other) noexcept
    : program_(std::move(other.program_)),
      staging_(std::move(other.staging_)),
      file_(other.file_),
      installed_(other.installed_) {
  other.file_ = -1;
  other.installed_ = true;  // nothing left for the moved-from one to remove
}

StagedProgram::~StagedProgram() {
  if (file_ != -1) ::CloseHandle(handle_of(file_));
  if (!installed_) ::DeleteFileW(staging_.c_str());
}

std::expected<void, std::string> StagedProgram::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle_of(file_), bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected("the update could not be saved: " + os_error_text(last_os_error()));
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

std::expected<void, std::string> StagedProgram::install() {
  if (!::FlushFileBuffers(handle_of(file_))) return std::unexpected(cannot_replace(program_, last_os_error()));
  ::CloseHandle(handle_of(file_));
  file_ = -1;
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(staging_.c_str(), program_.c_str(), kReplace)) {
    installed_ = true;
    return {};
  }
  // The program is running: its file steps aside first. The old build stays there until a
  // later update replaces it.
  const std::filesystem::path previous = beside(program_, L".previous");
  if (!::MoveFileExW(program_.c_str(), previous.c_str(), kReplace)) {
    return std::unexpected(cannot_replace(program_, last_os_error()));
  }
  if (!::MoveFileExW(staging_.c_str(), program_.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const int error = last_os_error();
    ::MoveFileExW(previous.c_str(), program_.c_str(), MOVEFILE_WRITE_THROUGH);
    return std::unexpected(cannot_replace(program_, error));
  }
  installed_ = true;
  return {};
}

}  // namespace varnel
