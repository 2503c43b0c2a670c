/*
 * Tests the minisign parsers and verify_minisign with keys and signatures made during the run. The
 * fixture creates two keys in a temporary folder and signs one file; check() then takes a
 * signature through the whole path of Base64, parsing, hashing and verification. Altered inputs
 * must fail with the message of the stage meant to stop them. Input that cannot even be parsed is
 * tested without the fixture, so that test needs no signing keys.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "update/update_test_support.h"

namespace varnel {
namespace {

using namespace testing_support;

std::array<unsigned char, crypto_generichash_BYTES_MAX> hash_of(const std::string& bytes) {
  MinisignHasher h;
  // In two pieces, as a download arrives.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  h.update({p, bytes.size() / 2});
  // The second piece is whatever the first left, so an odd size loses nothing: 5 bytes go in as 2
  // and 3.
  h.update({p + bytes.size() / 2, bytes.size() - bytes.size() / 2});
  return h.finish();
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
    // keys and a non-empty signature.
    ASSERT_TRUE(ours_.ok() && theirs_.ok()) << "the minisign program is needed";
    write_file(file_, contents_);
    signature_ = ours_.sign(file_, "version:0.1.9 file:varnel");
    ASSERT_FALSE(signature_.empty());
  }

  // The key is always the one from ours_, and the first stage to fail supplies the error, so its
  // text shows how far the input got.
  std::expected<void, std::string> check(const std::string& signature_file, const std::string& contents) {
    auto key = parse_minisign_public_key_setting(ours_.public_key_setting());
    if (!key) return std::unexpected(key.error());
    auto sig = parse_minisign_signature_setting(to_base64(signature_file));
    if (!sig) return std::unexpected(sig.error());
    return verify_minisign(*key, *sig, hash_of(contents));
  }

  // Must stay the first member: the keys and file_ are built from its path, and members are
  // initialized in the order they are declared.
  TempFolder folder_{"varnel-minisign"};
  SigningKey ours_{folder_.path(), "ours"};
  SigningKey theirs_{folder_.path(), "theirs"};
  std::filesystem::path file_ = folder_.path() / "varnel";
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E would count as one. In all the file has 14 + 100000 = 100014 bytes.
  std::string contents_ = std::string(
                              "\x7f"
                              "ELF new build ",
                              14) +
                          std::string(100000, 'x');
  std::string signature_;
};

TEST_F(Minisign, AcceptsAFileSignedByTheKeyAndReadsTheTrustedComment) {
  EXPECT_TRUE(check(signature_, contents_));
  auto sig = parse_minisign_signature_file(signature_);
  ASSERT_TRUE(sig) << sig.error();
  EXPECT_EQ(sig->trusted_comment, "version:0.1.9 file:varnel");
  auto from_file = parse_minisign_public_key_file(ours_.public_key_file());
  auto from_setting = parse_minisign_public_key_setting(ours_.public_key_setting());
  ASSERT_TRUE(from_file && from_setting);
  EXPECT_EQ(from_file->key, from_setting->key);
  // Base64 gives 152 characters for 112 to 114 bytes, so a change in the length of the key file's
  // comment line can break this.
  EXPECT_EQ(ours_.public_key_setting().size(), 152u) << "the setting's documented length";
}

TEST_F(Minisign, RefusesEveryAlteredFileOrSignature) {
  const auto replace_line = [](std::string text, int index, const std::function<std::string(std::string)>& edit) {
    std::vector<std::string> lines;
    // Lines are counted from 0, so 1 is the signature and 2 the trusted comment. getline drops the
    // newlines and the loop below puts one back after each line.
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    lines.at(static_cast<std::size_t>(index)) = edit(lines.at(static_cast<std::size_t>(index)));
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  };
  std::string flipped = contents_;
  // Changes a single bit, turning one 'x' into 'y' while the size stays the same.
  flipped[5000] ^= 0x01;
  write_file(folder_.path() / "other", contents_);
  // Same contents and same comment as signature_, so the key is the only thing that can cause the
  // refusal.
  const std::string by_other_key = theirs_.sign(folder_.path() / "other", "version:0.1.9 file:varnel");
  write_file(folder_.path() / "legacy", contents_);
  const std::string legacy = ours_.sign(folder_.path() / "legacy", "version:0.1.9", true);
  ASSERT_FALSE(by_other_key.empty() || legacy.empty());

  struct Case {
    std::string name;
    std::string signature;
    std::string contents;
    // Only the start is compared, since the message about another key goes on with the two key
    // ids.
    std::string error_start;
  };
  // Each case reaches a different check. The edited comment leaves the file's own signature valid,
  // so only the global signature catches it. Cutting the signature line to 40 characters leaves 30
  // bytes where 74 are needed.
  const Case cases[] = {
      {"a flipped byte in the file", signature_, flipped, "the update's signature does not match the downloaded file"},
      {"a signature by another key", by_other_key, contents_, "the update was signed with another key ("},
      {"an edited trusted comment",
       replace_line(signature_, 2, [](std::string l) { return l.replace(l.find("0.1.9"), 5, "9.9.9"); }), contents_,
       "the update's trusted comment does not match its signature"},
      {"a truncated signature", signature_.substr(0, signature_.size() - 20), contents_,
       "the update's signature is damaged or cut short"},
      {"the signature line cut short", replace_line(signature_, 1, [](std::string l) { return l.substr(0, 40); }),
       contents_, "the update's signature is damaged or cut short"},
      {"the legacy unhashed form", legacy, contents_,
       "the update's signature is in the legacy unhashed form, which is not accepted"},
      {"an HTML page in place of a signature", "<html><body>Not Found</body></html>", contents_,
       "the update's signature is damaged or cut short"},
  };
  for (const auto& c : cases) {
    const auto result = check(c.signature, c.contents);
    // Has to be fatal, because error() may not be read from a result that holds success.
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << c.name << ": " << result.error();
  }
}

TEST(MinisignSettings, RefusesKeysAndSignaturesThatCannotBeRead) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The first text fails in the outer Base64. The others decode, and are refused by the file
  // parser: "RWQ=" holds at most 3 bytes of the 42 a key needs, and "just one line" lacks the
  // second line.
  const Case keys[] = {
      {"not base64 at all!", "the update signing key is not Base64 text"},
      {testing_support::to_base64("untrusted comment: x\nRWQ=\n"),
       "the update signing key is not a minisign public key"},
      {testing_support::to_base64("just one line"), "the update signing key is not a minisign public key"},
      {"", "the update signing key is not a minisign public key"},
  };
  for (const auto& c : keys) EXPECT_EQ(parse_minisign_public_key_setting(c.text).error(), c.error) << c.text;
  EXPECT_EQ(parse_minisign_signature_setting("%%%").error(), "the update's signature is not Base64 text");
}

}  // namespace
}  // namespace varnel
