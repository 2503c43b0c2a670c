#include "storage/start_failure.h"

namespace varnel {

namespace {

// The prefix of the installed key's failure when the credential store cannot be used at all.
constexpr std::string_view kSecretStoreUnavailable = "secret store unavailable: ";

}  // namespace

std::string start_failure_text(std::string_view error) {
  std::string text = "database init failed: " + std::string(error);
  if (error.starts_with(kSecretStoreUnavailable)) text += "\n" + std::string(kNoSecretStoreHint);
  return text;
}

}  // namespace varnel
