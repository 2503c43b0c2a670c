#pragma once
// Opening the encrypted database: apply the raw key, check it, switch on foreign keys, set the
// busy timeout, run the pending schema migrations, then make the read indexes (read_indexes.h).
// Fails with the user-facing text; a read index that cannot be made is reported on standard
// error and does not fail the open.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

// `key_hex`: the 64 lowercase hexadecimal characters of the 32-byte key.
std::expected<Connection, std::string> open_database(const std::filesystem::path& path, std::string_view key_hex);

}  // namespace varnel
