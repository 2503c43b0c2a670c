// Hex text, the portable key file, key derivation and the keys kept in the credential store.

#include "storage/keys.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "storage/file_fault_test_support.h"
#include "storage/secret_store_memory.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// Since expected holds either the bytes or the error text, one table covers both outcomes and the
// test body needs no branch.
struct HexCase {
  const char* name;
  // GoogleTest finds this friend through the argument's type and prints the case name in failure
  // messages instead of a raw dump of the object.
  friend void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::expected<Bytes, std::string> expected;
};

class HexDecode : public ::testing::TestWithParam<HexCase> {};

// Two std::expected values are equal when both hold equal values or both hold equal errors, so a
// wrong error text fails just as wrong bytes do.
TEST_P(HexDecode, DecodesPairsOrNamesTheFault) { EXPECT_EQ(hex_decode(GetParam().text), GetParam().expected); }

// The length is judged apart from the digits: "abc" has three characters and gets the length
// error, while "1a b" has four, passes that check and fails on the space. "+1" is there because
// common number parsers accept a leading sign, which would let a two-character pair through as the
// value 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexDecode,
    ::testing::Values(
        HexCase{"EmptyIsNoBytes", "", Bytes{}}, HexCase{"LowerCase", "00ff7a", Bytes{0x00, 0xff, 0x7a}},
        HexCase{"UpperAndMixedCase", "ABcD", Bytes{0xab, 0xcd}},
        HexCase{"OddLength", "abc", std::unexpected(std::string("invalid hex length"))},
        HexCase{"NonHexLetter", "0g", std::unexpected(std::string("invalid hex: invalid digit found in string"))},
        HexCase{"SignIsNotADigit", "+1", std::unexpected(std::string("invalid hex: invalid digit found in string"))},
        HexCase{"SpaceIsNotADigit", "1a b",
                std::unexpected(std::string("invalid hex: invalid digit found in string"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexEncode, WritesLowercasePairs) {
  // 0x00 and 0x0f show that a small byte keeps its leading zero; without it the text would shrink
  // and could not be split back into pairs.
  const Bytes bytes{0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hex_encode(bytes), "000fa0ff");
  KeyBytes key;
  // 32 bytes of 0xab give 64 digits, so key_text has to write the whole key in the same lowercase
  // form as hex_encode.
  key.bytes.fill(0xab);
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "ab";
  EXPECT_EQ(key_text(key).view(), expected);
}

TEST(SecretText, TakingOverAStringWipesTheSourceBuffer) {
  // Moving a short string copies its characters and need not clear the old ones, whereas a long
  // one usually just hands over its heap buffer. The short case is therefore the one where a
  // leftover copy of the secret would show.
  std::string source = "short secret";  // kept inside the string object itself
  // Read before the move, because afterwards the string's own size says nothing about how much of
  // the buffer once held the secret.
  const std::size_t capacity = source.capacity();
  SecretText secret(std::move(source));
  EXPECT_EQ(secret.view(), "short secret");
  EXPECT_TRUE(std::all_of(source.data(), source.data() + capacity, [](char c) { return c == '\0'; }));

  // Moving between two SecretText objects must leave the source empty, so one secret does not end
  // up with two owners; a second copy has to be asked for through copy().
  SecretText moved(std::move(secret));
  EXPECT_EQ(moved.view(), "short secret");
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(moved.copy().view(), "short secret");
}

// ---- the portable key file ----

constexpr const char* kSalt = "00112233445566778899aabbccddeeff";

struct MetaCase {
  const char* name;
  friend void PrintTo(const MetaCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  // The version and salt on success, otherwise the bare parser message. The "portable key file is
  // corrupt: " prefix is added by read_portable_meta, so it does not appear in this table.
  std::expected<std::pair<std::uint32_t, std::string>, std::string> expected;
};

class ParsePortableMeta : public ::testing::TestWithParam<MetaCase> {};

TEST_P(ParsePortableMeta, ReadsAnyLayoutAndRefusesCorruptFiles) {
  const auto got = parse_portable_meta(GetParam().text);
  // The branches are split so that an unexpected refusal prints the parser's message, and the
  // ASSERT stops the test before an absent value is read.
  if (GetParam().expected) {
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(got->kdf_version, GetParam().expected->first);
    EXPECT_EQ(got->salt_hex, GetParam().expected->second);
  } else {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), GetParam().expected.error());
  }
}

using Meta = std::pair<std::uint32_t, std::string>;
// Makes the error side of a MetaCase. The text is turned into a std::string here because that is
// the error type of the expected value it goes into.
std::unexpected<std::string> corrupt(const char* reason) { return std::unexpected(std::string(reason)); }

// Parsing checks shape and types, not meaning: version 7 and the salts "a" and "" are accepted.
// The version must fit 32 bits, so 4294967295 passes and 4294967296 is refused. A wrong type is
// reported ahead of a missing member. The columns count from 1: the object in the last cases is 33
// characters long, so a second '{' stands at column 34, and the x after a space at column 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePortableMeta,
    ::testing::Values(
        MetaCase{"WrittenLayout", "{\n  \"kdf_version\": 1,\n  \"salt_hex\": \"ab\"\n}", Meta{1, "ab"}},
        MetaCase{"OtherOrderUnknownMemberTrailingSpace",
                 "{\"salt_hex\":\"AB\",\"note\":{\"x\":[1,2]},\"kdf_version\":7}\n\n  ", Meta{7, "AB"}},
        MetaCase{"RepeatedUnknownMemberIsIgnored", R"({"n":1,"n":2,"kdf_version":1,"salt_hex":""})", Meta{1, ""}},
        MetaCase{"LargestVersion", R"({"kdf_version":4294967295,"salt_hex":"a"})", Meta{4294967295u, "a"}},
        MetaCase{"RepeatedVersion", R"({"kdf_version":1,"salt_hex":"ab","kdf_version":1})",
                 corrupt("duplicate field `kdf_version`")},
        MetaCase{"RepeatedSalt", R"({"kdf_version":1,"salt_hex":"ab","salt_hex":"cd"})",
                 corrupt("duplicate field `salt_hex`")},
        MetaCase{"MissingVersion", R"({"salt_hex":"ab"})", corrupt("missing field `kdf_version`")},
        MetaCase{"MissingSalt", R"({"kdf_version":1})", corrupt("missing field `salt_hex`")},
        MetaCase{"VersionAsText", R"({"kdf_version":"1","salt_hex":"ab"})",
                 corrupt("invalid type: string \"1\", expected u32")},
        MetaCase{"VersionWithFraction", R"({"kdf_version":1.0,"salt_hex":"ab"})",
                 corrupt("invalid type: floating point `1.0`, expected u32")},
        MetaCase{"NegativeVersion", R"({"kdf_version":-1,"salt_hex":"ab"})",
                 corrupt("invalid value: integer `-1`, expected u32")},
        MetaCase{"VersionAbove32Bits", R"({"kdf_version":4294967296,"salt_hex":"ab"})",
                 corrupt("invalid value: integer `4294967296`, expected u32")},
        MetaCase{"SaltAsNumber", R"({"kdf_version":1,"salt_hex":12})",
                 corrupt("invalid type: integer `12`, expected a string")},
        MetaCase{"WrongTypeBeforeMissingMember", R"({"kdf_version":"1"})",
                 corrupt("invalid type: string \"1\", expected u32")},
        MetaCase{"SaltAsNull", R"({"kdf_version":1,"salt_hex":null})",
                 corrupt("invalid type: null, expected a string")},
        MetaCase{"NotAnObject", R"([1,"ab"])", corrupt("invalid type: sequence, expected struct PortableMeta")},
        MetaCase{"TrailingText", "{\"kdf_version\":1,\"salt_hex\":\"ab\"} x",
                 corrupt("parse error at line 1, column 35: syntax error while parsing value - invalid literal; "
                         "expected end of input")},
        MetaCase{"SecondObject", "{\"kdf_version\":1,\"salt_hex\":\"ab\"}{}",
                 corrupt("parse error at line 1, column 34: syntax error while parsing value - unexpected '{'; "
                         "expected end of input")},
        MetaCase{"Empty", "",
                 corrupt("parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
                         "input; expected '[', '{', or a literal")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortableMetaFile, IsWrittenInTheFourLineLayoutAndReadBack) {
  test::TempDir dir;
  const fs::path path = dir / "varnel.portable.json";
  ASSERT_TRUE(write_portable_meta(path, PortableMeta{1, kSalt}).has_value());
  // The bytes are compared directly because the parser accepts other layouts and member orders;
  // reading the file back would not notice a changed indent or an added final newline.
  EXPECT_EQ(test::file_bytes(path),
            "{\n  \"kdf_version\": 1,\n  \"salt_hex\": \"00112233445566778899aabbccddeeff\"\n}");
  const auto back = read_portable_meta(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->kdf_version, 1u);
  EXPECT_EQ(back->salt_hex, kSalt);
}

// Two prefixes tell the stages apart: "could not read" covers opening, reading and the UTF-8
// check, while "is corrupt" covers text that was read but refused by the parser.
TEST(PortableMetaFile, ReadFailuresCarryTheirPrefix) {
  test::TempDir dir;
  EXPECT_EQ(read_portable_meta(dir / "missing.json").error(),
            "could not read portable key file: No such file or directory");
  // A folder passes a plain existence check, so the failure has to come from trying to use it as a
  // file.
  fs::create_directory(dir / "folder.json");
  EXPECT_EQ(read_portable_meta(dir / "folder.json").error(), "could not read portable key file: Is a directory");
  // In UTF-8 the byte 0xe9 opens a three-byte sequence, and the quote after it cannot continue
  // one. The temporary stream is destroyed at the end of the statement, which flushes and closes
  // the file before it is read.
  std::ofstream(dir / "latin1.json") << "{\"kdf_version\":1,\"salt_hex\":\"\xe9\"}";
  EXPECT_EQ(read_portable_meta(dir / "latin1.json").error(),
            "could not read portable key file: stream did not contain valid UTF-8");
  // The two versions differ, so taking the first or the last one silently would open the store
  // with a guess; the repeat itself is the error.
  std::ofstream(dir / "corrupt-key-file-duplicate-member.json") << R"({"kdf_version":1,"kdf_version":2,"salt_hex":""})";
  EXPECT_EQ(read_portable_meta(dir / "corrupt-key-file-duplicate-member.json").error(),
            "portable key file is corrupt: duplicate field `kdf_version`");
}

TEST(PortableMetaFile, WriteIntoAMissingFolderFails) {
  test::TempDir dir;
  // The writer does not create missing parent folders; the caller has to have the folder ready.
  EXPECT_EQ(write_portable_meta(dir / "no" / "varnel.portable.json", PortableMeta{1, kSalt}).error(),
            "could not write portable key file: No such file or directory");
}

TEST(PortableMetaFile, IsPrivateToTheUser) {
  test::TempDir dir;
  ASSERT_TRUE(write_portable_meta(dir / "varnel.portable.json", PortableMeta{1, kSalt}).has_value());
  // Octal 0600 is read and write for the owner alone. Under the common umask of 022 a file created
  // with default permissions would come out as 0644, so the mode has to be set on purpose.
  EXPECT_EQ(test::mode_of(dir / "varnel.portable.json"), 0600);
}

// A full disk in the middle of the write leaves no key file at all, rather than a cut one that
// would leave the folder neither set up nor openable.
TEST(PortableMetaFile, WriteThatRunsOutOfSpaceLeavesNoFile) {
  test::TempDir dir;
  const fs::path path = dir / "varnel.portable.json";
  {
    // The full text with this salt takes 72 bytes, so a limit of 10 stops the write partway. The
    // inner block ends the guard's life before the folder is inspected.
    const test::FileSizeLimit full(10);
    EXPECT_EQ(write_portable_meta(path, PortableMeta{1, kSalt}).error(),
              "could not write portable key file: File too large");
  }
  // Listing the whole folder, instead of testing for the one path, also catches a temporary file
  // left under another name.
  EXPECT_EQ(test::names_in(dir / ""), std::set<std::string>{});
}

// The key file of another set-up is never overwritten: its salt is the only way to that data.
TEST(PortableMetaFile, ExistingKeyFileIsNeverReplaced) {
  test::TempDir dir;
  const fs::path path = dir / "varnel.portable.json";
  // The content is not even JSON, which shows that the refusal rests on the name being taken and
  // not on what the file holds.
  std::ofstream(path) << "the other program's key file";
  EXPECT_EQ(write_portable_meta(path, PortableMeta{1, kSalt}).error(),
            "could not write portable key file: File exists");
  EXPECT_EQ(test::file_bytes(path), "the other program's key file");
  // A refused write must not leave a temporary file beside the existing one either.
  EXPECT_EQ(test::names_in(dir / ""), std::set<std::string>{"varnel.portable.json"});
}

// ---- key derivation ----

Bytes salt_of(std::size_t n) {
  Bytes salt(n);
  // The bytes count up from 0x40, so 16 of them run from 0x40 to 0x4f. With all of them different,
  // a dropped or swapped salt byte changes the derived key.
  for (std::size_t i = 0; i < n; ++i) salt[i] = static_cast<unsigned char>(0x40 + i);
  return salt;
}

// A helper that returns a value cannot use ASSERT, which returns from a void function, so a failed
// derivation is recorded here and the caller's comparison still runs.
std::string derive_hex(std::string_view passphrase, const Bytes& salt) {
  KeyBytes key;
  const auto ok = derive_key(passphrase, salt, key);
  EXPECT_TRUE(ok.has_value()) << ok.error();
  return std::string(key_text(key).view());
}

// The unoptimised reference implementation with the same parameters.
std::string reference_hex(std::string_view passphrase, const Bytes& salt) {
  std::array<unsigned char, 32> out{};
  // The arguments are 3 passes, 65536 KiB (64 MiB) of memory and one lane, with a 32-byte result.
  // They are part of the key: changing one of them in derive_key gives other keys for the same
  // passphrase and salt, and existing data would no longer open.
  EXPECT_EQ(argon2id_hash_raw(3, 65536, 1, passphrase.data(), passphrase.size(), salt.data(), salt.size(), out.data(),
                              out.size()),
            ARGON2_OK);
  return hex_encode(out);
}

struct DeriveErrorCase {
  const char* name;
  friend void PrintTo(const DeriveErrorCase& c, std::ostream* os) { *os << c.name; }
  std::string passphrase;
  // Just a length for salt_of, since these cases turn on how long the salt is and not on its
  // content.
  std::size_t salt_bytes;
  std::string error;
};

class DeriveKeyRefuses : public ::testing::TestWithParam<DeriveErrorCase> {};

TEST_P(DeriveKeyRefuses, BadInput) {
  KeyBytes key;
  const auto got = derive_key(GetParam().passphrase, salt_of(GetParam().salt_bytes), key);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), GetParam().error);
}

// The passphrase is checked first: with both inputs empty, its message is the one reported.
// Fifteen bytes is the longest salt refused, and the tests below derive keys from sixteen, which
// fixes the limit from both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeriveKeyRefuses,
    ::testing::Values(DeriveErrorCase{"EmptyPassphrase", "", 16, "passphrase must not be empty"},
                      DeriveErrorCase{"EmptyComesBeforeSalt", "", 0, "passphrase must not be empty"},
                      DeriveErrorCase{"NoSalt", "x", 0, "salt must be at least 16 bytes"},
                      DeriveErrorCase{"FifteenByteSalt", "x", 15, "salt must be at least 16 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeriveKey, SixteenByteSaltMatchesTheReferenceImplementation) {
  const Bytes salt = salt_of(16);
  const std::string key = derive_hex("correct horse battery", salt);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key, reference_hex("correct horse battery", salt));
  // One letter differs in case, so folding the passphrase to lower case anywhere on the way would
  // make these keys equal.
  EXPECT_NE(key, derive_hex("correct horse batterY", salt));
}

TEST(DeriveKey, LongerSaltIsUsedWhole) {
  const Bytes salt = salt_of(24);
  const std::string key = derive_hex("passphrase", salt);
  EXPECT_EQ(key, reference_hex("passphrase", salt));
  // The shorter salt is the first 16 of the same 24 bytes. If derive_key cut salts to the minimum
  // length, both calls would give the same key.
  EXPECT_NE(key, derive_hex("passphrase", Bytes(salt.begin(), salt.begin() + 16)));
}

TEST(DeriveKey, PassphraseBytesAreTakenAsTyped) {
  const Bytes salt = salt_of(16);
  // A hex escape takes in as many hex digits as follow it, so the space after \xa9 matters: an "a"
  // directly behind it would become part of the escape.
  const std::string composed = "caf\xc3\xa9 au lait";     // é as one character
  const std::string decomposed = "cafe\xcc\x81 au lait";  // e + combining acute
  const std::string composed_key = derive_hex(composed, salt);
  EXPECT_EQ(composed_key, reference_hex(composed, salt));
  // Both spellings look alike on screen, but Unicode normalisation would give them one key; the
  // next check does the same for trimming spaces. Adding either step later would lock out people
  // whose passphrase depends on those bytes.
  EXPECT_NE(composed_key, derive_hex(decomposed, salt));
  EXPECT_NE(composed_key, derive_hex(" " + composed + " ", salt));
}

// ---- texts ----

struct UnlockTextCase {
  const char* name;
  friend void PrintTo(const UnlockTextCase& c, std::ostream* os) { *os << c.name; }
  std::string error;
  std::string shown;
};

class UnlockErrorText : public ::testing::TestWithParam<UnlockTextCase> {};

TEST_P(UnlockErrorText, MapsKeyFailuresToWrongPassphrase) {
  EXPECT_EQ(unlock_error_text(GetParam().error), GetParam().shown);
}

// The match ignores case, yet a text that does not match comes back with its capitals intact, so
// any lower-casing must be done on a copy. A permission error has to stay visible as such, because
// retyping the passphrase would not help.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockErrorText,
    ::testing::Values(UnlockTextCase{"Unreadable", "database is unreadable (wrong key?): file is not a database",
                                     std::string(kWrongPassphrase)},
                      UnlockTextCase{"NotADatabaseAnyCase", "Not A Database", std::string(kWrongPassphrase)},
                      UnlockTextCase{"FileIsEncrypted", "FILE IS ENCRYPTED or is not a database",
                                     std::string(kWrongPassphrase)},
                      UnlockTextCase{"OtherTextKeepsItsCase", "Could Not Open Database: Permission denied",
                                     "Could Not Open Database: Permission denied"},
                      UnlockTextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountCharacters, CountsUnicodeCharactersNotBytes) {
  EXPECT_EQ(count_characters(""), 0u);
  EXPECT_EQ(count_characters("abc"), 3u);
  // Each sign takes three bytes, so six bytes count as two; a length taken with size() would
  // overstate what the user typed.
  EXPECT_EQ(count_characters("\xe2\x82\xb9\xe2\x82\xb9"), 2u);  // ₹₹
  EXPECT_EQ(count_characters("\xf0\x9f\x94\x91"), 1u);          // one key emoji, four bytes
}

// ---- keys in the credential store ----

bool is_lower_hex_key(std::string_view text) {
  // 64 digits stand for the 32 key bytes. Capitals are refused because hex_encode writes
  // lowercase.
  return text.size() == 64 &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(InstalledKey, IsCreatedOnceAndThenReadBack) {
  MemorySecretStore store;
  // The flag says whether a database already exists. With none and an empty store, a new key may
  // be made; the second call passes true and has to find that key.
  const auto first = installed_key(store, false);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_TRUE(is_lower_hex_key(first->view()));
  // The entry name is a contract with keys already stored: under another name, the key of an
  // existing database would not be found.
  EXPECT_EQ(store.peek("db-encryption-key-v1"), std::string(first->view()));
  const auto second = installed_key(store, true);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->view(), first->view());
  EXPECT_EQ(store.size(), 1u);
}

TEST(InstalledKey, StoredTextIsUsedAsItIs) {
  MemorySecretStore store;
  store.set("db-encryption-key-v1", "not a hex key");
  // The stored text is handed back without a check of its length or digits, so a caller cannot
  // assume it is valid hex.
  EXPECT_EQ(installed_key(store, true)->view(), "not a hex key");
}

// A store that can be read but refuses to keep anything.
class ReadOnlyStore final : public SecretStore {
 public:
  // Reporting not_found, and not a failure, is what sends installed_key on to creating a key and
  // so to the refused write.
  SecretLookup get(std::string_view) override { return {SecretStatus::not_found, {}, {}}; }
  SecretChange set(std::string_view, std::string_view) override { return {SecretStatus::failed, "read-only"}; }
  SecretChange add(std::string_view, std::string_view) override { return {SecretStatus::failed, "read-only"}; }
  SecretChange remove(std::string_view) override { return {SecretStatus::failed, "read-only"}; }
};

// Every failure leaves the store as it was: no entry is made, none replaced.
struct InstalledKeyFailure {
  const char* name;
  friend void PrintTo(const InstalledKeyFailure& c, std::ostream* os) { *os << c.name; }
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*prepare)(MemorySecretStore& store);
  bool database_exists;
  std::string message;
};

