#pragma once
// Finding the installed WebView2 Runtime and starting its environment, without Microsoft's loader
// DLL: the program stays one file. Windows only.

#include <windows.h>

#include <array>
#include <expected>
#include <filesystem>
#include <string>

#include "WebView2.h"

namespace varnel {

// Where the runtime's installer records its folder (the stable channel's client id). Tests use a
// key of their own.
inline constexpr const wchar_t* kWebView2ClientStateKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct WebView2Runtime {
  std::filesystem::path dll;  // <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
  std::array<unsigned, 4> version{};
};

enum class RuntimeProblem { missing, too_old };

// The machine-wide install first, then the user's own. A recorded folder without the runtime's
// file counts as missing (an uninstall may leave the value behind).
std::expected<WebView2Runtime, RuntimeProblem> find_webview2_runtime(
    const wchar_t* client_state_key = kWebView2ClientStateKey);

// Loads the runtime (it stays loaded for the life of the process) and asks it for an environment
// whose data lives in `user_data_folder`; `done` is called later from the message loop. Fails
// with the failure code when the runtime cannot be loaded or refuses.
HRESULT create_webview2_environment(const WebView2Runtime& runtime, const std::filesystem::path& user_data_folder,
                                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

}  // namespace varnel
