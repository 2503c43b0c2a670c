/*
 * Fetches the release feed and, for an accepted offer, downloads, verifies and installs the build.
 * Both requests hand http_get a receiver whose callbacks record the status, enforce a size limit
 * and return false to end the transfer. The download is written to a staged file and hashed chunk
 * by chunk, so the build is never held in memory whole. The staged file is installed only after
 * the signature matches, and each earlier return leaves the program file alone. Errors come back
 * as texts for the user.
 */
#include "update/updater.h"

#include <cstdlib>
#include <sstream>

#include "update/http_get.h"
#include "update/minisign.h"
#include "update/program_file.h"
#include "update/update_version.h"

namespace varnel {

// The header declares these extern, which gives the constants external linkage; their values are
// macros supplied when this file is compiled.
const std::string_view kDefaultReleaseFeed = VARNEL_RELEASE_FEED;
const std::string_view kDefaultUpdateSigningKey = VARNEL_UPDATE_PUBLIC_KEY;

namespace {

// 1,048,576 bytes for the feed and 536,870,912 for the build. The error texts below name the
// limits as 1 MiB and 512 MiB, so change them together.
constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::uint64_t kMaxBuildBytes = 512ull << 20;

// A variable set to nothing counts as unset, so the built-in value stays.
std::string env_or(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::expected<std::string, std::string> fetch_feed(const std::string& url, const std::atomic<bool>* cancel) {
  if (!is_allowed_update_url(url)) {
    return std::unexpected("the release feed address must be an https:// address: " + url);
  }
  long status = 0;
  std::string text;
  bool too_large = false;
  const HttpReceiver receiver{
      .response =
          [&](long s, std::uint64_t) {
            status = s;
            return true;
          },
      .body =
          [&](std::span<const unsigned char> bytes) {
            // Tested before appending, so `text` never grows past the limit. A feed of exactly 1
            // MiB is still accepted.
            if (text.size() + bytes.size() > kMaxFeedBytes) {
              too_large = true;
              return false;
            }
            text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
          },
  };
  auto end = http_get({.url = url, .time_limit = std::chrono::seconds(60), .cancel = cancel}, receiver);
  if (!end) return std::unexpected(end.error());
  if (too_large) return std::unexpected(std::string("the release feed is larger than 1 MiB"));
  if (*end == HttpGetEnd::cancelled) return std::unexpected(std::string("the update check was stopped"));
  // The status is judged only after the transfer, so an error page is read like a feed and then
  // dropped.
  if (!is_success(status)) return std::unexpected(std::string("Could not fetch a valid release JSON from the remote"));
  return text;
}

// Looks for a whole word, so "version:0.1.90" does not count as naming 0.1.9. The match is on
// text: an offer written "v0.1.9" needs "version:v0.1.9" in the comment.
bool names_version(std::string_view trusted_comment, std::string_view version) {
  std::istringstream words{std::string(trusted_comment)};
  for (std::string word; words >> word;) {
    if (word == "version:" + std::string(version)) return true;
  }
  return false;
}

std::string refused(std::string_view reason) {
  return "The update was refused: " + std::string(reason) + ". Nothing was installed.";
}

}  // namespace

UpdaterSettings updater_settings_from_env() {
  return {
      .feed_url = env_or("VARNEL_UPDATE_FEED", kDefaultReleaseFeed),
      .public_key = env_or("VARNEL_UPDATE_PUBKEY", kDefaultUpdateSigningKey),
      .portable_url = env_or("VARNEL_UPDATE_PORTABLE_URL", kDefaultPortableDownload),
  };
}

std::expected<std::optional<ReleaseOffer>, std::string> check_for_update(const UpdaterSettings& settings,
                                                                         std::string_view running,
                                                                         const std::atomic<bool>* cancel) {
  auto text = fetch_feed(settings.feed_url, cancel);
  if (!text) return std::unexpected(text.error());
  return check_release_feed(*text, update_target(), running);
}

std::expected<void, std::string> download_and_install(const UpdaterSettings& settings, const ReleaseOffer& offer,
                                                      std::string_view running, const std::filesystem::path& program,
                                                      const DownloadListener& listen, const std::atomic<bool>* cancel) {
  // Everything that can be refused without the download is refused first.
  auto newer = is_newer_version(offer.version, running);
  if (!newer) return std::unexpected(refused(newer.error()));
  if (!*newer) {
    return std::unexpected(
        refused("version " + offer.version + " is not newer than the running version " + std::string(running)));
  }
  auto key = parse_minisign_public_key_setting(settings.public_key);
  // Returned without the "refused" wording, because the fault lies in the setting and not in the
  // offer.
  if (!key) return std::unexpected(key.error());
  auto signature = parse_minisign_signature_setting(offer.signature);
  if (!signature) return std::unexpected(refused(signature.error()));
  // The version is taken from the signed comment, so an old signed build cannot be offered
  // again under a new number.
  if (!names_version(signature->trusted_comment, offer.version)) {
    return std::unexpected(refused("its signature does not name version " + offer.version));
  }
  if (!is_allowed_update_url(offer.url)) return std::unexpected(refused("its address is not an https:// address"));

  // Created before the request, so a folder that cannot be written to is reported without
  // downloading anything.
  auto staged = StagedProgram::create(program);
  if (!staged) return std::unexpected(staged.error());

  MinisignHasher hasher;
  std::uint64_t received = 0;
  // Holds the reason when a callback ends the transfer, since returning false can carry no text.
  std::optional<std::string> failure;
  const HttpReceiver receiver{
      .response =
          [&](long status, std::uint64_t length) {
            // An error page is not the build, whatever its body.
            if (!is_success(status)) {
              failure = "the update could not be downloaded (HTTP " + std::to_string(status) + ")";
              return false;
            }
            listen({DownloadEvent::Kind::started, length});
            return true;
          },
      .body =
          [&](std::span<const unsigned char> bytes) {
            received += bytes.size();
            if (received > kMaxBuildBytes) {
              failure = refused("the download is larger than 512 MiB");
              return false;
            }
            // Written before it is hashed or reported, so the hash and the progress count cover
            // only bytes that reached the staged file.
            if (auto written = staged->write(bytes); !written) {
              failure = written.error();
              return false;
            }
            hasher.update(bytes);
            listen({DownloadEvent::Kind::progress, bytes.size()});
            return true;
          },
  };
  auto end = http_get({.url = offer.url, .cancel = cancel}, receiver);
  if (!end) return std::unexpected(end.error());
  if (*end == HttpGetEnd::cancelled) return std::unexpected(std::string("the download was stopped"));
  if (failure) return std::unexpected(*failure);
  // Means the transfer is complete, not that the build is accepted: the call can still fail in
  // verification or installation.
  listen({DownloadEvent::Kind::finished, 0});

  const auto hash = hasher.finish();
  // Must stay between the last write and install(): the hash covers the whole download only now,
  // and install() puts it in place of the program.
  if (auto verified = verify_minisign(*key, *signature, hash); !verified) {
    return std::unexpected(refused(verified.error()));
  }
  return staged->install();
}

}  // namespace varnel
