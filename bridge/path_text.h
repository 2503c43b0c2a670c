#pragma once
// Paths as UTF-8 text: what the page sends, what messages show and what the database engine
// opens. Narrow paths mean the ANSI code page on Windows, so every conversion between text and
// std::filesystem::path goes through here.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// Fails with "the path is not valid UTF-8" where the platform's paths are Unicode (Windows);
// on Linux the bytes are the path as they are.
std::expected<std::filesystem::path, std::string> path_from_utf8(std::string_view text);

// The path as UTF-8. A Windows path that is not valid UTF-16 has its bad units replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace varnel
