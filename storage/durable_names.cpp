// The names a durable write works with, the same on every system.

#include <array>
#include <system_error>

#include "bridge/hex.h"
#include "storage/durable_file.h"
#include "storage/keys.h"

namespace varnel {

namespace fs = std::filesystem;

fs::path final_target(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  const fs::path resolved = fs::canonical(path, ec);
  return ec ? path : resolved;
}

fs::path temporary_sibling(const fs::path& path) {
  const fs::path parent = path.parent_path();
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  for (;;) {
    std::array<unsigned char, 6> random{};
    if (!secure_random(random)) continue;
    // Joined as paths, so the file's own name never passes through a narrow code page.
    fs::path name(".");
    name += path.filename().native();
    name += "." + hex_encode(random) + ".tmp";
    const fs::path candidate = folder / name;
    std::error_code ec;
    if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
  }
}

}  // namespace varnel
