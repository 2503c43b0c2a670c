#pragma once
// The release feed ("latest.json"): {version, notes, pub_date, platforms: {target: {url,
// signature}}}. Reading it and deciding whether it offers this program something newer.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// This build's key in the feed's `platforms`.
std::string_view update_target();

struct ReleaseOffer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;        // where this target's build is
  std::string signature;  // Base64 of its minisign signature file
};

// The feed's entry for `target`. Refuses a feed that is not the expected shape, names no build
// for `target`, or whose version cannot be read.
std::expected<ReleaseOffer, std::string> parse_release_feed(std::string_view text, std::string_view target);

// The offer when it is newer than `running`, nothing when it is not.
std::expected<std::optional<ReleaseOffer>, std::string> offer_if_newer(ReleaseOffer offer, std::string_view running);

// The feed checked against `running`, in this order: its version first (nothing when that is
// not newer, whatever builds it lists), then the build for `target`.
std::expected<std::optional<ReleaseOffer>, std::string> check_release_feed(std::string_view text,
                                                                           std::string_view target,
                                                                           std::string_view running);

// Updates travel over HTTPS; plain HTTP only to this machine (the tests' local feed).
bool is_allowed_update_url(std::string_view url);

}  // namespace varnel
