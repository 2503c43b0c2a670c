#include "storage/keys.h"

#include <argon2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "bridge/args.h"
#include "bridge/os_error.h"
#include "bridge/struct_reader.h"
#include "bridge/utf8.h"
#include "storage/durable_file.h"

namespace varnel {

namespace {

// The reader's own message, without its "[json.exception.…] " prefix.
std::string reader_text(const std::string& message) {
  if (message.starts_with("[json.exception.")) {
    const auto end = message.find("] ");
    if (end != std::string::npos) return message.substr(end + 2);
  }
  return message;
}

}  // namespace

SecretText key_text(const KeyBytes& key) {
  SecretText text;
  append_hex(text, key.bytes);
  return text;
}

std::expected<PortableMeta, std::string> parse_portable_meta(std::string_view text) {
  auto parsed = parse_json_body(text);
  if (!parsed) return std::unexpected(reader_text(parsed.error()));
  const Json& doc = *parsed;
  if (auto object = expect_struct(doc, "PortableMeta"); !object) return std::unexpected(object.error());
  PortableMeta meta;
  StructReader reader(doc, {"kdf_version", "salt_hex"});
  reader.required("kdf_version", meta.kdf_version, read_u32);
  reader.required("salt_hex", meta.salt_hex, read_string);
  if (auto done = reader.finish(); !done) return std::unexpected(done.error());
  return meta;
}

std::expected<PortableMeta, std::string> read_portable_meta(const std::filesystem::path& path) {
  auto read = read_whole_file(path);
  if (!read) return std::unexpected("could not read portable key file: " + os_error_message(read.error()));
  const std::string& text = *read;
  if (!is_valid_utf8(text)) {
    return std::unexpected(std::string("could not read portable key file: stream did not contain valid UTF-8"));
  }
  auto meta = parse_portable_meta(text);
  if (!meta) return std::unexpected("portable key file is corrupt: " + meta.error());
  return meta;
}

std::string portable_meta_text(const PortableMeta& meta) {
  return "{\n  \"kdf_version\": " + std::to_string(meta.kdf_version) +
         ",\n  \"salt_hex\": " + Json(meta.salt_hex).dump() + "\n}";
}

std::expected<void, std::string> write_portable_meta(const std::filesystem::path& path, const PortableMeta& meta) {
  // The salt is the one thing that cannot be made again: the file appears whole or not at all,
  // and never over a key file that is already there.
  const auto written =
      replace_file(path, portable_meta_text(meta), {.mode = kPrivateFileMode, .refuse_existing = true});
  if (!written) return std::unexpected("could not write portable key file: " + os_error_message(written.error()));
  return {};
}

std::expected<void, std::string> derive_key(std::string_view passphrase, std::span<const unsigned char> salt,
                                            KeyBytes& out) {
  if (passphrase.empty()) return std::unexpected(std::string("passphrase must not be empty"));
  if (salt.size() < kMinimumSaltBytes) {
    return std::unexpected("salt must be at least " + std::to_string(kMinimumSaltBytes) + " bytes");
  }
  if (salt.size() == crypto_pwhash_SALTBYTES) {
    // The optimised implementation; it picks its code path once sodium_init has run.
    static const int ready = sodium_init();
    if (ready < 0) return std::unexpected(std::string("key derivation failed: the crypto library did not start"));
    if (crypto_pwhash(out.bytes.data(), out.bytes.size(), passphrase.data(), passphrase.size(), salt.data(),
                      kArgonPasses, std::size_t{kArgonMemoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
      // The library reports through the C library's errno on every platform.
      return std::unexpected("key derivation failed: " + std::generic_category().message(errno));
    }
    return {};
  }
  // Longer salts, which a key file may hold, go to the reference implementation.
  const int rc = argon2id_hash_raw(kArgonPasses, kArgonMemoryKiB, kArgonLanes, passphrase.data(), passphrase.size(),
                                   salt.data(), salt.size(), out.bytes.data(), out.bytes.size());
  if (rc != ARGON2_OK) return std::unexpected("key derivation failed: " + std::string(argon2_error_message(rc)));
  return {};
}

namespace {

// The entry is read exactly as it is found: an existing key is never replaced, not even by one
// that would open nothing (a wrong key fails later, at the open).
std::expected<SecretText, std::string> read_installed_key(SecretLookup found) {
  switch (found.status) {
    case SecretStatus::found:
      return std::move(found.secret);
    case SecretStatus::unavailable:
      return std::unexpected("secret store unavailable: " + found.error);
    case SecretStatus::failed:
      return std::unexpected("could not read key: " + found.error);
    case SecretStatus::not_found:
    case SecretStatus::exists:
      break;
  }
  return std::unexpected(std::string("could not read key: ") + std::string(kInstalledKeyMissing));
}

}  // namespace

std::expected<SecretText, std::string> installed_key(SecretStore& store, bool database_exists) {
  SecretLookup found = store.get(kInstalledKeyAccount);
  // A database without its key cannot be helped by a new key; it would only hide the old one.
  if (found.status != SecretStatus::not_found || database_exists) return read_installed_key(std::move(found));

  KeyBytes fresh;
  if (auto drawn = secure_random(fresh.bytes); !drawn) {
    return std::unexpected("could not generate key: " + drawn.error());
  }
  SecretText key = key_text(fresh);
  const SecretChange stored = store.add(kInstalledKeyAccount, key.view());
  switch (stored.status) {
    case SecretStatus::found:
      return key;
    case SecretStatus::exists:
      // Another entry appeared since the lookup (a keyring unlocked meanwhile): that one is the key.
      return read_installed_key(store.get(kInstalledKeyAccount));
    case SecretStatus::unavailable:
      return std::unexpected("secret store unavailable: " + stored.error);
    case SecretStatus::failed:
    case SecretStatus::not_found:
      break;
  }
  return std::unexpected("could not store key: " + stored.error);
}

std::string remembered_key_account(std::string_view salt_hex) {
  return std::string(kRememberedKeyPrefix) + std::string(salt_hex);
}

std::optional<SecretText> recall_key(SecretStore& store, std::string_view salt_hex) {
  SecretLookup found = store.get(remembered_key_account(salt_hex));
  if (found.status != SecretStatus::found) return std::nullopt;
  return std::move(found.secret);
}

void remember_key(SecretStore& store, std::string_view salt_hex, const SecretText& key) {
  (void)store.set(remembered_key_account(salt_hex), key.view());
}

std::expected<void, std::string> forget_key(SecretStore& store, std::string_view salt_hex) {
  const SecretChange removed = store.remove(remembered_key_account(salt_hex));
  if (removed.status == SecretStatus::unavailable) {
    return std::unexpected("secret store unavailable: " + removed.error);
  }
  if (removed.status == SecretStatus::failed) return std::unexpected("could not forget the key: " + removed.error);
  return {};
}

std::string unlock_error_text(std::string_view error) {
  std::string lower(error);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* marker : {"unreadable", "not a database", "file is encrypted"}) {
    if (lower.find(marker) != std::string::npos) return std::string(kWrongPassphrase);
  }
  return std::string(error);
}

std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace varnel
