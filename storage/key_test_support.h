#pragma once
// Helpers shared by the tests of the data folder, the keys and the key commands.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "bridge/commands.h"
#include "bridge/test_os.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace varnel::test {

// The passphrase the key and start-up tests set up and unlock with.
inline constexpr const char* kStorePassphrase = "river stone 42";

// The storage commands, as the program's table holds them.
inline const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_storage_commands(t);
    return t;
  }();
  return table;
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const char* name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value != nullptr) {
      set_env(name, value);
    } else {
      unset_env(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        set_env(name.c_str(), value->c_str());
      } else {
        unset_env(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// One command through the storage commands' table, answered as {"ok": value} or {"error": text}.
inline Json call(StorageState& state, const char* name, const Json& args = Json::object()) {
  Json answer;
  const bool known = dispatch_command(command_table(), &state, name, args, [&](const CommandOutcome& outcome) {
    answer = outcome ? Json{{"ok", Json::parse(to_json_text(*outcome))}} : Json{{"error", outcome.error()}};
  });
  EXPECT_TRUE(known) << name;
  return answer;
}

inline Json ok(const Json& value) { return Json{{"ok", value}}; }
inline Json error(const std::string& text) { return Json{{"error", text}}; }

}  // namespace varnel::test
