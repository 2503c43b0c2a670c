#pragma once
// The strict reader of one JSON object into a struct, with the argument reader's messages:
// members in any order, unknown members ignored, a known member given twice "duplicate field
// `{name}`", a required one absent "missing field `{name}`", numbers outside their type
// "invalid value: integer `{n}`, expected u32" and values of the wrong kind "invalid type:
// {what}, expected {type}". Trailing text after the object is refused by parse_json_body.

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.h"

namespace varnel {

template <class T>
using Read = std::expected<T, std::string>;

inline std::string invalid_integer(const Json& v, std::string_view expected) {
  return "invalid value: " + describe_unexpected(v) + ", expected " + std::string(expected);
}

template <class T>
Read<T> read_unsigned(const Json& v, std::string_view expected) {
  constexpr std::uint64_t kMax = std::numeric_limits<T>::max();
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() <= kMax) return static_cast<T>(v.get<std::uint64_t>());
    return std::unexpected(invalid_integer(v, expected));
  }
  if (v.is_number_integer()) {
    const std::int64_t n = v.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= kMax) return static_cast<T>(n);
    return std::unexpected(invalid_integer(v, expected));
  }
  return std::unexpected(invalid_type_text(v, expected));
}

inline Read<std::uint32_t> read_u32(const Json& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
inline Read<std::uint8_t> read_u8(const Json& v) { return read_unsigned<std::uint8_t>(v, "u8"); }

inline Read<std::int64_t> read_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
      return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    return std::unexpected(invalid_integer(v, "i64"));
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected(invalid_type_text(v, "i64"));
}

inline Read<double> read_f64(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::unexpected(invalid_type_text(v, "f64"));
}

inline Read<std::string> read_string(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected(invalid_type_text(v, "a string"));
}

// One of a fixed list of strings, as its position in the list.
template <std::size_t N>
Read<std::size_t> read_variant(const Json& v, std::string_view type, const std::array<std::string_view, N>& names) {
  if (!v.is_string()) return std::unexpected(invalid_type_text(v, "enum " + std::string(type)));
  const auto& text = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return i;
  }
  std::string expected = N == 2 ? "expected " : "expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) expected += N == 2 ? " or " : ", ";
    expected.append("`").append(names[i]).append("`");
  }
  return std::unexpected("unknown variant `" + text + "`, " + expected);
}

// Reads the members of one object in declaration order. The first duplicate member wins over
// everything, then the first value of the wrong type, then the first required member missing.
class StructReader {
 public:
  StructReader(const Json& object, std::initializer_list<std::string_view> fields) : object_(object) {
    const auto dups = object.find(kDuplicateMembersKey);
    if (dups == object.end() || !dups->is_array()) return;
    for (std::string_view field : fields) {
      const bool repeated = std::any_of(dups->begin(), dups->end(), [&](const Json& name) {
        return name.is_string() && name.get_ref<const std::string&>() == field;
      });
      if (repeated) {
        error_ = "duplicate field `" + std::string(field) + "`";
        return;
      }
    }
  }

  template <class T, class Reader>
  void required(std::string_view name, T& out, Reader read) {
    if (!error_.empty()) return;
    const auto it = object_.find(name);
    if (it == object_.end()) {
      if (missing_.empty()) missing_ = name;
      return;
    }
    store(read(*it), out);
  }

  // Absent and null both mean "not given".
  template <class T, class Reader>
  void optional(std::string_view name, std::optional<T>& out, Reader read) {
    if (!error_.empty()) return;
    const auto it = object_.find(name);
    if (it == object_.end() || it->is_null()) return;
    T value{};
    store(read(*it), value);
    if (error_.empty()) out = std::move(value);
  }

  std::expected<void, std::string> finish() const {
    if (!error_.empty()) return std::unexpected(error_);
    if (!missing_.empty()) return std::unexpected("missing field `" + missing_ + "`");
    return {};
  }

 private:
  template <class T, class R>
  void store(R&& read, T& out) {
    if (read) {
      out = static_cast<T>(std::move(*read));
    } else {
      error_ = std::move(read.error());
    }
  }

  const Json& object_;
  std::string error_;
  std::string missing_;
};

inline std::expected<void, std::string> expect_struct(const Json& v, std::string_view name) {
  if (v.is_object()) return {};
  return std::unexpected(invalid_type_text(v, "struct " + std::string(name)));
}

// A JSON array read item by item; the first item's refusal is the whole reason.
template <class T, class Reader>
Read<std::vector<T>> read_sequence(const Json& value, Reader read) {
  if (!value.is_array()) return std::unexpected(invalid_type_text(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    auto one = read(item);
    if (!one) return std::unexpected(std::move(one.error()));
    out.push_back(std::move(*one));
  }
  return out;
}

}  // namespace varnel
