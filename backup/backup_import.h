#pragma once
// Importing a backup as new books: every live book of the backup file is added to the open
// database under fresh identifiers, next to the user's own books, which stay as they are. A
// safety snapshot of the live database is written first so the import can be undone.

#include <cstdint>
#include <expected>
#include <string>

#include "bridge/secret_text.h"
#include "storage/storage_state.h"

namespace varnel {

// Answers the number of books imported. Holds the connection slot for the whole import. Either
// every imported row is committed or none is; the backup is detached and the temporary map
// tables are gone afterwards on every path.
std::expected<std::int64_t, std::string> import_database(StorageState& storage, const std::string& src_path,
                                                         const SecretText& passphrase, const std::string& name_suffix);

// The refusal of a backup holding an amount the page cannot hold exactly (beyond ±(2^53 − 1)
// paise, or not a whole number of them) or a budget the budget form would refuse.
inline constexpr const char* kUnreadableAmounts =
    "This backup holds amounts that cannot be read exactly (too large, or not whole paise) or a negative budget. "
    "Nothing was imported.";

}  // namespace varnel
