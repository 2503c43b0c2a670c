/*
 * Turns a JSON request body into a document and reads typed arguments from a command call, with
 * errors returned as text. parse_json_body feeds the library's event parser into BodyBuilder,
 * which builds the tree and records repeated member names. The arg functions share one lookup that
 * checks presence first and type second, then copies the value out. Ordinary type errors quote the
 * offending value, while the paths that may meet a passphrase, arg_secret and the parse errors,
 * leave it out.
 */
#include "bridge/args.h"

#include <set>
#include <vector>

namespace varnel {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string s = "invalid args `";
  s.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return s;
}

// Scalars are quoted with their value, arrays and objects only named. Signed and unsigned integers
// are read separately so that numbers above the signed 64-bit maximum print correctly. Because
// values are shown, secrets must not come through here.
std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// For the number 5 where text is wanted: "invalid type: integer `5`, expected a string".
std::string invalid_type_text(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

namespace {

// `is_right` decides whether the value fits; `expected` is only the wording for the error. The
// check runs before get, which would throw on a wrong type.
template <class T, class Check>
std::expected<T, std::string> take(const CommandCall& call, std::string_view key, std::string_view expected,
                                   Check is_right) {
  const auto it = call.args.find(key);
  // An explicit null counts as missing, so it gets the missing key message and not a type error.
  if (it == call.args.end() || it->is_null()) {
    return std::unexpected(invalid_args_text(
        call.command, key, "command " + std::string(call.command) + " missing required key " + std::string(key)));
  }
  if (!is_right(*it)) return std::unexpected(invalid_args_text(call.command, key, invalid_type_text(*it, expected)));
  return it->template get<T>();
}

}  // namespace

std::expected<std::string, std::string> arg_string(const CommandCall& call, std::string_view key) {
  return take<std::string>(call, key, "a string", [](const Json& j) { return j.is_string(); });
}

std::expected<bool, std::string> arg_bool(const CommandCall& call, std::string_view key) {
  return take<bool>(call, key, "a boolean", [](const Json& j) { return j.is_boolean(); });
}

// Only the outer kind is checked; the elements can be of any type and are left to the caller. The
// result is a copy.
std::expected<Json, std::string> arg_array(const CommandCall& call, std::string_view key) {
  return take<Json>(call, key, "a sequence", [](const Json& j) { return j.is_array(); });
}

std::expected<Json, std::string> arg_object(const CommandCall& call, std::string_view key) {
  return take<Json>(call, key, "a map", [](const Json& j) { return j.is_object(); });
}

namespace {

// The reader's word for the kind of a value, without the value: a passphrase sent as a number
// must not come back in the error text.
std::string kind_of(const Json& value) {
  // Null has no case of its own because arg_secret sorts it out before calling.
  switch (value.type()) {
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

std::expected<SecretText, std::string> arg_secret(const CommandCall& call, std::string_view key) {
  const auto it = call.args.find(key);
  // Wrong types must be refused before arg_string sees them, since its error would quote the
  // value. Missing and null go on to it, because that message names only the key.
  if (it != call.args.end() && !it->is_null() && !it->is_string()) {
    return std::unexpected(invalid_args_text(call.command, key, "invalid type: " + kind_of(*it) + ", expected a string"));
  }
  auto text = arg_string(call, key);
  if (!text) return std::unexpected(text.error());
  return SecretText(std::move(*text));
}

namespace {

// Builds the document like the library's own DOM parser, but notes repeated member names
// instead of silently dropping one of them, and refuses absurd nesting.
class BodyBuilder {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;
  // Counts containers open at the same time: the 512th still opens, the 513th ends the parse.
  static constexpr std::size_t kMaxDepth = 512;

  Json root;
  std::string error;

  // The parser calls these handlers in document order and stops at the first one that answers
  // false.
  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool key(string_t& k) {
    Frame& f = frames_.back();
    // `seen` is filled before the name is moved away. A name given three times lands in
    // `duplicates` once, and its last value is the one kept.
    if (!f.seen.insert(k).second) f.duplicates.insert(k);
    f.key = std::move(k);
    return true;
  }
  bool end_object() {
    Frame& f = frames_.back();
    // Repeated names are added to the object itself as an extra array member, sorted and once
    // each: {"a":1,"a":2} keeps a = 2 and lists "a".
    if (!f.duplicates.empty()) {
      Json names = Json::array();
      for (const auto& d : f.duplicates) names.push_back(d);
      (*f.value)[std::string(kDuplicateMembersKey)] = std::move(names);
    }
    frames_.pop_back();
    return true;
  }
  bool end_array() {
    frames_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

 private:
  struct Frame {
    // Points into the tree under `root`. It stays valid because a parent gets no new element while
    // a child container is open, so its storage cannot move under the child.
    Json* value;
    std::string key;
    std::set<std::string> seen;
    std::set<std::string> duplicates;
  };
  std::vector<Frame> frames_;

  // Puts a value where the parse now stands: as the root when no container is open, at the end of
  // an array, or under the last key of an object. The returned pointer lets open() descend into
  // it.
  Json* place(Json v) {
    if (frames_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    Json& slot = (*f.value)[f.key];
    slot = std::move(v);
    return &slot;
  }
  bool put(Json v) {
    place(std::move(v));
    return true;
  }
  bool open(Json container) {
    // Checked before placing, so a refused container is not added to the tree.
    if (frames_.size() >= kMaxDepth) {
      error = "JSON nested too deeply";
      return false;
    }
    Json* where = place(std::move(container));
    frames_.push_back(Frame{where, {}, {}, {}});
    return true;
  }
};

}  // namespace

namespace {

// The reader's message without its "[json.exception.…] " tag and without the text it last read,
// which may be part of a passphrase.
std::string parse_error_text(std::string message) {
  // Only the library's own messages carry the tag; the nesting error passes through unchanged.
  if (message.starts_with("[json.exception.")) {
    const auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  constexpr std::string_view kEndExpected = "; expected end of input";
  // The first match is the parser's own marker, so cutting there removes the read text whatever it
  // contains. "invalid literal; last read: 'abc'; expected end of input" becomes "invalid literal;
  // expected end of input".
  const auto read = message.find("; last read: ");
  if (read != std::string::npos) {
    const bool end_expected = message.ends_with(kEndExpected);
    message.erase(read);
    if (end_expected) message.append(kEndExpected);
  }
  return message;
}

}  // namespace

std::expected<Json, std::string> parse_json_body(std::string_view text) {
  BodyBuilder builder;
  // The final true makes the parse strict: anything but whitespace after the first value is an
  // error.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) return std::unexpected(builder.error.empty() ? std::string("malformed JSON") : parse_error_text(builder.error));
  return std::move(builder.root);
}

}  // namespace varnel
