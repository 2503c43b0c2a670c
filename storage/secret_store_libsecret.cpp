// The credential store on Linux: the Secret Service, reached through libsecret. Entries carry
// two string attributes, `service` and `account`; the schema name is not matched, so an entry
// is found by those two attributes alone.
//
// libsecret's one-call helpers cannot be used as they are: a lookup in a locked keyring whose
// unlock prompt fails answers "nothing" without an error, and a store always replaces. Taken
// together that once let a locked keyring replace a real key with a new one. So every search
// here includes locked entries, a locked one is unlocked or reported as locked, and an add
// writes only when no entry exists. Each call runs on a thread of its own under a deadline, as
// a keyring that stops answering (or a prompt nobody sees) would otherwise hold the caller for
// good.

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "storage/secret_store.h"

namespace varnel {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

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

template <class T>
struct GObjectRef {
  T* p = nullptr;
  GObjectRef() = default;
  explicit GObjectRef(T* owned) : p(owned) {}
  GObjectRef(GObjectRef&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() {
    if (p != nullptr) g_object_unref(p);
  }
  T* get() const { return p; }
};

struct ItemList {
  GList* list = nullptr;
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList() { g_list_free_full(list, g_object_unref); }
  bool empty() const { return list == nullptr; }
  SecretItem* first_unlocked() const {
    for (GList* l = list; l != nullptr; l = l->next) {
      auto* item = static_cast<SecretItem*>(l->data);
      if (!secret_item_get_locked(item)) return item;
    }
    return nullptr;
  }
};

// The deadline of the call in progress. The worker names each phase as it starts it (a plain
// call, or a prompt that waits for a person); the waiting caller cancels the work when the
// phase runs over.
class Watch {
 public:
  explicit Watch(SecretStoreDeadlines limits) : limits_(limits), cancellable_(g_cancellable_new()) {}
  ~Watch() { g_object_unref(cancellable_); }
  GCancellable* cancellable() const { return cancellable_; }
  void call_phase() { begin(limits_.call); }
  void prompt_phase() { begin(limits_.prompt); }

  std::mutex mutex;
  std::condition_variable changed;
  Clock::time_point until;
  bool finished = false;

