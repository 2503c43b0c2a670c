#include "storage/write_text_file.h"

#include <filesystem>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/data_location.h"
#include "storage/durable_file.h"

namespace varnel {

std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents,
                                                 const std::filesystem::path& db_path) {
  // Blank by any Unicode white space, as the backup and import paths are judged.
  if (trim_unicode_text(path).value_or("x").empty()) return std::unexpected(std::string("no file path provided"));
  const auto file = path_from_utf8(path);
  if (!file) return std::unexpected("could not write file: " + file.error());
  // A root ("/", "//") has nothing below it to name a file.
  if (file->relative_path().empty()) return std::unexpected(std::string("invalid file path"));
  if (path.find('\0') != std::string::npos) {
    return std::unexpected("could not write file: " + os_error_text(invalid_name_error()));
  }

  // The write goes through a link to the file it names, so that is the place judged.
  if (inside_data_folder(final_target(*file), db_path)) return std::unexpected(std::string(kInsideDataFolder));

  // Written beside and renamed over: a full disk or a crash leaves the earlier file whole.
  if (auto written = replace_file(*file, contents); !written) {
    return std::unexpected("could not write file: " + os_error_text(written.error()));
  }
  return {};
}

}  // namespace varnel
