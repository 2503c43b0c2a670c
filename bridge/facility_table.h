#pragma once
// Shell facilities the page asks for by name, besides commands: the application version,
// opening an address outside the program, and (in the desktop window) native dialogs, restart
// and the self-updater. A table shaped like the command table, so that each folder can add
// its own facilities without knowing the shell that serves them.

#include <functional>
#include <string>
#include <string_view>

#include "bridge/commands.h"
#include "bridge/named_table.h"

namespace varnel {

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

// Hands an address to the system's default handler; false when it could not.
using UrlOpener = std::function<bool(std::string_view url)>;

}  // namespace varnel
