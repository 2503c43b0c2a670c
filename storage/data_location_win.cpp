// The platform lookups on Windows: the executable through GetModuleFileNameW, the per-user
// folder as the known folder RoamingAppData.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "bridge/os_error.h"
#include "bridge/wide_text_win.h"
#include "storage/data_location.h"

namespace varnel {

namespace fs = std::filesystem;

std::optional<std::string> data_dir_variable() {
  const auto name = to_wide(kDataDirVariable);
  if (!name) return std::nullopt;
  const DWORD size = ::GetEnvironmentVariableW(name->c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(name->c_str(), value.data(), size);
  // An empty value is blank, and blank is unset; a value that grew meanwhile is not taken.
  if (n == 0 || n >= size) return std::nullopt;
  value.resize(n);
  auto text = from_wide(value);
  if (!text) return std::nullopt;
  return *text;
}

std::optional<fs::path> running_executable_path() {
  // The path may be longer than MAX_PATH; a full buffer means it was cut short.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::expected<fs::path, std::string> user_app_data_dir() {
  PWSTR folder = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(hr)) {
    if (folder != nullptr) ::CoTaskMemFree(folder);
    return std::unexpected(os_error_message(static_cast<int>(hr)));
  }
  fs::path path(folder);
  ::CoTaskMemFree(folder);
  return path;
}

}  // namespace varnel
