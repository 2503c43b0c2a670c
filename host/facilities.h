#pragma once
// The facilities both shells offer (the table itself is bridge/facility_table.h): the
// application version and opening an address outside the program. The desktop window adds its
// own; browser mode serves its table through POST /shell/<name>.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/facility_table.h"
#include "host/version.h"

namespace varnel {

inline constexpr std::string_view kProductName = "Varnel";
inline constexpr std::string_view kAppIdentifier = "app.varnel.desktop";

// An address's scheme in lower case with its colon ("https:"); empty when it has none.
std::string url_scheme(std::string_view url);

// Only these schemes leave the program for the system's default handler.
bool is_external_url(std::string_view url);

// Hands an address to the desktop's default handler (xdg-open; the shell's default on Windows),
// never through a command shell.
bool open_external_url(std::string_view url);

// Hands a file of this program's own to the desktop's default handler, the same way.
bool open_local_file(const std::filesystem::path& file);

// Opens a web address whose text must stay private (browser mode's, with its token) by way of a
// page in `folder` that only this user can read and that sends the browser on to it: a command
// line, which every user of the machine can read, holds the page's path only. Answers the page's
// path; fails when the address is not a web address, the page cannot be written, or `open`
// (given the page's path) fails.
std::expected<std::filesystem::path, std::string> open_url_privately(
    std::string_view url, const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path&)>& open = open_local_file);

// The facilities of both shells: app_version, and open_url handing addresses to `open`.
void register_shared_facilities(FacilityTable& table, UrlOpener open);

}  // namespace varnel
