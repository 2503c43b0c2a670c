// The updater's HTTP GET through WinHTTP, which every Windows has. WinHTTP would follow a
// redirect from http:// to http://, so redirects are followed here, one hop at a time, and
// only to https://. Synchronous calls: a stop asked for takes effect between chunks and steps,
// and a silent server is given up after the stall time, as receive timeout.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <vector>

#include "bridge/os_error.h"
#include "bridge/wide_text_win.h"
#include "update/http_get.h"

namespace varnel {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one WinHTTP handle and closes it when it goes out of scope; a null handle is allowed and
// means that opening failed. It cannot be copied, since two owners would close the same handle
// twice. http_get declares session, connection and request in that order, so they are closed in
// reverse, the request first.
class Internet {
 public:
  explicit Internet(HINTERNET h) : h_(h) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h_ != nullptr) ::WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// WinHTTP's own errors have no text in the system's table; these are the ones a user meets.
std::string reason(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server's name could not be resolved (DNS)";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "could not connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection to the server was reset";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's secure connection (TLS certificate) could not be verified";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "the address is not a valid http:// or https:// address";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's answer is not valid HTTP";
    default:
      break;
  }
  // WinHTTP codes without a text of their own are reported by number; anything outside WinHTTP's
  // range is looked up as a system error.
  if (error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST) {
    return "WinHTTP error " + std::to_string(error);
  }
  return os_error_text(static_cast<int>(error));
}

