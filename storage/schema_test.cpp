// The schema a fresh database has after every migration: tables, columns in physical order,
// defaults, references and indexes, and how the database treats the values the screens write.

#include "storage/schema.h"

#include <gtest/gtest.h>

#include <memory>

#include "storage/sql_bridge.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::one;
using test::rows;

// All tests of the suite share one migrated database, and each runs inside a savepoint that is
// rolled back afterwards. That is why several tests can insert the same 'book_1' and 'acc_1'
// without a clash, and why none may rely on rows another one wrote. A test must not commit or end
// the outer transaction itself, or TearDown would find no savepoint to return to and its rows
// would stay for the tests that follow.
class FreshSchema : public ::testing::Test {
 protected:
  // Creating and migrating a file costs a few hundred commits: do it once for the suite.
  static void SetUpTestSuite() {
    // The directory comes first, as the database path is built from it.
    dir_ = std::make_unique<test::TempDir>();
    db_ = std::make_unique<Connection>(test::open_or_fail(*dir_ / "varnel.db"));
  }
  static void TearDownTestSuite() {
    // Given up in the reverse order of making: the connection goes before the directory its file
    // lies in.
    db_.reset();
    dir_.reset();
  }
  void SetUp() override {
    // A fatal failure here returns before the savepoint is made, and GoogleTest then skips the
    // test body, so no test runs on a connection that did not open.
    ASSERT_TRUE(*db_);
    // With no transaction open, SAVEPOINT starts one, so whatever the test writes stays
    // uncommitted.
    exec(db(), "SAVEPOINT each_test");
  }
  // ROLLBACK TO undoes the test's writes but leaves the savepoint itself open. RELEASE then closes
  // it; without that, the next test's savepoint would nest inside this one and the transaction
  // would never end.
  void TearDown() override { exec(db(), "ROLLBACK TO each_test; RELEASE each_test"); }

  static sqlite3* db() { return db_->get(); }

  // "name type [NN] [=default] [PKn]" for each column, in physical order. SQLite reports some
  // declared types in its own spelling, so the type is compared in lower case.
  static std::string columns(const std::string& table) {
    // Joining text with NULL gives NULL, so ifnull drops the default part for a column that has
    // none. dflt_value is the default as SQL text, so a text default keeps its quotes:
    // base_currency gives "base_currency text NN ='INR'". pk is the column's place in the primary
    // key counted from 1, or 0 outside it, so period in loan_schedule ends in PK2. "notnull" is
    // quoted because NOTNULL is an SQL keyword.
    const auto all = rows(db(),
                          "SELECT name || ' ' || lower(type) || iif(\"notnull\", ' NN', '') || "
                          "ifnull(' =' || dflt_value, '') || iif(pk > 0, ' PK' || pk, '') "
                          "FROM pragma_table_info('" +
                              table + "') ORDER BY cid");
    std::string out;
    for (const auto& c : all) out += (out.empty() ? "" : ", ") + c;
    return out;
  }

  // Gives one line for each foreign key, such as "parent_id -> category.id NO ACTION/NO ACTION",
  // with the update action before the delete action. Sorting by the referring column makes the
  // result independent of the order in which SQLite lists the keys. The table name is pasted into
  // the SQL, so it must be a plain literal, as in columns().
  static std::vector<std::string> references(const std::string& table) {
    return rows(db(),
                "SELECT \"from\" || ' -> ' || \"table\" || '.' || \"to\" || ' ' || on_update || '/' || on_delete "
                "FROM pragma_foreign_key_list('" +
                    table + "') ORDER BY \"from\"");
  }

  // Hands the error back instead of failing the test, so a test can expect a statement to be
  // refused and compare the message. The params array fills $1, $2 and so on in order.
  static std::expected<ExecuteResult, std::string> execute(const std::string& sql, const Json& params = Json::array()) {
    return execute_statement(db(), sql, params);
  }

