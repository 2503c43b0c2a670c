#pragma once
// The desktop window on Windows: one Win32 window hosting WebView2, showing the embedded page
// from the program's own https origin. The page calls commands and shell facilities with web
// messages; every call is answered on the window's thread, one at a time, with a JSON value or
// one error text.

#include <expected>
#include <filesystem>
#include <string>

#include "bridge/commands.h"
#include "host/shell_context.h"
#include "host/webview2_runtime_win.h"

namespace varnel {

struct StorageState;

enum class ShellEnd { closed, restart };

struct WinShellSetup {
  const AppContext& context;
  const CommandTable& table;
  StorageState& storage;
  TestHooks hooks;
  WebView2Runtime runtime;
  std::filesystem::path webview_data_dir;  // WebView2's user data folder
  std::filesystem::path program;           // the program file an update replaces
};

// Opens the window and runs the message loop until the window closes or the page asks for a
// restart. Fails with one sentence when the web view cannot be made; the window is gone then.
std::expected<ShellEnd, std::string> run_win_shell(const WinShellSetup& setup);

// A native box: `text` and OK; answered at once, and logged, when tests script the dialogs.
void show_error_box(const TestHooks& hooks, const std::string& text);

// A native Yes / No question; `kind` names it in the test log.
bool ask_yes_no(const TestHooks& hooks, std::string_view kind, const std::string& text);

}  // namespace varnel
