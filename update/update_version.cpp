/*
 * Turns version texts into numbers and pre-release parts, and orders two of them. Parsing cuts the
 * text from the outside in: a leading "v", the build part, the pre-release, then the three
 * numbers; any fault gives the same message quoting the whole text. Comparison relies on what
 * parsing has checked, above all that numeric parts have no leading zeros. is_newer_version joins
 * the two and answers only when both texts can be read.
 */
#include "update/update_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace varnel {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// An empty part is refused, which is what rejects "a..b" after splitting at the dots.
bool identifier_chars(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Numbers without leading zeros, as the format demands ("01" is not a number part).
bool read_number(std::string_view s, std::uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  // from_chars reports a number beyond 64 bits as an error instead of wrapping, so
  // 99999999999999999999 is refused.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Gives one part more than there are separators, empty ones included, so "" yields a single empty
// part. The parts are views into `s` and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

std::expected<ReleaseVersion, std::string> parse_release_version(std::string_view text) {
  const auto bad = [&] { return std::unexpected("\"" + std::string(text) + "\" is not a version number"); };
  std::string_view rest = text;
  if (rest.starts_with('v')) rest.remove_prefix(1);
  // The build part goes first because it may itself hold a "-": in "1.2.3+a-b" a search for "-"
  // beforehand would find a pre-release that is not there.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto part : split(rest.substr(plus + 1), '.'))
      if (!identifier_chars(part)) return bad();
    rest = rest.substr(0, plus);
  }
  std::string_view pre;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    // Below, an empty `pre` means there is no pre-release, so "1.2.3-" has to be refused here or
    // it would pass as "1.2.3".
    if (pre.empty()) return bad();
  }
  const auto core = split(rest, '.');
  ReleaseVersion v;
  // The count is tested first, which keeps the indexing in range.
  if (core.size() != 3 || !read_number(core[0], v.major) || !read_number(core[1], v.minor) ||
      !read_number(core[2], v.patch)) {
    return bad();
  }
  if (!pre.empty()) {
    for (auto part : split(pre, '.')) {
      std::uint64_t ignored = 0;
      // A part made of digits must also be a proper number, so "01" is refused while "0a" is
      // allowed.
      if (!identifier_chars(part) || (all_digits(part) && !read_number(part, ignored))) return bad();
      v.prerelease.emplace_back(part);
    }
  }
  return v;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  // Compared as numbers from left to right, so 0.1.10 comes after 0.1.9.
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A release orders after any of its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty()) {
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    const bool xn = all_digits(x);
    const bool yn = all_digits(y);
    if (xn && yn) {
      // Same digits without leading zeros: the longer is the larger.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      // A numeric part orders before one with letters: alpha.1 before alpha.beta.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // All shared parts are equal, so the one with more parts is later: alpha before alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

std::expected<bool, std::string> is_newer_version(std::string_view candidate, std::string_view running) {
  auto c = parse_release_version(candidate);
  if (!c) return std::unexpected(c.error());
  auto r = parse_release_version(running);
  if (!r) return std::unexpected(r.error());
  return compare_versions(*c, *r) > 0;
}

}  // namespace varnel
