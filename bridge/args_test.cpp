/*
 * Pins the exact error texts and the accept-or-refuse rules of the argument readers and the
 * request-body parser. The reader tests parse a small JSON literal, wrap it in a CommandCall
 * without storage and compare the whole message, so one changed character fails here. The body
 * tests call parse_json_body directly and check how repeated names are noted, which texts are
 * refused and that a passphrase is not repeated in the error.
 */
#include "bridge/args.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

struct ArgCase {
  const char* name;
  const char* args;
  const char* expected_error;  // nullptr: reads fine
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails;
// without it the struct would be shown as raw bytes.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class StringArg : public ::testing::TestWithParam<ArgCase> {};

TEST_P(StringArg, ReadsOrRefusesWithTheBridgeText) {
  const ArgCase& c = GetParam();
  const Json args = Json::parse(c.args);
  const CommandCall call{"db_select", args, nullptr};
  auto sql = arg_string(call, "sql");
  if (c.expected_error == nullptr) {
    EXPECT_TRUE(sql.has_value());
  } else {
    // Ends the case if a value came back, since calling error() on an expected that holds a value
    // is undefined behaviour.
    ASSERT_FALSE(sql.has_value());
    EXPECT_EQ(sql.error(), c.expected_error);
  }
}

// Each row runs as its own test, named by the lambda at the end, so names must be unique and use
// only letters, digits and underscores. An absent key and a null must give the same text, while an
// empty string is a value and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringArg,
    ::testing::Values(
        ArgCase{"present", R"({"sql":"SELECT 1"})", nullptr},
        ArgCase{"empty_is_fine", R"({"sql":""})", nullptr},
        ArgCase{"absent", R"({"other":1})",
                "invalid args `sql` for command `db_select`: command db_select missing required key sql"},
        ArgCase{"null_counts_as_absent", R"({"sql":null})",
                "invalid args `sql` for command `db_select`: command db_select missing required key sql"},
        ArgCase{"number", R"({"sql":5})",
                "invalid args `sql` for command `db_select`: invalid type: integer `5`, expected a string"},
        ArgCase{"negative", R"({"sql":-5})",
                "invalid args `sql` for command `db_select`: invalid type: integer `-5`, expected a string"},
        ArgCase{"fraction", R"({"sql":1.5})",
                "invalid args `sql` for command `db_select`: invalid type: floating point `1.5`, expected a string"},
        ArgCase{"boolean", R"({"sql":true})",
                "invalid args `sql` for command `db_select`: invalid type: boolean `true`, expected a string"},
        ArgCase{"array", R"({"sql":[]})",
                "invalid args `sql` for command `db_select`: invalid type: sequence, expected a string"},
        ArgCase{"object", R"({"sql":{}})",
                "invalid args `sql` for command `db_select`: invalid type: map, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Args, ArrayArgumentRefusesAStringWithTheReaderDescription) {
  const Json args = Json::parse(R"({"sql":"SELECT 1","params":"x"})");
  const CommandCall call{"db_select", args, nullptr};
  auto params = arg_array(call, "params");
  ASSERT_FALSE(params);
  EXPECT_EQ(params.error(),
            "invalid args `params` for command `db_select`: invalid type: string \"x\", expected a sequence");
  // An empty array is a value of the right type, not a missing argument.
  const Json empty = Json::parse(R"({"params":[]})");
  EXPECT_TRUE(arg_array(CommandCall{"db_select", empty, nullptr}, "params"));
}

TEST(Args, BooleanArgumentAcceptsOnlyTrueAndFalse) {
  const Json ok = Json::parse(R"({"remember":false})");
  auto v = arg_bool(CommandCall{"db_unlock", ok, nullptr}, "remember");
  // Checks that a value was read, not that it is true; the next line looks at the boolean itself.
  ASSERT_TRUE(v);
  EXPECT_FALSE(*v);
  // Zero is not taken for false: only a JSON boolean will do.
  const Json bad = Json::parse(R"({"remember":0})");
  EXPECT_EQ(arg_bool(CommandCall{"db_unlock", bad, nullptr}, "remember").error(),
            "invalid args `remember` for command `db_unlock`: invalid type: integer `0`, expected a boolean");
}

// `a` is read as 1 and then 3, so 3 stays and the note lists `a` once. The note sits in the object
// where the repeat happened, here `input` and the first element of `x`, and not in the outer
// object, whose own names are distinct.
TEST(JsonBody, RecordsRepeatedMemberNamesAndKeepsTheLastValue) {
  auto body = parse_json_body(R"({"input":{"a":1,"b":2,"a":3},"x":[{"k":1,"k":2}]})");
  ASSERT_TRUE(body);
  const Json& input = (*body)["input"];
  EXPECT_EQ(input["a"], 3);
  EXPECT_EQ(input[std::string(kDuplicateMembersKey)], Json::array({"a"}));
  EXPECT_EQ((*body)["x"][0][std::string(kDuplicateMembersKey)], Json::array({"k"}));
  EXPECT_FALSE(body->contains(std::string(kDuplicateMembersKey)));
}

TEST(JsonBody, RefusesMalformedTextAndAbsurdNesting) {
  EXPECT_FALSE(parse_json_body("{"));
  EXPECT_FALSE(parse_json_body("{} trailing"));
  EXPECT_FALSE(parse_json_body(""));
  // This text is deep as well as unclosed, and must be refused without the nesting exhausting the
  // stack; the 100 closed levels below must still be accepted.
  EXPECT_FALSE(parse_json_body(std::string(100000, '[')));
  auto deep_ok = parse_json_body(std::string(100, '[') + std::string(100, ']'));
  EXPECT_TRUE(deep_ok);
}

// A passphrase sent with the wrong type is still a passphrase: the message names the type only.
TEST(Args, SecretArgumentNeverEchoesTheValueItRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"passphrase":1234567890})", "integer"},
      {R"({"passphrase":-1234567890})", "integer"},
      {R"({"passphrase":12345.678})", "floating point"},
      {R"({"passphrase":true})", "boolean"},
      {R"({"passphrase":["hunter2hunter2"]})", "sequence"},
  };
  // Comparing the whole text proves that nothing follows the kind: 12345.678 appears only as
  // `floating point`.
  for (const auto& [text, kind] : cases) {
    const Json args = Json::parse(text);
    const auto secret = arg_secret(CommandCall{"db_unlock", args, nullptr}, "passphrase");
    ASSERT_FALSE(secret) << text;
    EXPECT_EQ(secret.error(), std::string("invalid args `passphrase` for command `db_unlock`: invalid type: ") + kind +
                                  ", expected a string");
  }
}

// The reader's description says where and why a body is malformed, never what it read there:
// that may be a passphrase.
TEST(JsonBody, MalformedTextIsDescribedWithoutEchoingIt) {
  // In turn: a raw control character inside a string, a stray letter after a number, and an object
  // cut off before its closing brace. The secret comes before the point of failure each time.
  for (const std::string& body : {std::string("{\"passphrase\":\"hunter2 words\x01\"}"),
                                 std::string("{\"passphrase\": 98765432x}"),
                                 std::string("{\"passphrase\":\"hunter2 words\"")}) {
    const auto parsed = parse_json_body(body);
    ASSERT_FALSE(parsed) << body;
    EXPECT_EQ(parsed.error().find("hunter2"), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().find("98765432"), std::string::npos) << parsed.error();
    EXPECT_TRUE(parsed.error().starts_with("parse error at line 1, column ")) << parsed.error();
  }
}

}  // namespace
}  // namespace varnel
