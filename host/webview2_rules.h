#pragma once
// The Windows window's decisions, apart from WebView2 itself so they can be tested anywhere: which
// page file an address names and what is answered, where the page may go, what a web message
// asks and how it is answered, where the web view keeps its data, and the sentences for a missing
// or failing runtime.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.h"
#include "host/shell_context.h"

namespace varnel {

// The page's own origin. A name under .example never resolves, so nothing on the network can
// answer for it: every request to it is answered by the program.
inline constexpr std::string_view kAppOrigin = "https://app.varnel.example";
inline constexpr std::string_view kAppStartAddress = "https://app.varnel.example/";
inline constexpr std::string_view kAppRequestFilter = "https://app.varnel.example/*";

// The request path ("/", "/assets/x.js", "/reports?x=1") of an address on the program's origin;
// nothing for any other address, including look-alikes ("https://app.varnel.example.net/").
std::optional<std::string> app_request_path(std::string_view address);

struct PageFileResponse {
  int status = 200;
  std::string reason;
  std::string headers;  // "Name: value\r\n" lines, as WebView2 takes them
  std::string body;
};

// The answer to a request for `address`: the page file (index.html for routes) with its content
// type and the security headers, 404 outside the origin, 500 when the table cannot be read.
PageFileResponse page_file_response(std::string_view address);

enum class Navigation { allow, cancel, open_outside };

// The window shows the page and nothing else. A web address the user chose goes to the default
// browser; anything else is dropped.
Navigation decide_navigation(std::string_view address, bool user_initiated);
// A page never opens a second window; a web address asked for that way goes to the browser.
Navigation decide_new_window(std::string_view address);

// Only the program's own page may call it.
bool is_app_source(std::string_view source);

// One call from the page: {"id": n, "kind", "name", "args"}. The id is a whole number the page
// matches its answer by.
struct WebMessage {
  std::int64_t id = 0;
  std::expected<PageMessage, std::string> call;
};

// Nothing when the text has no id to answer (it is dropped); otherwise the call or the reason it
// cannot be taken, which is answered as that call's error.
std::optional<WebMessage> read_web_message(std::string_view json_text);

// {"id": n, "ok": value} or {"id": n, "error": "text"}.
std::string web_message_answer(std::int64_t id, const CommandOutcome& outcome);

// Where WebView2 keeps the page's local storage and caches: never in the roaming data folder (its
// caches must not roam), and inside the portable folder in portable mode so the machine is left
// untouched.
std::filesystem::path webview2_data_folder(bool portable, const std::filesystem::path& data_dir,
                                           const std::filesystem::path& local_app_data);

// A runtime's version from the last part of its folder ("...\Application\130.0.2903.40").
std::optional<std::array<unsigned, 4>> runtime_version_of_folder(std::string_view folder);

// The oldest runtime build with every interface the window uses (ICoreWebView2Settings4's
// autofill switch is the newest of them).
inline constexpr unsigned kMinimumRuntimeBuild = 902;

bool runtime_is_new_enough(const std::array<unsigned, 4>& version);

// What the program says when it cannot show its window, in one sentence each.
inline constexpr std::string_view kNoRuntimeText =
    "Varnel's window needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer: "
    "install it free from Microsoft, or open Varnel in your web browser instead.";
inline constexpr std::string_view kOldRuntimeText =
    "Varnel's window needs a newer Microsoft Edge WebView2 Runtime than the one on this computer: "
    "update it free from Microsoft, or open Varnel in your web browser instead.";
inline constexpr std::string_view kOpenInBrowserQuestion = "Open Varnel in your web browser now?";

// A sentence for a WebView2 or Windows failure code, for the message shown when the window
// cannot be made.
std::string hresult_sentence(std::uint32_t hresult);

// The file-type lines of a Windows open or save dialog: a name and "*.csv;*.txt" (Windows matches
// either letter case by itself).
struct DialogFileType {
  std::string name;
  std::string spec;
};
std::vector<DialogFileType> dialog_file_types(const std::vector<FileFilter>& filters);

// The page scripts of the Windows window, each run only in the top frame (WebView2 runs them in
// every frame): the message bridge the page looks for, then link opening.
std::vector<std::string> windows_page_scripts();

}  // namespace varnel
