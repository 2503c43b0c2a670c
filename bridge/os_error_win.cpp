// OS error texts on Windows: the error numbers are the system's (GetLastError, WSAGetLastError),
// worded by FormatMessageW in the user's language.

#include "bridge/os_error.h"

#include <windows.h>

#include <string>

#include "bridge/wide_text_win.h"

namespace varnel {

std::string os_error_message(int error_number) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's texts end in a line break.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'\t')) {
    text.pop_back();
  }
  std::size_t first = 0;
  while (first < text.size() && (text[first] == L' ' || text[first] == L'\t')) ++first;
  text.erase(0, first);
  auto utf8 = from_wide(text);
  if (!utf8 || utf8->empty()) return "unknown error " + std::to_string(static_cast<DWORD>(error_number));
  return *utf8;
}

std::string os_error_text(int error_number) {
  return os_error_message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

int last_os_error() { return static_cast<int>(::GetLastError()); }

int invalid_name_error() { return ERROR_INVALID_NAME; }

}  // namespace varnel
