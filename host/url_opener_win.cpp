// Opening an address on Windows: ShellExecuteW hands it to the default browser or mail program.
// Only addresses that pass is_external_url get here, and the program's own start page (written
// by open_url_privately), so no file or program the page names can be started.

#include <windows.h>
#include <shellapi.h>

#include "bridge/wide_text_win.h"
#include "host/facilities.h"

namespace varnel {

namespace {

bool shell_open(const std::wstring& target) {
  // The shell may use COM on the calling thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr,
                                                                SW_SHOWNORMAL));
  if (SUCCEEDED(com)) ::CoUninitialize();
  // Values above 32 mean success.
  return result > 32;
}

}  // namespace

bool open_external_url(std::string_view url) {
  if (!is_external_url(url) || url.find('\0') != std::string_view::npos) return false;
  const auto wide = to_wide(url);
  if (!wide) return false;
  return shell_open(*wide);
}

bool open_local_file(const std::filesystem::path& file) {
  const std::wstring name = file.wstring();
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
  return shell_open(name);
}

}  // namespace varnel