 private:
  // Static because GoogleTest makes a new fixture object for every test, while these two must
  // outlive them all. The pointers let SetUpTestSuite and TearDownTestSuite decide when the
  // directory and the connection come and go.
  static inline std::unique_ptr<test::TempDir> dir_;
  static inline std::unique_ptr<Connection> db_;
};

// Both lists are exact, so a table or index added by a migration has to be added here. One that is
// made at open has to be shut out by the name filters instead, or this test fails.
TEST_F(FreshSchema, HasTheTwelveTablesAndNineIndexes) {
  // The tables made at open, like the read indexes, are no part of the schema
  // (budget_tables_test.cpp, search_test.cpp, holding_units_table_test.cpp).
  EXPECT_EQ(rows(db(),
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'budget%' "
                 "AND name NOT IN ('saved_search', 'csv_import', 'holding_units') ORDER BY name"),
            (std::vector<std::string>{"account", "book", "category", "investment", "lending", "lending_repayment",
                                      "loan", "loan_schedule", "recurrence", "schema_meta", "to_pay", "transaction_"}));
  // The indexes SQLite makes for text primary keys have no SQL of their own; the read indexes made
  // at open are no part of the schema (read_indexes_test.cpp).
  EXPECT_EQ(rows(db(),
                 "SELECT name || ' ON ' || tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                 "AND name NOT LIKE 'read_idx_%' AND name NOT LIKE 'budget_idx_%' AND name NOT LIKE 'report_idx_%' "
                 "ORDER BY name"),
            (std::vector<std::string>{
                "idx_account_book ON account", "idx_category_book_kind ON category", "idx_lending_book ON lending",
                "idx_lending_repayment_lending ON lending_repayment", "idx_loan_schedule_loan ON loan_schedule",
                "idx_to_pay_book_month ON to_pay", "idx_txn_book_date ON transaction_",
                "idx_txn_category ON transaction_", "idx_txn_loan ON transaction_"}));
  // The list above shows only an index's name and table. These checks pin its columns too, in key
  // order by seqno: with book_id first, the index can serve a search by book alone as well as one
  // by both columns.
  EXPECT_EQ(rows(db(), "SELECT name FROM pragma_index_info('idx_category_book_kind') ORDER BY seqno"),
            (std::vector<std::string>{"book_id", "kind"}));
  EXPECT_EQ(rows(db(), "SELECT name FROM pragma_index_info('idx_txn_book_date') ORDER BY seqno"),
            (std::vector<std::string>{"book_id", "date"}));
  EXPECT_EQ(rows(db(), "SELECT name FROM pragma_index_info('idx_to_pay_book_month') ORDER BY seqno"),
            (std::vector<std::string>{"book_id", "month"}));
}

