// Opening an address on Linux: xdg-open, started without a shell in between.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "host/facilities.h"

extern char** environ;

namespace varnel {

namespace {

// xdg-open with one argument, its output dropped; true when it handed the argument on.
bool run_xdg_open(std::string argument) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char prog[] = "xdg-open";
  char* argv[] = {prog, argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open returns once it has handed the address on; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool open_external_url(std::string_view url) {
  if (!is_external_url(url) || url.find('\0') != std::string_view::npos) return false;
  return run_xdg_open(std::string(url));
}

bool open_local_file(const std::filesystem::path& file) {
  const std::string name = file.string();
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  return run_xdg_open(name);
}

}  // namespace varnel