 private:
  void begin(milliseconds limit) {
    const std::lock_guard lock(mutex);
    until = Clock::now() + limit;
    changed.notify_all();
  }
  SecretStoreDeadlines limits_;
  GCancellable* cancellable_;
};

// Runs `work(watch)` on its own thread and waits while its current phase is within its deadline.
// Past it the work is cancelled; a call that ignores the cancel is left behind, and the answer
// is `late`. The work owns what it needs, so nothing it touches dies with this frame.
template <class Result, class Work>
Result within_deadlines(SecretStoreDeadlines limits, Result late, Work work) {
  struct Shared {
    explicit Shared(SecretStoreDeadlines l) : watch(l) {}
    Watch watch;
    std::optional<Result> result;
  };
  auto shared = std::make_shared<Shared>(limits);
  shared->watch.call_phase();
  std::thread worker([shared, work = std::move(work)]() mutable {
    Result r = work(shared->watch);
    const std::lock_guard lock(shared->watch.mutex);
    shared->result = std::move(r);
    shared->watch.finished = true;
    shared->watch.changed.notify_all();
  });
  Watch& watch = shared->watch;
  std::unique_lock lock(watch.mutex);
  while (!watch.finished) {
    const Clock::time_point until = watch.until;
    if (watch.changed.wait_until(lock, until, [&] { return watch.finished || watch.until != until; })) continue;
    // Over time: cancel, and give the work a moment to come back on its own.
    g_cancellable_cancel(watch.cancellable());
    if (!watch.changed.wait_for(lock, std::chrono::seconds(2), [&] { return watch.finished; })) {
      lock.unlock();
      worker.detach();
      return late;
    }
  }
  Result r = std::move(*shared->result);
  // Work that was cancelled answers the cancel's text; what it did finish still counts.
  const bool cut_short = g_cancellable_is_cancelled(watch.cancellable()) && r.status != SecretStatus::found;
  lock.unlock();
  worker.join();
  if (cut_short) return late;
  return r;
}

GHashTable* attributes_of(const std::string& account) {
  return secret_attributes_build(&schema(), "service", kSecretService.data(), "account", account.c_str(), nullptr);
}

// The service with a session open (needed to move secrets), or the reason it cannot be used.
std::optional<GObjectRef<SecretService>> service(Watch& watch, std::string& error) {
  GError* e = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, watch.cancellable(), &e);
  if (e != nullptr) {
    if (s != nullptr) g_object_unref(s);
    error = take_error(e);
    return std::nullopt;
  }
  return GObjectRef<SecretService>(s);
}

// Every entry for the account, locked ones too.
bool search(SecretService* s, const std::string& account, Watch& watch, ItemList& out, std::string& error) {
  GHashTable* attributes = attributes_of(account);
  GError* e = nullptr;
  watch.call_phase();
  out.list = secret_service_search_sync(s, &schema(), attributes, SECRET_SEARCH_ALL, watch.cancellable(), &e);
  g_hash_table_unref(attributes);
  if (e != nullptr) {
    error = take_error(e);
    return false;
  }
  return true;
}

// Asks the keyring to unlock the objects, which may show a prompt. True when it did.
bool unlock(SecretService* s, GList* objects, Watch& watch) {
  GList* unlocked = nullptr;
  GError* e = nullptr;
  watch.prompt_phase();
  const gint count = secret_service_unlock_sync(s, objects, watch.cancellable(), &unlocked, &e);
  g_list_free_full(unlocked, g_object_unref);
  if (e != nullptr) g_error_free(e);
  return count > 0;
}

SecretLookup lookup(const std::string& account, Watch& watch) {
  std::string error;
  auto s = service(watch, error);
  if (!s) return {SecretStatus::unavailable, {}, error};
  ItemList items;
  if (!search(s->get(), account, watch, items, error)) return {SecretStatus::unavailable, {}, error};
  if (items.empty()) return {SecretStatus::not_found, {}, {}};
  if (items.first_unlocked() == nullptr) {
    // Unlocking may reveal the entry's secret; the fresh search sees the new state.
    if (!unlock(s->get(), items.list, watch)) return {SecretStatus::unavailable, {}, std::string(kKeyringLocked)};
    ItemList again;
    if (!search(s->get(), account, watch, again, error)) return {SecretStatus::unavailable, {}, error};
    std::swap(items.list, again.list);
    if (items.empty()) return {SecretStatus::not_found, {}, {}};
    if (items.first_unlocked() == nullptr) return {SecretStatus::unavailable, {}, std::string(kKeyringLocked)};
  }
  SecretItem* item = items.first_unlocked();
  GError* e = nullptr;
  watch.call_phase();
  if (!secret_item_load_secret_sync(item, watch.cancellable(), &e)) {
    return {SecretStatus::failed, {}, e != nullptr ? take_error(e) : "the secret could not be loaded"};
  }
  SecretValue* value = secret_item_get_secret(item);
  if (value == nullptr) return {SecretStatus::failed, {}, "the entry holds no secret"};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  SecretLookup found{SecretStatus::found, SecretText(std::string_view(bytes, length)), {}};
  secret_value_unref(value);  // the library keeps its copy in memory it wipes
  return found;
}

// The default keyring, unlocked, or the reason there is none to write into.
std::optional<GObjectRef<SecretCollection>> default_collection(SecretService* s, Watch& watch, std::string& error) {
  GError* e = nullptr;
  watch.call_phase();
  SecretCollection* c =
      secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, watch.cancellable(), &e);
  if (e != nullptr) {
    error = take_error(e);
    return std::nullopt;
  }
  if (c == nullptr) {
    // No keyring yet: the service asks the person to create one.
    watch.prompt_phase();
    c = secret_collection_create_sync(s, "Default keyring", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE,
                                      watch.cancellable(), &e);
    if (e != nullptr) {
      error = take_error(e);
      return std::nullopt;
    }
    if (c == nullptr) {
      error = "there is no keyring to store the key in";
      return std::nullopt;
    }
  }
  GObjectRef<SecretCollection> collection(c);
  if (secret_collection_get_locked(c)) {
    GList one{c, nullptr, nullptr};
    if (!unlock(s, &one, watch)) {
      error = kKeyringLocked;
      return std::nullopt;
    }
  }
  return collection;
}

