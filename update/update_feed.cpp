/*
 * Turns the text of a release feed into an offer for one system, or into an error message for the
 * user. read_release takes the version, notes and date and keeps the parsed JSON, from which
 * read_build then takes the address and signature for the target. parse_release_feed runs both in
 * a row, while check_release_feed compares versions in between, so a program that is up to date
 * never fails over a missing build. An address is accepted only if is_allowed_update_url agrees.
 */
#include "update/update_feed.h"

#include <nlohmann/json.hpp>

#include "update/update_version.h"

namespace varnel {
namespace {

using Json = nlohmann::json;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// Windows is tested first because __x86_64__ is defined there too, and the next branch would name
// it Linux.
std::string_view update_target() {
#if defined(_WIN32) && defined(__x86_64__)
  return "windows-x86_64";
#elif defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

namespace {

std::unexpected<std::string> bad_feed(std::string_view what) {
  return std::unexpected("the release feed is not valid: " + std::string(what));
}

// The feed's own members: version, notes and date; `feed` holds the parsed text.
std::expected<ReleaseOffer, std::string> read_release(std::string_view text, Json& feed) {
  // With exceptions turned off, bad text gives a discarded value instead of a throw. An array such
  // as [] parses but is refused with the same message.
  feed = Json::parse(text, nullptr, false);
  // This text is the one the page reads as "no update published": a feed that is not there.
  if (feed.is_discarded() || !feed.is_object()) {
    return std::unexpected(std::string("Could not fetch a valid release JSON from the remote"));
  }
  const auto version = feed.find("version");
  if (version == feed.end() || !version->is_string()) return bad_feed("`version` must be a text");
  // Checked as published, before a leading "v" is dropped: "v1.0.0" is accepted here and stored as
  // "1.0.0".
  if (auto v = parse_release_version(version->get<std::string>()); !v) return bad_feed(v.error());

  ReleaseOffer offer;
  offer.version = version->get<std::string>();
  if (offer.version.starts_with('v')) offer.version.erase(0, 1);
  // Both members are optional, and null counts as absent. A value of another type, such as 5,
  // refuses the whole feed.
  for (const auto& [key, slot] : {std::pair{"notes", &offer.notes}, std::pair{"pub_date", &offer.date}}) {
    const auto it = feed.find(key);
    if (it == feed.end() || it->is_null()) continue;
    if (!it->is_string()) return bad_feed("`" + std::string(key) + "` must be a text");
    *slot = it->get<std::string>();
  }
  return offer;
}

// Fills in the build for `target` from the feed's `platforms`.
std::expected<void, std::string> read_build(const Json& feed, std::string_view target, ReleaseOffer& offer) {
  const auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) return bad_feed("`platforms` must be an object");
  const auto entry = platforms->find(std::string(target));
  if (entry == platforms->end()) {
    return std::unexpected("the release " + offer.version + " has no build for this system (" + std::string(target) +
                           ")");
  }
  if (!entry->is_object()) return bad_feed("the build for " + std::string(target) + " must be an object");
  // Both are required, and an empty text counts as missing.
  for (const auto& [key, slot] : {std::pair{"url", &offer.url}, std::pair{"signature", &offer.signature}}) {
    const auto it = entry->find(key);
    if (it == entry->end() || !it->is_string() || it->get<std::string>().empty()) {
      return bad_feed("the build for " + std::string(target) + " has no `" + key + "`");
    }
    *slot = it->get<std::string>();
  }
  if (!is_allowed_update_url(offer.url)) return bad_feed("the build's address must be an https:// address");
  return {};
}

}  // namespace

std::expected<ReleaseOffer, std::string> parse_release_feed(std::string_view text, std::string_view target) {
  Json feed;
  auto offer = read_release(text, feed);
  if (!offer) return offer;
  if (auto build = read_build(feed, target, *offer); !build) return std::unexpected(build.error());
  return offer;
}

// An older or equal version is a success with an empty optional; an error means the versions could
// not be compared.
std::expected<std::optional<ReleaseOffer>, std::string> offer_if_newer(ReleaseOffer offer, std::string_view running) {
  auto newer = is_newer_version(offer.version, running);
  if (!newer) return std::unexpected(newer.error());
  if (!*newer) return std::optional<ReleaseOffer>();
  return std::optional<ReleaseOffer>(std::move(offer));
}

std::expected<std::optional<ReleaseOffer>, std::string> check_release_feed(std::string_view text,
                                                                           std::string_view target,
                                                                           std::string_view running) {
  Json feed;
  auto offer = read_release(text, feed);
  if (!offer) return std::unexpected(offer.error());
  auto newer = is_newer_version(offer->version, running);
  if (!newer) return std::unexpected(newer.error());
  // Returns before the builds are looked at. At 0.2.0 a feed for 0.2.0 without this system's build
  // gives nothing, while at 0.1.8 it gives an error.
  if (!*newer) return std::optional<ReleaseOffer>();
  if (auto build = read_build(feed, target, *offer); !build) return std::unexpected(build.error());
  return std::optional<ReleaseOffer>(std::move(*offer));
}

bool is_allowed_update_url(std::string_view url) {
  const std::string u = lower(url);
  std::string_view rest = u;
  bool https = false;
  if (rest.starts_with("https://")) {
    https = true;
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // No user part: "http://127.0.0.1:80@elsewhere/" goes elsewhere.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  if (https) return true;
  std::string_view host = authority;
  if (host.starts_with('[')) {
    // An IPv6 host has colons of its own, so it is cut after the bracket. Without a closing
    // bracket find gives npos, adding one wraps to 0, and the empty host is refused below.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  // Whatever follows the host must be nothing, or a colon and at least one digit: ":80" passes,
  // ":" and ":x" do not.
  const std::string_view port = authority.substr(host.size());
  if (!port.empty() && (!port.starts_with(':') || port.size() == 1 ||
                        port.substr(1).find_first_not_of("0123456789") != std::string_view::npos)) {
    return false;
  }
  // The whole host is compared, so "127.0.0.1.example.org" does not pass by its beginning.
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace varnel
