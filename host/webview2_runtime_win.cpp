/*
 * Finds the installed runtime through the registry and starts it by loading its DLL directly.
 * find_webview2_runtime takes a folder from each registry root in turn, reads the version out of
 * the folder's name and checks that the DLL is there. Its result is what
 * create_webview2_environment needs, so the lookup comes first.
 */
#include "host/webview2_runtime_win.h"

#include <optional>

#include "bridge/wide_text_win.h"
#include "host/webview2_rules.h"

namespace varnel {
namespace {

// Gives nothing when the key or value is absent, is not a string or is empty.
std::optional<std::wstring> read_runtime_folder(HKEY root, const wchar_t* key) {
  // The installer writes its keys through the 32-bit view of the registry.
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::wstring> folder;
  DWORD size = 0;
  // The first call has no buffer and just asks for the size, which is in bytes and counts the
  // ending zero.
  if (RegGetValueW(opened, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS &&
      size > 0) {
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(opened, nullptr, L"EBWebView", RRF_RT_REG_SZ, nullptr, value.data(), &size) == ERROR_SUCCESS) {
      // The second call sets size to the bytes really written. For "C:\x" that is 10 bytes, or 5
      // characters, and the loop below drops the zero, which would otherwise stay inside the path.
      value.resize(size / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      if (!value.empty()) folder = std::move(value);
    }
  }
  RegCloseKey(opened);
  return folder;
}

}  // namespace

std::expected<WebView2Runtime, RuntimeProblem> find_webview2_runtime(const wchar_t* client_state_key) {
  // Remembered rather than returned at once, so an old install for the machine does not hide a
  // newer one of the user's.
  bool found_old = false;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const auto folder = read_runtime_folder(root, client_state_key);
    if (!folder) continue;
    // A folder that cannot be converted becomes empty text, which has no version, so this root is
    // passed over.
    const auto version = runtime_version_of_folder(from_wide(*folder).value_or(""));
    if (!version) continue;
    std::error_code ec;
    const std::filesystem::path dll =
        std::filesystem::path(*folder) / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    if (!std::filesystem::is_regular_file(dll, ec)) continue;
    if (!runtime_is_new_enough(*version)) {
      found_old = true;
      continue;
    }
    return WebView2Runtime{.dll = dll, .version = *version};
  }
  return std::unexpected(found_old ? RuntimeProblem::too_old : RuntimeProblem::missing);
}

HRESULT create_webview2_environment(const WebView2Runtime& runtime, const std::filesystem::path& user_data_folder,
                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  // Its own folder first for the DLLs it needs; never the current folder.
  HMODULE module = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // GetLastError must be read before another Windows call can replace it.
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  using Create = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  // The compiler cannot check this cast: Create must match the function's real parameters and
  // calling convention.
  const auto create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  constexpr int kInstalledRuntime = 0;
  return create(true, kInstalledRuntime, user_data_folder.c_str(), nullptr, done);
}

}  // namespace varnel
