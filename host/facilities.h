#pragma once
// Shell facilities the page asks for by name, besides commands: the application version,
// opening an address outside the program, and (in the desktop window) native dialogs and
// restart. Browser mode serves the ones that make sense there through POST /shell/<name>.

#include <optional>
#include <string_view>

#include "bridge/commands.h"

namespace varnel {

inline constexpr std::string_view kAppVersion = VARNEL_VERSION;
inline constexpr std::string_view kProductName = "Varnel";
inline constexpr std::string_view kAppIdentifier = "app.varnel.desktop";

// Only these schemes leave the program for the system's default handler.
bool is_external_url(std::string_view url);

// Hands an address to the desktop's default handler (xdg-open) without a shell in between.
bool open_external_url(std::string_view url);

// Facilities of browser mode; nullopt when the name is not one of them.
std::optional<CommandOutcome> run_web_facility(std::string_view name, const Json& args);

// The same, handing addresses to `open` (the desktop window passes its own opener).
using UrlOpener = bool (*)(std::string_view url);
std::optional<CommandOutcome> run_web_facility(std::string_view name, const Json& args, UrlOpener open);

}  // namespace varnel
