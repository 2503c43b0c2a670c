// The updater's HTTP GET through libcurl.

#include <curl/curl.h>

#include <mutex>

#include "update/http_get.h"

namespace varnel {
namespace {

// Runs one blocking GET on a fresh libcurl handle and turns libcurl's callbacks into calls on the
// receiver. A Transfer on the stack of http_get ties them together: receive passes on the body,
// stop_when_asked reads the cancel flag, and the marks left in the Transfer say why a transfer was
// broken off, which libcurl's own result code cannot tell. The global set-up goes through a
// once_flag, so first calls made at the same time from several threads run it once.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Keeps the handle and its error buffer together, because libcurl writes into the buffer for as
// long as the handle uses it. The handle can be null, and http_get checks for that.
struct Easy {
  CURL* handle = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  ~Easy() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

// Prefers the detailed text from the error buffer, which libcurl may leave empty, and falls back
// to the general text for the code.
std::string network_error(CURLcode code, const char* detail) {
  std::string text = "network error: ";
  text += detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code);
  return text;
}

struct Transfer {
  Easy* easy;
  const HttpReceiver* receiver;
  const std::atomic<bool>* cancel;
  bool responded = false;
  bool cancelled = false;
  bool ended = false;

  bool stop_asked() const { return cancel != nullptr && cancel->load(); }

  // Marks the response as given before calling the receiver, so it is given once even when the
  // receiver refuses it. libcurl reports an unknown length as -1, which becomes 0 here.
  bool respond() {
    responded = true;
    long status = 0;
    curl_easy_getinfo(easy->handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (receiver->response(status, length > 0 ? static_cast<std::uint64_t>(length) : 0)) return true;
    ended = true;
    return false;
  }
};

// Returning a number other than n makes libcurl end the transfer with a write error, so a mark is
// set before each return of 0.
size_t receive(char* data, size_t, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.stop_asked()) {
    t.cancelled = true;
    return 0;
  }
  if (!t.responded && !t.respond()) return 0;
  if (!t.receiver->body(std::span(reinterpret_cast<const unsigned char*>(data), n))) {
    t.ended = true;
    return 0;
  }
  return n;
}

// A stop asked for while the connection is quiet ends the transfer too.
int stop_when_asked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->stop_asked() ? 1 : 0;
}

}  // namespace

std::expected<HttpGetEnd, std::string> http_get(const HttpGetRequest& request, const HttpReceiver& receiver) {
  init_curl_once();
  Easy easy;
  if (easy.handle == nullptr) return std::unexpected(std::string("network error: the downloader could not start"));
  Transfer transfer{.easy = &easy, .receiver = &receiver, .cancel = request.cancel};
  curl_easy_setopt(easy.handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy.handle, CURLOPT_ERRORBUFFER, easy.error);
  // Keeps libcurl from using signals for its timeouts, which matters when this runs outside the
  // main thread.
  curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  // A redirect may only go to HTTPS; plain HTTP is taken only for the address given (local tests).
  curl_easy_setopt(easy.handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeout.count()));
  // Together with the next option: below 1 byte per second for 60 seconds ends the transfer.
  curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallTimeout.count()));
  curl_easy_setopt(easy.handle, CURLOPT_USERAGENT, kUpdaterUserAgent);
  if (request.time_limit.count() > 0) {
    curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, static_cast<long>(request.time_limit.count()));
  }
  // libcurl calls the progress function only when this is switched off.
  curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION, &stop_when_asked);
  curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, &receive);

  const CURLcode code = curl_easy_perform(easy.handle);
  // The marks are read before the code, because a stop or a refusal also makes curl_easy_perform
  // fail and would otherwise be reported as a network error.
  if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK) return HttpGetEnd::cancelled;
  if (transfer.ended) return HttpGetEnd::ended_by_receiver;
  if (code != CURLE_OK) return std::unexpected(network_error(code, easy.error));
  // An empty body: the response is known only now.
  if (!transfer.responded && !transfer.respond()) return HttpGetEnd::ended_by_receiver;
  return HttpGetEnd::complete;
}

}  // namespace varnel
