// The four key commands against a scratch folder, the real database open and an in-memory
// credential store.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>

#include "storage/database.h"
#include "storage/key_test_support.h"
#include "storage/keys.h"
#include "storage/secret_store_memory.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::call;
using test::error;
using test::ok;

// The answer db_status should give. The flags follow the order of its members: locked, needsSetup,
// remembered.
Json status(bool portable, bool locked, bool needs_setup, bool remembered) {
  return ok(Json{{"mode", portable ? "portable" : "installed"},
                 {"locked", locked},
                 {"needsSetup", needs_setup},
                 {"remembered", remembered}});
}

// The arguments db_unlock and db_setup_portable share; both members are required.
Json pass(const std::string& passphrase, bool remember) {
  return Json{{"passphrase", passphrase}, {"remember", remember}};
}

// Each test has its own folder and credential store, so nothing carries over. Calling restart()
// again gives a second state on the same folder, which starts locked even while an earlier state
// still has the database open.
class KeyCommands : public ::testing::Test {
 protected:
  // A fresh state for the folder, as a new start of the program would build it (locked).
  std::unique_ptr<StorageState> restart(bool portable = true) {
    // The connection and the current key start empty, and an empty connection slot is what
    // db_status reports as locked.
    auto state = std::make_unique<StorageState>();
    state->db_path = dir_ / "varnel.db";
    state->key_file_path = dir_ / "varnel.portable.json";
    state->portable = portable;
    return state;
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next command reads it.
  void write_key_file(const std::string& text) { std::ofstream(dir_ / "varnel.portable.json") << text; }
  std::string key_file() { return test::file_bytes(dir_ / "varnel.portable.json"); }
  // Needs a readable key file: the result is dereferenced without a check.
  std::string salt_hex() { return read_portable_meta(dir_ / "varnel.portable.json")->salt_hex; }
  // Returns a copy, because the slot's mutex is released on return. An empty result means that no
  // key is installed.
  static std::optional<std::string> current_key(StorageState& s) {
    auto slot = s.current_key.lock();
    const auto& key = **slot;
    return key ? std::optional<std::string>(key->view()) : std::nullopt;
  }

  // The order of these members matters. restart() reads dir_, so state_ comes after it, and state_
  // is destroyed first, which closes its database while the folder and the store still exist.
  test::TempDir dir_;
  MemorySecretStore store_;
  ScopedSecretStore use_store_{store_};
  std::unique_ptr<StorageState> state_ = restart();
};

TEST_F(KeyCommands, StatusMembersComeInTheirFixedOrder) {
  std::string text;
  // Goes through the dispatcher and compares the raw text, since a comparison of parsed objects
  // could miss a change in the order.
  dispatch_command(test::command_table(), state_.get(), "db_status", Json::object(),
                   [&](const CommandOutcome& o) { text = o ? to_json_text(*o) : o.error(); });
  EXPECT_EQ(text, R"({"mode":"portable","locked":true,"needsSetup":true,"remembered":false})");
}

TEST_F(KeyCommands, PortableCommandsRefuseInstalledMode) {
  auto installed = restart(false);
  write_key_file(R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})");
  // A remembered key is filed under "portable-dek-" and the salt in hex. With this entry and the
  // key file in place, portable mode would report remembered as true, so the false below shows
  // that installed mode looks at neither.
  store_.set("portable-dek-00112233445566778899aabbccddeeff", std::string(64, 'a'));
  EXPECT_EQ(call(*installed, "db_status"), status(false, true, false, false));
  for (const char* name : {"db_unlock", "db_setup_portable"}) {
    EXPECT_EQ(call(*installed, name, pass(test::kStorePassphrase, true)), error("this build is not in portable mode")) << name;
  }
  EXPECT_EQ(call(*installed, "db_forget_on_this_machine"), error("this build is not in portable mode"));
  // The refusal comes before the store is touched, so the entry is still there.
  EXPECT_TRUE(store_.peek("portable-dek-00112233445566778899aabbccddeeff").has_value());
}

// One malformed call and the exact error it should give. PrintTo makes a failing case print its
// name instead of its raw bytes.
struct ArgsCase {
  const char* name;
  friend void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }
  const char* command;
  Json args;
  std::string error;
};

