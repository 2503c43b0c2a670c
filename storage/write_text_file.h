#pragma once
// Saving a text export at a path the user chose. Failure texts are the user-facing ones:
// "no file path provided", "invalid file path", "could not write file: {reason}", and
// kInsideDataFolder for any place in the data folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// Writes `contents` byte for byte (no byte-order mark, no line-ending change), creating the file
// or replacing it whole: the new text goes to a file beside it that is renamed over it only when
// complete, so a failure leaves an earlier file as it was. The folder must exist. The path is
// used as given. Nothing is written anywhere in the folder of `db_path`, links resolved.
std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents,
                                                 const std::filesystem::path& db_path);

inline constexpr const char* kInsideDataFolder = "a file cannot be saved in the data folder; choose another place";

}  // namespace varnel
