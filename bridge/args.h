#pragma once
// Reading a command's arguments with the bridge's exact messages:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where {reason} is "command {command} missing required key {key}" for an absent key (a JSON
// null counts as absent), or the JSON reader's description of a value of the wrong type.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/commands.h"
#include "bridge/secret_text.h"

namespace varnel {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

// The reader's words for a value it did not expect: `null`, `boolean \`true\``, `integer \`5\``,
// `floating point \`1.5\``, `string "x"`, `sequence`, `map`.
std::string describe_unexpected(const Json& value);

// "invalid type: {unexpected}, expected {expected}"
std::string invalid_type_text(const Json& value, std::string_view expected);

// Arguments of the call, read by key. Each fails with the full invalid-args text.
std::expected<std::string, std::string> arg_string(const CommandCall& call, std::string_view key);
std::expected<bool, std::string> arg_bool(const CommandCall& call, std::string_view key);
std::expected<Json, std::string> arg_array(const CommandCall& call, std::string_view key);
std::expected<Json, std::string> arg_object(const CommandCall& call, std::string_view key);
// A string that holds a secret (a passphrase): the same rules as arg_string, except that a value
// of the wrong type is named by its kind only ("invalid type: integer, expected a string").
std::expected<SecretText, std::string> arg_secret(const CommandCall& call, std::string_view key);

// A member that may be left out: absent or null is "not given" (nullptr); a value for which
// `is_right` is false fails with the invalid-args text naming `expected`.
template <class Check>
std::expected<const Json*, std::string> arg_optional(const CommandCall& call, std::string_view key,
                                                     std::string_view expected, Check is_right) {
  const auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return nullptr;
  if (!is_right(*it)) return std::unexpected(invalid_args_text(call.command, key, invalid_type_text(*it, expected)));
  return &*it;
}

// Member names that occurred more than once in one JSON object are recorded by parse_json_body
// under this reserved member, so a strict reader can refuse them ("duplicate field `{name}`").
inline constexpr std::string_view kDuplicateMembersKey = "\x01duplicates";

// Parses a request body. Duplicate member names keep their last value and are listed under
// kDuplicateMembersKey. Returns the parser's message on malformed text, without the text it
// last read (a passphrase may be in it).
std::expected<Json, std::string> parse_json_body(std::string_view text);

}  // namespace varnel