class KeyCommandArgs : public KeyCommands, public ::testing::WithParamInterface<ArgsCase> {};

// passphrase_args runs first in both commands, so a malformed call fails before the mode check,
// the connection slot and the files.
TEST_P(KeyCommandArgs, AreCheckedBeforeAnyStep) {
  EXPECT_EQ(call(*state_, GetParam().command, GetParam().args), error(GetParam().error));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.portable.json"));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.db"));
}

// The passphrase is read before the remember flag, so the case without remember has to carry a
// good passphrase to reach the second check. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCommandArgs,
    ::testing::Values(
        ArgsCase{
            "UnlockWithoutPassphrase", "db_unlock", Json{{"remember", false}},
            "invalid args `passphrase` for command `db_unlock`: command db_unlock missing required key passphrase"},
        ArgsCase{"SetupWithoutRemember", "db_setup_portable", Json{{"passphrase", "0123456789"}},
                 "invalid args `remember` for command `db_setup_portable`: command db_setup_portable missing "
                 "required key remember"},
        ArgsCase{"SetupWithNumberPassphrase", "db_setup_portable",
                 Json{{"passphrase", 1234567890}, {"remember", false}},
                 // A passphrase sent as a number is not echoed back.
                 "invalid args `passphrase` for command `db_setup_portable`: invalid type: integer, expected a "
                 "string"}),
    [](const auto& info) { return std::string(info.param.name); });

// Like ArgsCase, but for calls that are well formed and carry a passphrase below the minimum
// length.
struct ShortPassphraseCase {
  const char* name;
  friend void PrintTo(const ShortPassphraseCase& c, std::ostream* os) { *os << c.name; }
  std::string passphrase;
};

class SetupRefusesShortPassphrase : public KeyCommands, public ::testing::WithParamInterface<ShortPassphraseCase> {};

// The length is checked before a salt is drawn, so no file appears, and the remember flag has no
// effect on the store.
TEST_P(SetupRefusesShortPassphrase, AndWritesNothing) {
  EXPECT_EQ(call(*state_, "db_setup_portable", pass(GetParam().passphrase, true)),
            error("passphrase must be at least 10 characters"));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.portable.json"));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.db"));
  EXPECT_EQ(store_.size(), 0u);
}

// The limit counts characters, not bytes: nine rupee signs take 27 bytes and are still one short
// of ten.
INSTANTIATE_TEST_SUITE_P(Cases, SetupRefusesShortPassphrase,
                         ::testing::Values(ShortPassphraseCase{"Empty", ""},
                                           ShortPassphraseCase{"NineCharacters", "123456789"},
                                           // nine characters in 27 bytes
                                           ShortPassphraseCase{"NineRupeeSigns", "₹₹₹₹₹₹₹₹₹"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyCommands, SetupWritesTheKeyFileOpensAndRemembersOnRequest) {
  const std::string ten_non_ascii = "₹₹₹₹₹₹₹₹₹₹";  // ten characters, thirty bytes
  // Ten characters is exactly the minimum, so this also pins the accepted side of the limit.
  EXPECT_EQ(call(*state_, "db_setup_portable", pass(ten_non_ascii, true)), ok(nullptr));

  // The whole file must match, down to the missing line break at its end. 32 hex digits are a salt
  // of 16 bytes.
  EXPECT_TRUE(
      std::regex_match(key_file(), std::regex("\\{\n  \"kdf_version\": 1,\n  \"salt_hex\": \"[0-9a-f]{32}\"\n\\}")))
      << key_file();
  EXPECT_TRUE(fs::exists(dir_ / "varnel.db"));
  EXPECT_EQ(call(*state_, "db_status"), status(true, false, false, true));
  const auto key = current_key(*state_);
  ASSERT_TRUE(key.has_value());
  // The store must hold the very text that opened the database, under the name made from the salt
  // in the key file.
  EXPECT_EQ(store_.peek("portable-dek-" + salt_hex()), *key);
  // A second connection opened with that key shows that the key and the file on disk belong
  // together.
  EXPECT_TRUE(open_database(dir_ / "varnel.db", *key).has_value());

  // The passphrase passes the length check, so this refusal comes from the key file being there.
  EXPECT_EQ(call(*state_, "db_setup_portable", pass(ten_non_ascii, true)),
            error("this folder already has a passphrase set; unlock instead"));
}

TEST_F(KeyCommands, SetupOverADatabaseOfAnotherKeyLeavesTheFolderAsItWas) {
  { ASSERT_TRUE(open_database(dir_ / "varnel.db", test::kOtherKey).has_value()); }
  // The connection that made this store was a temporary and is closed by now, so these bytes can
  // be compared after the failed set-up.
  const std::string before = test::file_bytes(dir_ / "varnel.db");
  // Any key that does not fit gives the same text, so the error for kKey stands in for the one the
  // freshly derived key will meet.
  const std::string open_error = open_database(dir_ / "varnel.db", test::kKey).error();

  // The open's own text, not the unlock sentence.
  EXPECT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, true)), error(open_error));
  // With a database present, set-up writes the key file before it tries the open. Its absence here
  // shows that the failed call took back what it wrote; left there, it would block the next
  // set-up.
  EXPECT_FALSE(fs::exists(dir_ / "varnel.portable.json"));
  EXPECT_EQ(test::file_bytes(dir_ / "varnel.db"), before);
  EXPECT_EQ(store_.size(), 0u);
  // Without a key file the folder asks for set-up again.
  EXPECT_EQ(call(*state_, "db_status"), status(true, true, true, false));
}

