#pragma once
// Writing a backup: one encrypted file holding the whole live database, keyed with a passphrase
// the user chooses for that file alone.

#include <cstddef>
#include <expected>
#include <string>

#include "bridge/secret_text.h"
#include "storage/storage_state.h"

namespace varnel {

inline constexpr std::size_t kMinBackupPassphraseLength = 8;

// Replaces any file at `dest_path` with a backup of the open database and stamps the backup with
// the live schema version. Holds the connection slot for the whole export. The backup is written
// beside the destination and renamed into place when complete, so a failure leaves no partial
// file and an earlier file under that name untouched. Refuses a destination that is a folder
// ("the destination is a folder; choose a file name for the backup") or lies in the data folder
// ("a backup cannot be saved in the data folder; choose another place"). Fails with the
// user-facing text.
std::expected<void, std::string> backup_database(StorageState& storage, const std::string& dest_path,
                                                 const SecretText& passphrase);

}  // namespace varnel
