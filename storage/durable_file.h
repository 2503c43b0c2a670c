#pragma once
// Writing files so that a full disk, a crash or a power cut leaves either what was there before
// or the complete new file, never a mix: the bytes go to a new file beside the target, which is
// synced, renamed over the target, and the folder synced. Failures answer the platform's error
// number (errno; a system error code on Windows, where file modes mean nothing and are not set);
// each caller words its own message.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// Modes of what the program creates in its data folder: only the user may read them.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

struct ReplaceOptions {
  // The mode of a new file, before the umask.
  mode_t mode = 0666;
  // Fail with EEXIST instead of replacing a file that is already there.
  bool refuse_existing = false;
};

// Replaces the file at `path` (the file a symbolic link there points to) with `bytes`. An
// existing file keeps its permission bits. On failure `path` is as it was and no temporary file
// is left behind.
std::expected<void, int> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                      const ReplaceOptions& options = {});

// The file a link at `path` finally names, or `path` itself when it is no link (or a dangling one).
std::filesystem::path final_target(const std::filesystem::path& path);

// A name beside `path` that nothing uses yet, for a file being written: ".{name}.{random}.tmp".
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Renames `from` to `to` and syncs the folder. With `refuse_existing` an entry at `to` is never
// replaced (EEXIST).
std::expected<void, int> move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                         bool refuse_existing = false);

// fsync of a file, and of the folder that holds `path` (so a new or renamed name survives).
std::expected<void, int> sync_file(const std::filesystem::path& path);
std::expected<void, int> sync_folder_of(const std::filesystem::path& path);

// Creates `folder` and its missing parents with mode 0700. Folders that exist keep their mode.
std::expected<void, int> create_private_folders(const std::filesystem::path& folder);

// The whole content of a file.
std::expected<std::string, int> read_whole_file(const std::filesystem::path& path);

// Renames `from` over `to`, replacing what is there, without syncing the folder.
std::expected<void, int> rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

// A second name `link` for the file `existing` (fails where the file system has no hard links).
std::expected<void, int> link_entry(const std::filesystem::path& existing, const std::filesystem::path& link);

}  // namespace varnel
