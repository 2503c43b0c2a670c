// The storage start-up in both modes, with an in-memory credential store.

#include "storage/start_storage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "storage/database.h"
#include "storage/file_fault_test_support.h"
#include "storage/folder_lock.h"
#include "storage/key_test_support.h"
#include "storage/keys.h"
#include "storage/secret_store_memory.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Fixture that runs start_storage against a scratch folder, scoped environment variables and a
// credential store in memory. use_store_ is built from store_, so store_ has to be declared before
// it. States a test holds as locals go away before these members, so the folder lock is released
// before the scratch folder is removed.
class StartStorage : public ::testing::Test {
 protected:
  // Naming a folder in VARNEL_DATA_DIR is what selects portable mode.
  void portable_at(const fs::path& folder) { env_.set("VARNEL_DATA_DIR", path_text(folder).c_str()); }
  // Portable mode is ruled out by clearing VARNEL_DATA_DIR; the data folder then becomes
  // app.varnel.desktop below `xdg`.
  void installed_under(const fs::path& xdg) {
    env_.set("VARNEL_DATA_DIR", nullptr);
    env_.set("XDG_DATA_HOME", path_text(xdg).c_str());
  }
  // The first dereference unwraps the lock result, the second goes through the guard to the
  // optional. The guard is a temporary, so the slot is free again when the expression ends.
  static bool is_open(StorageState& s) { return (**s.connection.lock()).has_value(); }
  static std::optional<std::string> current_key(StorageState& s) {
    // The guard needs a name here because `key` refers into the slot it holds. The caller gets a
    // copy of the text, which stays valid after the slot is released.
    auto slot = s.current_key.lock();
    const auto& key = **slot;
    return key ? std::optional<std::string>(key->view()) : std::nullopt;
  }

  // A portable folder set up with the passphrase; remembered on this machine when asked.
  std::string set_up_portable(const fs::path& folder, bool remember) {
    portable_at(folder);
    auto first = start_storage();
    EXPECT_TRUE(first.has_value());
    EXPECT_EQ(
        test::call(**first, "db_setup_portable", {{"passphrase", test::kStorePassphrase}, {"remember", remember}}),
        test::ok(nullptr));
    // The key is copied out before `first` is destroyed. Its end releases the folder lock, so the
    // caller can start again on the same folder at once, with VARNEL_DATA_DIR still naming it.
    return current_key(**first).value_or("");
  }

  test::TempDir dir_;
  test::ScopedEnv env_;
  MemorySecretStore store_;
  // Puts store_ in place of the real credential store for as long as the fixture lives.
  ScopedSecretStore use_store_{store_};
};

TEST_F(StartStorage, PortableFolderIsCreatedAndStartsLocked) {
  // Neither level exists yet, so the start has to create both.
  const fs::path folder = dir_ / "usb" / "Varnel data";
  portable_at(folder);
  auto state = start_storage();
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_TRUE((*state)->portable);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ((*state)->db_path, folder / "varnel.db");
  EXPECT_EQ((*state)->key_file_path, folder / "varnel.portable.json");
  // With no key file in the new folder, open_if_remembered returns at its first check: both slots
  // stay empty and no database file is made.
  EXPECT_FALSE(is_open(**state));
  EXPECT_FALSE(current_key(**state).has_value());
  EXPECT_FALSE(fs::exists(folder / "varnel.db"));
}

TEST_F(StartStorage, BlankVariableIsTrimmedAway) {
  // Two spaces in front and a tab behind: "  <dir>/d\t" has to resolve to <dir>/d, or db_path
  // would carry the blanks.
  env_.set("VARNEL_DATA_DIR", (std::string("  ") + (dir_ / "d").string() + "\t").c_str());
  auto state = start_storage();
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ((*state)->db_path, dir_ / "d" / "varnel.db");
}

TEST_F(StartStorage, RememberedPortableKeyOpensWithoutAsking) {
  const std::string key = set_up_portable(dir_ / "p", true);
  auto state = start_storage();
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_TRUE(is_open(**state));
  // Equality with the key from the set-up shows that the stored key was recalled, not a new one
  // made.
  EXPECT_EQ(current_key(**state), key);
}

