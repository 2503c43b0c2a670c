/*
 * Opens addresses outside the program and registers the facilities both shells share. A scheme
 * check decides what may leave: open_url accepts web, mail and phone addresses, while
 * open_url_privately takes web addresses only and hands on a local page in place of the address.
 * Failures travel back as text, through the return value or the facility's answer.
 */
#include "host/facilities.h"

#include <cctype>
#include <string>

#include "bridge/args.h"
#include "bridge/os_error.h"
#include "storage/durable_file.h"

namespace varnel {

std::string url_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme;
  for (char c : url.substr(0, colon + 1)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool is_external_url(std::string_view url) {
  const std::string scheme = url_scheme(url);
  return scheme == "http:" || scheme == "https:" || scheme == "mailto:" || scheme == "tel:";
}

namespace {

// Works one character at a time over the input, so the & of an inserted entity is not escaped
// again: a&"b becomes a&amp;&quot;b.
std::string html_attribute(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::expected<std::filesystem::path, std::string> open_url_privately(
    std::string_view url, const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path&)>& open) {
  std::string scheme(url.substr(0, url.find(':') + 1));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http:" && scheme != "https:") return std::unexpected(std::string("not a web address"));
  const std::filesystem::path page = folder / "varnel-open.html";
  const std::string address = html_attribute(url);
  const std::string html =
      "<!doctype html>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" content=\"0;url=" + address +
      "\">\n<title>Varnel</title>\n<a href=\"" + address + "\">Open Varnel</a>\n";
  // The page must be in place, with its private mode, before open is given its path.
  if (auto written = replace_file(page, html, {.mode = kPrivateFileMode}); !written) {
    return std::unexpected("could not write the start page: " + os_error_text(written.error()));
  }
  if (!open(page)) return std::unexpected(std::string("could not open the address"));
  return page;
}

void register_shared_facilities(FacilityTable& table, UrlOpener open) {
  table.add({"app_version", [](const FacilityCall& call) { call.respond(Json(std::string(app_version()))); }});
  table.add({"open_url", [open = std::move(open)](const FacilityCall& call) {
               // Dressed as a command call so that arg_string can read it and name open_url in its
               // errors.
               const CommandCall args{"open_url", call.args, nullptr};
               auto url = arg_string(args, "url");
               if (!url) return call.respond(std::unexpected(url.error()));
               if (!is_external_url(*url)) {
                 return call.respond(std::unexpected(std::string("only web, mail and phone addresses can be opened")));
               }
               if (!open(*url)) return call.respond(std::unexpected(std::string("could not open the address")));
               // Null is the answer for success; each failure above answers once and returns, so
               // no call is answered twice.
               call.respond(Json(nullptr));
             }});
}

}  // namespace varnel
