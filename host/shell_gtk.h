#pragma once
// The desktop window on Linux: one GTK 3 window with a WebKitGTK view showing the embedded
// page from the varnel:// scheme. The page calls commands and shell facilities through the
// script message handler "varnel"; every call is answered on the GTK main thread, one at a
// time, with a JSON value or one error text.

#include <filesystem>
#include <string>

#include "bridge/commands.h"
#include "host/shell_context.h"

namespace varnel {

struct StorageState;

// Must be called on the main thread before anything else here. False when no display can
// be opened.
bool init_gtk_shell();

// Shows `text` in a native error box and waits until it is closed (answered at once when
// tests script the dialogs).
void show_error_box(const TestHooks& hooks, const std::string& text);

enum class ShellEnd { closed, restart };

struct ShellSetup {
  const AppContext& context;
  const CommandTable& table;
  StorageState& storage;
  TestHooks hooks;
  std::filesystem::path webview_data_dir;  // the web view's local storage and caches
};

// Opens the window and runs the event loop until the window closes or the page asks for a
// restart. Fails, before any window is shown, when the view cannot be set up.
std::expected<ShellEnd, std::string> run_gtk_shell(const ShellSetup& setup);

}  // namespace varnel
