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
// the live schema version. Holds the connection slot for the whole export. Fails with the
// user-facing text; a failure after the file was created leaves it as far as it got.
std::expected<void, std::string> backup_database(StorageState& storage, const std::string& dest_path,
                                                 const SecretText& passphrase);

}  // namespace varnel
