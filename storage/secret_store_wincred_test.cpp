// The credential store on Windows Credential Manager, the real one: each test works on entries
// of its own (a random account) and removes them.

#include <gtest/gtest.h>
#include <windows.h>
#include <wincred.h>

#include <random>
#include <string>

#include "bridge/wide_text_win.h"
#include "storage/secret_store.h"

namespace varnel {
namespace {

std::string unique_account(const char* what) {
  std::random_device random;
  // Two random draws make it very unlikely that a run meets an entry left by an earlier one.
  return std::string("test-") + what + "-" + std::to_string(random()) + std::to_string(random());
}

class CredentialManager : public ::testing::Test {
 protected:
  // This also runs after a failed assertion. The outcome is dropped because a test may have
  // removed its entry already or never written one.
  void TearDown() override { (void)store_->remove(account_); }
  std::unique_ptr<SecretStore> store_ = make_system_secret_store();
  // GoogleTest builds a new fixture object for each test, so no two tests share an account.
  std::string account_ = unique_account("store");
};

TEST_F(CredentialManager, MissingEntryIsNotFoundEverywhere) {
  EXPECT_EQ(store_->get(account_).status, SecretStatus::not_found);
  EXPECT_EQ(store_->remove(account_).status, SecretStatus::not_found);
}

TEST_F(CredentialManager, AddNeverReplacesSetDoes) {
  const std::string first(64, 'a');
  const std::string second(64, 'b');
  EXPECT_EQ(store_->add(account_, first).status, SecretStatus::found);
  // The refused add must also leave the old text in place, which the read below checks.
  EXPECT_EQ(store_->add(account_, second).status, SecretStatus::exists);
  SecretLookup found = store_->get(account_);
  ASSERT_EQ(found.status, SecretStatus::found) << found.error;
  EXPECT_EQ(found.secret, first);

  EXPECT_EQ(store_->set(account_, second).status, SecretStatus::found);
  EXPECT_EQ(store_->get(account_).secret, second);

  EXPECT_EQ(store_->remove(account_).status, SecretStatus::found);
  EXPECT_EQ(store_->get(account_).status, SecretStatus::not_found);
}

TEST_F(CredentialManager, EntryHasTheAgreedShape) {
  // The letter after the k is two bytes in UTF-8 (C3 BC) but one UTF-16 unit (00FC), so three
  // bytes go in and two units, four bytes, are stored.
  ASSERT_EQ(store_->set(account_, "k\xC3\xBC").status, SecretStatus::found);
  // The service part is written out here instead of using the constant, so that a changed constant
  // fails the test: entries stored under the old target would no longer be found.
  const std::wstring target = to_wide(account_ + ".app.varnel.desktop").value();
  PCREDENTIALW raw = nullptr;
  ASSERT_TRUE(::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) << ::GetLastError();
  EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(std::wstring(raw->UserName), to_wide(account_).value());
  // UTF-16LE without a terminator.
  ASSERT_EQ(raw->CredentialBlobSize, 4u);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw->CredentialBlob), 2), std::wstring(L"k\u00FC"));
  ::CredFree(raw);
}

TEST_F(CredentialManager, EntryThatIsNoTextFailsTheRead) {
  const std::wstring target = to_wide(account_ + ".app.varnel.desktop").value();
  // Three bytes cannot be whole two-byte units (3 % 2 is 1), so the read stops at its size check.
  // The entry is written with CredWriteW directly because the store itself writes only whole
  // units.
  BYTE odd[3] = {1, 2, 3};
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.CredentialBlobSize = sizeof odd;
  credential.CredentialBlob = odd;
  ASSERT_TRUE(::CredWriteW(&credential, 0)) << ::GetLastError();
  const SecretLookup found = store_->get(account_);
  EXPECT_EQ(found.status, SecretStatus::failed);
  EXPECT_EQ(found.error, "the entry does not hold text");
  // Unreadable is not missing: an add leaves it alone.
  EXPECT_EQ(store_->add(account_, "x").status, SecretStatus::failed);
}

}  // namespace
}  // namespace varnel
