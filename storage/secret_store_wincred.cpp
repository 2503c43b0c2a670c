// The credential store on Windows: Credential Manager. Each entry is a generic credential of
// the current user with the target "{account}.{service}", the account as its user name, and
// the secret as the UTF-16LE bytes of its text, without a terminator. Every copy of a secret
// made here is wiped once used.
//
// CredWriteW always replaces, so an add reads first; the data folder lock keeps a second
// program of ours from writing in between. The calls answer at once (no prompt can appear),
// so the deadlines the Linux store needs are not needed here.

#include <windows.h>
#include <wincred.h>

#include <memory>
#include <string>

#include "bridge/os_error.h"
#include "bridge/wide_text_win.h"
#include "storage/secret_store.h"

namespace varnel {

namespace {

struct WipedWide {
  std::wstring text;
  WipedWide() = default;
  WipedWide(const WipedWide&) = delete;
  WipedWide& operator=(const WipedWide&) = delete;
  ~WipedWide() { ::SecureZeroMemory(text.data(), text.capacity() * sizeof(wchar_t)); }
};

// Without a logon session (a service account, a bare process) there is no store at all.
SecretStatus status_of(DWORD error) {
  return error == ERROR_NO_SUCH_LOGON_SESSION ? SecretStatus::unavailable : SecretStatus::failed;
}

std::string text_of(DWORD error) { return os_error_message(static_cast<int>(error)); }

std::expected<std::wstring, std::string> target_of(std::string_view account) {
  return to_wide(std::string(account) + "." + std::string(kSecretService));
}

struct Credential {
  PCREDENTIALW p = nullptr;
  Credential() = default;
  Credential(const Credential&) = delete;
  Credential& operator=(const Credential&) = delete;
  ~Credential() {
    if (p == nullptr) return;
    if (p->CredentialBlob != nullptr) ::SecureZeroMemory(p->CredentialBlob, p->CredentialBlobSize);
    ::CredFree(p);
  }
};

SecretLookup read_entry(const std::wstring& target) {
  Credential found;
  if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found.p)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_NOT_FOUND) return {SecretStatus::not_found, {}, {}};
    return {status_of(error), {}, text_of(error)};
  }
  const DWORD size = found.p->CredentialBlobSize;
  if (size % sizeof(wchar_t) != 0) return {SecretStatus::failed, {}, "the entry does not hold text"};
  const std::wstring_view wide(reinterpret_cast<const wchar_t*>(found.p->CredentialBlob), size / sizeof(wchar_t));
  auto text = from_wide(wide);
  if (!text) return {SecretStatus::failed, {}, "the entry does not hold text"};
  return {SecretStatus::found, SecretText(std::move(*text)), {}};
}

SecretChange write_entry(const std::wstring& target, std::string_view account, std::string_view secret) {
  auto user = to_wide(account);
  if (!user) return {SecretStatus::failed, user.error()};
  WipedWide blob;
  auto wide = to_wide(secret);
  if (!wide) return {SecretStatus::failed, "the secret is not valid UTF-8"};
  blob.text = std::move(*wide);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target.c_str());
  credential.UserName = user->data();
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.CredentialBlobSize = static_cast<DWORD>(blob.text.size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.text.data());
  if (!::CredWriteW(&credential, 0)) {
    const DWORD error = ::GetLastError();
    return {status_of(error), text_of(error)};
  }
  return {SecretStatus::found, {}};
}

class CredentialManagerStore final : public SecretStore {
 public:
  SecretLookup get(std::string_view account) override {
    auto target = target_of(account);
    if (!target) return {SecretStatus::failed, {}, target.error()};
    return read_entry(*target);
  }

  SecretChange set(std::string_view account, std::string_view secret) override {
    auto target = target_of(account);
    if (!target) return {SecretStatus::failed, target.error()};
    return write_entry(*target, account, secret);
  }

  SecretChange add(std::string_view account, std::string_view secret) override {
    auto target = target_of(account);
    if (!target) return {SecretStatus::failed, target.error()};
    const SecretLookup existing = read_entry(*target);
    switch (existing.status) {
      case SecretStatus::not_found:
        return write_entry(*target, account, secret);
      case SecretStatus::found:
        return {SecretStatus::exists, {}};
      case SecretStatus::unavailable:
        return {SecretStatus::unavailable, existing.error};
      case SecretStatus::failed:
      case SecretStatus::exists:
        break;
    }
    // An entry that cannot be read may still hold a key: never written over.
    return {SecretStatus::failed, existing.error};
  }

  SecretChange remove(std::string_view account) override {
    auto target = target_of(account);
    if (!target) return {SecretStatus::failed, target.error()};
    if (!::CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NOT_FOUND) return {SecretStatus::not_found, {}};
      return {status_of(error), text_of(error)};
    }
    return {SecretStatus::found, {}};
  }
};

}  // namespace

std::unique_ptr<SecretStore> make_system_secret_store(SecretStoreDeadlines) {
  return std::make_unique<CredentialManagerStore>();
}

}  // namespace varnel
