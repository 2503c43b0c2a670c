/*
 * Writes bytes as lowercase hex through append_hex and parses hex text back two digits at a time,
 * returning a bad length or digit as an error value.
 */
#include "bridge/hex.h"

namespace varnel {

std::string hex_encode(std::span<const unsigned char> bytes) {
  std::string out;
  append_hex(out, bytes);
  return out;
}

std::expected<std::vector<unsigned char>, std::string> hex_decode(std::string_view text) {
  // The even length is what keeps text[i + 1] in bounds below; empty text passes and gives an
  // empty vector.
  if (text.size() % 2 != 0) return std::unexpected(std::string("invalid hex length"));
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<unsigned char> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::unexpected(std::string("invalid hex: invalid digit found in string"));
    // Both digits are 0 to 15, so "fF" gives 15 * 16 + 15 = 255, which still fits a byte.
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace varnel
