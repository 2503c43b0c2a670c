// The desktop program on Windows: one window hosting WebView2 and showing the embedded page.
// Reads no command-line arguments but `--version`.
//
// Start-up order: the runtime lookup (without a runtime nothing is written anywhere, and browser
// mode is offered instead), the application context (on its own thread with an 8 MiB stack),
// the storage start-up, then the window and its message loop.

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/browser_mode.h"
#include "app/command_table.h"
#include "host/shell_context.h"
#include "host/shell_win.h"
#include "host/version.h"
#include "host/webview2_rules.h"
#include "host/webview2_runtime_win.h"
#include "storage/start_failure.h"
#include "storage/start_storage.h"
#include "update/program_file.h"

namespace {

// A window program has no console: printed lines reach the console it was started from, if any.
void attach_parent_console() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) return;  // already given streams
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

std::filesystem::path own_program_file() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::filesystem::path local_app_data() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

// Browser mode in a console of its own: the console shows the address, and closing it ends Varnel.
int browser_mode_instead(const varnel::TestHooks& hooks) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AllocConsole()) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    SetConsoleTitleW(L"Varnel");
  }
  varnel::BrowserModeOptions options;
  options.program_name = "varnel";
  if (hooks.url_log) {
    options.open = [log = *hooks.url_log](const std::filesystem::path& page) {
      return varnel::append_test_log(log, page.string());
    };
  }
  return varnel::run_browser_mode(options);
}

// One sentence, and the offer of browser mode, which works with any browser.
int cannot_show_window(const varnel::TestHooks& hooks, std::string_view kind, std::string_view why) {
  const std::string text = std::string(why) + "\n\n" + std::string(varnel::kOpenInBrowserQuestion);
  std::cerr << "varnel: " << why << std::endl;
  if (varnel::ask_yes_no(hooks, kind, text)) return browser_mode_instead(hooks);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  attach_parent_console();
  if (varnel::print_version_if_asked(argc, argv)) return 0;
  const varnel::TestHooks hooks = varnel::test_hooks_from_env();
  const std::filesystem::path program = own_program_file();
  // What an update set aside last time, now that nothing runs from it.
  varnel::remove_replaced_program(program);

  const auto runtime = varnel::find_webview2_runtime();
  if (!runtime) {
    return cannot_show_window(
        hooks, "no_runtime",
        runtime.error() == varnel::RuntimeProblem::too_old ? varnel::kOldRuntimeText : varnel::kNoRuntimeText);
  }
  // WebView2 lives in a single-threaded apartment on the window's thread.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
    std::cerr << "varnel: COM could not be started" << std::endl;
    return 1;
  }

  const auto context = varnel::build_app_context_on_thread();
  if (!context) {
    std::cerr << context.error() << std::endl;
    return varnel::kContextFailedExit;
  }

  const varnel::CommandTable& table = varnel::command_table();
  auto storage = varnel::start_storage();
  if (!storage) {
    const std::string text = varnel::start_failure_text(storage.error());
    std::cerr << text << std::endl;
    varnel::show_error_box(hooks, text);
    return 1;
  }

  const std::filesystem::path data_dir = (*storage)->db_path.parent_path();
  const auto end = varnel::run_win_shell({
      .context = *context,
      .table = table,
      .storage = **storage,
      .hooks = hooks,
      .runtime = *runtime,
      .webview_data_dir = varnel::webview2_data_folder((*storage)->portable, data_dir, local_app_data()),
      .program = program,
  });
  if (!end) {
    // The data folder is let go first: browser mode opens it again.
    storage->reset();
    return cannot_show_window(hooks, "no_window", end.error());
  }
  if (*end == varnel::ShellEnd::restart) {
    // The database is closed before the new process opens it, and the new process starts from
    // the program's path, so an updated file is what runs next.
    storage->reset();
    if (const auto started = varnel::start_program_again(program, argv); !started) {
      std::cerr << "varnel: could not restart: " << started.error() << std::endl;
      return 1;
    }
  }
  return 0;
}
