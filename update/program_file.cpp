/*
 * Replaces the program file on POSIX systems by way of a hidden staging file in the same folder,
 * which keeps the final rename within one directory. A StagedProgram owns the open descriptor and
 * the staging file from create() on; write() fills it and install() must come last, since it
 * closes the descriptor. If the object goes away without a successful install, its destructor
 * deletes the staging file.
 */
#include "update/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "bridge/os_error.h"

namespace varnel {
namespace {

std::string cannot_replace(const std::filesystem::path& program, int error) {
  return "The program file " + program.string() + " cannot be replaced: " + os_error_message(error) +
         ". Update Varnel the way it was installed, or move it to a folder you can write to.";
}

}  // namespace

std::expected<void, std::string> check_program_replaceable(const std::filesystem::path& program) {
  struct stat st {};
  if (program.empty() || ::stat(program.c_str(), &st) != 0) return std::unexpected(cannot_replace(program, errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(cannot_replace(program, EINVAL));
  // A rename needs write access to the folder, not to the file.
  if (::access(program.parent_path().c_str(), W_OK | X_OK) != 0) return std::unexpected(cannot_replace(program, errno));
  return {};
}

void remove_replaced_program(const std::filesystem::path&) {}

std::expected<StagedProgram, std::string> StagedProgram::create(const std::filesystem::path& program) {
  if (auto ok = check_program_replaceable(program); !ok) return std::unexpected(ok.error());
  // Not executable until it has been verified and installed.
  std::string name = (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
  // mkostemp writes its random letters over the six X's, so it needs a writable, zero-terminated
  // copy. For /opt/varnel the result looks like /opt/.varnel.update-a1B2c3.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(cannot_replace(program, errno));
  return StagedProgram(program, std::filesystem::path(buffer.data()), fd);
}

StagedProgram::StagedProgram(std::filesystem::path program, std::filesystem::path staging, File file)
    : program_(std::move(program)), staging_(std::move(staging)), file_(file) {}

StagedProgram::StagedProgram(StagedProgram&& other) noexcept
    : program_(std::move(other.program_)),
      staging_(std::move(other.staging_)),
      file_(other.file_),
      installed_(other.installed_) {
  // The descriptor is a plain int that the move only copies. Left in place, it would be closed
  // twice, the second time perhaps after the number had gone to another file.
  other.file_ = kNoFile;
  other.installed_ = true;  // nothing left for the moved-from one to remove
}

StagedProgram::~StagedProgram() {
  if (file_ >= 0) ::close(file_);
  if (!installed_) ::unlink(staging_.c_str());
}

// One call may take only part of the bytes: if 5000 of 8192 are written, the next pass sends the
// remaining 3192. After an error the file may hold part of `bytes`.
std::expected<void, std::string> StagedProgram::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("the update could not be saved: " + os_error_text(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> StagedProgram::install() {
  struct stat st {};
  // Keeps the old program's permission bits and adds full owner access, so 0644 becomes 0744. If
  // the program cannot be read, 0755 is used.
  const mode_t mode = ::stat(program_.c_str(), &st) == 0 ? (st.st_mode & 0777) | 0700 : 0755;
  // The contents must be on disk before the rename, or a crash could leave the program's name on
  // an incomplete file.
  if (::fchmod(file_, mode) != 0 || ::fsync(file_) != 0) return std::unexpected(cannot_replace(program_, errno));
  ::close(file_);
  // Cleared before the rename, so a failed rename does not make the destructor close it again.
  file_ = kNoFile;
  if (::rename(staging_.c_str(), program_.c_str()) != 0) return std::unexpected(cannot_replace(program_, errno));
  installed_ = true;
  // The rename itself reaches the disk only with its folder.
  if (const int dir = ::open(program_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace varnel
