#pragma once
// Replacing the program file: a staging file beside it, written, synced and renamed over it,
// so the program on disk is always either the old build or the whole new one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace varnel {

// Fails with a clear text when the program's folder cannot take a new file.
std::expected<void, std::string> check_program_replaceable(const std::filesystem::path& program);

class StagedProgram {
 public:
  static std::expected<StagedProgram, std::string> create(const std::filesystem::path& program);
  StagedProgram(StagedProgram&& other) noexcept;
  StagedProgram& operator=(StagedProgram&&) = delete;
  ~StagedProgram();  // removes the staging file unless it was installed

  std::expected<void, std::string> write(std::span<const unsigned char> bytes);
  // Makes the staged file executable like the program and renames it over the program.
  std::expected<void, std::string> install();
  const std::filesystem::path& path() const { return staging_; }

 private:
  StagedProgram(std::filesystem::path program, std::filesystem::path staging, int fd);
  std::filesystem::path program_;
  std::filesystem::path staging_;
  int fd_ = -1;
  bool installed_ = false;
};

}  // namespace varnel
