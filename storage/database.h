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

// A file that holds a store: present and not empty. An empty file is what a start killed before
// its first write leaves; the engine would take it for a new store under any key.
bool database_file_present(const std::filesystem::path& path);

// "the database file is damaged ({reason}): …": the key read the file's first page, so it is
// right, yet the engine finds the file malformed. Never a wrong-passphrase case.
std::string damaged_database_text(std::string_view reason);

// `key_hex`: the 64 lowercase hexadecimal characters of the 32-byte key. Each migration commits
// together with its schema version step.
std::expected<Connection, std::string> open_database(const std::filesystem::path& path, std::string_view key_hex);

}  // namespace varnel
