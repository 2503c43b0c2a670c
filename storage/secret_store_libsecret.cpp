// The credential store on Linux: the Secret Service, reached through libsecret. Entries carry
// two string attributes, `service` and `account`; the schema name is not matched, so an entry
// is found by those two attributes alone.

#include <libsecret/secret.h>

#include <string>

#include "storage/secret_store.h"

namespace varnel {

namespace {

const SecretSchema& schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "app.varnel.desktop.Secret";
    v.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return v;
  }();
  return s;
}

// Takes a GError over and gives back its text.
std::string take_error(GError* error) {
  std::string text = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return text;
}

class LibsecretStore final : public SecretStore {
 public:
  SecretLookup get(std::string_view account) override {
    const std::string name(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&schema(), nullptr, &error, "service", kSecretService.data(), "account",
                                                name.c_str(), nullptr);
    if (error != nullptr) {
      if (secret != nullptr) secret_password_free(secret);
      return {SecretStatus::unavailable, {}, take_error(error)};
    }
    if (secret == nullptr) return {SecretStatus::not_found, {}, {}};
    SecretLookup found{SecretStatus::found, SecretText(static_cast<const char*>(secret)), {}};
    secret_password_free(secret);  // wipes the library's copy
    return found;
  }

  SecretChange set(std::string_view account, std::string_view secret) override {
    const std::string name(account);
    const std::string label = name + "." + std::string(kSecretService);
    const SecretText value(secret);  // the library wants a terminated string
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                                   "service", kSecretService.data(), "account", name.c_str(), nullptr);
    if (error != nullptr) return {SecretStatus::unavailable, take_error(error)};
    if (!stored) return {SecretStatus::unavailable, "the secret was not stored"};
    return {SecretStatus::found, {}};
  }

  SecretChange remove(std::string_view account) override {
    const std::string name(account);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(&schema(), nullptr, &error, "service", kSecretService.data(),
                                                        "account", name.c_str(), nullptr);
    if (error != nullptr) return {SecretStatus::unavailable, take_error(error)};
    return {removed ? SecretStatus::found : SecretStatus::not_found, {}};
  }
};

}  // namespace

std::unique_ptr<SecretStore> make_system_secret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace varnel
