/*
 * Runs the whole updater against a local release host and a throwaway program file. The fixture
 * installs an old build and trusts one of two keys; publish() signs a new build, serves it and
 * returns the matching offer, which tests then spoil in one way. After a failed or stopped
 * download they check the error text, that the program still holds the old build, and that its
 * folder contains nothing else. Two last tests cover where the settings come from.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/os_error.h"
#include "update/minisign.h"
#include "update/update_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnel {
namespace {

using namespace testing_support;

struct Events {
  std::vector<DownloadEvent> all;
  // The listener keeps a pointer to this object, so the Events must outlive the call it is passed
  // to.
  DownloadListener listener() {
    return [this](const DownloadEvent& e) { all.push_back(e); };
  }
  // Progress events carry the size of one chunk and not a running total, so the sum should equal
  // the build's size.
  std::uint64_t progress_total() const {
    std::uint64_t sum = 0;
    for (const auto& e : all)
      if (e.kind == DownloadEvent::Kind::progress) sum += e.length;
    return sum;
  }
};

// Members are built in the order declared: the folders come before the keys and the program path
// that use them. They are destroyed in reverse, so the host has stopped before the folders are
// removed.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key_.ok() && other_key_.ok()) << "the minisign program is needed";
    write_file(program_, old_build_);
    // A known mode, so that the install test can tell whether the new program file has kept it.
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
    settings_.feed_url = host_.url("/latest.json");
    settings_.public_key = key_.public_key_setting();
  }

  // A build signed by `key` with the trusted comment, served at /builds/<name>.
  ReleaseOffer publish(const std::string& name, const std::string& bytes, const std::string& version,
                       const SigningKey& key, const std::string& comment) {
    // Kept in folder_ and not in the install folder, where it would show up in folder_entries().
    const auto file = folder_.path() / name;
    write_file(file, bytes);
    const std::string signature = key.sign(file, comment);
    EXPECT_FALSE(signature.empty());
    host_.put("/builds/" + name, bytes);
    // The signature travels as Base64 of the whole signature file. The two optional fields between
    // version and address stay empty.
    return {version, std::nullopt, std::nullopt, host_.url("/builds/" + name), to_base64(signature)};
  }

  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(program_.parent_path()))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::ranges::sort(names);
    return names;
  }

  TempFolder folder_{"varnel-updater"};
  TempFolder install_{"varnel-install"};
  SigningKey key_{folder_.path(), "release"};
  SigningKey other_key_{folder_.path(), "other"};
  LocalReleaseHost host_;
  UpdaterSettings settings_;
  std::filesystem::path program_ = install_.path() / "varnel";
  std::string old_build_ = "old build 0.1.8";
  // 300015 bytes, large enough to arrive in many chunks.
  std::string new_build_ = std::string(300000, 'n') + "new build 0.1.9";
};

TEST_F(Updater, ChecksTheFeedForANewerBuildOfThisSystem) {
  // The signature in this feed was made by no key. The offer is still reported, since verification
  // belongs to download_and_install.
  const auto feed = [&](const std::string& version) {
    return R"({"version":")" + version + R"(","notes":"Notes","pub_date":"2026-12-01","platforms":{")" +
           std::string(update_target()) + R"(":{"url":")" + host_.url("/b") + R"(","signature":"c2ln"}}})";
  };
  host_.put("/latest.json", feed("0.1.9"));
  auto found = check_for_update(settings_, "0.1.8");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, "0.1.9");
  EXPECT_EQ((*found)->notes, "Notes");

  // No newer version is a success holding nothing, not an error, so the two levels of the result
  // are checked apart.
  for (const char* same_or_older : {"0.1.8", "0.1.7"}) {
    host_.put("/latest.json", feed(same_or_older));
    auto none = check_for_update(settings_, "0.1.8");
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none) << same_or_older;
  }

  // A newer release without a build for this system is an error, so the user is not told that the
  // program is up to date.
  host_.put("/latest.json",
            R"({"version":"0.1.9","platforms":{"plan9-mips":{"url":"https://x.org/a","signature":"s"}}})");
  EXPECT_EQ(check_for_update(settings_, "0.1.8").error(),
            "the release 0.1.9 has no build for this system (" + std::string(update_target()) + ")");

  // The host answers 404 with an HTML page; the status decides, and the page is not parsed as a
  // feed.
  settings_.feed_url = host_.url("/missing.json");
  EXPECT_EQ(check_for_update(settings_, "0.1.8").error(), "Could not fetch a valid release JSON from the remote");

  settings_.feed_url = "http://127.0.0.1:1/latest.json";  // nothing listens there
  EXPECT_TRUE(check_for_update(settings_, "0.1.8").error().starts_with("network error: ")) << "the page reads it so";

  // Plain HTTP is accepted for the loopback host above but not for other hosts, and the address
  // check refuses it before any request.
  settings_.feed_url = "http://example.org/latest.json";
  EXPECT_EQ(check_for_update(settings_, "0.1.8").error(),
            "the release feed address must be an https:// address: http://example.org/latest.json");

  // One byte over the limit: 1,048,577.
  host_.put("/big.json", std::string((1 << 20) + 1, ' '));
  settings_.feed_url = host_.url("/big.json");
  EXPECT_EQ(check_for_update(settings_, "0.1.8").error(), "the release feed is larger than 1 MiB");
}

// The transfer's rules hold for both HTTP clients (libcurl on Linux, WinHTTP on Windows).
TEST_F(Updater, FollowsNoRedirectToPlainHttpAndNamesItself) {
  const ReleaseOffer offer = publish("varnel-0.1.9", new_build_, "0.1.9", key_, "version:0.1.9");
  // If the feed's redirect were followed, this body would arrive and the error would no longer be
  // a network error.
  host_.put("/latest.json", "{}");
  // One redirect gives a full address and the next only a path, because a client resolves the two
  // forms differently.
  host_.redirect("/moved", host_.url("/builds/varnel-0.1.9"));
  host_.redirect("/moved-here", "/builds/varnel-0.1.9");
  host_.redirect("/feed-moved", host_.url("/latest.json"));
  for (const char* path : {"/moved", "/moved-here"}) {
    // Only the address changes; version and signature stay good, so the redirect alone can make
    // the download fail.
    ReleaseOffer moved = offer;
    moved.url = host_.url(path);
    Events events;
    auto result = download_and_install(settings_, moved, "0.1.8", program_, events.listener());
    ASSERT_FALSE(result) << path;
    EXPECT_TRUE(result.error().starts_with("network error: ")) << path << ": " << result.error();
    EXPECT_EQ(read_file(program_), old_build_) << path;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"varnel"}) << path;
  }
  settings_.feed_url = host_.url("/feed-moved");
  const auto checked = check_for_update(settings_, "0.1.8");
  ASSERT_FALSE(checked);
  EXPECT_TRUE(checked.error().starts_with("network error: ")) << checked.error();

  const auto requests = host_.requests();
  // Two downloads and one feed check. A followed redirect would add a fourth request.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_TRUE(request.path == "/moved" || request.path == "/moved-here" || request.path == "/feed-moved")
        << "a redirect to plain HTTP was followed to " << request.path;
    EXPECT_EQ(request.user_agent, "Varnel-updater") << request.path;
  }
}

TEST_F(Updater, InstallsAVerifiedBuildInPlaceOfTheProgramReportingProgress) {
  // The extra word shows that the version is found among other words in the trusted comment.
  const ReleaseOffer offer = publish("varnel-0.1.9", new_build_, "0.1.9", key_, "version:0.1.9 file:varnel");
  Events events;
  auto installed = download_and_install(settings_, offer, "0.1.8", program_, events.listener());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(program_), new_build_);
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(program_).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms(0755));
#endif
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"varnel"}) << "no staging file is left";

  // One start, at least one chunk and one finish.
  ASSERT_GE(events.all.size(), 3u);
  EXPECT_EQ(events.all.front().kind, DownloadEvent::Kind::started);
  // The host announces the length of this body, so the start event carries the full 300015.
  EXPECT_EQ(events.all.front().length, new_build_.size());
  EXPECT_EQ(events.all.back().kind, DownloadEvent::Kind::finished);
  EXPECT_EQ(events.progress_total(), new_build_.size());
}

TEST_F(Updater, ADownloadWithoutALengthStartsAtZero) {
  ReleaseOffer offer = publish("varnel-stream", new_build_, "0.1.9", key_, "version:0.1.9");
  // The same signed bytes under another path. The signature covers the content and not the
  // address, so it still verifies.
  host_.put("/stream/varnel", new_build_);
  offer.url = host_.url("/stream/varnel");
  Events events;
  ASSERT_TRUE(download_and_install(settings_, offer, "0.1.8", program_, events.listener()));
  EXPECT_EQ(events.all.front().kind, DownloadEvent::Kind::started);
  // A chunked answer has no content length, and listeners get 0 for that; the total is known only
  // by adding up the chunks.
  EXPECT_EQ(events.all.front().length, 0u);
  EXPECT_EQ(events.progress_total(), new_build_.size());
  EXPECT_EQ(read_file(program_), new_build_);
}

TEST_F(Updater, RefusesEveryBadBuildAndLeavesTheProgramAsItWas) {
  std::string flipped = new_build_;
  // Flipping this bit turns an "n" into "N". The length stays the same, so only the signature can
  // reveal the change.
  flipped[1234] ^= 0x20;

  struct Case {
    std::string name;
    // A function, so that each build is published when its case runs and not while the table is
    // built.
    std::function<ReleaseOffer()> offer;
    std::string error;
  };
  // The cases stop at different steps. The two version cases, the truncated signature and the
  // renumbered build fail before any request, the 404 fails when the status arrives, and the
  // others are downloaded in full and fail in verification.
  const Case cases[] = {
      {"a flipped byte in the build",
       [&] {
         ReleaseOffer o = publish("flip", new_build_, "0.1.9", key_, "version:0.1.9");
         // Replaced after signing, so the offer's signature still belongs to the unchanged bytes.
         host_.put("/builds/flip", flipped);
         return o;
       },
       "The update was refused: the update's signature does not match the downloaded file. Nothing was installed."},
      {"a signature by another key", [&] { return publish("other", new_build_, "0.1.9", other_key_, "version:0.1.9"); },
       "The update was refused: the update was signed with another key ("},
      {"an edited trusted comment",
       [&] {
         // Signed as 0.1.3 and then edited to 0.1.9 in the text. The name check therefore passes,
         // and only the signature over the comment shows the edit.
         ReleaseOffer o = publish("edited", new_build_, "0.1.9", key_, "version:0.1.3");
         auto text = read_file(folder_.path() / "edited.minisig");
         text.replace(text.find("version:0.1.3"), 13, "version:0.1.9");
         o.signature = to_base64(text);
         return o;
       },
       "The update was refused: the update's trusted comment does not match its signature. Nothing was installed."},
      {"a truncated signature",
       [&] {
         ReleaseOffer o = publish("cut", new_build_, "0.1.9", key_, "version:0.1.9");
         const auto text = read_file(folder_.path() / "cut.minisig");
         o.signature = to_base64(text.substr(0, text.size() / 2));
         return o;
       },
       "The update was refused: the update's signature is damaged or cut short. Nothing was installed."},
      {"an older signed version", [&] { return publish("old", new_build_, "0.1.7", key_, "version:0.1.7"); },
       "The update was refused: version 0.1.7 is not newer than the running version 0.1.8. Nothing was installed."},
      {"the running version again", [&] { return publish("same", new_build_, "0.1.8", key_, "version:0.1.8"); },
       "The update was refused: version 0.1.8 is not newer than the running version 0.1.8. Nothing was installed."},
      {"an old signed build offered under a new number",
       [&] { return publish("renumbered", new_build_, "0.1.9", key_, "version:0.1.7"); },
       "The update was refused: its signature does not name version 0.1.9. Nothing was installed."},
      {"an HTML error page in place of the build",
       [&] {
         ReleaseOffer o = publish("gone", new_build_, "0.1.9", key_, "version:0.1.9");
         o.url = host_.url("/builds/not-there");
         return o;
       },
       "the update could not be downloaded (HTTP 404)"},
      {"an HTML page served as the build",
       [&] {
         ReleaseOffer o = publish("html", new_build_, "0.1.9", key_, "version:0.1.9");
         // Served with status 200, as a login page on a shared network would be, so the status
         // check lets it through and the signature has to stop it.
         host_.put("/builds/html", "<!doctype html><title>Sign in to the hotel Wi-Fi</title>");
         return o;
       },
       "The update was refused: the update's signature does not match the downloaded file. Nothing was installed."},
  };
  for (const auto& c : cases) {
    Events events;
    auto result = download_and_install(settings_, c.offer(), "0.1.8", program_, events.listener());
    ASSERT_FALSE(result) << c.name;
    // Only the start is compared, because the message about another key goes on with text that the
    // table leaves out.
    EXPECT_TRUE(result.error().starts_with(c.error)) << c.name << ": " << result.error();
    EXPECT_EQ(read_file(program_), old_build_) << c.name;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"varnel"}) << c.name << ": a staging file was left";
  }
}

TEST_F(Updater, RefusesWithoutAUsableKeyOrProgramFile) {
  const ReleaseOffer offer = publish("ok", new_build_, "0.1.9", key_, "version:0.1.9");
  Events events;
  UpdaterSettings bad_key = settings_;
  bad_key.public_key = "bm90IGEga2V5";
  // The offer is good, so the error can only come from the key setting.
  EXPECT_EQ(download_and_install(bad_key, offer, "0.1.8", program_, events.listener()).error(),
            "the update signing key is not a minisign public key");

  // The parent folder does not exist, so the staged file cannot be created.
  const auto missing = install_.path() / "gone" / "varnel";
#ifdef _WIN32
  // The reason is the system's own wording, so the expected text differs by platform.
  const std::string no_such_folder = os_error_message(ERROR_PATH_NOT_FOUND);
#else
  const std::string no_such_folder = "No such file or directory";
#endif
  EXPECT_EQ(download_and_install(settings_, offer, "0.1.8", missing, events.listener()).error(),
            "The program file " + missing.string() + " cannot be replaced: " + no_such_folder +
                ". Update Varnel the way it was installed, or move it to a folder you can write to.");
  // Covers both calls above: each failed before the host's answer could raise a start event.
  EXPECT_TRUE(events.all.empty()) << "nothing was downloaded";
}

TEST_F(Updater, AStopEndsTheCheckAndTheDownloadWithoutInstalling) {
  const ReleaseOffer offer = publish("stopped", new_build_, "0.1.9", key_, "version:0.1.9");
  host_.put("/latest.json", "{}");
  // Set before the calls, so both must end as stopped although the host would answer them.
  const std::atomic<bool> stop{true};
  // The feed body "{}" is no valid release, so this exact text also shows that the stop was
  // reported before any parsing.
  EXPECT_EQ(check_for_update(settings_, "0.1.8", &stop).error(), "the update check was stopped");
  Events events;
  EXPECT_EQ(download_and_install(settings_, offer, "0.1.8", program_, events.listener(), &stop).error(),
            "the download was stopped");
  EXPECT_EQ(read_file(program_), old_build_);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"varnel"});
}

TEST_F(Updater, AStopBetweenChunksEndsTheDownloadWithoutInstalling) {
  ReleaseOffer offer = publish("chunks", new_build_, "0.1.9", key_, "version:0.1.9");
  host_.put("/stream/chunks", new_build_);
  offer.url = host_.url("/stream/chunks");
  std::atomic<bool> stop{false};
  std::uint64_t received = 0;
  // The listener runs inside the download, so it can set the flag at an exact point: after one
  // chunk has been written and before the next. The start event is passed over, or the stop would
  // come before any data.
  const DownloadListener stop_after_the_first_chunk = [&](const DownloadEvent& e) {
    if (e.kind != DownloadEvent::Kind::progress) return;
    received += e.length;
    stop = true;
  };
  EXPECT_EQ(download_and_install(settings_, offer, "0.1.8", program_, stop_after_the_first_chunk, &stop).error(),
            "the download was stopped");
  // Less than the full size shows that the transfer ended early, not that a complete download was
  // thrown away.
  EXPECT_LT(received, new_build_.size());
  EXPECT_EQ(read_file(program_), old_build_);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"varnel"});
}

TEST(UpdaterSettings, TakeTheBuiltInValuesUnlessTheEnvironmentSetsThem) {
  // Cleared first, so values from the developer's own environment cannot change the result.
  test::unset_env("VARNEL_UPDATE_FEED");
  test::unset_env("VARNEL_UPDATE_PUBKEY");
  test::unset_env("VARNEL_UPDATE_PORTABLE_URL");
  const UpdaterSettings built_in = updater_settings_from_env();
  EXPECT_EQ(built_in.feed_url, kDefaultReleaseFeed);
  EXPECT_EQ(built_in.public_key, kDefaultUpdateSigningKey);
  EXPECT_EQ(built_in.portable_url, kDefaultPortableDownload);
  // 152 Base64 characters stand for 112 to 114 bytes, the whole key file with its comment line and
  // not just the encoded key.
  EXPECT_EQ(kDefaultUpdateSigningKey.size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key_setting(kDefaultUpdateSigningKey)) << "the built-in key must be readable";

  test::set_env("VARNEL_UPDATE_FEED", "http://127.0.0.1:9/latest.json");
  test::set_env("VARNEL_UPDATE_PUBKEY", "a2V5");
  // Two variables are set and the third is not, which shows that each setting falls back on its
  // own.
  const UpdaterSettings overridden = updater_settings_from_env();
  // Cleared as soon as the settings are read, so later tests in this process see the built-in
  // values again.
  test::unset_env("VARNEL_UPDATE_FEED");
  test::unset_env("VARNEL_UPDATE_PUBKEY");
  EXPECT_EQ(overridden.feed_url, "http://127.0.0.1:9/latest.json");
  EXPECT_EQ(overridden.public_key, "a2V5");
  EXPECT_EQ(overridden.portable_url, kDefaultPortableDownload);
}

// The build's cache settings are what the program carries.
TEST(UpdaterSettings, BuiltInValuesAreTheBuildSettings) {
  // The right-hand macros are given to this test and the left-hand values were compiled into the
  // updater, so the test fails if the two differ.
  EXPECT_EQ(kDefaultReleaseFeed, VARNEL_BUILD_RELEASE_FEED);
  EXPECT_EQ(kDefaultUpdateSigningKey, VARNEL_BUILD_UPDATE_PUBLIC_KEY);
}

}  // namespace
}  // namespace varnel
