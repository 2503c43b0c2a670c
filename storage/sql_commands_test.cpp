// db_select and db_execute as the page calls them: arguments, the connection slot, answers.

#include <gtest/gtest.h>

#include <stdexcept>

#include "storage/sql_bridge.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

class SqlCommands : public ::testing::Test {
 protected:
  SqlCommands() { register_sql_commands(table_); }

  void open() {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    test::exec(raw, "CREATE TABLE t (id text NOT NULL PRIMARY KEY, n integer)");
    auto slot = state_.connection.lock();
    ASSERT_TRUE(slot);
    **slot = Connection(raw);
  }

  // The answer as the shell would send it, or "error: {text}".
  std::string call(const char* command, const std::string& args) {
    std::string answer = "<no answer>";
    const bool known = dispatch_command(table_, &state_, command, Json::parse(args), [&](const CommandOutcome& out) {
      answer = out ? to_json_text(*out) : "error: " + out.error();
    });
    return known ? answer : "<unknown command>";
  }

  // The raw outcome, for answers held on to while the next call runs.
  CommandOutcome outcome(const char* command, const std::string& args) {
    CommandOutcome result = std::unexpected(std::string("<no answer>"));
    dispatch_command(table_, &state_, command, Json::parse(args), [&](const CommandOutcome& out) { result = out; });
    return result;
  }

  CommandTable table_;
  StorageState state_;
};

TEST_F(SqlCommands, BothCommandsRunTheirStatementAndAnswerInTheBridgesShape) {
  open();
  EXPECT_EQ(call("db_execute", R"j({"sql": "INSERT INTO t VALUES ($1, $2)", "params": ["a", 1]})j"),
            R"j({"rowsAffected":1,"lastInsertId":1})j");
  EXPECT_EQ(call("db_execute", R"j({"sql": "INSERT INTO t VALUES ($1, $2)", "params": ["b", 2.5]})j"),
            R"j({"rowsAffected":1,"lastInsertId":2})j");
  EXPECT_EQ(call("db_select", R"j({"sql": "SELECT n AS amountMinor, id FROM t ORDER BY id", "params": []})j"),
            R"([{"amountMinor":1,"id":"a"},{"amountMinor":2.5,"id":"b"}])");
  EXPECT_EQ(call("db_execute", R"j({"sql": "SELECT 1", "params": []})j"),
            std::string("error: ") + kExecuteReturnedRows);
}

TEST_F(SqlCommands, BothCommandsAreRefusedWhileTheDatabaseIsLocked) {
  for (const char* command : {"db_select", "db_execute"}) {
    EXPECT_EQ(call(command, R"j({"sql": "SELECT 1", "params": []})j"), "error: database is locked") << command;
  }
}

TEST_F(SqlCommands, PoisonedConnectionLockIsReported) {
  open();
  try {
    auto slot = state_.connection.lock();
    throw std::runtime_error("a command body failed abnormally");
  } catch (const std::runtime_error&) {
  }
  for (const char* command : {"db_select", "db_execute"}) {
    EXPECT_EQ(call(command, R"j({"sql": "SELECT 1", "params": []})j"), "error: database lock poisoned") << command;
  }
}

TEST_F(SqlCommands, MissingOrMistypedArgumentsGetTheBridgeMessages) {
  open();
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"db_select", R"j({"sql": "SELECT 1"})j",
       "error: invalid args `params` for command `db_select`: command db_select missing required key params"},
      {"db_select", R"j({"sql": "SELECT 1", "params": "x"})j",
       "error: invalid args `params` for command `db_select`: invalid type: string \"x\", expected a sequence"},
      {"db_execute", R"j({"params": []})j",
       "error: invalid args `sql` for command `db_execute`: command db_execute missing required key sql"},
      {"db_execute", R"j({"sql": null, "params": []})j",
       "error: invalid args `sql` for command `db_execute`: command db_execute missing required key sql"},
      {"db_execute", R"j({"sql": 5, "params": []})j",
       "error: invalid args `sql` for command `db_execute`: invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), c.error) << c.command << " " << c.args;
}

TEST_F(SqlCommands, AnAnswerStillHeldIsNeverOverwrittenByTheNextSelect) {
  open();
  test::exec(state_.connection.lock().value()->value().get(), "INSERT INTO t VALUES ('a', 1), ('b', 2)");
  const CommandOutcome first = outcome("db_select", R"j({"sql": "SELECT id FROM t ORDER BY id", "params": []})j");
  ASSERT_TRUE(first);
  const CommandOutcome second = outcome("db_select", R"j({"sql": "SELECT n FROM t ORDER BY n DESC", "params": []})j");
  ASSERT_TRUE(second);
  EXPECT_EQ(to_json_text(*first), R"([{"id":"a"},{"id":"b"}])");
  EXPECT_EQ(to_json_text(*second), R"([{"n":2},{"n":1}])");
  // A select that fails after writing some rows answers only the error, and the next starts clean.
  EXPECT_EQ(
      call("db_select",
           R"j({"sql": "SELECT CASE id WHEN 'b' THEN json('{') ELSE id END AS v FROM t ORDER BY id", "params": []})j"),
      "error: malformed JSON");
  EXPECT_EQ(call("db_select", R"j({"sql": "SELECT count(*) AS c FROM t", "params": []})j"), R"([{"c":2}])");
}

// A key changed from the page would be one nobody keeps: the next start could not open the store.
TEST_F(SqlCommands, TheStoreKeepsItsKeyAndJournalWhateverThePageSends) {
  test::TempDir dir;
  const auto path = dir / "varnel.db";
  {
    auto slot = state_.connection.lock();
    **slot = test::open_or_fail(path);
  }
  for (const char* command : {"db_execute", "db_select"}) {
    for (const char* sql : {"PRAGMA rekey = 'nobody keeps this'", "PRAGMA journal_mode = OFF",
                            "PRAGMA key = 'guess'"}) {
      const std::string answer = call(command, Json{{"sql", sql}, {"params", Json::array()}}.dump());
      EXPECT_TRUE(answer.starts_with("error: PRAGMA ")) << command << " " << sql << ": " << answer;
    }
  }
  EXPECT_EQ(call("db_execute", R"j({"sql": "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('b', 'B', 'personal', 1, 1)", "params": []})j"),
            R"j({"rowsAffected":1,"lastInsertId":1})j");
  EXPECT_EQ(call("db_select", R"j({"sql": "PRAGMA journal_mode", "params": []})j").substr(0, 7), "error: ");
  {
    auto slot = state_.connection.lock();
    **slot = std::nullopt;
  }
  Connection reopened = test::open_or_fail(path);
  EXPECT_EQ(test::one(reopened.get(), "SELECT name FROM book"), "B");
  EXPECT_EQ(test::one(reopened.get(), "PRAGMA journal_mode"), "delete");
}

}  // namespace
}  // namespace varnel
