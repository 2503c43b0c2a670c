/*
 * Checks feed reading, version comparison and the address rule on fixed texts, with no network or
 * files. Most tests read the sample feed for version 0.2.0 and vary the target or the running
 * version around it. Targets are named outright instead of taken from update_target(), so the
 * results are the same on every build machine; only the first test depends on the system. Refusals
 * are compared by their wording, since users see these messages.
 */
#include "update/update_feed.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// In this raw string the \n in the notes is a JSON escape, and it becomes a real line break only
// when parsed. The two builds have different addresses and signatures, so picking the wrong entry
// would show.
constexpr const char* kFeed = R"({
  "version": "0.2.0",
  "notes": "Faster reports.\nFixes.",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://example.org/varnel-0.2.0", "signature": "c2ln"},
    "windows-x86_64": {"url": "https://example.org/Varnel.exe", "signature": "d2lu"}
  }
})";

// The release tool publishes each build under these keys.
TEST(ReleaseFeed, ThisBuildsTargetNamesItsSystem) {
#if defined(_WIN32)
  EXPECT_EQ(update_target(), "windows-x86_64");
#elif defined(__x86_64__)
  EXPECT_EQ(update_target(), "linux-x86_64");
#endif
}

TEST(ReleaseFeed, ReadsTheEntryForTheTarget) {
  auto offer = parse_release_feed(kFeed, "linux-x86_64");
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_EQ(offer->version, "0.2.0");
  EXPECT_EQ(offer->notes, "Faster reports.\nFixes.");
  EXPECT_EQ(offer->date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(offer->url, "https://example.org/varnel-0.2.0");
  EXPECT_EQ(offer->signature, "c2ln");

  // The smallest feed that is accepted: null notes and an absent date both read as empty, and the
  // "v" is gone from the version.
  auto bare = parse_release_feed(
      R"({"version":"v1.0.0","notes":null,"platforms":{"t":{"url":"https://x.org/a","signature":"s"}}})", "t");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->version, "1.0.0");
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->date);
}

TEST(ReleaseFeed, RefusesFeedsOfTheWrongShape) {
  // The cases follow the order of the checks, from text that is no JSON down to the address. Where
  // a feed has several faults the first one met is reported: the one with notes of 5 also lists no
  // build, yet the message is about the notes. An empty url is reported as missing before its
  // scheme is looked at.
  const std::pair<std::string, std::string> cases[] = {
      {"<html><body>404</body></html>", "Could not fetch a valid release JSON from the remote"},
      {"[]", "Could not fetch a valid release JSON from the remote"},
      {R"({"platforms":{}})", "the release feed is not valid: `version` must be a text"},
      {R"({"version":"soon","platforms":{}})", "the release feed is not valid: \"soon\" is not a version number"},
      {R"({"version":"0.2.0","notes":5,"platforms":{}})", "the release feed is not valid: `notes` must be a text"},
      {R"({"version":"0.2.0"})", "the release feed is not valid: `platforms` must be an object"},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{}}})",
       "the release 0.2.0 has no build for this system (linux-x86_64)"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":"x"}})",
       "the release feed is not valid: the build for linux-x86_64 must be an object"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://a.org/x"}}})",
       "the release feed is not valid: the build for linux-x86_64 has no `signature`"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"","signature":"s"}}})",
       "the release feed is not valid: the build for linux-x86_64 has no `url`"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"http://example.org/x","signature":"s"}}})",
       "the release feed is not valid: the build's address must be an https:// address"},
  };
  for (const auto& [text, error] : cases) {
    auto offer = parse_release_feed(text, "linux-x86_64");
    ASSERT_FALSE(offer) << text;
    EXPECT_EQ(offer.error(), error) << text;
  }
}

TEST(ReleaseFeed, OffersOnlyANewerVersion) {
  auto offer = parse_release_feed(kFeed, "linux-x86_64");
  ASSERT_TRUE(offer);
  // value() throws if the comparison failed, so an error cannot pass for "nothing newer". What is
  // tested is whether the optional holds an offer.
  EXPECT_TRUE(offer_if_newer(*offer, "0.1.8").value());
  EXPECT_FALSE(offer_if_newer(*offer, "0.2.0").value()) << "the same version";
  EXPECT_FALSE(offer_if_newer(*offer, "0.3.0").value()) << "an older version is no update";
}

// A program already on the feed's version learns that first, whether or not the feed has a build
// for its system; only a newer version needs this system's build.
TEST(ReleaseFeed, ComparesTheVersionBeforeLookingForThisSystemsBuild) {
  // `offered` matters only where `error` is empty, because the loop moves on after checking an
  // error.
  struct Case {
    const char* target;
    const char* running;
    bool offered;
    const char* error;  // empty when the check succeeds
  };
  // The feed has no build for plan9-mips. Running 0.2.0 or 0.3.0 that goes unnoticed, as the
  // version settles the answer; only 0.1.8 gets as far as looking for the build and fails.
  for (const Case& c : {
           Case{"linux-x86_64", "0.1.8", true, ""},
           Case{"linux-x86_64", "0.2.0", false, ""},
           Case{"plan9-mips", "0.2.0", false, ""},
           Case{"plan9-mips", "0.3.0", false, ""},
           Case{"plan9-mips", "0.1.8", false, "has no build for this system (plan9-mips)"},
       }) {
    // Names the case in any failure below, as the loop's assertions share their line numbers.
    SCOPED_TRACE(std::string(c.target) + " running " + c.running);
    auto checked = check_release_feed(kFeed, c.target, c.running);
    if (*c.error != '\0') {
      ASSERT_FALSE(checked);
      // Only a part is compared, because the full message also names the release.
      EXPECT_NE(checked.error().find(c.error), std::string::npos) << checked.error();
      continue;
    }
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(checked->has_value(), c.offered);
    if (c.offered) {
      EXPECT_EQ((*checked)->url, "https://example.org/varnel-0.2.0");
    }
  }
  // An empty object is valid JSON, so it passes the first check and is refused for its missing
  // version.
  EXPECT_FALSE(check_release_feed("{}", "linux-x86_64", "0.1.8")) << "a feed without a version";
}

TEST(UpdateAddress, TakesHttpsAndPlainHttpOnlyToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://updates.example.org/latest.json", true},
      {"HTTPS://updates.example.org/", true},
      {"http://127.0.0.1:8123/latest.json", true},
      {"http://localhost/latest.json", true},
      {"http://[::1]:80/x", true},
      {"http://example.org/latest.json", false},
      {"http://127.0.0.1.example.org/x", false},
      {"http://127.0.0.1:80@example.org/x", false},
      {"http://127.0.0.1:x/", false},
      {"https://user@example.org/x", false},
      {"https://", false},
      {"file:///tmp/latest.json", false},
      {"ftp://127.0.0.1/x", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(is_allowed_update_url(url), allowed) << url;
}

}  // namespace
}  // namespace varnel