// Each case spoils one condition of the silent open; the start still succeeds, locked.
struct LockedCase {
  const char* name;
  // GoogleTest finds this by argument lookup and prints the case name in failure messages instead
  // of the raw bytes of the struct.
  friend void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }
  // Runs between the set-up and the start under test. A plain function pointer is enough because
  // the lambdas below capture nothing.
  void (*spoil)(const fs::path& folder, MemorySecretStore& store, const std::string& salt_hex);
};

// WithParamInterface adds only the parameter; the test base class already comes from StartStorage,
// and TestWithParam would bring in a second one.
class StartStaysLocked : public StartStorage, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(StartStaysLocked, Silently) {
  const fs::path folder = dir_ / "p";
  set_up_portable(folder, true);
  // Read before the spoiling, since some cases remove or overwrite the key file. The salt is also
  // part of the name of the remembered entry.
  const std::string salt = read_portable_meta(folder / "varnel.portable.json")->salt_hex;
  GetParam().spoil(folder, store_, salt);
  // These snapshots are taken after the spoiling, so the comparisons below measure what the start
  // changed and not what the case did.
  const auto entry_before = store_.peek("portable-dek-" + salt);
  const bool had_db = fs::exists(folder / "varnel.db");
  const std::string db_before = had_db ? test::file_bytes(folder / "varnel.db") : "";

  auto state = start_storage();
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_FALSE(is_open(**state));
  EXPECT_FALSE(current_key(**state).has_value());
  // Undoes the StoreUnavailable case before the entry is looked at.
  store_.make_available();
  EXPECT_EQ(store_.peek("portable-dek-" + salt), entry_before);  // kept as it was
  // Where the case removed the database, this checks that none was made in its place; otherwise
  // the bytes are compared as well. For the emptied file that means 0 bytes before and 0 bytes
  // after.
  EXPECT_EQ(fs::exists(folder / "varnel.db"), had_db);
  if (had_db) {
    EXPECT_EQ(test::file_bytes(folder / "varnel.db"), db_before);
  }
}

// The cases work through the conditions of open_if_remembered: both files present, a readable key
// file, the current version, a remembered key, and a database that opens with it. The last
// argument turns each case name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Conditions, StartStaysLocked,
                         ::testing::Values(
                             LockedCase{"NoDatabaseFile", [](const fs::path& f, MemorySecretStore&,
                                                             const std::string&) { fs::remove(f / "varnel.db"); }},
                             // A remembered key must not make a new store in place of an emptied file.
                             LockedCase{"EmptyDatabaseFile",
                                        [](const fs::path& f, MemorySecretStore&, const std::string&) {
                                          fs::resize_file(f / "varnel.db", 0);
                                        }},
                             LockedCase{"NoKeyFile",
                                        [](const fs::path& f, MemorySecretStore&, const std::string&) {
                                          fs::remove(f / "varnel.portable.json");
                                        }},
                             LockedCase{"CorruptKeyFile",
                                        [](const fs::path& f, MemorySecretStore&, const std::string&) {
                                          // Opening the stream truncates the file, so a lone brace
                                          // is all that remains and the key file cannot be parsed.
                                          std::ofstream(f / "varnel.portable.json") << "{";
                                        }},
                             LockedCase{"NewerKeyFormat",
                                        [](const fs::path& f, MemorySecretStore&, const std::string& salt) {
                                          // Version 2 is not the current one. The real salt is
                                          // kept, so the remembered entry still matches and a
                                          // wrong salt cannot be what keeps the storage locked.
                                          std::ofstream(f / "varnel.portable.json")
                                              << R"({"kdf_version":2,"salt_hex":")" << salt << "\"}";
                                        }},
                             LockedCase{"NothingRemembered",
                                        [](const fs::path&, MemorySecretStore& s, const std::string& salt) {
                                          s.remove("portable-dek-" + salt);
                                        }},
                             LockedCase{"StoreUnavailable", [](const fs::path&, MemorySecretStore& s,
                                                               const std::string&) { s.make_unavailable("no bus"); }},
                             LockedCase{"DatabaseReplaced",
                                        [](const fs::path& f, MemorySecretStore&, const std::string&) {
                                          // The key file and the remembered key stay valid, so the
                                          // start gets as far as open_database and fails there, on
                                          // a database made with another key. Neither slot is
                                          // filled, and the remembered entry must survive.
                                          fs::remove(f / "varnel.db");
                                          (void)open_database(f / "varnel.db", test::kOtherKey);
                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartStorage, InstalledFirstStartCreatesFolderKeyAndDatabaseAndSecondStartReusesThem) {
  installed_under(dir_ / "xdg");
  const fs::path folder = dir_ / "xdg" / "app.varnel.desktop";
  std::string key;
  {
    // The scope ends the first state and with it the folder lock; the second start would be
    // refused otherwise.
    auto first = start_storage();
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_FALSE((*first)->portable);
    EXPECT_EQ((*first)->db_path, folder / "varnel.db");
    EXPECT_EQ((*first)->key_file_path, folder / "varnel.portable.json");
    EXPECT_TRUE(is_open(**first));
    key = current_key(**first).value_or("");
    EXPECT_EQ(store_.peek("db-encryption-key-v1"), key);
    // 64 hexadecimal characters, which is a key of 32 bytes.
    EXPECT_EQ(key.size(), 64u);
  }
  EXPECT_TRUE(fs::exists(folder / "varnel.db"));
  // key_file_path is filled in for both modes, but an installed start writes no such file.
  EXPECT_FALSE(fs::exists(folder / "varnel.portable.json"));

  auto second = start_storage();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(is_open(**second));
  EXPECT_EQ(current_key(**second), key);
  // Still one entry: the second start read the key and added nothing.
  EXPECT_EQ(store_.size(), 1u);
}

// A lost entry, or one a locked keyring hides behind an answer of "nothing": a new key would
// open nothing and, stored, could take the real key's place. Start-up fails and writes nothing.
TEST_F(StartStorage, InstalledDatabaseWhoseKeyIsMissingFailsWithoutMakingANewKey) {
  installed_under(dir_ / "xdg");
  const fs::path db = dir_ / "xdg" / "app.varnel.desktop" / "varnel.db";
  { ASSERT_TRUE(start_storage().has_value()); }
  // The database file stays, so database_exists answers true and installed_key must refuse instead
  // of making a key.
  store_.remove("db-encryption-key-v1");
  const std::string before = test::file_bytes(db);

  auto failed = start_storage();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "could not read key: the keyring holds no key for the existing database");
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_EQ(test::file_bytes(db), before);
}

