#pragma once
// The facilities both shells offer (the table itself is bridge/facility_table.h): the
// application version and opening an address outside the program. The desktop window adds its
// own; browser mode serves its table through POST /shell/<name>.

#include <string_view>

#include "bridge/facility_table.h"
#include "host/version.h"

namespace varnel {

inline constexpr std::string_view kProductName = "Varnel";
inline constexpr std::string_view kAppIdentifier = "app.varnel.desktop";

// Only these schemes leave the program for the system's default handler.
bool is_external_url(std::string_view url);

// Hands an address to the desktop's default handler (xdg-open; the shell's default on Windows),
// never through a command shell.
bool open_external_url(std::string_view url);

// The facilities of both shells: app_version, and open_url handing addresses to `open`.
void register_shared_facilities(FacilityTable& table, UrlOpener open);

}  // namespace varnel
