#pragma once
// A value behind its own mutex that can be poisoned, as a lock that was held by a command body
// that failed abnormally (an escaping exception) stays unusable until the process ends.
// Taking a poisoned slot fails with "database lock poisoned".

#include <exception>
#include <expected>
#include <mutex>
#include <string>

namespace varnel {

inline constexpr const char* kLockPoisoned = "database lock poisoned";

template <class T>
class Slot {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : slot_(other.slot_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) slot_->poisoned_ = true;
    }
    T& operator*() { return slot_->value_; }
    T* operator->() { return &slot_->value_; }

   private:
    friend class Slot;
    explicit Guard(Slot* slot) : slot_(slot), lock_(slot->mutex_), exceptions_(std::uncaught_exceptions()) {}
    Slot* slot_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Slot() = default;
  explicit Slot(T value) : value_(std::move(value)) {}

  std::expected<Guard, std::string> lock() {
    Guard guard(this);
    if (poisoned_) return std::unexpected(std::string(kLockPoisoned));
    return guard;
  }

  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // only read or written while mutex_ is held
  T value_{};
};

}  // namespace varnel