TEST_F(KeyCommands, UnlockOpensWithTheRightPassphraseOnly) {
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  const auto setup_key = current_key(*state_);
  EXPECT_EQ(store_.size(), 0u);

  // A second state on the same folder, locked although state_ still has the database open.
  auto later = restart();
  EXPECT_EQ(call(*later, "db_status"), status(true, true, false, false));
  const std::string before = test::file_bytes(dir_ / "varnel.db");
  // The remember flag is set on purpose: the key is stored after a successful open, so a wrong
  // passphrase must leave the store empty.
  EXPECT_EQ(call(*later, "db_unlock", pass("river stone 43", true)),
            error("Wrong passphrase. Could not unlock this data."));
  EXPECT_EQ(call(*later, "db_status"), status(true, true, false, false));
  EXPECT_EQ(test::file_bytes(dir_ / "varnel.db"), before);
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_FALSE(current_key(*later).has_value());

  EXPECT_EQ(call(*later, "db_unlock", pass(test::kStorePassphrase, false)), ok(nullptr));
  EXPECT_EQ(call(*later, "db_status"), status(true, false, false, false));
  // The salt comes from the key file, so the same passphrase derives the key that set-up used.
  EXPECT_EQ(current_key(*later), setup_key);

  // Already open: whatever the passphrase, nothing happens.
  EXPECT_EQ(call(*later, "db_unlock", pass("anything at all", true)), ok(nullptr));
  // An open connection ends the command before a key is derived, so the remember flag does nothing
  // either.
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_EQ(current_key(*later), setup_key);
}

// Without the remember flag an unlock leaves an entry made earlier as it is;
// db_forget_on_this_machine is what removes it.
TEST_F(KeyCommands, RememberedKeySurvivesAnUnlockWithoutRememberUntilForgotten) {
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  auto second = restart();
  ASSERT_EQ(call(*second, "db_unlock", pass(test::kStorePassphrase, true)), ok(nullptr));
  EXPECT_EQ(call(*second, "db_status"), status(true, false, false, true));

  auto third = restart();
  ASSERT_EQ(call(*third, "db_unlock", pass(test::kStorePassphrase, false)), ok(nullptr));
  // This unlock did not ask to remember, so the true comes from the entry the second state stored.
  EXPECT_EQ(call(*third, "db_status"), status(true, false, false, true));

  EXPECT_EQ(call(*third, "db_forget_on_this_machine"), ok(nullptr));
  EXPECT_EQ(call(*third, "db_status"), status(true, false, false, false));  // stays open
  // Forgetting a key that is no longer stored succeeds too.
  EXPECT_EQ(call(*third, "db_forget_on_this_machine"), ok(nullptr));
  EXPECT_EQ(store_.size(), 0u);
}

