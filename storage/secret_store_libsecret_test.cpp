// The Secret Service store against a real service. Run under tools/with-test-session.sh, which
// starts one in a private session; without it these tests fail and say so.

#include <gtest/gtest.h>
#include <unistd.h>

#include "storage/keys.h"
#include "storage/secret_store.h"

namespace varnel {
namespace {

// Accounts of their own, so tests running side by side never meet.
std::string account(const char* what) { return std::string("test-") + std::to_string(::getpid()) + "-" + what; }

// Each test gets a fresh store object, but entries live in the service and outlast it, so every
// test removes what it wrote.
class SystemSecretStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing writes the probe account, so a working service answers not_found; a fatal failure
    // here keeps the test body from running.
    const SecretLookup probe = store_->get(account("probe"));
    ASSERT_NE(probe.status, SecretStatus::unavailable)
        << "no Secret Service answered (" << probe.error << "); run the tests under tools/with-test-session.sh";
  }
  std::unique_ptr<SecretStore> store_ = make_system_secret_store();
};

TEST_F(SystemSecretStore, StoresReplacesReadsAndRemovesAnEntry) {
  const std::string name = account("entry");
  EXPECT_EQ(store_->get(name).status, SecretStatus::not_found);

  EXPECT_EQ(store_->set(name, "first secret").status, SecretStatus::found);
  SecretLookup found = store_->get(name);
  ASSERT_EQ(found.status, SecretStatus::found) << found.error;
  EXPECT_EQ(found.secret.view(), "first secret");

  // Setting an existing account replaces its secret; the three-byte rupee sign shows that
  // non-ASCII text comes back whole.
  EXPECT_EQ(store_->set(name, "₹ second").status, SecretStatus::found);
  EXPECT_EQ(store_->get(name).secret.view(), "₹ second");

  EXPECT_EQ(store_->remove(name).status, SecretStatus::found);
  // The second removal finds no entry and says so with not_found, not failed.
  EXPECT_EQ(store_->remove(name).status, SecretStatus::not_found);
  EXPECT_EQ(store_->get(name).status, SecretStatus::not_found);
}

TEST_F(SystemSecretStore, AccountsUnderTheServiceAreSeparate) {
  const std::string a = account("a");
  const std::string b = account("b");
  ASSERT_EQ(store_->set(a, "secret a").status, SecretStatus::found);
  ASSERT_EQ(store_->set(b, "secret b").status, SecretStatus::found);
  EXPECT_EQ(store_->get(a).secret.view(), "secret a");
  EXPECT_EQ(store_->remove(a).status, SecretStatus::found);
  // Removal deletes every entry its search matches, so a search by service alone would have taken
  // b along with a.
  EXPECT_EQ(store_->get(b).secret.view(), "secret b");
  EXPECT_EQ(store_->remove(b).status, SecretStatus::found);
}

TEST_F(SystemSecretStore, RemembersAndForgetsAPortableKey) {
  const std::string salt = account("salt");
  const SecretText key(std::string(64, 'c'));
  remember_key(*store_, salt, key);
  const auto recalled = recall_key(*store_, salt);
  // Fatal, because the next line dereferences the result.
  ASSERT_TRUE(recalled.has_value());
  EXPECT_EQ(recalled->view(), key.view());
  EXPECT_TRUE(forget_key(*store_, salt).has_value());
  // Forgetting a key that is already gone still succeeds, unlike remove on the store, which
  // answers not_found.
  EXPECT_TRUE(forget_key(*store_, salt).has_value());
  EXPECT_FALSE(recall_key(*store_, salt).has_value());
}

}  // namespace
}  // namespace varnel
