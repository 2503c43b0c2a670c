// The small helpers every folder shares: OS error texts, hex, UTF-8, secrets and the strict
// object reader.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "bridge/args.h"
#include "bridge/hex.h"
#include "bridge/os_error.h"
#include "bridge/secret_text.h"
#include "bridge/struct_reader.h"
#include "bridge/utf8.h"

namespace varnel {
namespace {

TEST(OsError, TheTwoFormsCarryTheSameMessage) {
#ifndef _WIN32
  EXPECT_EQ(os_error_message(ENOENT), std::strerror(ENOENT));
#endif
  // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
  EXPECT_EQ(os_error_text(2), os_error_message(2) + " (os error 2)");
}

TEST(Hex, RoundTripsAndRefusesBadText) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex_encode(bytes), "000fa5ff");
  // Decoding takes either letter case, while encoding writes lowercase and keeps leading zeros, as
  // in 0x0f giving `0f`.
  EXPECT_EQ(hex_decode("000FA5ff"), (std::vector<unsigned char>{0x00, 0x0f, 0xa5, 0xff}));
  EXPECT_EQ(hex_decode("abc").error(), "invalid hex length");
  EXPECT_EQ(hex_decode("0g").error(), "invalid hex: invalid digit found in string");
  SecretText secret;
  append_hex(secret, bytes);
  EXPECT_EQ(secret, "000fa5ff");
}

TEST(Utf8, StrictValidityAndCharacters) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // The refused rows each break one rule. C0 AF and E0 80 AF spell `/` (U+002F) in more bytes than
  // it needs, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past
  // the last code point.
  const Case cases[] = {
      {"ascii", "abc", true},
      {"rupee sign", "\xE2\x82\xB9", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"lone continuation", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
    EXPECT_EQ(decode_utf8(c.text).has_value(), c.valid) << c.name;
  }
  const auto chars = decode_utf8("a\xE2\x82\xB9\xF0\x9F\x98\x80");
  ASSERT_TRUE(chars);
  ASSERT_EQ(chars->size(), 3u);
  EXPECT_EQ((*chars)[1].c, U'\u20B9');
  // Offsets count bytes, not characters: `a` takes byte 0 and the rupee sign bytes 1 to 3, so the
  // third character starts at 4.
  EXPECT_EQ((*chars)[1].offset, 1u);
  EXPECT_EQ((*chars)[2].c, U'\U0001F600');
  EXPECT_EQ((*chars)[2].length, 4u);
}

TEST(SecretText, WipeJsonClearsEveryString) {
  Json args = Json::parse(R"({"passphrase":"hunter22","nested":{"list":["a",1]},"n":5})");
  // Strings are emptied at every depth, while member names, numbers and the shape of the document
  // stay.
  wipe_json(args);
  EXPECT_EQ(args, Json::parse(R"({"passphrase":"","nested":{"list":["",1]},"n":5})"));
}

TEST(StructReader, DuplicatesThenWrongTypesThenMissingMembers) {
  struct Fields {
    std::uint32_t a = 0;
    std::string b;
  };
  const auto read = [](std::string_view text) -> std::expected<Fields, std::string> {
    auto doc = parse_json_body(text);
    if (!doc) return std::unexpected(doc.error());
    // Comes before the reader is built, so that a body such as `[1]` is refused as the wrong type
    // and not searched for members.
    if (auto object = expect_struct(*doc, "Fields"); !object) return std::unexpected(object.error());
    Fields f;
    StructReader reader(*doc, {"a", "b"});
    reader.required("a", f.a, read_u32);
    reader.required("b", f.b, read_string);
    // The required calls are not checked one by one; their errors show here, so the fields must
    // not be used before this.
    if (auto done = reader.finish(); !done) return std::unexpected(done.error());
    return f;
  };
  struct Case {
    const char* text;
    const char* error;
  };
  // The first two rows fix which error wins. In the first, `a` has the wrong type, yet the
  // repeated `b` is reported; in the second, `a` is missing and is read first, yet the wrong type
  // of `b` is reported.
  const Case cases[] = {
      {R"({"a":"x","b":1,"b":2})", "duplicate field `b`"},
      {R"({"b":1})", "invalid type: integer `1`, expected a string"},
      {R"({"a":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"b":"x"})", "missing field `a`"},
      {R"([1])", "invalid type: sequence, expected struct Fields"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text).error(), c.error) << c.text;
  // Members may come in any order, and an unknown one is passed over.
  const auto ok = read(R"({"b":"x","unknown":true,"a":7})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->a, 7u);
  EXPECT_EQ(ok->b, "x");
}

}  // namespace
}  // namespace varnel
