#pragma once
// Holding secrets (keys, passphrases) so that they are wiped when done with.

#include <sodium.h>

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace varnel {

// A string that holds a secret (a key or a passphrase) and zeroes its buffer on destruction,
// on assignment and when moved from. Copies are explicit so that none is made by accident.
class SecretText {
 public:
  SecretText() = default;
  // Takes the text over and wipes what the source still held in its own buffer.
  explicit SecretText(std::string&& text) : text_(std::move(text)) { wipe(text); }
  explicit SecretText(std::string_view text) { assign(text); }
  explicit SecretText(const char* text) : SecretText(std::string_view(text)) {}
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe(text_);
      text_ = std::move(other.text_);
      wipe(other.text_);
    }
    return *this;
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipe(text_); }

  SecretText copy() const { return SecretText(std::string_view(text_)); }
  // Replaces the content in place; the buffer is sized once so no stale copy is left behind.
  void assign(std::string_view text) {
    wipe(text_);
    text_.reserve(text.size());
    text_.assign(text);
  }
  // For building a secret character by character into a buffer reserved up front.
  void reserve(std::size_t n) { text_.reserve(n); }
  void push_back(char c) { text_.push_back(c); }

  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const SecretText& a, std::string_view b) { return a.text_ == b; }

 private:
  static void wipe(std::string& s) {
    sodium_memzero(s.data(), s.capacity());
    s.clear();
  }
  std::string text_;
};

// Zeroes the whole buffer of a text that may have held a secret, then empties it.
void wipe_text(std::string& text);

// Wipes every string inside a JSON value (parsed arguments that may hold a passphrase).
void wipe_json(nlohmann::json& value);

}  // namespace varnel
