#pragma once
// The self-updater: reads the release feed, downloads this system's build, checks its
// signature and only then puts it in place of the program file. Network and files only; the
// feed, version and signature rules live in update_feed, update_version and minisign.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_feed.h"

namespace varnel {

struct UpdaterSettings {
  std::string feed_url;
  std::string public_key;  // Base64 of the two-line minisign public-key file
  std::string portable_url;
};

// The build's settings (CMake cache: VARNEL_RELEASE_FEED, VARNEL_UPDATE_PUBLIC_KEY).
extern const std::string_view kDefaultReleaseFeed;
extern const std::string_view kDefaultUpdateSigningKey;
inline constexpr std::string_view kDefaultPortableDownload = "https://varnel.app/download/portable";

// The built-in settings, each replaced by its environment variable when set:
// VARNEL_UPDATE_FEED, VARNEL_UPDATE_PUBKEY, VARNEL_UPDATE_PORTABLE_URL.
UpdaterSettings updater_settings_from_env();

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  std::uint64_t length = 0;  // started: the content length (0 = unknown); progress: the chunk
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// The feed's offer for this system when it is newer than `running`, else nothing. `cancel`
// stops the request.
std::expected<std::optional<ReleaseOffer>, std::string> check_for_update(const UpdaterSettings& settings,
                                                                         std::string_view running,
                                                                         const std::atomic<bool>* cancel = nullptr);

// Downloads `offer`, verifies it and replaces `program` with it. Refuses an offer that is not
// newer than `running`, a signature by another key or not naming the offer's version, and any
// download that does not match its signature; `program` is then untouched. `cancel` stops a
// download between chunks.
std::expected<void, std::string> download_and_install(const UpdaterSettings& settings, const ReleaseOffer& offer,
                                                      std::string_view running, const std::filesystem::path& program,
                                                      const DownloadListener& listen,
                                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace varnel
