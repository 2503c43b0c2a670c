// export_transactions_csv through the bridge: the page's statement read in the back end and the
// file written where write_text_file would write it, refused where it would be refused.

#include "ledger/csv_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/commands.h"
#include "ledger/ledger_commands.h"
#include "storage/sql_bridge.h"
#include "storage/storage_state.h"
#include "storage/write_text_file.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// The page's export statement: its columns, its order, the book and a type filter bound.
constexpr const char* kListSql =
    "SELECT id, date, type, amount_minor AS amountMinor, currency_code AS currencyCode, account_id AS accountId, "
    "category_id AS categoryId, transfer_account_id AS transferAccountId, loan_id AS loanId, "
    "investment_id AS investmentId, recurrence_id AS recurrenceId, notes, tags FROM transaction_ "
    "WHERE book_id = $1 AND deleted_at IS NULL AND type = $2 ORDER BY date DESC, id DESC LIMIT $3";

// Exports from an in-memory database that stays closed until a test calls open, so the answer
// without a connection can be tested too. db_path names a file that is not created here; it
// matters because its folder is the one no export may write into.
class ExportTransactionsCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("varnel-csv-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "data");
    state_.db_path = dir_ / "data" / "varnel.db";
    register_ledger_commands(table_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Fills the book with five rows, of which the default call selects two: txn_3 is income, txn_4
  // is marked deleted and txn_5 belongs to another book.
  void open() {
    sqlite3* raw = nullptr;
    // Each open of ":memory:" gives a new empty database, so no rows carry over from one test to
    // the next.
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    exec(raw,
         "CREATE TABLE transaction_ (id text PRIMARY KEY, book_id text, date text, amount_minor integer, "
         "currency_code text, type text, category_id text, account_id text, transfer_account_id text, loan_id text, "
         "investment_id text, recurrence_id text, notes text, tags text, deleted_at integer);"
         "INSERT INTO transaction_ VALUES "
         "('txn_1', 'b1', '2026-04-01', 284500, 'INR', 'expense', 'cat_1', 'acc_1', NULL, NULL, NULL, NULL,"
         "  'Dinner, \"team\"', 'food', NULL),"
         "('txn_2', 'b1', '2026-04-02', 5, 'INR', 'expense', NULL, 'acc_2', NULL, 'loan_1', NULL, NULL, NULL, NULL,"
         "  NULL),"
         "('txn_3', 'b1', '2026-04-03', 100, 'INR', 'income', NULL, 'acc_1', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
         "('txn_4', 'b1', '2026-04-04', 100, 'INR', 'expense', NULL, 'acc_1', NULL, NULL, NULL, NULL, NULL, NULL, 1),"
         "('txn_5', 'b2', '2026-04-05', 100, 'INR', 'expense', NULL, 'acc_1', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // The lock is held only until open returns, which lets the command take the connection
    // afterwards.
    auto slot = state_.connection.lock();
    ASSERT_TRUE(slot);
    **slot = Connection(raw);
  }

  static void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    // A failed ASSERT leaves only this helper, not the function that called it, and it needs a
    // function that returns void.
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
  }

  // The default parameters bind $1, $2 and $3 in that order: book, type and row limit. The lookup
  // lists know only acc_1 and cat_1, so a row of acc_2 gets an empty name and kind.
  Json args(const fs::path& path, const char* sql = kListSql, Json params = Json::array({"b1", "expense", 100000})) {
    return Json{{"path", path.string()},
                {"sql", sql},
                {"params", std::move(params)},
                {"accounts", Json::array({Json{{"id", "acc_1"}, {"name", "Savings"}, {"kind", "bank"}}})},
                {"categories", Json::array({Json{{"id", "cat_1"}, {"name", "Food"}, {"kind", "expense"}}})}};
  }

  // "ok" or "error: {text}".
  std::string run(const Json& call_args) {
    // Stays as the result if the callback is not called, so a missing answer cannot pass for "ok".
    std::string answer = "<no answer>";
    const bool known = dispatch_command(table_, &state_, "export_transactions_csv", call_args,
                                        [&](const CommandOutcome& out) { answer = out ? "ok" : "error: " + out.error(); });
    return known ? answer : "<unknown command>";
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::size_t transactions() {
    auto slot = state_.connection.lock();
    std::string out;
    EXPECT_TRUE(select_rows((**slot)->get(), "SELECT id FROM transaction_", Json::array(), out));
    // Counts rows by their opening braces: one object per row, and none of the ids holds a brace.
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '{'));
  }

  fs::path dir_;
  StorageState state_;
  CommandTable table_;
};