// Only set-up makes a new store: a passphrase typed at the lock screen never does.
TEST_F(KeyCommands, UnlockWithAKeyFileButAMissingOrEmptyDatabaseSaysSoAndCreatesNothing) {
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  const std::string missing = "the database file is missing from " + path_text(state_->db_path.parent_path());
  // A database file of zero bytes counts as missing, so both rounds must end with the same answer.
  for (const bool empty_file : {false, true}) {
    SCOPED_TRACE(empty_file ? "empty file" : "no file");
    // In the second round the file is already gone, and remove then just returns false.
    fs::remove(dir_ / "varnel.db");
    // Opening the stream for writing is what creates the empty file.
    if (empty_file) std::ofstream(dir_ / "varnel.db").flush();
    // The right and the wrong passphrase get the same answer: no database and no set-up store is
    // there to try the key on.
    for (const char* passphrase : {test::kStorePassphrase, "some other words"}) {
      auto later = restart();
      EXPECT_EQ(call(*later, "db_unlock", pass(passphrase, true)), error(missing)) << passphrase;
      EXPECT_EQ(call(*later, "db_status"), status(true, true, false, false));
      // The unlock must neither create a file nor remove the empty one.
      EXPECT_EQ(fs::exists(dir_ / "varnel.db"), empty_file);
      if (empty_file) {
        EXPECT_EQ(fs::file_size(dir_ / "varnel.db"), 0u);
      }
      EXPECT_EQ(store_.size(), 0u);
    }
  }
}

// A set-up killed after its key file was written but before its new database took its name:
// the next unlock with that passphrase finishes it.
TEST_F(KeyCommands, SetupCutShortBeforeItsDatabaseTookItsNameIsFinishedByTheUnlock) {
  // The interrupted state is built backwards: a complete set-up is closed and its database goes
  // back to the set-up name, while the key file stays.
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  const auto key = current_key(*state_);
  ASSERT_TRUE(key.has_value());
  {
    auto slot = state_->connection.lock();
    ASSERT_TRUE((**slot).has_value());
    // The row marks this store, so a new one made by mistake could be told from it at the end.
    test::exec((**slot)->get(),
               "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1)");
    **slot = std::nullopt;
  }
  // Closing the last connection leaves everything in the main file, so moving that one file moves
  // the whole store.
  fs::rename(dir_ / "varnel.db", dir_ / "varnel-setup.db");

  auto wrong = restart();
  // The key does not open the set-up store, so it is not taken for this folder's and the answer
  // speaks of a missing database, not of a wrong passphrase.
  EXPECT_EQ(call(*wrong, "db_unlock", pass("some other words", false)),
            error("the database file is missing from " + path_text(state_->db_path.parent_path())));
  // The set-up store must outlast the failed try, or the right passphrase would have nothing left
  // to finish.
  EXPECT_TRUE(fs::exists(dir_ / "varnel-setup.db"));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.db"));

  auto later = restart();
  // finish_cut_short_setup opens the store under its set-up name, closes it and moves it;
  // db_unlock then opens it under the database's name.
  EXPECT_EQ(call(*later, "db_unlock", pass(test::kStorePassphrase, false)), ok(nullptr));
  EXPECT_FALSE(fs::exists(dir_ / "varnel-setup.db"));
  auto reopened = open_database(dir_ / "varnel.db", *key);
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  // The row written before the rename is there, so the store was moved and not made anew.
  EXPECT_EQ(test::one(reopened->get(), "SELECT name FROM book"), "Home");
}

