/*
 * Decides whether the program runs in portable or installed mode and where its data goes, and
 * tells whether a path falls inside that data folder. The decision takes the variable and the
 * executable's path as arguments, so it can be tested without touching the process; the overload
 * without arguments feeds it the platform lookups.
 */
#include "storage/data_location.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "bridge/path_text.h"
#include "bridge/utf8.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

// The zero-width space U+200B is not in the set, so trimming leaves it in place.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool inside_data_folder(const std::filesystem::path& target, const std::filesystem::path& db_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, as with an export file
  // still to be written.
  const fs::path folder = fs::weakly_canonical(fs::absolute(db_path, ec).parent_path(), ec);
  // An empty folder has no parts to differ, so the comparison below would call any target inside.
  if (folder.empty()) return false;
  const fs::path named = fs::weakly_canonical(fs::absolute(target, ec), ec);
  // Compared part by part: "data-export.csv" beside "data" is another place.
  return std::mismatch(folder.begin(), folder.end(), named.begin(), named.end()).first == folder.end();
}

std::optional<std::string> trim_unicode_text(std::string_view text) {
  const auto chars = decode_utf8(text);
  if (!chars) return std::nullopt;
  std::size_t first = 0;
  std::size_t last = chars->size();
  while (first < last && is_white_space((*chars)[first].c)) ++first;
  while (last > first && is_white_space((*chars)[last - 1].c)) --last;
  // For blank text first has reached the end, so the lookups below would read past the last
  // character.
  if (first == last) return std::string();
  // White space can take several bytes, so the cut uses byte offsets: U+3000, "a", U+00A0 is 3 + 1
  // + 2 bytes, and bytes 3 to 4 are kept.
  const std::size_t begin = (*chars)[first].offset;
  const std::size_t end = (*chars)[last - 1].offset + (*chars)[last - 1].length;
  return std::string(text.substr(begin, end - begin));
}

DataLocation resolve_data_location(const std::optional<std::string>& data_dir_variable,
                                   const std::optional<fs::path>& executable) {
  if (data_dir_variable) {
    const auto trimmed = trim_unicode_text(*data_dir_variable);
    // Invalid UTF-8 and blank text both fall through to the marker rule instead of failing.
    if (trimmed && !trimmed->empty()) {
      if (auto folder = path_from_utf8(*trimmed)) return {true, *folder};
    }
  }
  // A bare name such as "varnel" has no parent, so there is no folder to search for the marker.
  if (!executable || !executable->has_parent_path()) return {false, {}};
  const fs::path folder = executable->parent_path();
  std::error_code ec;
  // Any kind of entry counts; a dangling link is still an entry.
  if (fs::symlink_status(folder / kPortableMarker, ec).type() != fs::file_type::not_found && !ec) {
    return {true, folder / "data"};
  }
  return {false, {}};
}

DataLocation resolve_data_location() {
  return resolve_data_location(data_dir_variable(), running_executable_path());
}

std::expected<fs::path, std::string> installed_data_folder() {
  auto base = user_app_data_dir();
  if (!base) return std::unexpected(base.error());
  return *base / kAppFolderName;
}

}  // namespace varnel
