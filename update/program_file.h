#pragma once
// Replacing the program file: a staging file beside it, written, synced and renamed over it,
// so the program on disk is always either the old build or the whole new one.
// Windows cannot overwrite a running program but can rename it: the old file is moved aside
// (".<name>.replaced-<random>") and the new one moved into its place, and a failure of the second
// move puts the old one back; between the two moves the name is briefly empty. The file set aside is removed at once
// when it can be, else at the next start (remove_replaced_program).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace varnel {

// Fails with a clear text when the program's folder cannot take a new file.
std::expected<void, std::string> check_program_replaceable(const std::filesystem::path& program);

// Called once at start: removes the old builds a past update set aside beside `program`, and
// staging files an ended process left. One still in use (the old process still runs) stays for
// the next start. Nothing to do on Linux, where the old file goes with the rename.
void remove_replaced_program(const std::filesystem::path& program);

class StagedProgram {
 public:
  static std::expected<StagedProgram, std::string> create(const std::filesystem::path& program);
  StagedProgram(StagedProgram&& other) noexcept;
  StagedProgram& operator=(StagedProgram&&) = delete;
  ~StagedProgram();  // removes the staging file unless it was installed

  std::expected<void, std::string> write(std::span<const unsigned char> bytes);
  // Makes the staged file executable like the program and puts it in place of the program.
  std::expected<void, std::string> install();
  const std::filesystem::path& path() const { return staging_; }

 private:
#ifdef _WIN32
  using File = void*;  // HANDLE
  static inline File const kNoFile = reinterpret_cast<File>(-1);
#else
  using File = int;
  static constexpr File kNoFile = -1;
#endif
  StagedProgram(std::filesystem::path program, std::filesystem::path staging, File file);
  std::filesystem::path program_;
  std::filesystem::path staging_;
  File file_ = kNoFile;
  bool installed_ = false;
};

}  // namespace varnel
