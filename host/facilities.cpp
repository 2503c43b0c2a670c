#include "host/facilities.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <string>

#include "bridge/args.h"

extern char** environ;

namespace varnel {

bool is_external_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon + 1)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http:" || scheme == "https:" || scheme == "mailto:" || scheme == "tel:";
}

bool open_external_url(std::string_view url) {
  if (!is_external_url(url) || url.find('\0') != std::string_view::npos) return false;
  std::string u(url);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char prog[] = "xdg-open";
  char* argv[] = {prog, u.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open returns once it has handed the address on; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<CommandOutcome> run_web_facility(std::string_view name, const Json& args) {
  return run_web_facility(name, args, &open_external_url);
}

std::optional<CommandOutcome> run_web_facility(std::string_view name, const Json& args, UrlOpener open) {
  if (name == "app_version") return Json(std::string(kAppVersion));
  if (name == "open_url") {
    const CommandCall call{"open_url", args, nullptr};
    auto url = arg_string(call, "url");
    if (!url) return std::unexpected(url.error());
    if (!is_external_url(*url)) return std::unexpected(std::string("only web, mail and phone addresses can be opened"));
    if (!open(*url)) return std::unexpected(std::string("could not open the address"));
    return Json(nullptr);
  }
  return std::nullopt;
}

}  // namespace varnel
