/*
 * Looks a facility up by name and runs its body, which answers for itself through the responder.
 */
#include "bridge/facility_table.h"

namespace varnel {

bool run_facility(const FacilityTable& table, std::string_view name, const Json& args, const Responder& respond) {
  const Facility* facility = table.find(name);
  if (facility == nullptr) return false;
  // Static, so the reference handed to a body stays valid after this returns.
  static const Json kEmpty = Json::object();
  facility->body(FacilityCall{facility->name, args.is_object() ? args : kEmpty, respond});
  return true;
}

std::string unknown_facility_text(std::string_view name) { return "Facility " + std::string(name) + " not found"; }

}  // namespace varnel
