#pragma once
// The desktop shell's pieces that need no display: the application context built at start,
// the page's messages, the file-dialog options, and the switches tests set through the
// environment. The GTK side (shell_gtk) turns these into windows and dialogs.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.h"
#include "host/asset_table.h"

namespace varnel {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// The fixed settings, the window list and the asset table the shell starts from.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string entry_path;  // the page entry inside the asset table
  std::vector<WindowSettings> windows;
  std::span<const EmbeddedAsset> assets;
};

// Fails when the asset table has no readable page entry: without it there is nothing to show.
std::expected<AppContext, std::string> build_app_context(std::span<const EmbeddedAsset> assets);

inline constexpr std::size_t kContextThreadStack = 8u * 1024 * 1024;
inline constexpr std::string_view kContextThreadFailed = "unable to create thread with 8MiB stack";

// What a failed application context ends the process with.
inline constexpr int kContextFailedExit = 101;

// Builds the application context from the embedded page on the context thread (both windows
// start this way). Fails with the line to print: the thread's text, or "varnel: " and why the
// context could not be built.
std::expected<AppContext, std::string> build_app_context_on_thread();

// Runs `work` on a new thread with `stack_size` bytes of stack and waits for it to end.
// Fails with kContextThreadFailed when the thread cannot be created.
std::expected<void, std::string> run_on_context_thread(const std::function<void()>& work,
                                                       std::size_t stack_size = kContextThreadStack);

// One call from the page: {kind: "command" | "shell", name, args}.
struct PageMessage {
  enum class Kind { command, shell };
  Kind kind = Kind::command;
  std::string name;
  Json args;  // always an object
};

std::expected<PageMessage, std::string> parse_page_message(const Json& message);

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogOptions {
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool directory = false;  // open only: choose a folder instead of a file
};

// Reads {title, defaultPath?, filters?, directory?} with the command-argument messages.
std::expected<FileDialogOptions, std::string> read_file_dialog_options(std::string_view facility, const Json& args);

// A case-insensitive glob for one extension ("csv" -> "*.[cC][sS][vV]"); "*" matches all.
std::string extension_glob(std::string_view extension);

// Where a dialog starts: a folder to open in and/or a file name to preselect or suggest.
struct DialogStart {
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> name;
};

// A default path that names an existing folder opens there; otherwise its last part is the
// suggested name and its parent (when it has one) the folder.
DialogStart dialog_start(const std::optional<std::string>& default_path);

// Starts `program` anew with the same arguments and environment, without waiting for it.
std::expected<void, std::string> start_program_again(const std::filesystem::path& program, char** argv);

// The script that hands one of the updater's events to the page as a "varnel-update" DOM event.
std::string update_event_script(const Json& event);

// Switches for the end-to-end tests of the real window, read once from the environment.
//   VARNEL_AUTOMATION=1              let WebKitWebDriver drive the window
//   VARNEL_TEST_URL_LOG=<file>       the URL opener appends each address here instead of opening it
//   VARNEL_TEST_DIALOG_LOG=<file>    every native box and file chooser is recorded here and
//                                    answered automatically:
//   VARNEL_TEST_CONFIRM_ANSWER=yes|no   the answer of message boxes (default no)
//   VARNEL_TEST_FILE_ANSWER=<path>      the file choosers' answer; empty = cancelled
struct TestHooks {
  bool automation = false;
  std::optional<std::filesystem::path> url_log;
  std::optional<std::filesystem::path> dialog_log;
  bool confirm_answer = false;
  std::optional<std::string> file_answer;
  // Timing runs only (VARNEL_TEST_FIRST_SCREEN_LOG): when a screen's title is first on screen,
  // one line with the monotonic clock in nanoseconds is appended to this file.
  std::optional<std::filesystem::path> first_screen_log;
  // Timing runs only (VARNEL_TEST_START_PAGE, with the log above): the window shows this
  // http://127.0.0.1 address instead of the page, to time a trivial page in the same web view.
  std::optional<std::string> start_page;
};

TestHooks test_hooks_from_env();

// Appends one line to a test log. Returns false when the file cannot be written.
bool append_test_log(const std::filesystem::path& file, std::string_view line);

}  // namespace varnel
