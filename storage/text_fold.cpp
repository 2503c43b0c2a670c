#include "storage/text_fold.h"

#include <array>
#include <cstdint>

namespace varnel {
namespace {

// U+00C0 to U+00FF: the base letters of Latin-1's letters; nullptr where the character is no
// letter (× and ÷), which then stays as it is.
constexpr std::array<const char*, 64> kLatin1 = {
    "a", "a", "a", "a", "a",  "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // C0
    "d", "n", "o", "o", "o",  "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",  // D0
    "a", "a", "a", "a", "a",  "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // E0
    "d", "n", "o", "o", "o",  "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y",  // F0
};

// U+0100 to U+017F (Latin Extended-A): every one a letter; capitals and small letters alternate.
constexpr std::array<const char*, 128> kLatinExtendedA = {
    "a",  "a",  "a",  "a",  "a",  "a",                                          // 0100 Ā–ą
    "c",  "c",  "c",  "c",  "c",  "c",  "c",  "c",                              // 0106 Ć–č
    "d",  "d",  "d",  "d",                                                      // 010E Ď–đ
    "e",  "e",  "e",  "e",  "e",  "e",  "e",  "e",  "e",  "e",                  // 0112 Ē–ě
    "g",  "g",  "g",  "g",  "g",  "g",  "g",  "g",                              // 011C Ĝ–ģ
    "h",  "h",  "h",  "h",                                                      // 0124 Ĥ–ħ
    "i",  "i",  "i",  "i",  "i",  "i",  "i",  "i",  "i",  "i",                  // 0128 Ĩ–ı
    "ij", "ij", "j",  "j",  "k",  "k",  "k",                                    // 0132 Ĳ–ĸ
    "l",  "l",  "l",  "l",  "l",  "l",  "l",  "l",  "l",  "l",                  // 0139 Ĺ–ł
    "n",  "n",  "n",  "n",  "n",  "n",  "n",  "n",  "n",                        // 0143 Ń–ŋ
    "o",  "o",  "o",  "o",  "o",  "o",  "oe", "oe",                             // 014C Ō–œ
    "r",  "r",  "r",  "r",  "r",  "r",                                          // 0154 Ŕ–ř
    "s",  "s",  "s",  "s",  "s",  "s",  "s",  "s",                              // 015A Ś–š
    "t",  "t",  "t",  "t",  "t",  "t",                                          // 0162 Ţ–ŧ
    "u",  "u",  "u",  "u",  "u",  "u",  "u",  "u",  "u",  "u",  "u",  "u",      // 0168 Ũ–ų
    "w",  "w",  "y",  "y",  "y",  "z",  "z",  "z",  "z",  "z",  "z",  "s",      // 0174 Ŵ–ſ
};

// U+1E00 to U+1EFF (Latin Extended Additional): every one a letter, most a base letter with
// dots, bars or rings, as Indian transliteration (ṇ ś ṛ ṣ ḥ ṃ) and Vietnamese write them.
constexpr std::array<const char*, 256> kLatinExtendedAdditional = {
    "a", "a", "b", "b", "b", "b", "b", "b", "c", "c", "d", "d", "d", "d", "d", "d",  // 1E00 Ḁ–ḏ
    "d", "d", "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "f", "f",  // 1E10 Ḑ–ḟ
    "g", "g", "h", "h", "h", "h", "h", "h", "h", "h", "h", "h", "i", "i", "i", "i",  // 1E20 Ḡ–ḯ
    "k", "k", "k", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l", "l", "m", "m",  // 1E30 Ḱ–ḿ
    "m", "m", "m", "m", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",  // 1E40 Ṁ–ṏ
    "o", "o", "o", "o", "p", "p", "p", "p", "r", "r", "r", "r", "r", "r", "r", "r",  // 1E50 Ṑ–ṟ
    "s", "s", "s", "s", "s", "s", "s", "s", "s", "s", "t", "t", "t", "t", "t", "t",  // 1E60 Ṡ–ṯ
    "t", "t", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "v", "v", "v", "v",  // 1E70 Ṱ–ṿ
    "w", "w", "w", "w", "w", "w", "w", "w", "w", "w", "x", "x", "x", "x", "y", "y",  // 1E80 Ẁ–ẏ
    "z", "z", "z", "z", "z", "z", "h", "t", "w", "y", "a", "s", "s", "s", "ss", "d",  // 1E90 Ẑ–ẟ
    "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a",  // 1EA0 Ạ–ắ
    "a", "a", "a", "a", "a", "a", "a", "a", "e", "e", "e", "e", "e", "e", "e", "e",  // 1EB0 Ằ–ế
    "e", "e", "e", "e", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o",  // 1EC0 Ề–ỏ
    "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o", "o",  // 1ED0 Ố–ở
    "o", "o", "o", "o", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u",  // 1EE0 Ỡ–ữ
    "u", "u", "y", "y", "y", "y", "y", "y", "y", "y", "ll", "ll", "v", "v", "y", "y",  // 1EF0 Ự–ỿ
};

// U+0218 to U+021B (in Latin Extended-B): Ș ș Ț ț, the comma-below letters of Romanian.
constexpr std::array<const char*, 4> kCommaBelow = {"s", "s", "t", "t"};

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// The code point starting at `at` and its length in bytes; length 0 when the bytes there are not
// a well-formed sequence of two or three bytes (the only lengths the tables above need).
std::pair<char32_t, std::size_t> point_at(std::string_view s, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(s[at]);
  if ((lead & 0xE0) == 0xC0) {
    if (lead < 0xC2 || at + 1 >= s.size() || !is_continuation(s[at + 1])) return {0, 0};
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (s[at + 1] & 0x3F)), 2};
  }
  if ((lead & 0xF0) == 0xE0) {
    if (at + 2 >= s.size() || !is_continuation(s[at + 1]) || !is_continuation(s[at + 2])) return {0, 0};
    const auto point = static_cast<char32_t>(((lead & 0x0F) << 12) | ((s[at + 1] & 0x3F) << 6) | (s[at + 2] & 0x3F));
    // Overlong forms and surrogates are no characters: left as bytes.
    if (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)) return {0, 0};
    return {point, 3};
  }
  return {0, 0};
}

