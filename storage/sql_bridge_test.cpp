// The bridge between the page's JSON and SQLite: binding, reading, and the two ways of running.

#include "storage/sql_bridge.h"

#include <gtest/gtest.h>

#include "bridge/args.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::one;
using test::rows;

// A statement, its parameters and the failure both commands answer.
struct SqlCase {
  const char* sql;
  const char* params;
  const char* error;
};

// The bridge does not care about encryption: a plain in-memory database keeps these fast.
class SqlBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    db_ = Connection(raw);
    exec(db(), "PRAGMA foreign_keys = ON");
    exec(db(),
         "CREATE TABLE parent (id text NOT NULL PRIMARY KEY);"
         "CREATE TABLE t (id text NOT NULL PRIMARY KEY, name text NOT NULL, n integer, "
         "parent_id text REFERENCES parent(id));"
         "INSERT INTO parent VALUES ('p1');");
  }
  sqlite3* db() { return db_.get(); }

  std::string select(const std::string& sql, const std::string& params = "[]") {
    std::string out;
    const auto done = select_rows(db(), sql, Json::parse(params), out);
    return done ? out : "error: " + done.error();
  }
  std::string execute(const std::string& sql, const std::string& params = "[]") {
    const auto done = execute_statement(db(), sql, Json::parse(params));
    if (!done) return "error: " + done.error();
    return std::to_string(done->rows_affected) + "," + std::to_string(done->last_insert_id);
  }

 private:
  Connection db_;
};

TEST_F(SqlBridge, ParametersBindAsTheirSqlTypes) {
  struct Case {
    const char* param;
    const char* bound;  // typeof and value, as the bridge reads them back
  };
  const Case cases[] = {
      {"null", R"({"t":"null","v":null})"},
      {"true", R"({"t":"integer","v":1})"},
      {"false", R"({"t":"integer","v":0})"},
      {"42", R"({"t":"integer","v":42})"},
      {"-7", R"({"t":"integer","v":-7})"},
      {"9223372036854775807", R"({"t":"integer","v":9223372036854775807})"},
      {"-9223372036854775808", R"({"t":"integer","v":-9223372036854775808})"},
      {"9223372036854775808", R"({"t":"real","v":9223372036854775808.0})"},
      {"18446744073709551615", R"({"t":"real","v":18446744073709551616.0})"},
      {"1.5", R"({"t":"real","v":1.5})"},
      {"2.0", R"({"t":"real","v":2.0})"},
      {"1e3", R"({"t":"real","v":1000.0})"},
      {"-0.25", R"({"t":"real","v":-0.25})"},
      {R"("₹ \"quoted\"")", R"({"t":"text","v":"₹ \"quoted\""})"},
      {R"("")", R"({"t":"text","v":""})"},
      {"[1, 2]", R"({"t":"text","v":"[1,2]"})"},
      {R"({"b": 1, "a": [true, null], "B": {"y": 1.5, "x": "s"}})",
       R"({"t":"text","v":"{\"B\":{\"x\":\"s\",\"y\":1.5},\"a\":[true,null],\"b\":1}"})"},
      {"{}", R"({"t":"text","v":"{}"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select("SELECT typeof($1) AS t, $1 AS v", std::string("[") + c.param + "]"),
              std::string("[") + c.bound + "]")
        << c.param;
  }
}

TEST_F(SqlBridge, ObjectsBoundAsTextDropTheReaderRecordOfRepeatedNames) {
  const auto params = parse_json_body(R"({"p": [{"a": 1, "a": 2}]})");
  ASSERT_TRUE(params);
  EXPECT_EQ(compact_json((*params)["p"]), R"([{"a":2}])");
}

