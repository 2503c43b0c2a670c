#include "update/updater.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "update/minisign.h"
#include "update/program_file.h"
#include "update/update_version.h"

namespace varnel {

const std::string_view kDefaultReleaseFeed = VARNEL_RELEASE_FEED;
const std::string_view kDefaultUpdateSigningKey = VARNEL_UPDATE_PUBLIC_KEY;

namespace {

constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::uint64_t kMaxBuildBytes = 512ull << 20;

std::string env_or(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
  CURL* handle = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  ~Easy() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

// The page tells a network failure by the word "network" in the text.
std::string network_error(CURLcode code, const char* detail) {
  std::string text = "network error: ";
  text += detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code);
  return text;
}

void common_options(Easy& easy, const std::string& url) {
  curl_easy_setopt(easy.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.handle, CURLOPT_ERRORBUFFER, easy.error);
  curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_MAXREDIRS, 5L);
  // A redirect may only go to HTTPS; plain HTTP is taken only for the address given (local tests).
  curl_easy_setopt(easy.handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(easy.handle, CURLOPT_USERAGENT, "Varnel-updater");
}

long response_status(Easy& easy) {
  long status = 0;
  curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

int stop_when_asked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(user);
  return stop != nullptr && stop->load() ? 1 : 0;
}

// A stop asked for while the connection is quiet ends the transfer too.
void stop_on(Easy& easy, const std::atomic<bool>* cancel) {
  curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, cancel);
  curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION, &stop_when_asked);
}

std::expected<std::string, std::string> fetch_feed(const std::string& url, const std::atomic<bool>* cancel) {
  if (!is_allowed_update_url(url)) {
    return std::unexpected("the release feed address must be an https:// address: " + url);
  }
  init_curl_once();
  Easy easy;
  if (easy.handle == nullptr) return std::unexpected(std::string("network error: the downloader could not start"));
  common_options(easy, url);
  curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, 60L);
  stop_on(easy, cancel);
  struct Body {
    std::string text;
    bool too_large = false;
  } body;
  curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(
      easy.handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto& b = *static_cast<Body*>(user);
        if (b.text.size() + n > kMaxFeedBytes) {
          b.too_large = true;
          return 0;
        }
        b.text.append(data, n);
        return n;
      });
  const CURLcode code = curl_easy_perform(easy.handle);
  if (body.too_large) return std::unexpected(std::string("the release feed is larger than 1 MiB"));
  if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(std::string("the update check was stopped"));
  if (code != CURLE_OK) return std::unexpected(network_error(code, easy.error));
  const long status = response_status(easy);
  if (status < 200 || status > 299) {
    return std::unexpected(std::string("Could not fetch a valid release JSON from the remote"));
  }
  return body.text;
}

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
  if (!key) return std::unexpected(key.error());
  auto signature = parse_minisign_signature_setting(offer.signature);
  if (!signature) return std::unexpected(refused(signature.error()));
  // The version is taken from the signed comment, so an old signed build cannot be offered
  // again under a new number.
  if (!names_version(signature->trusted_comment, offer.version)) {
    return std::unexpected(refused("its signature does not name version " + offer.version));
  }
  if (!is_allowed_update_url(offer.url)) return std::unexpected(refused("its address is not an https:// address"));

  auto staged = StagedProgram::create(program);
  if (!staged) return std::unexpected(staged.error());

  init_curl_once();
  Easy easy;
  if (easy.handle == nullptr) return std::unexpected(std::string("network error: the downloader could not start"));
  common_options(easy, offer.url);
  struct Sink {
    Easy* easy;
    StagedProgram* file;
    MinisignHasher hasher;
    const DownloadListener* listen;
    const std::atomic<bool>* cancel;
    bool started = false;
    std::uint64_t received = 0;
    std::optional<std::string> failure;
    void start() {
      if (started) return;
      started = true;
      curl_off_t length = -1;
      curl_easy_getinfo(easy->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      (*listen)({DownloadEvent::Kind::started, length > 0 ? static_cast<std::uint64_t>(length) : 0});
    }
  } sink{.easy = &easy, .file = &*staged, .hasher = {}, .listen = &listen, .cancel = cancel, .failure = {}};
  curl_easy_setopt(easy.handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(
      easy.handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto& s = *static_cast<Sink*>(user);
        if (s.cancel != nullptr && s.cancel->load()) {
          s.failure = "the download was stopped";
          return 0;
        }
        s.start();
        s.received += n;
        if (s.received > kMaxBuildBytes) {
          s.failure = refused("the download is larger than 512 MiB");
          return 0;
        }
        const std::span bytes(reinterpret_cast<const unsigned char*>(data), n);
        if (auto written = s.file->write(bytes); !written) {
          s.failure = written.error();
          return 0;
        }
        s.hasher.update(bytes);
        (*s.listen)({DownloadEvent::Kind::progress, n});
        return n;
      });
  stop_on(easy, cancel);
  const CURLcode code = curl_easy_perform(easy.handle);
  if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(std::string("the download was stopped"));
  if (sink.failure) return std::unexpected(*sink.failure);
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    return std::unexpected("the update could not be downloaded (HTTP " + std::to_string(response_status(easy)) + ")");
  }
  if (code != CURLE_OK) return std::unexpected(network_error(code, easy.error));
  sink.start();  // an empty body still starts and finishes
  listen({DownloadEvent::Kind::finished, 0});

  const auto hash = sink.hasher.finish();
  if (auto verified = verify_minisign(*key, *signature, hash); !verified) {
    return std::unexpected(refused(verified.error()));
  }
  return staged->install();
}

}  // namespace varnel