TEST_F(ExportTransactionsCsv, WritesTheRowsTheBoundFiltersSelectAsTheFile) {
  open();
  const fs::path file = dir_ / "out.csv";
  ASSERT_EQ(run(args(file)), "ok");
  // txn_2 comes first because the statement sorts by date downwards. Its account is not in the
  // lookup list and it has no category, hence the run of empty fields up to loan_1. The notes of
  // txn_1 hold a comma and quotes, so they are quoted and each inner quote is doubled.
  EXPECT_EQ(read(file), std::string(kTransactionCsvHeader) +
                            "\r\ntxn_2,2026-04-02,expense,5,0.05,INR,acc_2,,,,,,,loan_1,,,,"
                            "\r\ntxn_1,2026-04-01,expense,284500,2845.00,INR,acc_1,Savings,bank,cat_1,Food,expense,,,,,"
                            "\"Dinner, \"\"team\"\"\",food");

  // A filter's value is a value, never SQL: text that reads as SQL matches nothing.
  ASSERT_EQ(run(args(file, kListSql, Json::array({"b1", "expense' OR '1'='1", 100000}))), "ok");
  // An export that selects nothing still succeeds and replaces the rows of the first export with
  // the header alone.
  EXPECT_EQ(read(file), std::string(kTransactionCsvHeader));
}

TEST_F(ExportTransactionsCsv, RefusesWhatWriteTextFileRefusesAndWritesNothing) {
  // The path is judged only after the rows are read, so without an open database these calls would
  // answer "database is locked".
  open();
  const fs::path inside = dir_ / "data" / "out.csv";
  EXPECT_EQ(run(args(inside)), std::string("error: ") + kInsideDataFolder);
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_EQ(run(args("  ")), "error: no file path provided");
}

TEST_F(ExportTransactionsCsv, RefusesTheDataFolderReachedThroughALink) {
  open();
  const fs::path inside = dir_ / "data" / "out.csv";
  // The path's own text lies outside the data folder; only following the link shows where the file
  // would land.
  fs::create_symlink(dir_ / "data", dir_ / "link");
  EXPECT_EQ(run(args(dir_ / "link" / "out.csv")), std::string("error: ") + kInsideDataFolder);
  EXPECT_FALSE(fs::exists(inside));
}

TEST_F(ExportTransactionsCsv, FailsWithASentenceAndLeavesAnEarlierFileWhole) {
  const fs::path file = dir_ / "out.csv";
  { std::ofstream(file) << "earlier"; }
  // No connection has been opened yet, and the command reports that in these words.
  EXPECT_EQ(run(args(file)), "error: database is locked");
  open();
  struct Case {
    Json call;
    std::string error;
  };
  // Each call fails while the rows are read, before the file is touched. The first statement gives
  // id, so date is the first name it lacks in the order of kColumnNames. The count case binds one
  // value where three are wanted. An amount of 1.5 is refused rather than cut to 1, and DELETE
  // with RETURNING is refused although it gives rows like a SELECT.
  const Case cases[] = {
      {args(file, "SELECT id FROM transaction_", Json::array()),
       "the export's statement gives no column named date"},
      {args(file, "SELECT * FROM nowhere", Json::array()), "no such table: nowhere"},
      {args(file, kListSql, Json::array({"b1"})), wrong_parameter_count_text(1, 3)},
      {args(file,
            "SELECT id, date, type, 1.5 AS amountMinor, currency_code AS currencyCode, account_id AS accountId, "
            "category_id AS categoryId, NULL AS transferAccountId, NULL AS loanId, NULL AS investmentId, "
            "NULL AS recurrenceId, notes, tags FROM transaction_",
            Json::array()),
       "the transaction txn_1 has an amount that is not a whole number of paise"},
      {args(file, "DELETE FROM transaction_ RETURNING id", Json::array()), kReadOnlyStatement},
      {args(file, "SELECT 1; DELETE FROM transaction_", Json::array()), kSeveralStatements},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.call), "error: " + c.error) << c.call.dump();
  // One look after the loop is enough: if any of the calls had written, the earlier text would be
  // gone.
  EXPECT_EQ(read(file), "earlier");
  // Counts the whole table, including the deleted row and the other book's row.
  EXPECT_EQ(transactions(), 5u) << "no statement changed the book";
}

TEST_F(ExportTransactionsCsv, RefusesMalformedLookupsWithTheArgumentText) {
  open();
  auto call = args(dir_ / "out.csv");
  // The name is present but is a number. The error says "map" because it describes the whole list
  // item, not the member at fault.
  call["accounts"] = Json::array({Json{{"id", "acc_1"}, {"name", 5}, {"kind", "bank"}}});
  EXPECT_EQ(run(call), "error: invalid args `accounts` for command `export_transactions_csv`: invalid type: map, "
                       "expected an object with the strings id, name and kind");
  call.erase("categories");
  // An empty list is a valid argument, so the call gets past accounts and fails on the key that
  // was erased.
  call["accounts"] = Json::array();
  EXPECT_EQ(run(call), "error: invalid args `categories` for command `export_transactions_csv`: command "
                       "export_transactions_csv missing required key categories");
}

}  // namespace
}  // namespace varnel