// The base letters of a Latin letter, or nullptr when the point is not one the tables hold.
const char* base_of(char32_t point) {
  if (point >= 0xC0 && point <= 0xFF) return kLatin1[point - 0xC0];
  if (point >= 0x100 && point <= 0x17F) return kLatinExtendedA[point - 0x100];
  if (point >= 0x218 && point <= 0x21B) return kCommaBelow[point - 0x218];
  if (point >= 0x1E00 && point <= 0x1EFF) return kLatinExtendedAdditional[point - 0x1E00];
  return nullptr;
}

// The white space JavaScript's trim removes, as UTF-8: ASCII's, then U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
constexpr std::string_view kWideBlanks[] = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The length of the blank that `s` starts (or, with `at_end`, ends) with; 0 when none.
std::size_t blank_length(std::string_view s, bool at_end) {
  if (s.empty()) return 0;
  if (is_space(at_end ? s.back() : s.front())) return 1;
  for (std::string_view blank : kWideBlanks) {
    if (at_end ? s.ends_with(blank) : s.starts_with(blank)) return blank.size();
  }
  return 0;
}

std::string_view trimmed(std::string_view s) {
  while (const std::size_t n = blank_length(s, false)) s.remove_prefix(n);
  while (const std::size_t n = blank_length(s, true)) s.remove_suffix(n);
  return s;
}

}  // namespace

std::string fold_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      ++i;
      continue;
    }
    if (static_cast<std::uint8_t>(c) < 0x80) {
      out += c;
      ++i;
      continue;
    }
    const auto [point, length] = point_at(utf8, i);
    const char* base = base_of(point);
    if (point >= 0x300 && point <= 0x36F) {
      // A combining accent, as text in decomposed form carries them: dropped with its letter kept.
      i += length;
      continue;
    }
    if (base != nullptr) {
      out += base;
      i += length;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string tag_key(std::string_view tag) { return fold_text(trimmed(tag)); }

std::string tag_keys(std::string_view tags) {
  std::string keys;
  while (true) {
    const std::size_t end = tags.find(';');
    keys += tag_key(tags.substr(0, end));
    if (end == std::string_view::npos) return keys;
    keys += ';';
    tags.remove_prefix(end + 1);
  }
}

bool has_tag(std::string_view tags, std::string_view tag) {
  const std::string wanted = tag_key(tag);
  if (wanted.empty()) return false;
  while (true) {
    const std::size_t end = tags.find(';');
    if (tag_key(tags.substr(0, end)) == wanted) return true;
    if (end == std::string_view::npos) return false;
    tags.remove_prefix(end + 1);
  }
}

}  // namespace varnel
