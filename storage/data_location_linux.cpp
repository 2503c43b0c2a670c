// The platform lookups on Linux: the executable through /proc, and the per-user data folder
// of the XDG base directory rules ($XDG_DATA_HOME, else ~/.local/share).

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "storage/data_location.h"

namespace varnel {

namespace fs = std::filesystem;

std::optional<std::string> data_dir_variable() {
  const char* value = std::getenv(std::string(kDataDirVariable).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> running_executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

namespace {

std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::expected<fs::path, std::string> user_app_data_dir() {
  // A relative value is not a valid base folder and is ignored, as the XDG rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    const fs::path p(xdg);
    if (p.is_absolute()) return p;
  }
  const auto home = home_folder();
  if (!home) return std::unexpected(std::string("neither XDG_DATA_HOME nor a home folder is known"));
  return *home / ".local" / "share";
}

}  // namespace varnel
