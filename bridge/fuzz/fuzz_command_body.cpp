// Feeds arbitrary bytes to the command-body reader and reads arguments out of what it returns.
// Faults: any crash, hang or sanitizer report; a body the reader takes that the JSON library
// itself refuses (or the other way round, apart from nesting deeper than the reader allows);
// a document other than the library's own once the repeated-member notes are taken out; a note
// naming a member that is not there; an argument read that answers other than the value's type
// says, or with another text than the bridge's invalid-args message.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/args.h"

namespace {

using varnel::Json;

const std::string kNotes(varnel::kDuplicateMembersKey);

[[noreturn]] void fault() { std::abort(); }

bool mentions_notes_key(const Json& j) {
  if (j.is_object()) {
    if (j.contains(kNotes)) return true;
    for (const auto& [k, v] : j.items())
      if (mentions_notes_key(v)) return true;
  } else if (j.is_array()) {
    for (const auto& v : j)
      if (mentions_notes_key(v)) return true;
  }
  return false;
}

// Checks every note against its object and returns the document without them.
Json without_notes(const Json& j) {
  if (j.is_array()) {
    Json out = Json::array();
    for (const auto& v : j) out.push_back(without_notes(v));
    return out;
  }
  if (!j.is_object()) return j;
  Json out = Json::object();
  for (const auto& [k, v] : j.items()) {
    if (k == kNotes) {
      if (!v.is_array() || v.empty()) fault();
      for (const auto& name : v)
        if (!name.is_string() || !j.contains(name.get<std::string>())) fault();
      continue;
    }
    out[k] = without_notes(v);
  }
  return out;
}

template <class Read, class Is>
void read_arg(const Json& args, const std::string& key, Read read, Is is_right) {
  const varnel::CommandCall call{"fuzz_command", args, nullptr};
  const auto got = read(call, key);
  const auto it = args.find(key);
  const bool present = it != args.end() && !it->is_null();
  if (got.has_value() != (present && is_right(*it))) fault();
  if (got) return;
  const std::string prefix = "invalid args `" + key + "` for command `fuzz_command`: ";
  if (got.error().rfind(prefix, 0) != 0) fault();
  const std::string reason = got.error().substr(prefix.size());
  const std::string missing = "command fuzz_command missing required key " + key;
  if (present ? reason.rfind("invalid type: ", 0) != 0 : reason != missing) fault();
  if (!Json::accept(Json(got.error()).dump())) fault();
}

void read_args(const Json& args, const std::string& key) {
  read_arg(args, key, varnel::arg_string, [](const Json& j) { return j.is_string(); });
  read_arg(args, key, varnel::arg_bool, [](const Json& j) { return j.is_boolean(); });
  read_arg(args, key, varnel::arg_array, [](const Json& j) { return j.is_array(); });
  read_arg(args, key, varnel::arg_object, [](const Json& j) { return j.is_object(); });

  // A secret is read by the same rules as a string and holds the same text; a value of another
  // type is named by its kind only, never echoed.
  const varnel::CommandCall call{"fuzz_command", args, nullptr};
  const auto secret = varnel::arg_secret(call, key);
  const auto text = varnel::arg_string(call, key);
  if (secret.has_value() != text.has_value()) fault();
  const auto given = args.find(key);
  if (secret) {
    if (secret->view() != *text) fault();
  } else if (given != args.end() && !given->is_null() && !given->is_string()) {
    const std::string prefix = "invalid args `" + key + "` for command `fuzz_command`: invalid type: ";
    if (secret.error().rfind(prefix, 0) != 0) fault();
    if (secret.error().substr(prefix.size()).find(given->dump()) != std::string::npos) fault();
  } else if (secret.error() != text.error()) {
    fault();
  }

  // A member that may be left out: absent or null is "not given", any other value is checked.
  const auto optional = varnel::arg_optional(call, key, "a string", [](const Json& j) { return j.is_string(); });
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    if (!optional || *optional != nullptr) fault();
  } else if (it->is_string()) {
    if (!optional || *optional != &*it) fault();
  } else if (optional || optional.error() != text.error()) {
    fault();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto body = varnel::parse_json_body(text);
  const Json reference = Json::parse(text, nullptr, false);
  if (!body) {
    if (body.error().empty()) fault();
    if (!reference.is_discarded() && body.error() != "JSON nested too deeply") fault();
    return 0;
  }
  if (reference.is_discarded()) fault();
  if (!mentions_notes_key(reference) && without_notes(*body) != reference) fault();
  if (!body->is_object()) return 0;

  for (const char* key :
       {"sql", "params", "passphrase", "remember", "input", "path", "contents", "destPath", "srcPath", "nameSuffix"}) {
    read_args(*body, key);
  }
  std::size_t n = 0;
  for (const auto& [key, value] : body->items()) {
    if (++n > 8) break;
    read_args(*body, key);
  }
  return 0;
}
