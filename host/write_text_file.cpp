/*
 * Writes text to a file, replacing what was there, and reports failure as a sentence. The path
 * checks come before the open because opening already empties an existing file.
 */
#include "host/write_text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "bridge/os_error.h"

namespace varnel {

namespace {

// True for empty text too, which is how an empty path is refused.
bool only_white_space(std::string_view s) {
  for (unsigned char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents) {
  if (only_white_space(path)) return std::unexpected(std::string("no file path provided"));
  // A root ("/", "//") has nothing below it to name a file.
  if (std::filesystem::path(path).relative_path().empty()) return std::unexpected(std::string("invalid file path"));
  // c_str() would end at the zero and open a different, shorter path.
  if (path.find('\0') != std::string::npos) return std::unexpected("could not write file: " + os_error_text(EINVAL));

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected("could not write file: " + os_error_text(errno));
  const char* p = contents.data();
  std::size_t left = contents.size();
  // One write may take just part of the text, so the loop goes on from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, as close may change errno.
      const int err = errno;
      ::close(fd);
      return std::unexpected("could not write file: " + os_error_text(err));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing.
  if (::close(fd) != 0) return std::unexpected("could not write file: " + os_error_text(errno));
  return {};
}

}  // namespace varnel
