#include "backup/snapshot.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/durable_file.h"
#include "storage/statement.h"
#include "storage/database.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

// Files the engine keeps beside a database. A journal or log left under the live name after a
// swap would be replayed onto the restored file and silently undo the revert, so they always
// travel with the database they belong to.
constexpr std::array<std::string_view, 3> kSideSuffixes = {"-journal", "-wal", "-shm"};

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path named = path;
  named += suffix;
  return named;
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void remove_with_side_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  for (auto suffix : kSideSuffixes) fs::remove(with_suffix(path, suffix), ignored);
}

std::expected<void, std::string> sync_entry(const fs::path& path) {
  if (auto synced = sync_file(path); !synced) return std::unexpected(os_error_text(synced.error()));
  return {};
}

// Makes renames and newly written names in the database's folder survive a power cut.
std::expected<void, std::string> sync_names_of(const fs::path& path) {
  if (auto synced = sync_folder_of(path); !synced) return std::unexpected(os_error_text(synced.error()));
  return {};
}

// Moves a database file (when `with_main`) and its side files to a new name, undoing the moves
// made so far when one fails. Answers the operating system's error text.
std::expected<void, std::string> move_database_files(const fs::path& from, const fs::path& to, bool with_main) {
  std::vector<std::pair<fs::path, fs::path>> moved;
  auto move_one = [&](const fs::path& src, const fs::path& dst) -> std::expected<void, std::string> {
    if (auto renamed = rename_entry(src, dst); !renamed) {
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) (void)rename_entry(it->second, it->first);
      return std::unexpected(os_error_text(renamed.error()));
    }
    moved.emplace_back(src, dst);
    return {};
  };
  if (with_main) {
    if (auto r = move_one(from, to); !r) return r;
  }
  for (auto suffix : kSideSuffixes) {
    const fs::path side = with_suffix(from, suffix);
    if (!entry_exists(side)) continue;
    if (auto r = move_one(side, with_suffix(to, suffix)); !r) return r;
  }
  return {};
}

// Archives the live files and moves the snapshot into their place. The archive is made as a
// second name of the live file and the snapshot then renamed over the live name, so at every
// moment a database sits under that name: a crash, or a rename that fails, between two renames
// would otherwise leave none, and the next start would make a new, empty one. Only where the
// file system has no hard links are the two renames left.
std::expected<void, std::string> swap_in_snapshot(const fs::path& db_path, const fs::path& snapshot,
                                                  const fs::path& archive) {
  const bool had_database = entry_exists(db_path);
  const bool linked = had_database && link_entry(db_path, archive).has_value();
  const auto unlink_archive = [&] {
    std::error_code ignored;
    fs::remove(archive, ignored);
  };
  if (auto r = move_database_files(db_path, archive, had_database && !linked); !r) {
    if (linked) unlink_archive();
    return std::unexpected("could not archive current database: " + r.error());
  }
  if (linked) {
    if (auto synced = sync_names_of(archive); !synced) {
      (void)move_database_files(archive, db_path, false);
      unlink_archive();
      return std::unexpected("could not archive current database: " + synced.error());
    }
  }
  if (auto restored = rename_entry(snapshot, db_path); !restored) {
    (void)move_database_files(archive, db_path, had_database && !linked);
    if (linked) unlink_archive();
    return std::unexpected("could not restore snapshot: " + os_error_text(restored.error()));
  }
  return {};
}

}  // namespace

fs::path snapshot_path(const fs::path& db_path) { return fs::path(db_path).replace_filename("varnel-presnapshot.db"); }

fs::path archive_path(const fs::path& db_path) { return fs::path(db_path).replace_extension("db.bak"); }

namespace {

fs::path staged_snapshot_path(const fs::path& db_path) {
  return fs::path(db_path).replace_filename("varnel-presnapshot.db.new");
}

}  // namespace

void keep_safety_snapshot(const fs::path& db_path) {
  const fs::path snapshot = snapshot_path(db_path);
  remove_with_side_files(snapshot);
  if (rename_entry(staged_snapshot_path(db_path), snapshot)) (void)sync_names_of(snapshot);
}

void drop_staged_snapshot(const fs::path& db_path) { remove_with_side_files(staged_snapshot_path(db_path)); }

std::expected<void, std::string> take_safety_snapshot(sqlite3* db, const fs::path& db_path) {
  const fs::path snapshot = staged_snapshot_path(db_path);
  remove_with_side_files(snapshot);
  // A failed snapshot (a full disk, mostly) leaves no part of itself behind to fill the disk.
  const auto failed = [&](const std::string& reason) {
    remove_with_side_files(snapshot);
    return std::unexpected("could not create safety snapshot: " + reason);
  };
  if (auto r = run_statement(db, "VACUUM INTO ?1", {path_text(snapshot)}); !r) return failed(r.error());
  // VACUUM INTO writes without syncing; the snapshot must be on disk before the import changes
  // anything.
  auto synced = sync_entry(snapshot);
  if (synced) synced = sync_names_of(snapshot);
  if (!synced) return failed(synced.error());
  return {};
}

std::expected<void, std::string> revert_to_snapshot(StorageState& storage) {
  SecretText key;
  {
    auto key_slot = storage.current_key.lock();
    if (!key_slot) return std::unexpected(key_slot.error());
    const std::optional<SecretText>& current = **key_slot;
    if (!current) return std::unexpected(std::string(kDatabaseLocked));
    key = current->copy();
  }  // released before the connection slot is taken: never both at once

  const fs::path& db_path = storage.db_path;
  const fs::path snapshot = snapshot_path(db_path);
  if (!entry_exists(snapshot)) return std::unexpected(std::string("No safety snapshot found to undo."));

  auto slot = storage.connection.lock();
  if (!slot) return std::unexpected(slot.error());
  std::optional<Connection>& connection = **slot;

  sqlite3* memory = nullptr;
  if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::string error = memory != nullptr ? sqlite3_errmsg(memory) : "out of memory";
    sqlite3_close(memory);
    return std::unexpected("revert failed (could not release db): " + error);
  }
  Connection placeholder(memory);
  // The file must really be released before it is moved; a close that is refused (a statement
  // still open) leaves everything as it was.
  if (connection && connection->close() != SQLITE_OK) {
    return std::unexpected("revert failed (could not release db): " + std::string(sqlite3_errmsg(connection->get())));
  }
  connection = std::move(placeholder);

  const fs::path archive = archive_path(db_path);
  remove_with_side_files(archive);
  if (auto swapped = swap_in_snapshot(db_path, snapshot, archive); !swapped) {
    // The untouched database is back in place: keep working on it rather than on the placeholder.
    if (entry_exists(db_path)) {
      if (auto reopened = open_database(db_path, key.view())) connection = std::move(*reopened);
    }
    return std::unexpected(swapped.error());
  }
  (void)sync_names_of(db_path);

  auto opened = open_database(db_path, key.view());
  if (!opened) return std::unexpected(opened.error());
  connection = std::move(*opened);
  return {};
}

}  // namespace varnel