std::unexpected<std::string> network_error(const std::string& why) { return std::unexpected("network error: " + why); }
// Has to be called straight after the failed call, because another Windows call in between may
// replace the last error.
std::unexpected<std::string> last_network_error() { return network_error(reason(::GetLastError())); }

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The address a Location header names, taken against the address that answered with it.
std::string resolve_location(const std::string& base, const std::string& location) {
  const std::size_t colon = location.find(':');
  if (colon != std::string::npos && location.find_first_of("/?#") > colon) return location;  // absolute
  const std::size_t scheme_end = base.find("://");
  if (location.starts_with("//")) return base.substr(0, scheme_end + 1) + location;
  const std::size_t path_start = base.find('/', scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  if (location.starts_with("/")) return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

std::optional<std::wstring> header(HINTERNET request, DWORD which) {
  // Asks twice: the first call has no buffer and fails with the needed size in bytes, the second
  // fetches the text. A header that is absent fails with another error and gives nullopt. After
  // the second call size no longer counts the terminating zero, so the resize leaves just the
  // text.
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::uint64_t announced_length(HINTERNET request) {
  const auto text = header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  // Anything but plain digits counts as not announced, so an empty value, -5 or 12a all give 0.
  if (!text || text->empty() || !std::all_of(text->begin(), text->end(), iswdigit)) return 0;
  return std::wcstoull(text->c_str(), nullptr, 10);
}

// Other 3xx codes, such as 304, are not followed and reach the receiver as the final status.
bool is_redirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HINTERNET open_session(const std::wstring& agent) {
  // The system's proxy settings where Windows offers them (8.1 and later).
  HINTERNET session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
  // The automatic proxy type is refused by Windows versions that do not know it, so the older type
  // is tried next.
  if (session == nullptr) {
    session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  }
  return session;
}

}  // namespace

// Each pass of the outer loop is one hop: split the address, connect, send, read the status. A
// redirect that has a Location replaces url and goes round again; any other response is final, and
// its body goes to the receiver piece by piece. The early returns need no clean-up, since the
// Internet objects close their handles.
std::expected<HttpGetEnd, std::string> http_get(const HttpGetRequest& request, const HttpReceiver& receiver) {
  const auto stop_asked = [&] { return request.cancel != nullptr && request.cancel->load(); };
  const bool limited = request.time_limit.count() > 0;
  // Taken once before the first hop, so all redirects share one limit. Without a limit the
  // deadline is already past, and timed_out ignores it.
  const auto deadline = Clock::now() + request.time_limit;
  const auto timed_out = [&] { return limited && Clock::now() >= deadline; };
  const auto out_of_time = [&] {
    return network_error("the operation timed out after " + std::to_string(request.time_limit.count()) + " seconds");
  };
  if (stop_asked()) return HttpGetEnd::cancelled;

  Internet session(open_session(to_wide(kUpdaterUserAgent).value_or(L"")));
  if (!session) return last_network_error();
  // Cuts each timeout to the whole limit: with a limit of 10 seconds, the 20 and 60 second
  // timeouts both become 10000 ms. The result is never 0, which WinHTTP would take as no timeout.
  const auto ms = [&](std::chrono::seconds s) {
    if (limited) s = std::min(s, request.time_limit);
    return static_cast<int>(std::chrono::milliseconds(s).count());
  };
  if (!::WinHttpSetTimeouts(session.get(), ms(kConnectTimeout), ms(kConnectTimeout), ms(kStallTimeout),
                            ms(kStallTimeout))) {
    return last_network_error();
  }

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    if (stop_asked()) return HttpGetEnd::cancelled;
    const auto wide_url = to_wide(url);
    if (!wide_url) return network_error("the address is not valid text: " + url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHttpCrackUrl to point into the given text instead
    // of copying. The parts are therefore valid only while wide_url lives and have no terminating
    // zero, so they are copied by length below.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide_url->c_str(), static_cast<DWORD>(wide_url->size()), 0, &parts)) {
      return last_network_error();
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
      return network_error(reason(ERROR_WINHTTP_UNRECOGNIZED_SCHEME));
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo != nullptr) {
      // The fragment stays with the client.
      const std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
      // For ?a=1#top only ?a=1 is sent; without a hash the whole text is kept.
      target += extra.substr(0, extra.find(L'#'));
    }
    if (target.empty()) target = L"/";

    Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return last_network_error();
    Internet get(::WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!get) return last_network_error();
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    // Each transfer is on its own, as with libcurl: no connection is kept open after it.
    DWORD features_off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    // Both options have to be set before the request is sent. With redirects switched off, a 302
    // comes back to this loop instead of being followed inside WinHTTP.
    if (!::WinHttpSetOption(get.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) ||
        !::WinHttpSetOption(get.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features_off, sizeof features_off)) {
      return last_network_error();
    }
    if (!::WinHttpSendRequest(get.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      return last_network_error();
    }
    if (stop_asked()) return HttpGetEnd::cancelled;
    if (!::WinHttpReceiveResponse(get.get(), nullptr)) return last_network_error();
    // Waiting for the headers may have used up the limit, even though no single timeout ran out.
    if (timed_out()) return out_of_time();

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(get.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return last_network_error();
    }
    if (is_redirect(status)) {
      // A redirect status without a Location has nowhere to go, so it falls through and is handed
      // over as the final response.
      if (const auto location = header(get.get(), WINHTTP_QUERY_LOCATION)) {
        const auto text = from_wide(*location);
        if (!text) return network_error("the server redirected to an address that is not valid text");
        // redirects is the number already followed. Values 0 to 4 allow another hop, so five are
        // followed and a sixth is refused.
        if (redirects == kMaxRedirects) {
          return network_error("more than " + std::to_string(kMaxRedirects) + " redirects were followed");
        }
        // Resolved against the current hop's address, not the first one, so a relative Location
        // after a change of host stays on the new host.
        const std::string next = resolve_location(url, *text);
        // Plain HTTP is taken only for the address given (local tests), never from a server.
        if (!starts_with_scheme(next, "https://")) {
          return network_error("a redirect to an address that is not https:// was refused: " + next);
        }
        url = next;
        continue;
      }
    }

    const std::uint64_t length = announced_length(get.get());
    bool responded = false;
    std::vector<unsigned char> buffer;
    for (;;) {
      if (stop_asked()) return HttpGetEnd::cancelled;
      if (timed_out()) return out_of_time();
      DWORD available = 0;
      if (!::WinHttpQueryDataAvailable(get.get(), &available)) return last_network_error();
      // Zero bytes available means the end of the body, not a pause: the call waits until there is
      // data or the response is over.
      if (available == 0) break;
      // A piece is at most 65536 bytes, which bounds the memory and the time between two looks at
      // the cancel flag. Of 200000 bytes available, the rest is picked up on later rounds.
      buffer.resize(std::min<DWORD>(available, 1u << 16));
      DWORD read = 0;
      if (!::WinHttpReadData(get.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
        return last_network_error();
      }
      if (read == 0) break;
      // A stop that came during the read drops the piece just received instead of passing it on.
      if (stop_asked()) return HttpGetEnd::cancelled;
      // The status is held back until the first bytes are in hand, so a transfer that fails before
      // then ends without the receiver being called.
      if (!responded) {
        responded = true;
        if (!receiver.response(static_cast<long>(status), length)) return HttpGetEnd::ended_by_receiver;
      }
      if (!receiver.body(std::span(buffer.data(), read))) return HttpGetEnd::ended_by_receiver;
    }
    // An empty body: the response is known only now.
    if (!responded && !receiver.response(static_cast<long>(status), length)) return HttpGetEnd::ended_by_receiver;
    return HttpGetEnd::complete;
  }
}

}  // namespace varnel
