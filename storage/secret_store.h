#pragma once
// The operating system's credential store, reduced to what the keys need: a text secret per
// account under one service. Every platform store maps its answers to three outcomes: found,
// not found, and unavailable (carrying the store's own text). Secrets travel as SecretText,
// which wipes its buffer when it goes away.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/secret_text.h"

namespace varnel {

inline constexpr std::string_view kSecretService = "app.varnel.desktop";

enum class SecretStatus { found, not_found, unavailable };

// The answer of a lookup. `secret` is filled only when found; `error` only when unavailable.
struct SecretLookup {
  SecretStatus status = SecretStatus::not_found;
  SecretText secret;
  std::string error;
};

// The answer of a store or a delete: found means done (a delete removed an entry), not_found
// means a delete found nothing to remove, unavailable carries the store's text.
struct SecretChange {
  SecretStatus status = SecretStatus::found;
  std::string error;
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual SecretLookup get(std::string_view account) = 0;
  // Creates the entry or replaces its secret.
  virtual SecretChange set(std::string_view account, std::string_view secret) = 0;
  virtual SecretChange remove(std::string_view account) = 0;
};

// The platform's store under the service kSecretService (one implementation file per platform).
std::unique_ptr<SecretStore> make_system_secret_store();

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
