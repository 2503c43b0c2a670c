#include "backup/backup_export.h"

#include <filesystem>
#include <system_error>

#include "storage/statement.h"
#include "storage/data_location.h"
#include "storage/keys.h"

namespace varnel {

namespace {

// The steps after the attachment; the caller detaches whatever happens here.
std::expected<void, std::string> export_into_attached(sqlite3* db) {
  if (auto r = run_statement(db, "SELECT sqlcipher_export('backup')"); !r) {
    return std::unexpected("backup export failed: " + r.error());
  }
  const auto version = query_int64(db, "PRAGMA user_version");
  if (!version) return std::unexpected("could not read schema version: " + version.error());
  if (auto r = run_statement(db, "PRAGMA backup.user_version = " + std::to_string(*version)); !r) {
    return std::unexpected("could not stamp backup version: " + r.error());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> backup_database(StorageState& storage, const std::string& dest_path,
                                                 const SecretText& passphrase) {
  if (trim_unicode_text(dest_path).value_or("").empty()) return std::unexpected(std::string("no destination chosen"));
  if (count_characters(passphrase.view()) < kMinBackupPassphraseLength) {
    return std::unexpected(std::string("passphrase must be at least 8 characters"));
  }
  auto slot = storage.connection.lock();
  if (!slot) return std::unexpected(slot.error());
  std::optional<Connection>& connection = **slot;
  if (!connection) return std::unexpected(std::string(kDatabaseLocked));
  sqlite3* db = connection->get();

  // An earlier file under this name is replaced, never merged into.
  std::error_code ignored;
  std::filesystem::remove(dest_path, ignored);

  // Bound, not quoted into the text: the passphrase reaches the engine as the same bytes either way.
  if (auto r = run_statement(db, "ATTACH DATABASE ?1 AS backup KEY ?2", {dest_path, passphrase.view()}); !r) {
    return std::unexpected("could not create backup file: " + r.error());
  }
  auto exported = export_into_attached(db);
  (void)run_statement(db, "DETACH DATABASE backup");
  return exported;
}

}  // namespace varnel
