// Text and error numbers at the Win32 boundary.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "bridge/wide_text_win.h"

namespace varnel {
namespace {

// The samples cover empty text and characters of one, two, three and four UTF-8 bytes, so each
// sequence length goes through both directions.
TEST(WideText, RoundTripsEveryPlane) {
  for (const std::string text : {"", "plain", "M\xC3\xBCller Konto", "\xE2\x82\xB9 1,00,000", "\xF0\x9F\x92\xB0 savings"}) {
    const auto wide = to_wide(text);
    ASSERT_TRUE(wide) << text;
    const auto back = from_wide(*wide);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, text);
  }
  EXPECT_EQ(to_wide("\xC3\xBC").value(), std::wstring(L"\u00FC"));
  // A character outside the first plane takes two units.
  EXPECT_EQ(to_wide("\xF0\x9F\x92\xB0").value().size(), 2u);
}

TEST(WideText, BrokenTextIsAnErrorValue) {
  // In order: a lead byte with nothing after it, a byte that UTF-8 never uses, an overlong '/',
  // and the surrogate U+D800 written as three bytes.
  for (const std::string bad : {"\xC3", "\xFF", "a\xC0\xAF", "\xED\xA0\x80"}) {
    const auto wide = to_wide(bad);
    ASSERT_FALSE(wide) << bad;
    EXPECT_EQ(wide.error(), "the text is not valid UTF-8");
  }
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  const auto narrow = from_wide(std::wstring_view(lone_surrogate, 3));
  ASSERT_FALSE(narrow);
  EXPECT_EQ(narrow.error(), "the text is not valid UTF-16");
}

TEST(OsErrorWin, SystemWordsWithTheNumber) {
  const std::string message = os_error_message(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(message.empty());
  // The system's text ends in a line break, which os_error_message has to trim.
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), ' ');
  EXPECT_EQ(os_error_text(ERROR_FILE_NOT_FOUND), message + " (os error 2)");
  // The full stop directly before the suffix shows that trimming removes white space but leaves
  // punctuation.
  EXPECT_TRUE(os_error_text(ERROR_ACCESS_DENIED).ends_with(". (os error 5)")) << os_error_text(ERROR_ACCESS_DENIED);
  ::SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(last_os_error(), ERROR_SHARING_VIOLATION);
}

TEST(PathText, NonAsciiFolderNamesRoundTrip) {
  const std::string text = "C:\\Users\\M\xC3\xBCller\\my backups\\\xE2\x82\xB9.db";
  const auto path = path_from_utf8(text);
  ASSERT_TRUE(path);
  // Native paths are UTF-16 here, so the three bytes E2 82 B9 must arrive as the single unit 20B9.
  EXPECT_EQ(path->native(), std::wstring(L"C:\\Users\\M\u00FCller\\my backups\\\u20B9.db"));
  EXPECT_EQ(path_text(*path), text);
  // FF cannot occur in UTF-8, so the conversion throws inside path_from_utf8 and comes out as an
  // error value.
  EXPECT_FALSE(path_from_utf8("C:\\bad\xFF"));
}

}  // namespace
}  // namespace varnel
