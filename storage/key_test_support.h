#pragma once
// Helpers shared by the tests of the data folder, the keys and the key commands.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "bridge/wide_text_win.h"
#endif

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "bridge/commands.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace varnel::test {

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
    put(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) put(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  // Values are UTF-8; Windows keeps its environment in UTF-16.
  static void put(const char* name, const char* value) {
#ifdef _WIN32
    const std::wstring wide_name = to_wide(name).value_or(L"");
    const std::wstring wide_value = value != nullptr ? to_wide(value).value_or(L"") : L"";
    ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
    ::SetEnvironmentVariableW(wide_name.c_str(), value != nullptr ? wide_value.c_str() : nullptr);
#else
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
#endif
  }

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