TEST_F(SqlBridge, ColumnValuesBecomeJson) {
  struct Case {
    const char* expression;
    const char* json;
  };
  const Case cases[] = {
      {"NULL", "null"},
      {"-12", "-12"},
      {"9223372036854775807", "9223372036854775807"},
      {"8.5", "8.5"},
      {"3.0", "3.0"},
      {"1e300", "1e+300"},
      {"1e999", "null"},
      {"-1e999", "null"},
      {"'plain'", R"("plain")"},
      {"'₹ 1,00,000'", R"("₹ 1,00,000")"},
      {"'a\"b\\c'", R"("a\"b\\c")"},
      {"'line' || char(10) || 'tab' || char(9) || 'bell' || char(7)", R"("line\ntab\tbell\u0007")"},
      {"x'00ff'", R"("00ff")"},
      {"x'0123456789abcdef'", R"("0123456789abcdef")"},
      {"x''", R"("")"},
      {"CAST(x'61ff62' AS TEXT)",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"CAST(x'eda080' AS TEXT)", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select(std::string("SELECT ") + c.expression + " AS v"), std::string(R"([{"v":)") + c.json + "}]")
        << c.expression;
  }
}

TEST_F(SqlBridge, MembersAreSortedByByteAndTheLaterOfTwoSameNamedColumnsWins) {
  EXPECT_EQ(select("SELECT 1 AS a, 2 AS a"), R"([{"a":2}])");
  EXPECT_EQ(select("SELECT 1 AS b, 2 AS a, 3 AS B, 4 AS \"é\", 5 AS _"), R"([{"B":3,"_":5,"a":2,"b":1,"é":4}])");
  EXPECT_EQ(select("SELECT 'x' AS a, 2 AS b, 3 AS a"), R"([{"a":3,"b":2}])");
}

TEST_F(SqlBridge, RowsComeInStatementOrderAndAnEmptyResultIsAnEmptyArray) {
  exec(db(), "INSERT INTO t (id, name, n) VALUES ('b', 'Bee', 2), ('a', 'Ay', 1), ('c', 'Cee', NULL)");
  EXPECT_EQ(select("SELECT id, n FROM t ORDER BY id DESC"),
            R"([{"id":"c","n":null},{"id":"b","n":2},{"id":"a","n":1}])");
  EXPECT_EQ(select("SELECT id FROM t WHERE n > $1", "[5]"), "[]");
  EXPECT_EQ(select("SELECT name AS \"displayName\" FROM t WHERE id = $1", R"(["a"])"), R"([{"displayName":"Ay"}])");
}

// The page sends one statement per call; a second one would be dropped without a word, so the
// whole text is refused and nothing of it runs.
TEST_F(SqlBridge, SeveralStatementsInOneTextAreRefusedAndNoneRuns) {
  const std::string refused = std::string("error: ") + kSeveralStatements;
  for (const char* sql : {
           "INSERT INTO t (id, name) VALUES ('a', 'A'); INSERT INTO t (id, name) VALUES ('b', 'B')",
           "INSERT INTO t (id, name) VALUES ('a', 'A'); DELETE FROM t",
           "INSERT INTO t (id, name) VALUES ('a', 'A');DELETE FROM t;",
           "INSERT INTO t (id, name) VALUES ('a', 'A'); -- a note\n DELETE FROM t",
           "INSERT INTO t (id, name) VALUES ('a', 'A'); this is not SQL",
       }) {
    EXPECT_EQ(execute(sql), refused) << sql;
    EXPECT_EQ(select(sql), refused) << sql;
  }
  EXPECT_EQ(one(db(), "SELECT count(*) FROM t"), "0");
  // A closing semicolon, white space and comments after the one statement are no second one.
  EXPECT_EQ(execute("INSERT INTO t (id, name) VALUES ('a', 'A');"), "1,1");
  EXPECT_EQ(execute("INSERT INTO t (id, name) VALUES ('b', 'B');  \n\t; -- done\n /* really */ ;"), "1,2");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t; "), R"([{"n":2}])");
  // A semicolon inside a literal or a comment ends nothing.
  EXPECT_EQ(select("SELECT 'a;b' AS x /* ; */ -- ;"), R"([{"x":"a;b"}])");
}

