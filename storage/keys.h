#pragma once
// Where the database key comes from. Installed mode keeps a random key in the credential
// store; portable mode derives it from the user's passphrase with Argon2id and a salt kept in
// the key file beside the database, and may remember the derived key on this machine.
// Every fallible operation answers the user-facing text; no secret ever appears in one.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/hex.h"
#include "storage/secret_store.h"

namespace varnel {

inline constexpr std::string_view kInstalledKeyAccount = "db-encryption-key-v1";
inline constexpr std::string_view kRememberedKeyPrefix = "portable-dek-";
inline constexpr std::uint32_t kCurrentKdfVersion = 1;
inline constexpr std::size_t kSaltBytes = 16;         // what setup writes
inline constexpr std::size_t kMinimumSaltBytes = 16;  // what derivation accepts
inline constexpr std::size_t kMinimumPortablePassphrase = 10;

// Argon2id, version 0x13, as the key file's version 1 fixes it.
inline constexpr std::uint32_t kArgonMemoryKiB = 65536;
inline constexpr std::uint32_t kArgonPasses = 3;
inline constexpr std::uint32_t kArgonLanes = 1;

inline constexpr std::string_view kWrongPassphrase = "Wrong passphrase. Could not unlock this data.";

// The 32-byte database key, zeroed when it goes away.
struct KeyBytes {
  std::array<unsigned char, 32> bytes{};
  KeyBytes() = default;
  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;
  ~KeyBytes() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The portable key file "varnel.portable.json". It holds no key and nothing derived from the
// passphrase.
struct PortableMeta {
  std::uint32_t kdf_version = kCurrentKdfVersion;
  std::string salt_hex;
};

// The key as the 64 lowercase hexadecimal characters the database is opened with.
SecretText key_text(const KeyBytes& key);

// Any JSON layout is read: members in any order, unknown members ignored, white space after the
// object allowed. A missing or repeated member, a wrong type or other trailing text fails with
// the reader's description (without the message prefix).
std::expected<PortableMeta, std::string> parse_portable_meta(std::string_view text);
// "could not read portable key file: {reason}" / "portable key file is corrupt: {reason}".
std::expected<PortableMeta, std::string> read_portable_meta(const std::filesystem::path& path);
// The exact four-line layout with two-space indentation and no final newline.
std::string portable_meta_text(const PortableMeta& meta);
// Creates the key file whole (written beside it, synced, renamed into place) and never replaces
// one that exists. Fails with "could not write portable key file: {reason}".
std::expected<void, std::string> write_portable_meta(const std::filesystem::path& path, const PortableMeta& meta);

// Argon2id of the passphrase's bytes exactly as given. Fails with "passphrase must not be
// empty", "salt must be at least 16 bytes" or "key derivation failed: {reason}".
std::expected<void, std::string> derive_key(std::string_view passphrase, std::span<const unsigned char> salt,
                                            KeyBytes& out);

// Bytes from the operating system's secure random source; fails with the source's reason.
std::expected<void, std::string> secure_random(std::span<unsigned char> out);

inline constexpr std::string_view kInstalledKeyMissing = "the keyring holds no key for the existing database";

// The installed-mode key. A new one is drawn only when there is no database yet
// (`database_exists` false) and stored only when the store still holds no entry, never over one.
// Fails with "secret store unavailable: {reason}" (a locked keyring included), "could not read
// key: {reason}" (also when a database exists but its key is missing), "could not generate key:
// {reason}" or "could not store key: {reason}". The key is not checked here; opening the
// database does that.
std::expected<SecretText, std::string> installed_key(SecretStore& store, bool database_exists);

// The credential-store account that remembers the key of the portable folder with this salt.
std::string remembered_key_account(std::string_view salt_hex);
// The remembered key, or nothing when anything fails; never an error.
std::optional<SecretText> recall_key(SecretStore& store, std::string_view salt_hex);
// Best effort: a failure is ignored, as the caller's command succeeds anyway.
void remember_key(SecretStore& store, std::string_view salt_hex, const SecretText& key);
// Removing an entry that is not there succeeds. Fails with "secret store unavailable: {reason}"
// or "could not forget the key: {reason}".
std::expected<void, std::string> forget_key(SecretStore& store, std::string_view salt_hex);

// Texts that mean the key did not read the database become the wrong-passphrase sentence.
std::string unlock_error_text(std::string_view error);

// The number of Unicode characters of valid UTF-8 text.
std::size_t count_characters(std::string_view text);

}  // namespace varnel
