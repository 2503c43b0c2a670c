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

bool run_facility(const FacilityTable& table, std::string_view name, const Json& args, const Responder& respond) {
  const Facility* facility = table.find(name);
  if (facility == nullptr) return false;
  static const Json kEmpty = Json::object();
  facility->body(FacilityCall{facility->name, args.is_object() ? args : kEmpty, respond});
  return true;
}

std::string unknown_facility_text(std::string_view name) { return "Facility " + std::string(name) + " not found"; }

void register_shared_facilities(FacilityTable& table, UrlOpener open) {
  table.add({"app_version", [](const FacilityCall& call) { call.respond(Json(std::string(kAppVersion))); }});
  table.add({"open_url", [open = std::move(open)](const FacilityCall& call) {
               const CommandCall args{"open_url", call.args, nullptr};
               auto url = arg_string(args, "url");
               if (!url) return call.respond(std::unexpected(url.error()));
               if (!is_external_url(*url)) {
                 return call.respond(std::unexpected(std::string("only web, mail and phone addresses can be opened")));
               }
               if (!open(*url)) return call.respond(std::unexpected(std::string("could not open the address")));
               call.respond(Json(nullptr));
             }});
}

}  // namespace varnel
