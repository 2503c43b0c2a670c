#pragma once
// Minisign signatures, checked with libsodium: the public-key file, the signature file, and the
// check of a file's BLAKE2b-512 hash against them. Only prehashed ("ED") signatures are taken,
// so a download can be hashed as it arrives and never has to sit whole in memory.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace varnel {

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct MinisignSignature {
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// The setting's form: Base64 of the two-line public-key file.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key_setting(std::string_view base64);
// The public-key file itself ("untrusted comment: ..." then the key line).
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key_file(std::string_view text);

// The release feed's form: Base64 of the four-line signature file.
std::expected<MinisignSignature, std::string> parse_minisign_signature_setting(std::string_view base64);
std::expected<MinisignSignature, std::string> parse_minisign_signature_file(std::string_view text);

// BLAKE2b-512 of a file, fed in pieces.
class MinisignHasher {
 public:
  MinisignHasher();
  void update(std::span<const unsigned char> bytes);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> finish();

 private:
  crypto_generichash_state state_;
};

// Checks, in order: the key id, the file's signature, the trusted comment's signature.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                 std::span<const unsigned char, crypto_generichash_BYTES_MAX> hash);

}  // namespace varnel