class InstalledKeyFails : public ::testing::TestWithParam<InstalledKeyFailure> {};

TEST_P(InstalledKeyFails, WithItsMessageAndChangesNothing) {
  MemorySecretStore store;
  GetParam().prepare(store);
  // Taken after prepare, so a key the case put in counts as the earlier state: 64 letters 'a' in
  // two cases, no entry in the others.
  const auto entry_before = store.peek("db-encryption-key-v1");
  const auto key = installed_key(store, GetParam().database_exists);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error(), GetParam().message);
  // Both faults are lifted, whichever the case used, so the comparison looks at what the store
  // really holds.
  store.make_available();
  store.make_working();
  EXPECT_EQ(store.peek("db-encryption-key-v1"), entry_before);
  EXPECT_LE(store.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledKeyFails,
    ::testing::Values(
        InstalledKeyFailure{"StoreUnreachable", [](MemorySecretStore& s) { s.make_unavailable("no session bus"); },
                            false, "secret store unavailable: no session bus"},
        InstalledKeyFailure{"KeyringLockedOverTheKey",
                            [](MemorySecretStore& s) {
                              // The key goes in before the store is made unreachable, so the case
                              // has something that could be lost or replaced.
                              s.set("db-encryption-key-v1", std::string(64, 'a'));
                              s.make_unavailable("the keyring is locked");
                            },
                            true, "secret store unavailable: the keyring is locked"},
        InstalledKeyFailure{"EntryThatCannotBeRead",
                            [](MemorySecretStore& s) {
                              // The store answers here, but the entry cannot be read. Treating
                              // that like a missing entry would lead to a fresh key that does not
                              // open the existing database.
                              s.set("db-encryption-key-v1", std::string(64, 'a'));
                              s.make_failing("No such secret item at path");
                            },
                            true, "could not read key: No such secret item at path"},
        // The database is there but the store shows no key (lost, or hidden by a lock that
        // answered "nothing"): a new key would replace nothing useful and could hide the real one.
        InstalledKeyFailure{"DatabaseWithoutItsKey", [](MemorySecretStore&) {}, true,
                            "could not read key: the keyring holds no key for the existing database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstalledKey, StoreThatRefusesTheNewKeyFails) {
  ReadOnlyStore store;
  // A key that could not be stored must not be returned: a database encrypted with it could not be
  // opened at the next start.
  EXPECT_EQ(installed_key(store, false).error(), "could not store key: read-only");
}

// The lookup found nothing, but by the time of the store an entry is there (a keyring that was
// unlocked meanwhile): that entry is the key, and it is not replaced.
class EntryAppearsAfterLookup final : public SecretStore {
 public:
  SecretLookup get(std::string_view) override {
    // The counter is compared before it goes up, so the first lookup finds nothing and each later
    // one finds the key of 64 letters 'e'.
    if (lookups_++ == 0) return {SecretStatus::not_found, {}, {}};
    return {SecretStatus::found, SecretText(std::string(64, 'e')), {}};
  }
  // Gives no error text and just records the call, so an overwrite shows up in the flag and is not
  // hidden behind a failure.
  SecretChange set(std::string_view, std::string_view) override {
    replaced_ = true;
    return {SecretStatus::found, {}};
  }
  // Reports that the name is already taken, which forces installed_key to look again: the lookup
  // is the sole source of the 'e' key the test expects.
  SecretChange add(std::string_view, std::string_view) override { return {SecretStatus::exists, {}}; }
  SecretChange remove(std::string_view) override { return {SecretStatus::found, {}}; }
  bool replaced_ = false;
  int lookups_ = 0;
};

TEST(InstalledKey, EntryThatAppearsBeforeTheStoreIsUsedNotReplaced) {
  EntryAppearsAfterLookup store;
  const auto key = installed_key(store, false);
  ASSERT_TRUE(key.has_value()) << key.error();
  EXPECT_EQ(key->view(), std::string(64, 'e'));
  EXPECT_FALSE(store.replaced_);
}

TEST(RememberedKeys, AreKeptPerSaltAndForgottenIdempotently) {
  MemorySecretStore store;
  const SecretText key_a(std::string(64, 'a'));
  const SecretText key_b(std::string(64, 'b'));
  EXPECT_FALSE(recall_key(store, "aa").has_value());
  remember_key(store, "aa", key_a);
  remember_key(store, "bb", key_b);
  // The salt's hex text is appended to a fixed prefix, so "aa" becomes "portable-dek-aa" and
  // folders with different salts keep separate keys.
  EXPECT_EQ(store.peek("portable-dek-aa"), std::string(64, 'a'));
  EXPECT_EQ(recall_key(store, "aa")->view(), key_a.view());
  EXPECT_EQ(recall_key(store, "bb")->view(), key_b.view());

  remember_key(store, "aa", key_b);  // replaces the earlier one
  EXPECT_EQ(recall_key(store, "aa")->view(), key_b.view());

  EXPECT_TRUE(forget_key(store, "aa").has_value());
  // The entry is already gone, and that counts as success: the caller wanted it absent, so
  // forgetting can be repeated.
  EXPECT_TRUE(forget_key(store, "aa").has_value());
  EXPECT_FALSE(recall_key(store, "aa").has_value());
  EXPECT_TRUE(recall_key(store, "bb").has_value());
}

TEST(RememberedKeys, UnavailableStoreRecallsNothingAndFailsOnlyForget) {
  MemorySecretStore store;
  remember_key(store, "aa", SecretText(std::string(64, 'a')));
  store.make_unavailable("locked collection");
  // An unreachable store looks the same as a key that was not remembered; callers of recall_key
  // get no reason.
  EXPECT_FALSE(recall_key(store, "aa").has_value());
  remember_key(store, "bb", SecretText(std::string(64, 'b')));  // ignored, no failure
  // Unlike the other two, forgetting must report failure, because the user would otherwise believe
  // a key is gone that is still stored.
  EXPECT_EQ(forget_key(store, "aa").error(), "secret store unavailable: locked collection");
  // Unavailability is switched off first, so the next error comes from the failing removal and
  // carries the other prefix.
  store.make_available();
  store.make_failing("Object does not exist at path");
  EXPECT_EQ(forget_key(store, "aa").error(), "could not forget the key: Object does not exist at path");
  store.make_working();
  // Neither failed attempt removed the key for "aa", and the one for "bb" offered during the
  // outage was dropped, not saved for later.
  EXPECT_TRUE(recall_key(store, "aa").has_value());
  EXPECT_FALSE(recall_key(store, "bb").has_value());
}

}  // namespace
}  // namespace varnel