// The order matters because an INSERT without a column list, like the one into book further down,
// fills columns by position. Columns a later migration added stand after deleted_at, such as
// lending_id in transaction_ and cost_basis_minor in investment.
TEST_F(FreshSchema, ColumnsStandInTheirPhysicalOrderWithTypesAndDefaults) {
  // The id of lending, lending_repayment and to_pay has PK1 without NN: SQLite does not take NOT
  // NULL from a text primary key, so the flag shows only where the migration spells it out.
  const std::pair<const char*, const char*> tables[] = {
      {"book",
       "id text NN PK1, name text NN, kind text NN, base_currency text NN ='INR', created_at integer NN, "
       "updated_at integer NN, deleted_at integer"},
      {"account",
       "id text NN PK1, book_id text NN, name text NN, kind text NN, opening_balance_minor integer NN =0, "
       "currency_code text NN ='INR', archived integer NN =0, created_at integer NN, updated_at integer NN, "
       "deleted_at integer"},
      {"category",
       "id text NN PK1, book_id text NN, name text NN, kind text NN, color text, icon text, parent_id text, "
       "created_at integer NN, updated_at integer NN, deleted_at integer"},
      {"transaction_",
       "id text NN PK1, book_id text NN, date text NN, amount_minor integer NN, currency_code text NN ='INR', "
       "type text NN, category_id text, account_id text NN, transfer_account_id text, loan_id text, "
       "investment_id text, recurrence_id text, notes text, tags text, attachment_path text, "
       "created_at integer NN, updated_at integer NN, deleted_at integer, lending_id text"},
      {"loan",
       "id text NN PK1, book_id text NN, account_id text NN, name text NN, kind text NN, principal_minor integer NN, "
       "interest_apr integer NN, tenure_months integer NN, start_date text NN, emi_minor integer NN, "
       "revolving integer NN =0, currency_code text NN ='INR', status text NN ='active', created_at integer NN, "
       "updated_at integer NN, deleted_at integer"},
      {"loan_schedule",
       "loan_id text NN PK1, period integer NN PK2, due_date text NN, principal_minor integer NN, "
       "interest_minor integer NN, balance_minor integer NN, paid_txn_id text"},
      {"investment",
       "id text NN PK1, book_id text NN, name text NN, kind text NN, allocation_target_pct integer, "
       "current_value_minor integer NN =0, value_updated_at integer, currency_code text NN ='INR', "
       "created_at integer NN, updated_at integer NN, deleted_at integer, cost_basis_minor integer"},
      {"recurrence",
       "id text NN PK1, book_id text NN, frequency text NN, interval integer NN =1, day_of_month integer, "
       "weekday_mask integer, start_date text NN, end_date text, rrule text NN, created_at integer NN, "
       "updated_at integer NN, deleted_at integer, template_account_id text, template_category_id text, "
       "template_amount_minor integer, template_type text, template_notes text, template_transfer_account_id text"},
      {"lending",
       "id text PK1, book_id text NN, person text NN, direction text NN, principal_minor integer NN, "
       "opened_date text NN, due_date text, account_id text, status text NN ='open', notes text, "
       "created_at integer NN, updated_at integer NN, deleted_at integer"},
      {"lending_repayment",
       "id text PK1, lending_id text NN, date text NN, amount_minor integer NN, note text, created_at integer NN"},
      {"to_pay",
       "id text PK1, book_id text NN, month text NN, name text NN, amount_minor integer NN =0, due_date text, "
       "source_kind text, source_account_id text, source_loan_id text, paid integer NN =0, paid_on text, "
       "sort integer NN =0, created_at integer NN, updated_at integer NN, deleted_at integer"},
      {"schema_meta", "key text NN PK1, value text NN"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every table that differs.
  for (const auto& [table, expected] : tables) EXPECT_EQ(columns(table), expected) << table;
}

// The lists are complete, so they also pin which id columns have no reference: paid_txn_id of
// loan_schedule and template_transfer_account_id of recurrence appear nowhere below. NO ACTION on
// delete means that, with enforcement on, SQLite refuses to delete a parent row that others still
// point at.
TEST_F(FreshSchema, EveryDeclaredReferencePointsAtItsParentsId) {
  const std::pair<const char*, std::vector<std::string>> tables[] = {
      {"book", {}},
      {"account", {"book_id -> book.id NO ACTION/NO ACTION"}},
      {"category", {"book_id -> book.id NO ACTION/NO ACTION", "parent_id -> category.id NO ACTION/NO ACTION"}},
      {"transaction_",
       {"account_id -> account.id NO ACTION/NO ACTION", "book_id -> book.id NO ACTION/NO ACTION",
        "category_id -> category.id NO ACTION/NO ACTION", "investment_id -> investment.id NO ACTION/NO ACTION",
        "lending_id -> lending.id NO ACTION/NO ACTION", "loan_id -> loan.id NO ACTION/NO ACTION",
        "recurrence_id -> recurrence.id NO ACTION/NO ACTION", "transfer_account_id -> account.id NO ACTION/NO ACTION"}},
      {"loan", {"account_id -> account.id NO ACTION/NO ACTION", "book_id -> book.id NO ACTION/NO ACTION"}},
      {"loan_schedule", {"loan_id -> loan.id NO ACTION/NO ACTION"}},
      {"investment", {"book_id -> book.id NO ACTION/NO ACTION"}},
      {"recurrence",
       {"book_id -> book.id NO ACTION/NO ACTION", "template_account_id -> account.id NO ACTION/NO ACTION",
        "template_category_id -> category.id NO ACTION/NO ACTION"}},
      {"lending", {"account_id -> account.id NO ACTION/NO ACTION", "book_id -> book.id NO ACTION/NO ACTION"}},
      {"lending_repayment", {"lending_id -> lending.id NO ACTION/NO ACTION"}},
      {"to_pay",
       {"book_id -> book.id NO ACTION/NO ACTION", "source_account_id -> account.id NO ACTION/NO ACTION",
        "source_loan_id -> loan.id NO ACTION/NO ACTION"}},
      {"schema_meta", {}},
  };
  for (const auto& [table, expected] : tables) EXPECT_EQ(references(table), expected) << table;
}

// Versions must run 1, 2, 3 and so on without a gap or a repeat.
TEST_F(FreshSchema, MigrationsAreNumberedOneToEightInOrder) {
  std::int64_t expected = 1;
  for (const Migration& m : MIGRATIONS) {
    // The version is compared first and the counter raised after: the first entry is checked
    // against 1, the last against 8.
    EXPECT_EQ(m.version, expected++) << m.name;
    EXPECT_FALSE(m.statements.empty()) << m.name;
  }
  // Ties the list to the constant, so a migration added without raising kSchemaVersion, or the
  // reverse, fails here.
  EXPECT_EQ(MIGRATIONS.back().version, kSchemaVersion);
}

// deleted_at is an ordinary column to SQLite: a row with a value in it still exists and still
// satisfies a foreign key. Keeping new rows off a deleted parent is therefore no work of the
// database.
TEST_F(FreshSchema, ReferencesAreEnforcedButMayNameSoftDeletedRows) {
  // The 5 in deleted_at marks acc_1 as soft-deleted from the start; book_1 is live.
  exec(db(),
       "INSERT INTO book VALUES ('book_1', 'Home', 'personal', 'INR', 1, 1, NULL);"
       "INSERT INTO account (id, book_id, name, kind, created_at, updated_at, deleted_at) "
       "VALUES ('acc_1', 'book_1', 'Bank', 'bank', 1, 1, 5);");
  struct Case {
    const char* what;
    const char* sql;
    std::string error;
  };
  // Each case breaks a single rule and is otherwise valid. This matters most for the foreign keys,
  // whose message names neither table nor column: the transaction names the real book_1, so only
  // its account 'acc_x' can be the cause.
  const Case refused[] = {
      {"account in no book",
       "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) VALUES ('acc_2', 'book_x', 'a', 'cash', "
       "1, 1)",
       "FOREIGN KEY constraint failed"},
      {"transaction on no account",
       "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, created_at, updated_at) "
       "VALUES ('txn_1', 'book_1', '2024-01-01', 100, 'expense', 'acc_x', 1, 1)",
       "FOREIGN KEY constraint failed"},
      {"repayment of no lending",
       "INSERT INTO lending_repayment VALUES ('lrp_1', 'lend_x', '2024-01-01', 100, NULL, 1)",
       "FOREIGN KEY constraint failed"},
      {"account without a name",
       "INSERT INTO account (id, book_id, kind, created_at, updated_at) VALUES ('acc_3', 'book_1', 'cash', 1, 1)",
       "NOT NULL constraint failed: account.name"},
      {"second book with the same id", "INSERT INTO book VALUES ('book_1', 'Again', 'personal', 'INR', 1, 1, NULL)",
       "UNIQUE constraint failed: book.id"},
  };
  // A refused INSERT undoes only itself and leaves the savepoint open, so the cases can follow one
  // another in the same transaction.
  for (const Case& c : refused) {
    const auto done = execute(c.sql);
    // This has to be fatal: had the statement succeeded, there would be no error to read on the
    // next line.
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error(), c.error) << c.what;
  }
  // The account is soft-deleted, yet a transaction may still point at it.
  EXPECT_TRUE(
      execute("INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, created_at, "
              "updated_at) VALUES ('txn_2', 'book_1', '2024-01-01', 100, 'expense', 'acc_1', 1, 1)"));
}

TEST_F(FreshSchema, DefaultsFillStatusCurrencyAndFlags) {
  // The inserts leave out the columns that have defaults, and go from parent to child, since each
  // reference is checked as its own statement ends.
  exec(db(),
       "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
       "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) VALUES ('acc_1', 'book_1', 'Bank', "
       "'bank', 1, 1);"
       "INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, "
       "start_date, emi_minor, created_at, updated_at) VALUES ('loan_1', 'book_1', 'acc_1', 'Car', 'auto', 100, 9, 12, "
       "'2024-01-01', 10, 1, 1);"
       "INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, created_at, updated_at) "
       "VALUES ('lend_1', 'book_1', 'Asha', 'receivable', 500, '2024-01-01', 1, 1);");
  EXPECT_EQ(one(db(), "SELECT base_currency FROM book"), "INR");
  // Joining the columns checks several defaults in one read. A missing default would show as well,
  // because a single NULL makes the whole joined value NULL.
  EXPECT_EQ(one(db(), "SELECT opening_balance_minor || '|' || currency_code || '|' || archived FROM account"),
            "0|INR|0");
  EXPECT_EQ(one(db(), "SELECT status || '|' || revolving || '|' || currency_code FROM loan"), "active|0|INR");
  EXPECT_EQ(one(db(), "SELECT status FROM lending"), "open");
}

// interest_apr is declared integer, yet SQLite treats a column's type as a preference: it turns a
// real into an integer only when nothing is lost. So 8.5 stays 8.5. Code that reads the column
// must accept both forms, and a STRICT table would refuse the fraction.
TEST_F(FreshSchema, InterestAprKeepsAFractionAndAWholeRateStaysAnInteger) {
  exec(db(),
       "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
       "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) VALUES ('acc_1', 'book_1', 'Bank', "
       "'bank', 1, 1);");
  // The id and the rate are bound as $1 and $2, so the values pass through the same JSON
  // parameters as in execute() rather than being written into the SQL.
  const char* insert =
      "INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, "
      "start_date, emi_minor, created_at, updated_at) VALUES ($1, 'book_1', 'acc_1', 'L', 'auto', 100, $2, 12, "
      "'2024-01-01', 10, 1, 1)";
  ASSERT_TRUE(execute(insert, Json::parse(R"(["loan_1", 8.5])")));
  ASSERT_TRUE(execute(insert, Json::parse(R"(["loan_2", 9])")));
  // Written 9.0 here and 9 for loan_2, yet both must read back alike.
  ASSERT_TRUE(execute(insert, Json::parse(R"(["loan_3", 9.0])")));
  std::string out;
  // The alias becomes the key in the JSON text, and ORDER BY fixes the order of the rows. Both are
  // needed because the result is compared as a whole string, where "9.0" in place of "9" would
  // fail.
  ASSERT_TRUE(select_rows(db(), "SELECT id, interest_apr AS interestApr FROM loan ORDER BY id", Json::array(), out));
  // A whole real in an integer column is stored as the integer.
  EXPECT_EQ(out,
            R"([{"id":"loan_1","interestApr":8.5},{"id":"loan_2","interestApr":9},{"id":"loan_3","interestApr":9}])");
}

}  // namespace
}  // namespace varnel
