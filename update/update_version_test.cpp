/*
 * Tests version ordering and parsing through the public functions: the order over a sorted list,
 * the parts that ordering ignores, and the texts that must be refused with their exact message.
 */
#include "update/update_version.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ReleaseVersion, OrdersTheSemanticVersioningWay) {
  // Each is strictly older than the next.
  const char* ascending[] = {
      "0.1.7",      "0.1.8-alpha", "0.1.8-alpha.1", "0.1.8-alpha.beta", "0.1.8-beta", "0.1.8-beta.2", "0.1.8-beta.11",
      "0.1.8-rc.1", "0.1.8",       "0.1.9",         "0.1.10",           "0.2.0",      "1.0.0",        "10.0.0"};
  const auto n = std::size(ascending);
  // Every ordered pair of the 14 versions is compared, 196 in all. The pairs with i equal to j
  // also show that a version is not newer than itself.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      auto newer = is_newer_version(ascending[j], ascending[i]);
      ASSERT_TRUE(newer) << ascending[j];
      EXPECT_EQ(*newer, j > i) << ascending[j] << " vs " << ascending[i];
    }
  }
}

TEST(ReleaseVersion, IgnoresBuildPartsAndALeadingV) {
  // Comparing the expected value with a bool also fails the test when parsing gave an error.
  EXPECT_EQ(is_newer_version("v0.1.9", "0.1.8"), true);
  EXPECT_EQ(is_newer_version("0.1.8+build.5", "0.1.8"), false) << "the same version is not newer";
  EXPECT_EQ(is_newer_version("0.1.8", "0.1.8+build.5"), false);
}

TEST(ReleaseVersion, RefusesTextsThatAreNotVersions) {
  // Covers wrong part counts, leading zeros, empty parts, foreign characters and a number too
  // large for 64 bits.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.x",
                          "-1.2.3", " 1.2.3", "1.2.3+", "1.2.3-a b", "99999999999999999999.0.0"}) {
    auto v = parse_release_version(bad);
    ASSERT_FALSE(v) << bad;
    EXPECT_EQ(v.error(), "\"" + std::string(bad) + "\" is not a version number");
  }
  EXPECT_EQ(is_newer_version("newest", "0.1.8").error(), "\"newest\" is not a version number");
}

}  // namespace
}  // namespace varnel
