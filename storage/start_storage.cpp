#include "storage/start_storage.h"

#include <filesystem>
#include <system_error>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/data_location.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/folder_lock.h"
#include "storage/keys.h"

namespace varnel {

namespace {

namespace fs = std::filesystem;

// Named apart from key_commands.cpp's helper: the sanitizer build compiles both files as one.
bool key_file_present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Any entry under the name counts, and so does one that cannot be checked: a new key is made
// only where there is certainly no database it would lock out.
bool database_exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Opens a portable folder whose key this machine remembers. Any condition that does not hold
// leaves the storage locked, silently: the lock screen takes over from there.
void open_if_remembered(StorageState& state) {
  // An empty file is no store: opening it would make a new one in its place.
  if (!key_file_present(state.key_file_path) || !database_file_present(state.db_path)) return;
  const auto meta = read_portable_meta(state.key_file_path);
  if (!meta || meta->kdf_version != kCurrentKdfVersion) return;
  const auto key = recall_key(secret_store(), meta->salt_hex);
  if (!key) return;
  auto connection = open_database(state.db_path, key->view());
  if (!connection) return;
  // Nothing else can hold the slots yet.
  **state.connection.lock() = std::move(*connection);
  **state.current_key.lock() = key->copy();
}

}  // namespace

std::expected<std::unique_ptr<StorageState>, std::string> start_storage() {
  const DataLocation location = resolve_data_location();
  fs::path folder = location.folder;
  if (!location.portable) {
    auto installed = installed_data_folder();
    if (!installed) return std::unexpected("no app data dir: " + installed.error());
    folder = std::move(*installed);
  }
  if (auto created = create_private_folders(folder); !created) {
    return std::unexpected("could not create data dir: " + os_error_message(created.error()) + " (" +
                           path_text(folder) + ")");
  }
  // Before anything in the folder is read or written: a second program stops here.
  auto lock = lock_data_folder(folder);
  if (!lock) return std::unexpected(lock.error());

  auto state = std::make_unique<StorageState>();
  state->folder_lock = std::move(*lock);
  state->db_path = folder / "varnel.db";
  state->key_file_path = folder / "varnel.portable.json";
  state->portable = location.portable;

  if (!state->portable) {
    auto key = installed_key(secret_store(), database_exists(state->db_path));
    if (!key) return std::unexpected(key.error());
    auto connection = open_database(state->db_path, key->view());
    if (!connection) return std::unexpected(connection.error());
    **state->connection.lock() = std::move(*connection);
    **state->current_key.lock() = key->copy();
    return state;
  }
  open_if_remembered(*state);
  return state;
}

}  // namespace varnel
