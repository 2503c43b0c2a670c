#include "host/facilities.h"

#include <cctype>
#include <string>

#include "bridge/args.h"

namespace varnel {

bool is_external_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon + 1)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http:" || scheme == "https:" || scheme == "mailto:" || scheme == "tel:";
}

void register_shared_facilities(FacilityTable& table, UrlOpener open) {
  table.add({"app_version", [](const FacilityCall& call) { call.respond(Json(std::string(app_version()))); }});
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
