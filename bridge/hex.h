#pragma once
// Lowercase hexadecimal text of bytes, and back.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// Appends to a std::string or a SecretText. The room is reserved first, so a secret written
// this way never leaves a stale copy in a grown-out buffer.
template <class Out>
void append_hex(Out& out, std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + bytes.size() * 2);
  for (const unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
}

std::string hex_encode(std::span<const unsigned char> bytes);

// Upper- or lowercase digits. Fails with "invalid hex length" or
// "invalid hex: invalid digit found in string".
std::expected<std::vector<unsigned char>, std::string> hex_decode(std::string_view text);

}  // namespace varnel
