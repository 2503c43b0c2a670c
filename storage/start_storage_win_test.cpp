// The storage start-up on Windows with Windows Credential Manager in place of the memory store:
// a portable folder whose name has "ü" and a space, set up, remembered, started again without
// the passphrase, forgotten and unlocked; and the installed mode's first and second start.
//
// The installed test writes the real installed key and the RoamingAppData folder, so it runs
// only in a profile made for tests (VARNEL_TEST_SCRATCH_PROFILE=1, as the wine runs set it).

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "bridge/path_text.h"
#include "storage/data_location.h"
#include "storage/key_test_support.h"
#include "storage/keys.h"
#include "storage/secret_store.h"
#include "storage/start_storage.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// The bytes C3 B6 are "ö" in UTF-8, written as escapes so the source encoding does not matter. The
// second escape ends at the "n", which is not a hexadecimal digit.
constexpr const char* kPassphrase = "river st\xC3\xB6ne 42";

bool is_open(StorageState& s) { return (**s.connection.lock()).has_value(); }

// Gives each test its own folder but does not replace the credential store: secret_store() is the
// real one, so the tests have to remove the entries they make.
class StartStorageWin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps runs apart from each other and from leftovers of an earlier one.
    root_ = fs::temp_directory_path() / (L"varnel \u00FC start " + std::to_wstring(random()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // Runs after the test's states are gone, which matters on Windows, where open files generally
    // cannot be deleted. The error code keeps a failed removal from throwing.
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  test::ScopedEnv env_;
};

TEST_F(StartStorageWin, PortableRememberedForgottenAndUnlockedWithTheRealStore) {
  const fs::path folder = root_ / L"M\u00FCller data";
  env_.set("VARNEL_DATA_DIR", path_text(folder).c_str());
  std::string salt_hex;
  {
    auto first = start_storage();
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE((*first)->portable);
    // The folder went through the environment as text, so equality here shows that "ü" and the
    // space survived the way back to a path.
    EXPECT_EQ((*first)->db_path, folder / "varnel.db");
    EXPECT_EQ(test::call(**first, "db_status")["ok"]["needsSetup"], Json(true));
    ASSERT_EQ(test::call(**first, "db_setup_portable", {{"passphrase", kPassphrase}, {"remember", true}}),
              test::ok(nullptr));
    EXPECT_EQ(test::call(**first, "db_status")["ok"]["remembered"], Json(true));
    // Kept beyond this state because the name of the credential entry is derived from the salt.
    salt_hex = read_portable_meta((*first)->key_file_path).value().salt_hex;
  }
  {
    // The machine remembers: open at start, no passphrase.
    auto second = start_storage();
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(is_open(**second));
    EXPECT_EQ(test::call(**second, "db_forget_on_this_machine"), test::ok(nullptr));
    // Forgetting a second time, with nothing left to forget, must succeed as well.
    EXPECT_EQ(test::call(**second, "db_forget_on_this_machine"), test::ok(nullptr));
    EXPECT_EQ(secret_store().get(remembered_key_account(salt_hex)).status, SecretStatus::not_found);
  }
  {
    auto third = start_storage();
    ASSERT_TRUE(third) << third.error();
    EXPECT_FALSE(is_open(**third));
    // A wrong passphrase must leave the state usable, since the right one is tried on the same
    // state next. Both calls pass remember as false, so they do not ask for a new entry in the
    // real store.
    EXPECT_EQ(test::call(**third, "db_unlock", {{"passphrase", "wrong one!"}, {"remember", false}}),
              test::error(std::string(kWrongPassphrase)));
    EXPECT_EQ(test::call(**third, "db_unlock", {{"passphrase", kPassphrase}, {"remember", false}}), test::ok(nullptr));
    EXPECT_TRUE(is_open(**third));
  }
}

TEST_F(StartStorageWin, SecondProgramOnTheFolderIsRefused) {
  env_.set("VARNEL_DATA_DIR", path_text(root_ / L"\u00FC").c_str());
  auto first = start_storage();
  ASSERT_TRUE(first) << first.error();
  const auto second = start_storage();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "another Varnel is already using this data folder (" + path_text(root_ / L"\u00FC") + ")");
}

TEST_F(StartStorageWin, InstalledFirstAndSecondStart) {
  const char* scratch = std::getenv("VARNEL_TEST_SCRATCH_PROFILE");
  // Has to come before the removals below, which would otherwise delete a real user's key and
  // data. Only the exact value "1" lets the test go on.
  if (scratch == nullptr || std::string(scratch) != "1") GTEST_SKIP() << "needs a profile made for tests";
  env_.set("VARNEL_DATA_DIR", nullptr);
  const fs::path folder = installed_data_folder().value();
  std::error_code ec;
  // Both the folder and the key have to go. A database left without its key would make the start
  // fail, and a key left alone would be reused, so this would not be a first start.
  fs::remove_all(folder, ec);
  (void)secret_store().remove(kInstalledKeyAccount);

  std::string key;
  {
    auto first = start_storage();
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE((*first)->portable);
    EXPECT_TRUE(is_open(**first));
    EXPECT_EQ((*first)->db_path, folder / "varnel.db");
    const SecretLookup stored = secret_store().get(kInstalledKeyAccount);
    ASSERT_EQ(stored.status, SecretStatus::found) << stored.error;
    // Copied as text so that it outlives the lookup and can be compared after the second start.
    key = std::string(stored.secret.view());
    EXPECT_EQ(key.size(), 64u);
    // The table is the mark that the second start looks for: its query succeeds only if the same
    // database was opened again.
    EXPECT_EQ(test::call(**first, "db_execute", {{"sql", "CREATE TABLE kept (x)"}, {"params", Json::array()}})
                  .contains("ok"),
              true);
  }
  {
    auto second = start_storage();
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(is_open(**second));
    EXPECT_EQ(std::string(secret_store().get(kInstalledKeyAccount).secret.view()), key);
    EXPECT_EQ(test::call(**second, "db_select", {{"sql", "SELECT count(*) AS n FROM kept"}, {"params", Json::array()}})
                  .contains("ok"),
              true);
  }
  (void)secret_store().remove(kInstalledKeyAccount);
  // A failed ASSERT returns before this point; the removals at the top then clear the remains on
  // the next run.
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace varnel
