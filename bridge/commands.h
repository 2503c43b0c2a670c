#pragma once
// The command bridge: one table of named commands, and dispatch of one call.
//
// Every command takes one JSON object of arguments and answers either a JSON value or exactly
// one error text (the text the user sees). No exception leaves dispatch_command.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/named_table.h"

namespace varnel {

struct StorageState;
using Json = nlohmann::json;

// A JSON value already written out as text, for results that are built straight into their
// text (large row sets) or whose member order is fixed.
class RawJson {
 public:
  explicit RawJson(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  // A buffer its maker may write into again once every copy of this value is gone.
  explicit RawJson(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  const std::string& text() const { return *text_; }

 private:
  std::shared_ptr<const std::string> text_;
};

using CommandValue = std::variant<Json, RawJson>;

// A command's answer: a value, or the user-facing error text.
using CommandOutcome = std::expected<CommandValue, std::string>;

// The value as compact JSON text (invalid UTF-8 in strings is replaced, never thrown).
std::string to_json_text(const CommandValue& value);

struct CommandCall {
  std::string_view command;      // the command's own name, for argument messages
  const Json& args;              // always a JSON object
  StorageState* storage;         // non-null for commands that take the storage
};

using CommandBody = CommandOutcome (*)(const CommandCall&);

struct Command {
  std::string name;
  bool takes_storage = false;
  CommandBody body = nullptr;
};

inline constexpr char kCommandKind[] = "command";
class CommandTable : public NamedTable<Command, kCommandKind> {};

using Responder = std::function<void(const CommandOutcome&)>;

// Runs the named command and answers through `respond` exactly once. Returns false, answering
// nothing, when the table has no such name; the shell then reports "Command {name} not found".
bool dispatch_command(const CommandTable& table, StorageState* storage, std::string_view name,
                      const Json& args, const Responder& respond);

// The text a shell answers for an unknown command.
std::string unknown_command_text(std::string_view name);

}  // namespace varnel
