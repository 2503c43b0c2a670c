#pragma once
// One HTTP GET for the self-updater, on the platform's own client (libcurl on Linux, WinHTTP on
// Windows). The rules (what a status means, size limits, the messages) stay with the caller;
// the transfer holds what both clients must do alike:
//   - the address given may be http:// or https://; a redirect is followed only to https://,
//     at most kMaxRedirects times;
//   - connecting gives up after kConnectTimeout; a transfer that receives nothing for
//     kStallTimeout ends; `time_limit` (when not zero) bounds the whole transfer;
//   - the user agent is kUpdaterUserAgent; nothing is decompressed;
//   - `cancel` is read before every step and between chunks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace varnel {

inline constexpr int kMaxRedirects = 5;
inline constexpr std::chrono::seconds kConnectTimeout{20};
inline constexpr std::chrono::seconds kStallTimeout{60};
inline constexpr const char* kUpdaterUserAgent = "Varnel-updater";

struct HttpGetRequest {
  std::string url;
  std::chrono::seconds time_limit{0};
  const std::atomic<bool>* cancel = nullptr;
};

// The response as it arrives: `response` once, with the final status and the announced length
// (0 when not announced), before the first piece of the body (or after the transfer when the
// body is empty); then `body` for each piece. Either returns false to end the transfer; the
// caller keeps its own reason.
struct HttpReceiver {
  std::function<bool(long status, std::uint64_t length)> response;
  std::function<bool(std::span<const unsigned char> bytes)> body;
};

enum class HttpGetEnd { complete, ended_by_receiver, cancelled };

// How the transfer ended, or "network error: {why}" when the network or the server failed it
// (the page tells a network failure by that word; a timeout's text says "timed out").
std::expected<HttpGetEnd, std::string> http_get(const HttpGetRequest& request, const HttpReceiver& receiver);

}  // namespace varnel
