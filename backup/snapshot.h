#pragma once
// The safety snapshot taken before an import, and the revert that swaps it back in as the live
// database. Files, all beside the database:
//   varnel-presnapshot.db  the snapshot, encrypted with the live key
//   varnel.db.bak          the database a revert replaced

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <string>

#include "storage/storage_state.h"

namespace varnel {

std::filesystem::path snapshot_path(const std::filesystem::path& db_path);
std::filesystem::path archive_path(const std::filesystem::path& db_path);

// Writes a complete copy of the open database `db` beside it under a staging name and makes it
// durable (file and folder synced) before returning: the import that follows relies on it as
// the only way back. Fails with "could not create safety snapshot: {error}". The earlier
// snapshot stays the one Undo uses until keep_safety_snapshot: an import that fails changed
// nothing, and must not take the place of the last one that succeeded. A failure leaves no
// staged file behind.
std::expected<void, std::string> take_safety_snapshot(sqlite3* db, const std::filesystem::path& db_path);

// After a successful import: the staged copy becomes the snapshot, replacing any earlier one.
void keep_safety_snapshot(const std::filesystem::path& db_path);

// After a failed import: the staged copy goes; the earlier snapshot, if any, stays.
void drop_staged_snapshot(const std::filesystem::path& db_path);

// Makes the snapshot the live database again and reopens it with the current key. On failure
// the connection slot holds the database that is then in place when it still opens, otherwise
// an empty in-memory placeholder until restart. No step deletes the data of either file.
std::expected<void, std::string> revert_to_snapshot(StorageState& storage);

}  // namespace varnel
