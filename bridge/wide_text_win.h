#pragma once
// Text at the Win32 boundary: UTF-8 everywhere in the program, UTF-16 at each Win32 call.
// Text that does not convert (bad UTF-8, an unpaired surrogate) is an error value.

#include <expected>
#include <string>
#include <string_view>

namespace varnel {

// Fails with "the text is not valid UTF-8".
std::expected<std::wstring, std::string> to_wide(std::string_view utf8);

// Fails with "the text is not valid UTF-16".
std::expected<std::string, std::string> from_wide(std::wstring_view utf16);

}  // namespace varnel
