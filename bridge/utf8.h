#pragma once
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel {

// Length of the valid sequence starting at p (at most n bytes, n > 0), or 0 when it is not one.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t n);

bool is_valid_utf8(std::string_view text);

struct Utf8Char {
  char32_t c;
  std::size_t offset;  // of its first byte in the text
  std::size_t length;  // in bytes
};

// The characters of the text; nullopt when it is not valid UTF-8.
std::optional<std::vector<Utf8Char>> decode_utf8(std::string_view text);

}  // namespace varnel