TEST_F(KeyCommands, UnlockOfADamagedFileSaysItIsDamagedAndOnlyAWrongPassphraseIsCalledWrong) {
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  {
    auto slot = state_->connection.lock();
    // 300 categories make the file long enough that a cut of 4096 bytes takes a small part of it.
    test::exec((**slot)->get(),
               "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
               "INSERT INTO category (id, book_id, name, kind, created_at, updated_at) "
               "SELECT 'cat_' || i, 'book_1', printf('category %05d', i), 'expense', 1, 1 FROM n;");
    **slot = std::nullopt;
  }
  // The connection was closed above, so the cut hits a finished file. It takes the tail and leaves
  // the start, where a right key can still be told from a wrong one.
  fs::resize_file(dir_ / "varnel.db", fs::file_size(dir_ / "varnel.db") - 4096);
  auto later = restart();
  const Json damaged = call(*later, "db_unlock", pass(test::kStorePassphrase, false));
  // Stops here when the unlock succeeded, because the next line reads a member that would not
  // exist.
  ASSERT_TRUE(damaged.contains("error")) << damaged;
  // The right passphrase must not be called wrong; the answer wraps SQLite's own message for a
  // corrupt file.
  EXPECT_EQ(damaged["error"], damaged_database_text("database disk image is malformed"));
  // On the same damaged file a key that does not fit is still reported as a wrong passphrase.
  EXPECT_EQ(call(*later, "db_unlock", pass("some other words", false)),
            error("Wrong passphrase. Could not unlock this data."));
  EXPECT_EQ(call(*later, "db_status"), status(true, true, false, false));
}

// One failing unlock. The passphrase is Json, not a string, so that a case can send a number.
struct UnlockFailureCase {
  const char* name;
  friend void PrintTo(const UnlockFailureCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> key_file;  // nullopt: no key file
  Json passphrase;
  std::string error;
};

class UnlockFails : public KeyCommands, public ::testing::WithParamInterface<UnlockFailureCase> {};

// The remember flag is set in every case, so the empty store shows that no failure gets as far as
// storing a key.
TEST_P(UnlockFails, AndChangesNothing) {
  if (GetParam().key_file) write_key_file(*GetParam().key_file);
  const Json args{{"passphrase", GetParam().passphrase}, {"remember", true}};
  EXPECT_EQ(call(*state_, "db_unlock", args), error(GetParam().error));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.db"));
  EXPECT_EQ(store_.size(), 0u);
  // Taken after the call, since db_unlock locks the same slot. It stays held until the test ends.
  auto slot = state_->connection.lock();
  EXPECT_FALSE((**slot).has_value());
}

// Most cases pass the checks before their own, so each meets one fault. The odd salt has 31 digits
// and cannot be split into bytes; the short one has 30, which decode to 15 bytes against a minimum
// of 16. The number passphrase is refused while the arguments are read, before the key file
// matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockFails,
    ::testing::Values(
        UnlockFailureCase{"EmptyPassphrase", R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})", "",
                          "enter your passphrase"},
        UnlockFailureCase{"NoKeyFile", std::nullopt, test::kStorePassphrase,
                          "could not read portable key file: No such file or directory"},
        UnlockFailureCase{"KeyFileNotJson", "salt=00ff", test::kStorePassphrase,
                          "portable key file is corrupt: parse error at line 1, column 1: syntax error while parsing "
                          "value - invalid literal"},
        UnlockFailureCase{"NewerKeyFormat", R"({"kdf_version":2,"salt_hex":"00112233445566778899aabbccddeeff"})",
                          test::kStorePassphrase, "this store uses a newer key format; update Varnel first"},
        // Every fault of the key file's content carries the same prefix.
        UnlockFailureCase{"OddSalt", R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeef"})", test::kStorePassphrase,
                          "portable key file is corrupt: invalid hex length"},
        UnlockFailureCase{"NonHexSalt", R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeexx"})",
                          test::kStorePassphrase, "portable key file is corrupt: invalid hex: invalid digit found in string"},
        UnlockFailureCase{"ShortSalt", R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddee"})", test::kStorePassphrase,
                          "portable key file is corrupt: salt must be at least 16 bytes"},
        // A passphrase sent as a number is not echoed back.
        UnlockFailureCase{"NumberPassphrase", R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})",
                          1234567890, "invalid args `passphrase` for command `db_unlock`: invalid type: integer, expected a "
                          "string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyCommands, StatusSurvivesAKeyFileItCannotUse) {
  store_.set("portable-dek-00112233445566778899aabbccddeeff", std::string(64, 'a'));
  write_key_file(R"({"kdf_version":2,"salt_hex":"00112233445566778899aabbccddeeff"})");
  // db_status looks up the key by the salt alone, so a newer key format, which db_unlock refuses,
  // still shows as remembered.
  EXPECT_EQ(call(*state_, "db_status"), status(true, true, false, true));
  write_key_file("not json");
  // needsSetup asks whether the key file exists, not whether it can be read, so a broken file does
  // not invite a new set-up. Without a salt there is no entry to look up.
  EXPECT_EQ(call(*state_, "db_status"), status(true, true, false, false));
  store_.make_unavailable("no bus");
  write_key_file(R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})");
  // A store that cannot be reached counts as not remembered, so the status itself still succeeds.
  EXPECT_EQ(call(*state_, "db_status"), status(true, true, false, false));
}

