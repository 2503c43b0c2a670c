/*
 * Turns minisign public keys and signatures from text into fixed-size structs and checks a BLAKE2b
 * hash against them with libsodium. The setting parsers take off an outer layer of Base64 and hand
 * the result to the file parsers, which split it into lines, decode the payloads and copy out
 * their parts. A caller feeds the download through MinisignHasher, then gives the hash and both
 * structs to verify_minisign. Failures come back as text for the user, except in the hasher's
 * constructor, which aborts when libsodium cannot start.
 */
#include "update/minisign.h"

#include <cstring>
#include <optional>
#include <vector>

namespace varnel {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Two algorithm bytes, eight key id bytes, then the key: 2 + 8 + 32 = 42. A signature payload has
// the same head: 2 + 8 + 64 = 74.
constexpr std::size_t kKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBytes = 2 + 8 + crypto_sign_BYTES;

// The views point into `text`, which must outlive them. Blank lines at the end are dropped, so
// "a\nb" and "a\r\nb\r\n\r\n" both give two lines, but a blank line in the middle still counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this, end + 1 would wrap to 0 on a last line with no newline and the loop would
    // never finish.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // Because `end` is passed, libsodium reports success even when it stops at a foreign character,
  // so comparing `end` with the end of the text is what refuses trailing junk. No characters are
  // skipped: even a newline after the Base64 fails.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::optional<std::string> text_from_base64(std::string_view text) {
  auto bytes = from_base64(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string key_id_text(const MinisignKeyId& id) {
  // Shown the way minisign prints it: the little-endian number in upper-case hexadecimal.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Bytes 01 02 03 04 05 06 07 08 come out as "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += kDigits[*it >> 4];
    out += kDigits[*it & 15];
  }
  return out;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key_file(std::string_view text) {
  const std::string bad = "the update signing key is not a minisign public key";
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return std::unexpected(bad);
  const auto bytes = from_base64(lines[1]);
  // The exact length must be settled before the fixed offsets below are read: algorithm at 0, key
  // id at 2, key from 10 to 41.
  if (!bytes || bytes->size() != kKeyBytes) return std::unexpected(bad);
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(std::string("the update signing key is not an Ed25519 minisign key"));
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
  return key;
}

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key_setting(std::string_view base64) {
  // The key line inside is still Base64 and is decoded a second time by the file parser.
  const auto file = text_from_base64(base64);
  if (!file) return std::unexpected(std::string("the update signing key is not Base64 text"));
  return parse_minisign_public_key_file(*file);
}

std::expected<MinisignSignature, std::string> parse_minisign_signature_file(std::string_view text) {
  const std::string bad = "the update's signature is damaged or cut short";
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected(bad);
  }
  const auto sig = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The global signature is a bare 64 bytes, without the algorithm and key id that open the
  // 74-byte payload.
  if (!sig || sig->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected(bad);
  }
  // Only the second letter's case tells the forms apart: "Ed" signs the file itself, "ED" its
  // hash. In a public key, "Ed" is the expected mark.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    return std::unexpected(std::string("the update's signature is in the legacy unhashed form, which is not accepted"));
  }
  if ((*sig)[0] != 'E' || (*sig)[1] != 'D') {
    return std::unexpected(std::string("the update's signature uses an unknown algorithm"));
  }
  MinisignSignature out;
  std::memcpy(out.key_id.data(), sig->data() + 2, out.key_id.size());
  std::memcpy(out.signature.data(), sig->data() + 10, out.signature.size());
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(out.global_signature.data(), global->data(), out.global_signature.size());
  return out;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature_setting(std::string_view base64) {
  const auto file = text_from_base64(base64);
  if (!file) return std::unexpected(std::string("the update's signature is not Base64 text"));
  return parse_minisign_signature_file(*file);
}

MinisignHasher::MinisignHasher() {
  if (sodium_init() < 0) std::abort();  // libsodium cannot work at all on this machine
  // BLAKE2b mixes the output length into its starting state, so this length and the one in
  // finish() must agree.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignHasher::update(std::span<const unsigned char> bytes) {
  crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

// Ends the hash for good: another file needs a new hasher.
std::array<unsigned char, crypto_generichash_BYTES_MAX> MinisignHasher::finish() {
  std::array<unsigned char, crypto_generichash_BYTES_MAX> out{};
  crypto_generichash_final(&state_, out.data(), out.size());
  return out;
}

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                 std::span<const unsigned char, crypto_generichash_BYTES_MAX> hash) {
  if (sodium_init() < 0) return std::unexpected(std::string("the cryptography library could not start"));
  // The id is a label that no signature covers. A match proves nothing yet; a mismatch gives a
  // clearer message than a failed signature would.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the update was signed with another key (" + key_id_text(signature.key_id) + ", expected " +
                           key_id_text(key.key_id) + ")");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("the update's signature does not match the downloaded file"));
  }
  // The global signature covers the 64 signature bytes followed by the comment, so a comment of 25
  // bytes makes an 89-byte message. This ties the comment to this one signature: a comment taken
  // from another release fails here.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return std::unexpected(std::string("the update's trusted comment does not match its signature"));
  }
  return {};
}

}  // namespace varnel
