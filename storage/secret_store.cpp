/*
 * Keeps one replacement pointer that scoped objects swap; while it is null, the platform store is
 * built on first use and kept.
 */
#include "storage/secret_store.h"

namespace varnel {

namespace {

SecretStore*& current_store() {
  static SecretStore* store = nullptr;
  return store;
}

}  // namespace

SecretStore& secret_store() {
  if (current_store() != nullptr) return *current_store();
  static const std::unique_ptr<SecretStore> system = make_system_secret_store();
  return *system;
}

ScopedSecretStore::ScopedSecretStore(SecretStore& store) : previous_(current_store()) { current_store() = &store; }

// Nested scopes must end in reverse order.
ScopedSecretStore::~ScopedSecretStore() { current_store() = previous_; }

}  // namespace varnel