TEST_F(StartStorage, LockedKeyringFailsAndLeavesStoreAndDatabaseAlone) {
  installed_under(dir_ / "xdg");
  const fs::path db = dir_ / "xdg" / "app.varnel.desktop" / "varnel.db";
  std::string key;
  {
    auto first = start_storage();
    ASSERT_TRUE(first.has_value());
    key = current_key(**first).value_or("");
  }
  // Read after the first state has gone, so the bytes are those of a closed database.
  const std::string before = test::file_bytes(db);
  // Unlike a missing entry, this makes the store itself fail, and its own text ends up in the
  // error.
  store_.make_unavailable("the keyring is locked");
  auto failed = start_storage();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "secret store unavailable: the keyring is locked");
  store_.make_available();
  EXPECT_EQ(store_.peek("db-encryption-key-v1"), key);
  EXPECT_EQ(store_.size(), 1u);
  EXPECT_EQ(test::file_bytes(db), before);
}

TEST_F(StartStorage, InstalledModeNeedsTheCredentialStore) {
  installed_under(dir_ / "xdg");
  store_.make_unavailable("Cannot autolaunch D-Bus without X11 $DISPLAY");
  auto failed = start_storage();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "secret store unavailable: Cannot autolaunch D-Bus without X11 $DISPLAY");
  // The key is fetched before open_database runs, so a failing store leaves no database file
  // behind, although the folder has been created by then.
  EXPECT_FALSE(fs::exists(dir_ / "xdg" / "app.varnel.desktop" / "varnel.db"));
}

