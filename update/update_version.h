#pragma once
// Release version numbers: MAJOR.MINOR.PATCH with an optional pre-release ("-beta.2") and
// build part ("+abc", ignored in ordering), ordered the semantic-versioning way.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // empty for a release
};

// A leading "v" is allowed ("v0.2.0").
std::expected<ReleaseVersion, std::string> parse_release_version(std::string_view text);

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

// True when `candidate` orders strictly after `running`; an unreadable text is an error.
std::expected<bool, std::string> is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace varnel
