#include "backup/backup_export.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bridge/fail.h"
#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/durable_file.h"
#include "storage/statement.h"
#include "storage/data_location.h"
#include "storage/keys.h"

namespace varnel {

namespace fs = std::filesystem;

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

// A backup inside the data folder could take the place of the database or its key file (and
// is lost with the folder anyway); a folder is no file to write.
std::expected<void, std::string> refuse_destination(const fs::path& target, const fs::path& db_path) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    return std::unexpected(std::string("the destination is a folder; choose a file name for the backup"));
  }
  if (inside_data_folder(target, db_path)) {
    return std::unexpected(std::string("a backup cannot be saved in the data folder; choose another place"));
  }
  return {};
}

// The engine names the file it was given; the person chose the destination, so that is the
// name the message shows.
std::string naming_destination(std::string text, const fs::path& temporary, const std::string& dest_path) {
  const std::string name = path_text(temporary);
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + dest_path.size())) {
    text.replace(at, name.size(), dest_path);
  }
  return text;
}

void remove_partial(const fs::path& temporary) {
  std::error_code ignored;
  fs::remove(temporary, ignored);
  fs::path journal = temporary;
  journal += "-journal";
  fs::remove(journal, ignored);
}

constexpr std::string_view kPartialSuffix = ".varnel-partial";

// The backup is written under a name that says what it is, so that one cut short by a kill or a
// power cut is recognised and cleared by the next backup into that folder.
fs::path partial_path(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + std::string(kPartialSuffix));
}

void clear_partials_beside(const fs::path& target) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) continue;
    if (name.ends_with(kPartialSuffix)) remove_partial(entry.path());
    std::error_code ignored;
    if (name.ends_with(std::string(kPartialSuffix) + "-journal")) fs::remove(entry.path(), ignored);
  }
}

}  // namespace

std::expected<void, std::string> backup_database(StorageState& storage, const std::string& dest_path,
                                                 const SecretText& passphrase) {
  if (trim_unicode_text(dest_path).value_or("").empty()) return std::unexpected(std::string("no destination chosen"));
  if (count_characters(passphrase.view()) < kMinBackupPassphraseLength) {
    return std::unexpected(std::string("passphrase must be at least 8 characters"));
  }
  auto slot = lock_open_connection(storage);
  if (!slot) return fail(slot.error());
  sqlite3* db = (**slot)->get();

  const auto chosen = path_from_utf8(dest_path);
  if (!chosen) return std::unexpected("could not create backup file: " + chosen.error());
  // A whole path, never an address: the engine reads a name that begins with "file:" as one.
  std::error_code ec;
  const fs::path target = fs::absolute(final_target(*chosen), ec);
  if (ec) return std::unexpected("could not create backup file: " + os_error_text(ec.value()));
  if (auto refused = refuse_destination(target, storage.db_path); !refused) return refused;

  // Written beside the destination and renamed over it when complete: a failed export leaves an
  // earlier file under that name as it was, and never a half-written backup.
  clear_partials_beside(target);
  const fs::path temporary = partial_path(target);
  // Bound, not quoted into the text: the passphrase reaches the engine as the same bytes either way.
  if (auto r = run_statement(db, "ATTACH DATABASE ?1 AS backup KEY ?2", {path_text(temporary), passphrase.view()});
      !r) {
    remove_partial(temporary);
    return std::unexpected("could not create backup file: " + naming_destination(r.error(), temporary, dest_path));
  }
  auto exported = export_into_attached(db);
  (void)run_statement(db, "DETACH DATABASE backup");
  if (exported) {
    auto placed = sync_file(temporary);
    if (placed) placed = move_into_place(temporary, target);
    if (!placed) exported = std::unexpected("could not create backup file: " + os_error_text(placed.error()));
  }
  if (!exported) remove_partial(temporary);
  return exported;
}

}  // namespace varnel
