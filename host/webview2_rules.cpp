/*
 * Turns addresses, messages, version folders, failure codes and file filters into plain values the
 * window can act on. app_request_path is the shared test of what belongs to the program: page
 * files, navigation and message sources go through it, so a change there moves those three
 * together. For a message, read_web_message yields an id and a call, and web_message_answer puts
 * that same id on the reply. Nothing is kept between calls, so order matters just within a
 * function.
 */
#include "host/webview2_rules.h"

#include <charconv>
#include <cstdio>

#include "bridge/secret_text.h"
#include "host/assets.h"
#include "host/facilities.h"
#include "host/page_scripts.h"

namespace varnel {
namespace {

bool is_web_address(std::string_view address) {
  const std::string scheme = url_scheme(address);
  return scheme == "http:" || scheme == "https:";
}

// Folds A to Z whatever the locale, and leaves other bytes and the length as they were.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Matches the origin as a prefix, then lets the next character decide whether the host really
// ended there.
std::optional<std::string> app_request_path(std::string_view address) {
  // Scheme and host compare without regard to case, as browsers do; the path keeps its own.
  if (address.size() < kAppOrigin.size()) return std::nullopt;
  // Just the address is folded, so kAppOrigin must itself stay in lower case or nothing would
  // match.
  if (lower_ascii(address.substr(0, kAppOrigin.size())) != kAppOrigin) return std::nullopt;
  std::string_view rest = address.substr(kAppOrigin.size());
  // The default port may be written out; anything else after the host is another origin.
  if (rest.starts_with(":443")) rest.remove_prefix(4);
  // An address that stops at the host, or goes straight on to a query, still gets a leading slash:
  // "?x=1" becomes "/?x=1".
  if (rest.empty()) return std::string("/");
  if (rest.front() == '?' || rest.front() == '#') return "/" + std::string(rest);
  // Refuses hosts that merely begin like ours: ".net/", "@evil.example/", and also ":4430/", which
  // is down to "0/" once ":443" is taken off.
  if (rest.front() != '/') return std::nullopt;
  return std::string(rest);
}

PageFileResponse page_file_response(std::string_view address) {
  const auto path = app_request_path(address);
  if (!path) return {.status = 404, .reason = "Not Found", .headers = "", .body = ""};
  // The fragment takes no part in the lookup. Without a '#', find returns npos and substr keeps
  // the whole path. The view points into path, which must outlive it.
  const std::string_view without_fragment = std::string_view(*path).substr(0, path->find('#'));
  const ServedAsset served = find_asset(without_fragment);
  auto bytes = decompress_asset(*served.asset);
  if (!bytes) {
    return {.status = 500,
            .reason = "Internal Server Error",
            .headers = "Content-Type: text/plain; charset=utf-8\r\n",
            .body = bytes.error()};
  }
  // The type comes from the asset that was found, not from the address, so a page served in place
  // of an unknown ".js" path is still labelled as HTML.
  std::string headers = "Content-Type: " + std::string(served.content_type) + "\r\n";
  for (const auto& [name, value] : kSecurityHeaders) {
    headers += std::string(name) + ": " + std::string(value) + "\r\n";
  }
  return {.status = 200, .reason = "OK", .headers = std::move(headers), .body = std::move(*bytes)};
}

Navigation decide_navigation(std::string_view address, bool user_initiated) {
  // Our own origin is tested first because it is an https address too and would otherwise be
  // opened outside or cancelled.
  if (app_request_path(address) || address == "about:blank") return Navigation::allow;
  return user_initiated && is_web_address(address) ? Navigation::open_outside : Navigation::cancel;
}

// Takes no account of who asked, and makes no exception for our own origin: such an address also
// goes to the browser.
Navigation decide_new_window(std::string_view address) {
  return is_web_address(address) ? Navigation::open_outside : Navigation::cancel;
}

bool is_app_source(std::string_view source) { return app_request_path(source).has_value(); }

std::optional<WebMessage> read_web_message(std::string_view json_text) {
  // With exceptions turned off, broken text comes back as a discarded value, which the next line
  // catches.
  Json message = Json::parse(json_text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;
  // The id is copied out before the erase below, which ends the iterator's life. The empty error
  // merely fills call until the parse result replaces it.
  WebMessage read{.id = id->get<std::int64_t>(), .call = std::unexpected(std::string())};
  // parse_page_message sees the call's own fields without the id.
  message.erase("id");
  read.call = parse_page_message(message);
  wipe_json(message);  // a passphrase may have travelled in it
  return read;
}

std::string web_message_answer(std::int64_t id, const CommandOutcome& outcome) {
  const std::string head = "{\"id\":" + std::to_string(id);
  // The error text is dumped as a JSON string so its quotes are escaped; the replace handler swaps
  // invalid UTF-8 for a substitute character where the default would throw.
  if (!outcome)
    return head + ",\"error\":" + Json(outcome.error()).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
  return head + ",\"ok\":" + to_json_text(*outcome) + "}";
}

std::filesystem::path webview2_data_folder(bool portable, const std::filesystem::path& data_dir,
                                           const std::filesystem::path& local_app_data) {
  if (portable) return data_dir / "webview";
  return local_app_data / "app.varnel.desktop" / "WebView2";
}

// Reads four numbers joined by dots from the last path part, which must be used up exactly.
// "C:\x\130.0.2849" stops for want of a fourth number, and "130.0.2849.80.1" leaves ".1" over;
// both give nothing.
std::optional<std::array<unsigned, 4>> runtime_version_of_folder(std::string_view folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
  const auto slash = folder.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  std::array<unsigned, 4> version{};
  for (std::size_t i = 0; i < version.size(); ++i) {
    const char* begin = last.data();
    const char* end = last.data() + last.size();
    // from_chars takes no sign or leading space for an unsigned number and reports one too large,
    // so "-2849" is refused rather than wrapped.
    const auto [stop, error] = std::from_chars(begin, end, version[i]);
    if (error != std::errc() || stop == begin) return std::nullopt;
    last.remove_prefix(static_cast<std::size_t>(stop - begin));
    if (i + 1 < version.size()) {
      if (last.empty() || last.front() != '.') return std::nullopt;
      last.remove_prefix(1);
    }
  }
  if (!last.empty()) return std::nullopt;
  return version;
}

bool runtime_is_new_enough(const std::array<unsigned, 4>& version) { return version[2] >= kMinimumRuntimeBuild; }

std::string hresult_sentence(std::uint32_t hresult) {
  // Room for "0x", eight digits and the ending zero, 11 characters in all.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", hresult);
  std::string what;
  switch (hresult) {
    case 0x80070002u:  // ERROR_FILE_NOT_FOUND
      what = "the WebView2 Runtime was not found";
      break;
    case 0x80070005u:  // E_ACCESSDENIED
      what = "the web view's data folder cannot be written";
      break;
    case 0x800700AAu:  // ERROR_BUSY
    case 0x8007139Fu:  // ERROR_INVALID_STATE
      what = "another program holds the web view's data folder with other settings";
      break;
    case 0x80070490u:  // ERROR_NOT_FOUND
    case 0x8007066Fu:  // ERROR_PRODUCT_UNINSTALLED
      what = "the WebView2 Runtime is no longer installed";
      break;
    case 0x80004002u:  // E_NOINTERFACE
      what = "the WebView2 Runtime is too old";
      break;
    case 0x80004004u:  // E_ABORT
      what = "the window closed while the web view was starting";
      break;
    case 0x8007000Eu:  // E_OUTOFMEMORY
      what = "the computer ran out of memory";
      break;
    default:
      what = "the web view could not start";
      break;
  }
  return "The window could not be shown: " + what + " (" + code + ").";
}

// Gives one type per filter, in the same order. The extensions "varnel" and "db" become
// "*.varnel;*.db".
std::vector<DialogFileType> dialog_file_types(const std::vector<FileFilter>& filters) {
  std::vector<DialogFileType> types;
  types.reserve(filters.size());
  for (const auto& filter : filters) {
    std::string spec;
    for (const auto& extension : filter.extensions) {
      // ";" would start another pattern, and wildcards would widen this one.
      if (extension != "*" && extension.find_first_of(";*?") != std::string::npos) continue;
      if (!spec.empty()) spec += ';';
      spec += extension == "*" ? "*.*" : "*." + extension;
    }
    // A filter with no usable extension shows every file, as Windows needs some pattern.
    if (spec.empty()) spec = "*.*";
    types.push_back({filter.name, std::move(spec)});
  }
  return types;
}

std::vector<std::string> windows_page_scripts() {
  const auto top_frame_only = [](std::string_view script) {
    // The line break before the closing brace keeps it out of a line comment that might end the
    // script.
    return "if (window === window.top) {\n" + std::string(script) + "\n}\n";
  };
  return {top_frame_only(kWebView2BridgeScript), top_frame_only(kLinkScript)};
}

}  // namespace varnel