// On a shared computer nobody else may copy the database or the key file and its salt.
TEST_F(StartStorage, FoldersAndFilesItCreatesAreTheUsersAlone) {
  const fs::path folder = dir_ / "usb" / "data";
  set_up_portable(folder, false);
  // Both levels were missing, and the parent must be as private as the folder itself: 0700 is
  // access for the owner alone, 0600 the same for files.
  EXPECT_EQ(test::mode_of(dir_ / "usb"), 0700);
  EXPECT_EQ(test::mode_of(folder), 0700);
  for (const char* name : {"varnel.db", "varnel.portable.json", "varnel.lock"}) {
    EXPECT_EQ(test::mode_of(folder / name), 0600) << name;
  }

  installed_under(dir_ / "xdg");
  { ASSERT_TRUE(start_storage().has_value()); }
  EXPECT_EQ(test::mode_of(dir_ / "xdg" / "app.varnel.desktop"), 0700);
  EXPECT_EQ(test::mode_of(dir_ / "xdg" / "app.varnel.desktop" / "varnel.db"), 0600);
}

TEST_F(StartStorage, FolderTheUserNamedKeepsItsMode) {
  const fs::path folder = dir_ / "shared";
  fs::create_directory(folder);
  // The folder exists before the start, open to reading by others. Its mode is left alone, so
  // privacy rests on the 0600 of the files inside.
  fs::permissions(folder, fs::perms(0755));
  set_up_portable(folder, false);
  EXPECT_EQ(test::mode_of(folder), 0755);
  EXPECT_EQ(test::mode_of(folder / "varnel.db"), 0600);
  EXPECT_EQ(test::mode_of(folder / "varnel.portable.json"), 0600);
}

// Two programs on one folder could both set it up; the second one stops before it reads or
// writes anything, and the folder is free again once the first has ended.
TEST_F(StartStorage, SecondProgramOnTheSameFolderIsRefusedAndTouchesNothing) {
  const fs::path folder = dir_ / "p";
  portable_at(folder);
  auto first = start_storage();
  ASSERT_TRUE(first.has_value()) << first.error();

  auto second = start_storage();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "another Varnel is already using this data folder (" + folder.string() + ")");
  // A portable start that has not been set up leaves only the lock file, and the refused start
  // added nothing to it.
  EXPECT_EQ(test::names_in(folder), std::set<std::string>{"varnel.lock"});

  EXPECT_EQ(test::call(**first, "db_setup_portable", {{"passphrase", test::kStorePassphrase}, {"remember", true}}),
            test::ok(nullptr));
  const std::string key_file = test::file_bytes(folder / "varnel.portable.json");
  // The temporary result is refused too, now that there is a key file it could have damaged.
  EXPECT_FALSE(start_storage().has_value());
  EXPECT_EQ(test::file_bytes(folder / "varnel.portable.json"), key_file);

  // Destroys the state inside the result, which releases the lock. The next start opens without a
  // passphrase because the set-up asked to remember the key.
  first->reset();
  auto after = start_storage();
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_TRUE(is_open(**after));

  // `after` still holds the portable folder, yet this start succeeds: the lock belongs to a
  // folder, not to the program.
  installed_under(dir_ / "xdg");
  auto installed = start_storage();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(start_storage().error(), "another Varnel is already using this data folder (" +
                                         (dir_ / "xdg" / "app.varnel.desktop").string() + ")");
}

TEST_F(StartStorage, FolderThatCannotBeCreatedFailsStartUp) {
  // A regular file in the middle of the path makes creating a folder below it fail. Both modes
  // share that step, so both are tried.
  std::ofstream(dir_ / "plain-file") << "x";
  portable_at(dir_ / "plain-file" / "data");
  auto failed = start_storage();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(),
            "could not create data dir: Not a directory (" + (dir_ / "plain-file" / "data").string() + ")");

  installed_under(dir_ / "plain-file");
  EXPECT_EQ(start_storage().error(), "could not create data dir: Not a directory (" +
                                         (dir_ / "plain-file" / "app.varnel.desktop").string() + ")");
}

// A read-only folder, or a lock file that cannot be opened: the message names the folder, as the
// one for a second program does.
TEST_F(StartStorage, FolderThatCannotBeLockedSaysWhichFolder) {
  const fs::path folder = dir_ / "locked out";
  // A directory under the lock file's name lets the folder step succeed and makes opening the lock
  // fail, without relying on permissions, which a root user would bypass.
  fs::create_directories(folder / std::string(kLockFileName));
  portable_at(folder);
  const auto failed = start_storage();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "could not lock data dir: Is a directory (" + folder.string() + ")");
}

}  // namespace
}  // namespace varnel