TEST_F(SqlBridge, ParameterCountMustMatchTheDistinctPlaceholders) {
  exec(db(), "INSERT INTO t (id, name) VALUES ('a', 'A')");
  const SqlCase cases[] = {
      {"UPDATE t SET name = $1 WHERE id = $2", R"(["B"])",
       "error: Wrong number of parameters passed to query. Got 1, needed 2"},
      {"UPDATE t SET name = $1 WHERE id = $2", R"(["B", "a", 3])",
       "error: Wrong number of parameters passed to query. Got 3, needed 2"},
      {"UPDATE t SET name = 'B'", R"([1])", "error: Wrong number of parameters passed to query. Got 1, needed 0"},
      {"UPDATE t SET name = $1 WHERE id = $1", "[]",
       "error: Wrong number of parameters passed to query. Got 0, needed 1"},
  };
  for (const SqlCase& c : cases) {
    EXPECT_EQ(execute(c.sql, c.params), c.error) << c.sql << " " << c.params;
    EXPECT_EQ(select(c.sql, c.params), c.error) << c.sql << " " << c.params;
  }
  EXPECT_EQ(one(db(), "SELECT name FROM t"), "A");
  // A repeated name keeps its index, so one value serves both places.
  EXPECT_EQ(select("SELECT $1 AS a, $1 + 1 AS b", "[1]"), R"([{"a":1,"b":2}])");
  // Values go by order of first appearance, not by the digits.
  EXPECT_EQ(select("SELECT $2 AS two, $1 AS one", R"(["first", "second"])"), R"([{"one":"second","two":"first"}])");
}

TEST_F(SqlBridge, ExecuteAnswersChangesAndTheLastInsertedRowid) {
  EXPECT_EQ(execute("INSERT INTO t (id, name) VALUES ($1, $2)", R"(["a", "A"])"), "1,1");
  EXPECT_EQ(execute("INSERT INTO t (id, name) VALUES ($1, $2)", R"(["b", "B"])"), "1,2");
  EXPECT_EQ(execute("UPDATE t SET n = $1", "[5]"), "2,2");
  EXPECT_EQ(execute("DELETE FROM t WHERE id = $1", R"(["zzz"])"), "0,2");
  EXPECT_EQ(one(db(), "SELECT group_concat(id || n) FROM t"), "a5,b5");
}

TEST_F(SqlBridge, FailuresAreSqlitesOwnWords) {
  exec(db(), "INSERT INTO t (id, name) VALUES ('a', 'A')");
  const SqlCase cases[] = {
      {"INSERT INTO t (id, name) VALUES ($1, $2)", R"(["a", "again"])", "error: UNIQUE constraint failed: t.id"},
      {"INSERT INTO t (id, name) VALUES ($1, $2)", R"(["b", null])", "error: NOT NULL constraint failed: t.name"},
      {"INSERT INTO t (id, name, parent_id) VALUES ('c', 'C', $1)", R"(["nobody"])",
       "error: FOREIGN KEY constraint failed"},
      {"SELECT * FROM missing", "[]", "error: no such table: missing"},
      {"SELECT nope FROM t", "[]", "error: no such column: nope"},
      {"SELEC 1", "[]", "error: near \"SELEC\": syntax error"},
      {"", "[]", "error: no SQL statement to run"},
      {"  -- only a comment", "[]", "error: no SQL statement to run"},
  };
  for (const SqlCase& c : cases) {
    EXPECT_EQ(execute(c.sql, c.params), c.error) << c.sql;
    EXPECT_EQ(select(c.sql, c.params), c.error) << c.sql;
  }
  EXPECT_EQ(rows(db(), "SELECT id FROM t"), (std::vector<std::string>{"a"}));
}

// Refused before it runs, so the answer never says "failed" about a change that was made: rows
// are what db_select is for.
TEST_F(SqlBridge, ExecuteRefusesAStatementThatWouldYieldRowsBeforeItRuns) {
  exec(db(), "INSERT INTO t (id, name) VALUES ('a', 'A')");
  for (const char* sql : {
           "SELECT * FROM t",
           "INSERT INTO t (id, name) VALUES ('b', 'B') RETURNING id",
           "UPDATE t SET name = 'changed' RETURNING id",
           "DELETE FROM t RETURNING *",
           "PRAGMA table_info(t)",
       }) {
    EXPECT_EQ(execute(sql), std::string("error: ") + kExecuteReturnedRows) << sql;
  }
  EXPECT_EQ(rows(db(), "SELECT id || name FROM t"), (std::vector<std::string>{"aA"}));
  EXPECT_NE(sqlite3_get_autocommit(db()), 0);
}

