#pragma once
// Saving a text export at a path the user chose. Failure texts are the user-facing ones:
// "no file path provided", "invalid file path", "could not write file: {reason}".

#include <expected>
#include <string>
#include <string_view>

namespace varnel {

// Writes `contents` byte for byte (no byte-order mark, no line-ending change), creating or
// truncating the file. The folder must exist. The path is used as given.
std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents);

}  // namespace varnel
