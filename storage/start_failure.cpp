#include "storage/start_failure.h"

#include <algorithm>

#include "storage/secret_store.h"

namespace varnel {

namespace {

// The prefix of the installed key's failure when the credential store cannot be used at all.
constexpr std::string_view kSecretStoreUnavailable = "secret store unavailable: ";

}  // namespace

std::string start_failure_text(std::string_view error) {
  std::string text = "database init failed: " + std::string(error);
  // A store that is there but locked or silent needs unlocking or waiting, not another folder:
  // the data it guards stays where it is.
  const std::string_view reason = error.substr(std::min(error.size(), kSecretStoreUnavailable.size()));
  const bool store_is_there = reason == kKeyringLocked || reason == kKeyringSilent;
  if (error.starts_with(kSecretStoreUnavailable) && !store_is_there) text += "\n" + std::string(kNoSecretStoreHint);
  return text;
}

}  // namespace varnel
