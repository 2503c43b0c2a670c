#pragma once
// Shell facilities the page asks for by name, besides commands: the application version,
// opening an address outside the program, and (in the desktop window) native dialogs and
// restart. A table shaped like the command table: the facilities both shells offer are
// registered here, the desktop window adds its own. Browser mode serves its table through
// POST /shell/<name>.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/commands.h"
#include "bridge/named_table.h"
#include "host/version.h"

namespace varnel {

inline constexpr std::string_view kProductName = "Varnel";
inline constexpr std::string_view kAppIdentifier = "app.varnel.desktop";

// One call. The body answers through `respond` exactly once, possibly later (a dialog answers
// when it closes): it keeps a copy of `respond` for that.
struct FacilityCall {
  std::string_view name;
  const Json& args;  // always a JSON object
  Responder respond;
};

using FacilityBody = std::function<void(const FacilityCall&)>;

struct Facility {
  std::string name;
  FacilityBody body;
};

inline constexpr char kFacilityKind[] = "facility";
class FacilityTable : public NamedTable<Facility, kFacilityKind> {};

// Runs the named facility. Returns false, answering nothing, when the table has no such name;
// the shell then answers unknown_facility_text.
bool run_facility(const FacilityTable& table, std::string_view name, const Json& args, const Responder& respond);

// "Facility {name} not found"
std::string unknown_facility_text(std::string_view name);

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

using UrlOpener = std::function<bool(std::string_view url)>;

// The facilities of both shells: app_version, and open_url handing addresses to `open`.
void register_shared_facilities(FacilityTable& table, UrlOpener open);

}  // namespace varnel
