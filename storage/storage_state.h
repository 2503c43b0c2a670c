#pragma once
// The one piece of state the storage commands share: where the data lives, which mode the
// program runs in, and two slots each behind its own poisonable mutex. No code holds both
// slot mutexes at once.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "bridge/secret_text.h"
#include "storage/connection.h"
#include "storage/folder_lock.h"
#include "storage/slot.h"

namespace varnel {

struct StorageState {
  std::filesystem::path db_path;        // data folder / "varnel.db"
  std::filesystem::path key_file_path;  // data folder / "varnel.portable.json"
  bool portable = false;
  FolderLock folder_lock;  // held from start-up until the process ends
  Slot<std::optional<Connection>> connection;  // empty = locked
  Slot<std::optional<SecretText>> current_key;  // 64 lowercase hex characters
};

inline constexpr const char* kDatabaseLocked = "database is locked";

using ConnectionGuard = Slot<std::optional<Connection>>::Guard;

// Takes the connection slot and requires an open database in it: fails with "database lock
// poisoned" or kDatabaseLocked, and otherwise holds the slot until the guard is dropped.
inline std::expected<ConnectionGuard, std::string> lock_open_connection(StorageState& storage) {
  auto guard = storage.connection.lock();
  if (!guard) return std::unexpected(guard.error());
  if (!**guard) return std::unexpected(std::string(kDatabaseLocked));
  return std::move(*guard);
}

}  // namespace varnel