TEST_F(KeyCommands, DeletingTheKeyFileOfAnOpenFolderAsksForSetupWithoutLocking) {
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, false)), ok(nullptr));
  fs::remove(dir_ / "varnel.portable.json");
  // The two flags have different sources: locked comes from the connection slot, needsSetup from
  // the key file. An open folder can therefore also ask for set-up.
  EXPECT_EQ(call(*state_, "db_status"), status(true, false, true, false));
}

TEST_F(KeyCommands, ForgetNeedsTheKeyFileAndTheStore) {
  // The entry's name comes from the salt, so without the key file the command stops before it
  // reaches the store.
  EXPECT_EQ(call(*state_, "db_forget_on_this_machine"),
            error("could not read portable key file: No such file or directory"));
  write_key_file(R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})");
  store_.set("portable-dek-00112233445566778899aabbccddeeff", std::string(64, 'a'));
  store_.make_unavailable("the keyring is locked");
  // Unlike db_status, this command passes the store's failure on, since the key may still be
  // there.
  EXPECT_EQ(call(*state_, "db_forget_on_this_machine"), error("secret store unavailable: the keyring is locked"));
  store_.make_available();
  // The store has to be available again before its entry can be looked at; the failed call must
  // have left it in place.
  EXPECT_TRUE(store_.peek("portable-dek-00112233445566778899aabbccddeeff").has_value());
}

// Entries are named by salt, and each set-up draws its own, so folders with the same passphrase do
// not share an entry.
TEST_F(KeyCommands, TwoFoldersKeepSeparateRememberedKeys) {
  test::TempDir other_dir;
  auto other = std::make_unique<StorageState>();
  other->db_path = other_dir / "varnel.db";
  other->key_file_path = other_dir / "varnel.portable.json";
  other->portable = true;
  ASSERT_EQ(call(*state_, "db_setup_portable", pass(test::kStorePassphrase, true)), ok(nullptr));
  ASSERT_EQ(call(*other, "db_setup_portable", pass(test::kStorePassphrase, true)), ok(nullptr));
  EXPECT_EQ(store_.size(), 2u);
  EXPECT_NE(current_key(*state_), current_key(*other));  // same passphrase, different salts

  ASSERT_EQ(call(*other, "db_forget_on_this_machine"), ok(nullptr));
  EXPECT_EQ(call(*other, "db_status"), status(true, false, false, false));
  // Forgetting in the other folder must leave this folder's entry alone.
  EXPECT_EQ(call(*state_, "db_status"), status(true, false, false, true));
}

TEST_F(KeyCommands, PoisonedConnectionLockFailsEveryCommandThatTakesIt) {
  try {
    // The exception unwinds while the slot is held, and that marks the lock as poisoned for each
    // later caller.
    auto slot = state_->connection.lock();
    throw std::runtime_error("fault while holding the lock");
  } catch (const std::runtime_error&) {
  }
  // With a usable key file in place, an unlock that got past the lock would end in a different
  // error, about the missing database.
  write_key_file(R"({"kdf_version":1,"salt_hex":"00112233445566778899aabbccddeeff"})");
  EXPECT_EQ(call(*state_, "db_status"), error("database lock poisoned"));
  // The arguments are valid, so the command does reach the lock, which it takes before it reads
  // the key file.
  EXPECT_EQ(call(*state_, "db_unlock", pass(test::kStorePassphrase, true)), error("database lock poisoned"));
  EXPECT_FALSE(fs::exists(dir_ / "varnel.db"));
}

}  // namespace
}  // namespace varnel
