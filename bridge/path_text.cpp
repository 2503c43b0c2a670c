/*
 * Converts between UTF-8 text and paths by way of std::u8string, which makes the library read the
 * bytes as UTF-8, and catches the exceptions a failed conversion throws.
 */
#include "bridge/path_text.h"

#include <exception>

namespace varnel {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> path_from_utf8(std::string_view text) {
  try {
    return fs::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    return std::unexpected(std::string("the path is not valid UTF-8"));
  }
}

std::string path_text(const fs::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    // Only an unpaired surrogate in a Windows path gets here.
    std::string text;
    // Every unit outside ASCII becomes '?', valid ones included, so the result may not name the
    // same path if converted back.
    for (const auto unit : path.native()) {
      text += static_cast<unsigned>(unit) < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
  }
}

}  // namespace varnel
