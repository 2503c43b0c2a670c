#pragma once
// Opening the encrypted database: apply the raw key, check it, switch on foreign keys, set the
// busy timeout, and run the pending schema migrations. Fails with the user-facing text.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/connection.h"

namespace varnel {

// `key_hex`: the 64 lowercase hexadecimal characters of the 32-byte key.
std::expected<Connection, std::string> open_database(const std::filesystem::path& path, std::string_view key_hex);

}  // namespace varnel
