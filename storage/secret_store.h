#pragma once
// The operating system's credential store, reduced to what the keys need: a text secret per
// account under one service. Every platform store maps its answers to the outcomes below: found,
// not found, unavailable (a locked keyring too), failed (carrying the store's own text), and for
// an add, exists. Secrets travel as SecretText, which wipes its buffer when it goes away.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/secret_text.h"

namespace varnel {

inline constexpr std::string_view kSecretService = "app.varnel.desktop";

// found: the entry is there (a lookup read it; a change was made). not_found: there is no
// entry. unavailable: the store cannot be used at all, a locked keyring included ("the keyring is
// locked"), with the store's text. failed: the store was reached but refused this read, write
// or delete, with its text. exists: an add found an entry already there and wrote nothing.
enum class SecretStatus { found, not_found, unavailable, failed, exists };

// The answer of a lookup. `secret` is filled only when found; `error` when unavailable or failed.
struct SecretLookup {
  SecretStatus status = SecretStatus::not_found;
  SecretText secret;
  std::string error;
};

// The answer of a store, an add or a delete.
struct SecretChange {
  SecretStatus status = SecretStatus::found;
  std::string error;
};

inline constexpr std::string_view kKeyringLocked = "the keyring is locked";
inline constexpr std::string_view kKeyringSilent = "the keyring did not answer in time";

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // An entry in a locked keyring is never reported as missing: the store asks to unlock it and
  // answers unavailable when it stays locked.
  virtual SecretLookup get(std::string_view account) = 0;
  // Creates the entry or replaces its secret.
  virtual SecretChange set(std::string_view account, std::string_view secret) = 0;
  // Creates the entry only when none exists (locked ones included); never replaces one.
  virtual SecretChange add(std::string_view account, std::string_view secret) = 0;
  virtual SecretChange remove(std::string_view account) = 0;
};

// How long the platform store may take: a call that needs no person, and an unlock prompt that
// waits for one. Past either, the call is given up as unavailable.
struct SecretStoreDeadlines {
  std::chrono::milliseconds call{15'000};
  std::chrono::milliseconds prompt{120'000};
};

// The platform's store under the service kSecretService (one implementation file per platform).
std::unique_ptr<SecretStore> make_system_secret_store(SecretStoreDeadlines deadlines = {});

// The store start-up and the key commands use: the platform's, unless a test put another in
// place. Only the thread that runs commands touches it.
SecretStore& secret_store();

// Puts `store` in place for the lifetime of the object (tests); the previous one comes back after.
class ScopedSecretStore {
 public:
  explicit ScopedSecretStore(SecretStore& store);
  ~ScopedSecretStore();
  ScopedSecretStore(const ScopedSecretStore&) = delete;
  ScopedSecretStore& operator=(const ScopedSecretStore&) = delete;

 private:
  SecretStore* previous_;
};

}  // namespace varnel
