#pragma once
// For tests: the few process calls that POSIX and Windows spell differently, a fresh scratch
// folder and this process's environment.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "bridge/wide_text_win.h"
#endif

namespace varnel::test {

// A new folder, readable by its owner only, named `stem` and random letters, in the temporary
// folder. Creating it fails when the name is taken, so it is never someone else's.
inline std::filesystem::path make_scratch_folder(const std::string& stem) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 12; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) {
      std::filesystem::permissions(base / name, std::filesystem::perms::owner_all, ec);
      return base / name;
    }
  }
  throw std::runtime_error("no scratch folder could be made in " + base.string());
}

// Windows keeps no variable with an empty value: there, setting "" removes it. Values are UTF-8;
// Windows keeps its environment in UTF-16, and the narrow calls would take the ANSI code page.
inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
  const std::wstring wide_name = to_wide(name).value_or(L"");
  const std::wstring wide_value = to_wide(value).value_or(L"");
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.empty() ? nullptr : wide_value.c_str());
#else
  ::setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  set_env(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace varnel::test
