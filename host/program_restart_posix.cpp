#include <spawn.h>

#include <cstring>

#include "host/shell_context.h"

extern char** environ;

namespace varnel {

std::expected<void, std::string> start_program_again(const std::filesystem::path& program, char** argv) {
  if (program.empty()) return std::unexpected(std::string("the program's own path is unknown"));
  // Only the standard streams go along: an inherited page-process socket would keep this
  // process's page processes alive next to the new ones.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return {};
}

}  // namespace varnel
