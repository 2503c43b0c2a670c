/*
 * Converts between UTF-8 and UTF-16 in two Win32 calls: the first measures, the second fills a
 * string of exactly that size. The strict flags make malformed input fail instead of being
 * replaced, and that failure comes back as an error value.
 */
#include "bridge/wide_text_win.h"

#include <windows.h>

#include <limits>

namespace varnel {

std::expected<std::wstring, std::string> to_wide(std::string_view utf8) {
  // The Win32 call returns 0 for a zero length just as it does for a failure, so empty text is
  // answered first.
  if (utf8.empty()) return std::wstring();
  // The Win32 length is an int; a larger size would be cut by the cast below.
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(std::string("the text is too long"));
  }
  const int in = static_cast<int>(utf8.size());
  // With an explicit length the input needs no terminator, and n counts none.
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, nullptr, 0);
  if (n <= 0) return std::unexpected(std::string("the text is not valid UTF-8"));
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, out.data(), n) != n) {
    return std::unexpected(std::string("the text is not valid UTF-8"));
  }
  return out;
}

std::expected<std::string, std::string> from_wide(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(std::string("the text is too long"));
  }
  const int in = static_cast<int>(utf16.size());
  // CP_UTF8 requires the last two arguments to be null.
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::unexpected(std::string("the text is not valid UTF-16"));
  std::string out(static_cast<std::size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, out.data(), n, nullptr, nullptr) != n) {
    return std::unexpected(std::string("the text is not valid UTF-16"));
  }
  return out;
}

}  // namespace varnel
