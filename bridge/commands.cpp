#include "bridge/commands.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace varnel {

std::string to_json_text(const CommandValue& value) {
  if (const auto* raw = std::get_if<RawJson>(&value)) return raw->text();
  return std::get<Json>(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string unknown_command_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool dispatch_command(const CommandTable& table, StorageState* storage, std::string_view name,
                      const Json& args, const Responder& respond) {
  const Command* command = table.find(name);
  if (command == nullptr) return false;

  static const Json kEmpty = Json::object();
  const Json& object_args = args.is_object() ? args : kEmpty;
  CommandOutcome outcome;
  if (command->takes_storage && storage == nullptr) {
    outcome = std::unexpected(std::string("storage is not started"));
  } else {
    // A body that throws is an internal fault: the slot guards it held mark themselves
    // poisoned while unwinding, and the call still gets exactly one answer.
    try {
      outcome = command->body(CommandCall{command->name, object_args, storage});
    } catch (const std::exception& e) {
      outcome = std::unexpected("internal error in " + command->name + ": " + e.what());
    } catch (...) {
      outcome = std::unexpected("internal error in " + command->name);
    }
  }
  respond(outcome);
  return true;
}

}  // namespace varnel
