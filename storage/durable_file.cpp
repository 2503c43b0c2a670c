/*
 * Writes, syncs, renames, links and reads files through POSIX calls, and hands each failure back
 * as an errno value. The main path is replace_file, which fills and syncs a temporary file beside
 * the target and passes it to move_into_place for the rename and the folder sync. That order
 * matters: a name must not point to new content before the content is on the disk. Since a later
 * call can overwrite errno, it is copied before any cleanup runs.
 */
#include "storage/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace varnel {

namespace fs = std::filesystem;

namespace {

std::unexpected<int> fail(int error) { return std::unexpected(error); }

// A bare name such as "a.db" has an empty parent, and opening an empty path fails, so the current
// folder is named explicitly.
fs::path folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// A read-only descriptor is enough for fsync. O_DIRECTORY in flags makes the open fail on anything
// but a folder, and also selects the errors forgiven below.
std::expected<void, int> sync_fd_of(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return fail(errno);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename itself has still happened.
  if (rc != 0 && !((flags & O_DIRECTORY) != 0 && (error == EINVAL || error == ENOTSUP))) return fail(error);
  return {};
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with the
    // other 6. EINTR means nothing was written, so the same bytes are tried again.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::expected<void, int> sync_file(const fs::path& path) { return sync_fd_of(path, 0); }

std::expected<void, int> sync_folder_of(const fs::path& path) { return sync_fd_of(folder_of(path), O_DIRECTORY); }

std::expected<void, int> move_into_place(const fs::path& from, const fs::path& to, bool refuse_existing) {
  if (refuse_existing) {
    // The kernel checks and renames in one step, so no entry can appear at the target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      // File systems without the flag: the data folder lock already keeps other programs of ours
      // away, so a check before the plain rename is what is left to do.
      if (error != EINVAL && error != ENOSYS) return fail(error);
      std::error_code ec;
      // symlink_status does not follow links, so a dangling link counts as an entry. A status that
      // cannot be read is refused too.
      if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return fail(EEXIST);
      if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno);
    }
  } else if (::rename(from.c_str(), to.c_str()) != 0) {
    return fail(errno);
  }
  return sync_folder_of(to);
}

std::expected<void, int> replace_file(const fs::path& path, std::string_view bytes, const ReplaceOptions& options) {
  const fs::path target = final_target(path);
  if (options.refuse_existing) {
    std::error_code ec;
    // An early refusal before anything is written; move_into_place checks again at the rename.
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) return fail(EEXIST);
  }
  const fs::path temporary = temporary_sibling(target);
  // O_EXCL makes the open fail if the name is already taken, so another file is never written
  // over.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
  if (fd < 0) return fail(errno);
  const auto discard = [&](int error) {
    ::unlink(temporary.c_str());
    return fail(error);
  };
  struct stat existing{};
  // The rename puts a new file in place of the old, so the permission bits must be copied. An
  // existing 0640 stays 0640 whatever options.mode says, and fchmod is not subject to the umask.
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    (void)::fchmod(fd, existing.st_mode & 07777);
  }
  auto written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = fail(errno);
  // The descriptor is closed even after a failed write, but the first error is the one kept.
  if (::close(fd) != 0 && written) written = fail(errno);
  if (!written) return discard(written.error());
  if (auto moved = move_into_place(temporary, target, options.refuse_existing); !moved) {
    // After a rename whose folder sync failed the name is already gone and this does nothing.
    ::unlink(temporary.c_str());
    return moved;
  }
  return {};
}

std::expected<std::string, int> read_whole_file(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(errno);
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) return fail(error);
  return text;
}

std::expected<void, int> rename_entry(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno);
  return {};
}

std::expected<void, int> link_entry(const fs::path& existing, const fs::path& link) {
  if (::link(existing.c_str(), link.c_str()) != 0) return fail(errno);
  return {};
}

// Builds the path one part at a time: "/a/b" gives "/", "/a" and "/a/b". The root and the empty
// part after a trailing slash are skipped.
std::expected<void, int> create_private_folders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    if (part == built.root_path() || part.empty()) continue;
    if (::mkdir(built.c_str(), kPrivateFolderMode) == 0) continue;
    const int error = errno;
    if (error != EEXIST) return fail(error);
    std::error_code ec;
    // EEXIST may also mean a plain file has the name. A link to a folder passes, because
    // is_directory follows it.
    if (!fs::is_directory(built, ec)) return fail(ENOTDIR);
  }
  return {};
}

}  // namespace varnel
