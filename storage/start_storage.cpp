#include "storage/start_storage.h"

#include <cstdlib>
#include <filesystem>

namespace varnel {

// Interim: portable folder from VARNEL_DATA_DIR only; the storage work replaces this.
std::expected<std::unique_ptr<StorageState>, std::string> start_storage() {
  const char* dir = std::getenv("VARNEL_DATA_DIR");
  std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : "data";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("could not create data dir: " + ec.message());
  auto state = std::make_unique<StorageState>();
  state->db_path = folder / "varnel.db";
  state->key_file_path = folder / "varnel.portable.json";
  state->portable = true;
  return state;
}

}  // namespace varnel
