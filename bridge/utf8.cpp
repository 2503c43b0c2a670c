/*
 * Walks UTF-8 one sequence at a time. The validator and the decoder both advance by the length
 * that utf8_sequence_length returns and stop at its first 0, so the decoder can pick out bits
 * without checks of its own.
 */
#include "bridge/utf8.h"

namespace varnel {

std::size_t utf8_sequence_length(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The length test comes first, so p[1] is not read when the text ends early.
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence_length(p + i, text.size() - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::vector<Utf8Char>> decode_utf8(std::string_view text) {
  // Indexed by sequence length: keeps the lead byte's payload bits and drops its length marker.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::vector<Utf8Char> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence_length(p + i, text.size() - i);
    if (len == 0) return std::nullopt;
    char32_t c = p[i] & kLeadBits[len];
    // Each continuation byte adds six bits: E2 82 B9 goes 0x2, 0x82, 0x20B9.
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    out.push_back({c, i, len});
    i += len;
  }
  return out;
}

}  // namespace varnel