SecretChange write(const std::string& account, const SecretText& secret, bool replace, Watch& watch) {
  std::string error;
  auto s = service(watch, error);
  if (!s) return {SecretStatus::unavailable, error};
  auto collection = default_collection(s->get(), watch, error);
  if (!collection) return {SecretStatus::unavailable, error};
  if (!replace) {
    // Looked up again now that the keyring is open: an entry that was hidden behind a lock must
    // never get a second one beside it.
    ItemList items;
    if (!search(s->get(), account, watch, items, error)) return {SecretStatus::unavailable, error};
    if (!items.empty()) return {SecretStatus::exists, {}};
  }
  const std::string label = account + "." + std::string(kSecretService);
  SecretValue* value = secret_value_new(secret.c_str(), static_cast<gssize>(secret.size()), "text/plain");
  GHashTable* attributes = attributes_of(account);
  GError* e = nullptr;
  watch.prompt_phase();  // a store may ask the person to confirm
  SecretItem* item = secret_item_create_sync(collection->get(), &schema(), attributes, label.c_str(), value,
                                             replace ? SECRET_ITEM_CREATE_REPLACE : SECRET_ITEM_CREATE_NONE,
                                             watch.cancellable(), &e);
  g_hash_table_unref(attributes);
  secret_value_unref(value);
  if (item != nullptr) g_object_unref(item);
  if (e != nullptr) return {SecretStatus::failed, take_error(e)};
  if (item == nullptr) return {SecretStatus::failed, "the secret was not stored"};
  return {SecretStatus::found, {}};
}

SecretChange erase(const std::string& account, Watch& watch) {
  std::string error;
  auto s = service(watch, error);
  if (!s) return {SecretStatus::unavailable, error};
  ItemList items;
  if (!search(s->get(), account, watch, items, error)) return {SecretStatus::unavailable, error};
  if (items.empty()) return {SecretStatus::not_found, {}};
  for (GList* l = items.list; l != nullptr; l = l->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) {
      if (!unlock(s->get(), items.list, watch)) return {SecretStatus::unavailable, std::string(kKeyringLocked)};
      break;
    }
  }
  for (GList* l = items.list; l != nullptr; l = l->next) {
    GError* e = nullptr;
    watch.call_phase();
    if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), watch.cancellable(), &e)) {
      return {SecretStatus::failed, e != nullptr ? take_error(e) : "the entry was not deleted"};
    }
  }
  return {SecretStatus::found, {}};
}

class LibsecretStore final : public SecretStore {
 public:
  explicit LibsecretStore(SecretStoreDeadlines deadlines) : deadlines_(deadlines) {}

  SecretLookup get(std::string_view account) override {
    return within_deadlines(deadlines_, SecretLookup{SecretStatus::unavailable, {}, std::string(kKeyringSilent)},
                            [name = std::string(account)](Watch& w) { return lookup(name, w); });
  }

  SecretChange set(std::string_view account, std::string_view secret) override { return change(account, secret, true); }

  SecretChange add(std::string_view account, std::string_view secret) override {
    return change(account, secret, false);
  }

  SecretChange remove(std::string_view account) override {
    return within_deadlines(deadlines_, SecretChange{SecretStatus::unavailable, std::string(kKeyringSilent)},
                            [name = std::string(account)](Watch& w) { return erase(name, w); });
  }

 private:
  SecretChange change(std::string_view account, std::string_view secret, bool replace) {
    return within_deadlines(
        deadlines_, SecretChange{SecretStatus::unavailable, std::string(kKeyringSilent)},
        [name = std::string(account), value = SecretText(secret), replace](Watch& w) {
          return write(name, value, replace, w);
        });
  }

  SecretStoreDeadlines deadlines_;
};

}  // namespace

std::unique_ptr<SecretStore> make_system_secret_store(SecretStoreDeadlines deadlines) {
  return std::make_unique<LibsecretStore>(deadlines);
}

}  // namespace varnel
