#pragma once
// A credential store held in memory, for tests. It can be switched to answer "unavailable"
// with a given text, as a platform store does when it cannot be reached (or is locked), or
// "failed", as one that refuses a single operation.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "storage/secret_store.h"

namespace varnel {

class MemorySecretStore final : public SecretStore {
 public:
  SecretLookup get(std::string_view account) override;
  SecretChange set(std::string_view account, std::string_view secret) override;
  SecretChange add(std::string_view account, std::string_view secret) override;
  SecretChange remove(std::string_view account) override;

  // While set, every call fails as unavailable with this text and changes nothing.
  void make_unavailable(std::string text) { unavailable_ = std::move(text); }
  void make_available() { unavailable_.reset(); }
  // While set, the store is reached but every read, write and delete fails with this text.
  void make_failing(std::string text) { failing_ = std::move(text); }
  void make_working() { failing_.reset(); }

  // The secret of an account, without going through the outcomes (for checks in tests).
  std::optional<std::string> peek(std::string_view account) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
  std::optional<std::string> unavailable_;
  std::optional<std::string> failing_;
};

}  // namespace varnel