// The file's key and how safely it is written belong to the program alone; other settings the
// page uses stay open to it.
TEST_F(SqlBridge, KeyAndDurabilityPragmasAreRefusedThroughEitherCommand) {
  const std::pair<const char*, const char*> refused[] = {
      {"PRAGMA key = 'guess'", "key"},
      {"PRAGMA rekey = 'nobody keeps this'", "rekey"},
      {"pragma ReKey='x'", "rekey"},
      {"PRAGMA hexrekey = '00ff'", "hexrekey"},
      {"PRAGMA main.journal_mode = OFF", "journal_mode"},
      {"PRAGMA journal_mode", "journal_mode"},
      {"  /* why */ PRAGMA \"synchronous\" = OFF", "synchronous"},
      {"PRAGMA synchronous = 0", "synchronous"},
      // The cipher settings decide how the key reads the file; a log setting names a path.
      {"PRAGMA cipher_migrate", "cipher_migrate"},
      {"PRAGMA Cipher_Kdf_Iter = 1", "cipher_kdf_iter"},
      {"PRAGMA cipher_log = '/tmp/varnel-cipher.log'", "cipher_log"},
  };
  const std::string synchronous = one(db(), "PRAGMA synchronous");
  for (const auto& [sql, name] : refused) {
    const std::string expected = std::string("error: ") + pragma_refused_text(name);
    EXPECT_EQ(execute(sql), expected) << sql;
    EXPECT_EQ(select(sql), expected) << sql;
  }
  EXPECT_EQ(one(db(), "PRAGMA journal_mode"), "memory");
  EXPECT_EQ(one(db(), "PRAGMA synchronous"), synchronous);

  EXPECT_EQ(execute("PRAGMA foreign_keys = OFF"), "0,1");
  EXPECT_EQ(select("PRAGMA foreign_keys"), R"([{"foreign_keys":0}])");
  EXPECT_EQ(execute("PRAGMA foreign_keys = ON"), "0,1");
  EXPECT_EQ(select("SELECT name FROM pragma_table_info('parent')"), R"([{"name":"id"}])");
}

// rowsAffected counts the rows of the statement just run; a statement that changes no rows by
// itself answers 0, not the count of whatever ran before it.
TEST_F(SqlBridge, RowsAffectedIsZeroAfterAStatementThatIsNoInsertUpdateOrDelete) {
  exec(db(), "INSERT INTO t (id, name) VALUES ('a', 'A'), ('b', 'B')");
  for (const char* sql : {"BEGIN", "COMMIT", "ATTACH ':memory:' AS aux", "CREATE TABLE aux.x (a)",
                          "ALTER TABLE aux.x ADD COLUMN b", "DETACH aux", "PRAGMA foreign_keys = ON"}) {
    ASSERT_EQ(execute("UPDATE t SET n = 1"), "2,2") << sql;
    const std::string answer = execute(sql);
    EXPECT_EQ(answer.substr(0, answer.find(',')), "0") << sql;
  }
  EXPECT_EQ(execute("DELETE FROM t WHERE id = 'zzz'"), "0,2");
}

TEST_F(SqlBridge, SelectRunsAChangingStatementAndAnswersItsRows) {
  exec(db(), "INSERT INTO t (id, name) VALUES ('a', 'A'), ('b', 'B')");
  EXPECT_EQ(select("UPDATE t SET n = 3"), "[]");
  EXPECT_EQ(one(db(), "SELECT sum(n) FROM t"), "6");
  EXPECT_EQ(select("DELETE FROM t WHERE id = 'b' RETURNING id, n"), R"([{"id":"b","n":3}])");
}

}  // namespace
}  // namespace varnel
