/*
 * Answers get, set, add and remove from a map, behind two optional error texts that act as gates:
 * if one is set, the call ends with it before the map is touched, so a refused change leaves the
 * entries as they were. The unavailable text is asked first and wins when both are set. The status
 * found also stands for a set, an add or a remove that worked.
 */
#include "storage/secret_store_memory.h"

namespace varnel {

SecretLookup MemorySecretStore::get(std::string_view account) {
  if (unavailable_) return {SecretStatus::unavailable, {}, *unavailable_};
  if (failing_) return {SecretStatus::failed, {}, *failing_};
  // The map orders with std::less<>, so the view is looked up directly, without building a string
  // for it.
  const auto it = entries_.find(account);
  if (it == entries_.end()) return {SecretStatus::not_found, {}, {}};
  return {SecretStatus::found, SecretText(std::string_view(it->second)), {}};
}

SecretChange MemorySecretStore::set(std::string_view account, std::string_view secret) {
  if (unavailable_) return {SecretStatus::unavailable, *unavailable_};
  if (failing_) return {SecretStatus::failed, *failing_};
  entries_.insert_or_assign(std::string(account), std::string(secret));
  return {SecretStatus::found, {}};
}

SecretChange MemorySecretStore::add(std::string_view account, std::string_view secret) {
  if (unavailable_) return {SecretStatus::unavailable, *unavailable_};
  if (failing_) return {SecretStatus::failed, *failing_};
  if (entries_.contains(account)) return {SecretStatus::exists, {}};
  entries_.emplace(std::string(account), std::string(secret));
  return {SecretStatus::found, {}};
}

SecretChange MemorySecretStore::remove(std::string_view account) {
  if (unavailable_) return {SecretStatus::unavailable, *unavailable_};
  if (failing_) return {SecretStatus::failed, *failing_};
  const auto it = entries_.find(account);
  if (it == entries_.end()) return {SecretStatus::not_found, {}};
  entries_.erase(it);
  return {SecretStatus::found, {}};
}

std::optional<std::string> MemorySecretStore::peek(std::string_view account) const {
  const auto it = entries_.find(account);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace varnel
