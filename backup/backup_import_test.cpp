#include "backup/backup_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "backup/backup_export.h"
#include "backup/backup_test_support.h"
#include "backup/snapshot.h"
#include "bridge/os_error.h"
#include "storage/database.h"
#include "storage/file_fault_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::LiveStore;
using Rows = std::vector<std::string>;

// Starts with a space because the import joins the suffix straight onto the name: "Home" becomes
// "Home (imported 05/06)".
constexpr const char* kSuffix = " (imported 05/06)";

// Each table read back with names in place of identifiers. A reference that points nowhere
// shows its raw identifier, so a dangling one cannot pass for NULL.
struct Described {
  // Serves as the key into the expected map and as the label printed when a comparison fails.
  const char* table;
  // Needs an ORDER BY on something that survives the import, such as a name or date. Rows are
  // compared as an ordered list, and new identifiers sort differently on each run.
  const char* query;
};
// Optional references use LEFT JOIN with coalesce, so NULL, a resolved name and a dangling
// identifier all print differently. Required references, such as a row's book, use a plain JOIN: a
// row whose book is missing disappears and the list comes out too short. When a column is added to
// one of these tables, add it to the query here and to the rows in expected_import, or its loss in
// an import goes unnoticed.
const std::vector<Described> kDescribed = {
    {"book", "SELECT name, kind, base_currency, created_at, updated_at, deleted_at FROM book ORDER BY name"},
    {"account",
     "SELECT b.name, a.name, a.kind, a.opening_balance_minor, a.currency_code, a.archived, a.created_at, "
     "a.updated_at, a.deleted_at FROM account a JOIN book b ON b.id = a.book_id ORDER BY a.name"},
    {"category",
     "SELECT b.name, c.name, c.kind, c.color, c.icon, coalesce(p.name, c.parent_id), c.created_at, c.updated_at, "
     "c.deleted_at FROM category c JOIN book b ON b.id = c.book_id LEFT JOIN category p ON p.id = c.parent_id "
     "ORDER BY c.name"},
    {"loan",
     "SELECT b.name, a.name, l.name, l.kind, l.principal_minor, l.interest_apr, l.tenure_months, l.start_date, "
     "l.emi_minor, l.revolving, l.currency_code, l.status, l.created_at, l.updated_at, l.deleted_at FROM loan l "
     "JOIN book b ON b.id = l.book_id JOIN account a ON a.id = l.account_id ORDER BY l.name"},
    {"loan_schedule",
     "SELECT l.name, s.period, s.due_date, s.principal_minor, s.interest_minor, s.balance_minor, "
     "coalesce(t.notes, s.paid_txn_id) FROM loan_schedule s JOIN loan l ON l.id = s.loan_id "
     "LEFT JOIN transaction_ t ON t.id = s.paid_txn_id ORDER BY l.name, s.period"},
    {"investment",
     "SELECT b.name, i.name, i.kind, i.allocation_target_pct, i.cost_basis_minor, i.current_value_minor, "
     "i.value_updated_at, i.currency_code, i.created_at, i.updated_at, i.deleted_at FROM investment i "
     "JOIN book b ON b.id = i.book_id ORDER BY i.name"},
    {"recurrence",
     "SELECT b.name, r.frequency, r.interval, r.day_of_month, r.weekday_mask, r.start_date, r.end_date, r.rrule, "
     "coalesce(ta.name, r.template_account_id), coalesce(tc.name, r.template_category_id), "
     "r.template_amount_minor, r.template_type, r.template_notes, "
     "coalesce(tt.name, r.template_transfer_account_id), r.created_at, r.updated_at, r.deleted_at "
     "FROM recurrence r JOIN book b ON b.id = r.book_id LEFT JOIN account ta ON ta.id = r.template_account_id "
     "LEFT JOIN category tc ON tc.id = r.template_category_id "
     "LEFT JOIN account tt ON tt.id = r.template_transfer_account_id ORDER BY r.rrule"},
    {"lending",
     "SELECT b.name, l.person, l.direction, l.principal_minor, l.opened_date, l.due_date, "
     "coalesce(a.name, l.account_id), l.status, l.notes, l.created_at, l.updated_at, l.deleted_at FROM lending l "
     "JOIN book b ON b.id = l.book_id LEFT JOIN account a ON a.id = l.account_id ORDER BY l.person"},
    {"lending_repayment",
     "SELECT l.person, r.date, r.amount_minor, r.note, r.created_at FROM lending_repayment r "
     "JOIN lending l ON l.id = r.lending_id ORDER BY r.date"},
    {"transaction_",
     "SELECT b.name, t.date, t.amount_minor, t.currency_code, t.type, coalesce(c.name, t.category_id), a.name, "
     "coalesce(ta.name, t.transfer_account_id), coalesce(lo.name, t.loan_id), coalesce(i.name, t.investment_id), "
     "coalesce(r.rrule, t.recurrence_id), t.notes, t.tags, t.attachment_path, t.created_at, t.updated_at, "
     "t.deleted_at, coalesce(le.person, t.lending_id) FROM transaction_ t JOIN book b ON b.id = t.book_id "
     "JOIN account a ON a.id = t.account_id LEFT JOIN category c ON c.id = t.category_id "
     "LEFT JOIN account ta ON ta.id = t.transfer_account_id LEFT JOIN loan lo ON lo.id = t.loan_id "
     "LEFT JOIN investment i ON i.id = t.investment_id LEFT JOIN recurrence r ON r.id = t.recurrence_id "
     "LEFT JOIN lending le ON le.id = t.lending_id ORDER BY t.date"},
    {"to_pay",
     "SELECT b.name, p.month, p.name, p.amount_minor, p.due_date, p.source_kind, "
     "coalesce(a.name, p.source_account_id), coalesce(l.name, p.source_loan_id), p.paid, p.paid_on, p.sort, "
     "p.created_at, p.updated_at, p.deleted_at FROM to_pay p JOIN book b ON b.id = p.book_id "
     "LEFT JOIN account a ON a.id = p.source_account_id LEFT JOIN loan l ON l.id = p.source_loan_id "
     "ORDER BY p.name"},
};

// What the seeded books look like once imported into an empty database with `suffix`.
std::map<std::string, Rows> expected_import(const std::string& suffix) {
  // The apostrophe in "Shop's" is part of the seeded name, so the tests using these rows also
  // cover quoting of copied data.
  const std::string home = "Home" + suffix, shop = "Shop's" + suffix, travel = "Travel" + suffix;
  // Rows are written as columns joined by "|", with NULL spelled out, in the order the matching
  // query returns them. Deletion counts per book, not per row: "Old wallet" carries deleted_at 14
  // and still arrives, because its book is live. A required reference into the deleted book drops
  // the row, as with "Lost loan", while an optional one turns to NULL, as with the parent of
  // "Sales" and the loan of "Lost EMI". Timestamps are carried over unchanged.
  return {
      {"book", {home + "|personal|INR|1|2|NULL", shop + "|business|INR|3|4|NULL", travel + "|personal|INR|5|6|NULL"}},
      {"account",
       {travel + "|Card|card|0|INR|0|17|18|NULL", home + "|HDFC|bank|100000|INR|0|10|11|NULL",
        home + "|Old wallet|wallet|-2500|INR|1|12|13|14", shop + "|Till|cash|0|INR|0|15|16|NULL"}},
      // Grocery keeps its parent under the new ids; Sales' parent lives in the deleted book.
      {"category",
       {home + "|Food|expense|red|NULL|NULL|25|26|NULL", home + "|Grocery|expense|green|cart|Food|23|24|NULL",
        shop + "|Sales|income|NULL|NULL|NULL|27|28|29"}},
      // "Lost loan" pays from an account of the deleted book: left out.
      {"loan", {home + "|HDFC|Car loan|auto|50000000|8.5|60|2024-01-05|1025866|0|INR|active|30|31|NULL"}},
      {"loan_schedule",
       {"Car loan|1|2024-02-05|671699|354167|49328301|emi", "Car loan|2|2024-03-05|676457|349409|48651844|NULL"}},
      {"investment", {home + "|Index fund|index|40|200000|250000|99|INR|34|35|NULL"}},
      {"recurrence",
       {home + "|monthly|1|5|NULL|2024-01-05|NULL|FREQ=MONTHLY;BYMONTHDAY=5|HDFC|Grocery|1500000|transfer|rent|"
               "Old wallet|36|37|NULL",
        home + "|weekly|2|NULL|3|2024-01-01|2024-12-31|FREQ=WEEKLY;INTERVAL=2|NULL|NULL|700|transfer|NULL|NULL|38|"
               "39|NULL"}},
      {"lending",
       {travel + "|Asha|payable|200000|2024-04-01|NULL|NULL|settled|NULL|42|43|NULL",
        home + "|Ravi|receivable|500000|2024-03-01|2024-06-01|HDFC|open|for the bike|40|41|NULL"}},
      {"lending_repayment",
       {"Ravi|2024-04-01|100000|first|46", "Ravi|2024-05-01|150000|NULL|47", "Asha|2024-05-02|200000|all|48"}},
      // The transaction paid from the deleted book's account is left out.
      {"transaction_",
       {home + "|2024-02-05|1025866|INR|expense|Grocery|HDFC|NULL|Car loan|NULL|NULL|emi|loan|NULL|50|51|NULL|NULL",
        home + "|2024-03-01|5000|INR|transfer|NULL|HDFC|Old wallet|NULL|Index fund|FREQ=MONTHLY;BYMONTHDAY=5|"
               "it's mixed|a,b|/x.pdf|52|53|NULL|Ravi",
        home + "|2024-03-03|800|INR|expense|NULL|Old wallet|NULL|NULL|NULL|NULL|gone|NULL|NULL|56|57|58|NULL",
        shop + "|2024-03-04|9900|INR|income|Sales|Till|NULL|NULL|NULL|NULL|NULL|NULL|NULL|59|60|NULL|NULL"}},
      {"to_pay",
       {home + "|2024-03|Card bill|45000|2024-03-20|card|HDFC|NULL|1|2024-03-18|2|63|64|NULL",
        home + "|2024-03|Lost EMI|8885|NULL|loan|NULL|NULL|0|NULL|1|65|66|67"}},
  };
}

// Checks the tables listed in kDescribed only. Budgets, saved searches and holding units are not
// among them and have queries in their own tests.
void expect_described(sqlite3* db, const std::map<std::string, Rows>& expected) {
  for (const auto& d : kDescribed) {
    // Adds the table name to any failure inside this pass; the comparison below would otherwise
    // not say which table differed.
    SCOPED_TRACE(d.table);
    // Uses at(), which throws when the expected map lacks a table, so a table added to kDescribed
    // without expected rows fails the test rather than being compared with nothing.
    EXPECT_EQ(test::rows(db, d.query), expected.at(d.table));
  }
}

// Table names paired with the prefix their identifiers start with. The prefix can't be derived
// from the table name, as "transaction_" with "txn_" shows. loan_schedule has no entry; its rows
// are checked through kDescribed by loan and period.
const std::vector<std::pair<std::string, std::string>> kIdPrefixes = {
    {"book", "book_"},    {"account", "acc_"},      {"category", "cat_"},
    {"loan", "loan_"},    {"investment", "inv_"},   {"recurrence", "rec_"},
    {"lending", "lend_"}, {"transaction_", "txn_"}, {"lending_repayment", "lrp_"},
    {"to_pay", "top_"}};

// Ids of `table` that are not among `known`, each checked against prefix + 24 lowercase hex.
void expect_new_ids(sqlite3* db, const std::string& table, const std::string& prefix, std::size_t count,
                    const std::string& except_ids_of = "") {
  // except_ids_of is pasted into NOT IN (...) as SQL, so it may be a subquery or a list of
  // literals. Left empty, the whole table is read, which suits a target that held no rows before
  // the import.
  const auto ids = test::rows(
      db, "SELECT id FROM " + table + (except_ids_of.empty() ? "" : " WHERE id NOT IN (" + except_ids_of + ")"));
  // A wrong count does not stop the function, so the shape of the identifiers that were found is
  // still reported.
  EXPECT_EQ(ids.size(), count) << table;
  // regex_match must cover the whole text, so extra characters at either end fail. With prefix
  // "bud_" an identifier is 4 + 24 = 28 characters long. A readable seeded identifier such as
  // "book_home" does not match. The prefix goes into the pattern unescaped, which works while
  // prefixes hold only letters and underscores.
  const std::regex shape(prefix + "[0-9a-f]{24}");
  for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, shape)) << id;
}

// Keeps the store that was backed up together with the path of the finished file, so a test can
// import the file elsewhere, or import it back into the source itself.
struct Backup {
  LiveStore source;
  fs::path file;
};

// Seeds a store and backs it up in one step. Tests that need extra rows, such as budgets or saved
// searches, build their Backup by hand, because those rows must be in the source before the file
// is written.
std::unique_ptr<Backup> seeded_backup(const std::string& passphrase = test::kPassphrase,
                                      const std::string& file_name = "seed.varnelbackup") {
  auto b = std::make_unique<Backup>();
  test::seed_books(b->source.db());
  b->file = b->source.outside(file_name);
  const auto r = backup_database(*b->source.state, b->file.string(), SecretText(passphrase));
  // GoogleTest's ASSERT macros work only in functions returning void, so a failed backup is
  // recorded here and the function goes on to return. The calling test then fails even if its own
  // checks happen to pass.
  if (!r) ADD_FAILURE() << r.error();
  return b;
}

Rows attachments(sqlite3* db) {
  // SQLite lists "temp" once a connection has used temporary tables, which says nothing about
  // attached files, so it is filtered out. With nothing left attached the answer is "main" alone.
  return test::rows(db, "SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq");
}

TEST(BackupImport, ThreeLiveBooksArriveWithEveryRowTranslated) {
  const auto backup = seeded_backup();
  LiveStore target;
  // Read before the import so the same query can be compared afterwards: the import must hand the
  // connection back with the cache size it found.
  const auto cache_size = test::one(target.db(), "PRAGMA cache_size");
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  // The answer counts books, not rows. Four books are seeded, and the deleted one, "Old", is
  // neither imported nor counted.
  EXPECT_EQ(*imported, 3);
  expect_described(target.db(), expected_import(kSuffix));
  EXPECT_EQ(test::one(target.db(), "PRAGMA cache_size"), cache_size);
  // These match the row counts in expected_import; a change to the seeded data has to be made in
  // both places.
  const std::map<std::string, std::size_t> counts = {
      {"book", 3},    {"account", 4},      {"category", 3},          {"loan", 1},  {"investment", 1}, {"recurrence", 2},
      {"lending", 2}, {"transaction_", 4}, {"lending_repayment", 3}, {"to_pay", 2}};
  for (const auto& [table, prefix] : kIdPrefixes) expect_new_ids(target.db(), table, prefix, counts.at(table));
  EXPECT_EQ(test::one(target.db(), "PRAGMA foreign_key_check"), "<no row>");
  EXPECT_EQ(attachments(target.db()), (Rows{"main"}));
  // Temporary tables last as long as the connection, so any left by the import would still be
  // there for whatever uses the connection next.
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM temp.sqlite_master"), "0");
}

// Source and target are the same database here, so every identifier in the backup is already
// taken. Copying even one unchanged would collide with the user's own row or link a new row to an
// old book.
TEST(BackupImport, BackupOfTheSameDatabaseDoublesTheLiveBooksWithNoSharedIds) {
  const auto backup = seeded_backup();
  auto& live = backup->source;
  const auto before = test::dump_all(live.db());
  const auto imported = import_database(*live.state, backup->file.string(), SecretText(test::kPassphrase), " (copy)");
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);

  // Seven names: the four seeded books, including the deleted "Old", plus three copies. "Old" has
  // no copy because deleted books stay out of the import.
  EXPECT_EQ(test::rows(live.db(), "SELECT name FROM book ORDER BY name"),
            (Rows{"Home", "Home (copy)", "Old", "Shop's", "Shop's (copy)", "Travel", "Travel (copy)"}));
  // Every row not seeded by hand carries a fresh import id; the seeded ones are untouched.
  for (const auto& [table, prefix] : kIdPrefixes) {
    const auto ids = test::rows(live.db(), "SELECT id FROM " + table);
    const std::regex fresh(prefix + "[0-9a-f]{24}");
    std::size_t fresh_count = 0;
    for (const auto& id : ids) fresh_count += std::regex_match(id, fresh) ? 1 : 0;
    // Only the number of expected rows is used, so the empty suffix passed here makes no
    // difference. For accounts, four identifiers must have the generated shape, however many
    // seeded accounts stand next to them.
    EXPECT_EQ(fresh_count, expected_import("").at(table).size()) << table;
  }
  // Each row of the earlier dump is looked up in the later one. Comparing the dumps whole would
  // fail, since the imported rows now stand among the seeded ones. The total must equal the
  // earlier row count, so one changed or missing row is enough to fail.
  std::size_t unchanged = 0;
  const auto after = test::dump_all(live.db());
  for (const auto& row : before) unchanged += std::find(after.begin(), after.end(), row) != after.end() ? 1 : 0;
  EXPECT_EQ(unchanged, before.size());
  EXPECT_EQ(test::one(live.db(), "PRAGMA foreign_key_check"), "<no row>");
}

// An apostrophe ends an SQL text literal, so the passphrase, the store's name, the backup's file
// name and the suffix all contain some. A value pasted into a statement without escaping would
// break the import here.
TEST(BackupImport, QuotesInNamesSuffixPathAndPassphraseSurvive) {
  const std::string pass = "it's 'quoted'";
  auto backup = std::make_unique<Backup>();
  test::seed_books(backup->source.db());
  LiveStore target("Ravi's 'data'");
  backup->file = target.outside("Shop's 'backup'.varnelbackup");
  ASSERT_TRUE(backup_database(*backup->source.state, backup->file.string(), SecretText(pass)).has_value());

  const std::string suffix = " (Ravi's '24)";
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(pass), suffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);
  expect_described(target.db(), expected_import(suffix));
  EXPECT_TRUE(fs::exists(target.dir / "varnel-presnapshot.db"));
}

TEST(BackupImport, SuffixIsBoundAsTextNeverRunAsSql) {
  const auto backup = seeded_backup();
  LiveStore target;
  const std::string suffix = "'); DROP TABLE book; --";
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), suffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  // Inside the SQL literal a doubled quote stands for one, so the text compared is "Home" followed
  // by the exact suffix. The answer "1" shows two things at once: the book table still exists, and
  // the suffix was stored character for character.
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM book WHERE name = 'Home' || '''); DROP TABLE book; --'"), "1");
}

TEST(BackupImport, VersionSevenBackupWithoutTransferColumnStillImports) {
  const auto backup = seeded_backup();
  {
    // The inner block ends the life of this handle before the import opens the same file.
    const auto file = test::open_with_passphrase(backup->file, test::kPassphrase, true);
    test::exec(file->db, "ALTER TABLE recurrence DROP COLUMN template_transfer_account_id; PRAGMA user_version = 7;");
  }
  LiveStore target;
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);
  // Both recurrences arrive, and the missing column reads as NULL. In the seeded source one of
  // them named "Old wallet" as its transfer account, so the NULL there comes from the altered
  // file.
  EXPECT_EQ(test::rows(target.db(), "SELECT template_transfer_account_id FROM recurrence"), (Rows{"NULL", "NULL"}));
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM transaction_"), "4");
}

// Budgets of the seeded books: Home's on Food, changed once and ended once, one deleted; the
// deleted book's on Misc, which stays out with its book.
constexpr const char* kSeedBudgets = R"sql(
INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at, deleted_at) VALUES
  ('bud_1', 'book_home', 'cat_home_food', '2025-04', 1200000, 70, 71, NULL),
  ('bud_2', 'book_home', 'cat_home_food', '2025-06', 1500000, 72, 73, NULL),
  ('bud_3', 'book_home', 'cat_home_food', '2025-09', NULL, 74, 75, NULL),
  ('bud_4', 'book_home', 'cat_home_grocery', '2025-04', 100, 76, 77, 78),
  ('bud_5', 'book_old', 'cat_old_misc', '2025-04', 500, 79, 80, NULL);
INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at) VALUES
  ('cat_home_food', 'book_home', 1, 81, 82),
  ('cat_old_misc', 'book_old', 1, 83, 84);
)sql";

// The category is matched on its book as well as its identifier, so a budget linked to another
// book's category prints a raw identifier instead of a name. The last column packs the
// identifier's prefix and length together: "bud_" and 28 characters give "bud_28".
constexpr const char* kDescribeBudgets =
    "SELECT b.name, coalesce(c.name, g.category_id), g.month, g.amount_minor, g.created_at, g.updated_at, "
    "g.deleted_at, substr(g.id, 1, 4) || length(g.id) FROM budget g JOIN book b ON b.id = g.book_id "
    "LEFT JOIN category c ON c.id = g.category_id AND c.book_id = g.book_id ORDER BY g.created_at";
// Matches the category within the same book, as the budget query does, so a rollover row still
// holding the old category identifier shows up as that identifier.
constexpr const char* kDescribeRollover =
    "SELECT b.name, coalesce(c.name, r.category_id), r.rollover, r.created_at, r.updated_at FROM budget_rollover r "
    "JOIN book b ON b.id = r.book_id LEFT JOIN category c ON c.id = r.category_id AND c.book_id = r.book_id "
    "ORDER BY r.created_at";

TEST(BackupImport, BudgetsArriveWithTheirCategoriesNewIds) {
  auto b = std::make_unique<Backup>();
  test::seed_books(b->source.db());
  test::exec(b->source.db(), kSeedBudgets);
  b->file = b->source.outside("budgets.varnelbackup");
  ASSERT_TRUE(backup_database(*b->source.state, b->file.string(), SecretText(test::kPassphrase)).has_value());
  LiveStore target;
  const auto imported = import_database(*target.state, b->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  const std::string home = std::string("Home") + kSuffix;
  // Four of the five seeded budgets arrive. The deleted one on Grocery keeps its stamp 78, and the
  // one that ends the Food budget keeps its NULL amount, which must not turn into 0. Only the
  // budget in the deleted book is left out.
  EXPECT_EQ(test::rows(target.db(), kDescribeBudgets),
            (Rows{home + "|Food|2025-04|1200000|70|71|NULL|bud_28", home + "|Food|2025-06|1500000|72|73|NULL|bud_28",
                  home + "|Food|2025-09|NULL|74|75|NULL|bud_28", home + "|Grocery|2025-04|100|76|77|78|bud_28"}));
  EXPECT_EQ(test::rows(target.db(), kDescribeRollover), (Rows{home + "|Food|1|81|82"}));
  expect_new_ids(target.db(), "budget", "bud_", 4);
  // A second import of the same file makes a second set beside the first.
  ASSERT_TRUE(import_database(*target.state, b->file.string(), SecretText(test::kPassphrase), " again").has_value());
  // Two imports of four budgets each. The rollover count below is 2 because each import creates
  // its own Food category, and the single live rollover row follows it.
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget"), "8");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget_rollover"), "2");
}

TEST(BackupImport, BackupMadeBeforeBudgetsStillImports) {
  const auto backup = seeded_backup();
  {
    const auto file = test::open_with_passphrase(backup->file, test::kPassphrase, true);
    // user_version is left as it was, so the version number gives no hint that these tables are
    // gone. The import has to cope with their absence while copying the rest.
    test::exec(file->db, "DROP TABLE budget; DROP TABLE budget_rollover;");
  }
  LiveStore target;
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget"), "0");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM category"), "3");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM temp.sqlite_master"), "0");
}

TEST(BackupImport, RevertRemovesTheImportedBudgets) {
  auto b = std::make_unique<Backup>();
  test::seed_books(b->source.db());
  test::exec(b->source.db(), kSeedBudgets);
  b->file = b->source.outside("budgets.varnelbackup");
  ASSERT_TRUE(backup_database(*b->source.state, b->file.string(), SecretText(test::kPassphrase)).has_value());
  LiveStore target;
  const auto before = test::dump_all(target.db());
  ASSERT_TRUE(import_database(*target.state, b->file.string(), SecretText(test::kPassphrase), kSuffix).has_value());
  // Confirms that budgets were really there before the revert; without this, the zeros that follow
  // would also pass if the import had skipped them.
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget"), "4");
  ASSERT_TRUE(revert_to_snapshot(*target.state).has_value());
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget"), "0");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM budget_rollover"), "0");
  // The full dump also catches leftovers in tables the two counts don't look at.
  EXPECT_EQ(test::dump_all(target.db()), before);
}

// Saved searches of the seeded books: Home's naming an account and a category, one whose words
// merely look like an identifier, a deleted one; the deleted book's, which stays out with it.
constexpr const char* kSeedSavedSearches = R"sql(
INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at, deleted_at) VALUES
  ('srch_1', 'book_home', 'Food at HDFC', '?account=acc_home_bank&category=cat_home_food&children=1', 90, 91, NULL),
  ('srch_2', 'book_home', 'Words', '?q=cat_home_food+account%3Dacc_home_bank&min=10', 92, 93, NULL),
  ('srch_3', 'book_home', 'Groceries', '?category=cat_home_grocery', 94, 95, 96),
  ('srch_4', 'book_old', 'Misc', '?category=cat_old_misc', 97, 98, NULL);
)sql";

TEST(BackupImport, SavedSearchesArriveNamingTheNewAccountsAndCategories) {
  auto b = std::make_unique<Backup>();
  test::seed_books(b->source.db());
  test::exec(b->source.db(), kSeedSavedSearches);
  b->file = b->source.outside("searches.varnelbackup");
  ASSERT_TRUE(backup_database(*b->source.state, b->file.string(), SecretText(test::kPassphrase)).has_value());
  LiveStore target;
  const auto before = test::dump_all(target.db());
  const auto imported = import_database(*target.state, b->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();

  const std::string home = std::string("Home") + kSuffix;
  // Finds the new identifier by row name and book name, since it is random and can't be written
  // into the expected text. Names are pasted between quotes, which works because the names used
  // here and kSuffix contain no apostrophe.
  const auto id_of = [&](const std::string& table, const std::string& name) {
    return test::one(target.db(), "SELECT x.id FROM " + table + " x JOIN book b ON b.id = x.book_id WHERE x.name = '" +
                                      name + "' AND b.name = 'Home" + kSuffix + "'");
  };
  // Identifiers are replaced only where they are the value of the account or category parameter.
  // The "Words" search contains the same identifiers inside its q text, so its filter must come
  // through unchanged; a plain search and replace over the whole filter would damage it. The
  // deleted search arrives too, with its stamp 96.
  EXPECT_EQ(test::rows(target.db(),
                       "SELECT b.name, s.name, s.filter, s.created_at, s.updated_at, s.deleted_at FROM saved_search s "
                       "JOIN book b ON b.id = s.book_id ORDER BY s.created_at"),
            (Rows{home + "|Food at HDFC|?account=" + id_of("account", "HDFC") +
                      "&category=" + id_of("category", "Food") + "&children=1|90|91|NULL",
                  home + "|Words|?q=cat_home_food+account%3Dacc_home_bank&min=10|92|93|NULL",
                  home + "|Groceries|?category=" + id_of("category", "Grocery") + "|94|95|96"}));
  expect_new_ids(target.db(), "saved_search", "srch_", 3);
  EXPECT_EQ(test::one(target.db(), "PRAGMA foreign_key_check"), "<no row>");

  ASSERT_TRUE(revert_to_snapshot(*target.state).has_value());
  // The revert has to take out the saved searches along with the books they belong to.
  EXPECT_EQ(test::dump_all(target.db()), before);
}

TEST(BackupImport, BackupMadeBeforeSavedSearchesStillImports) {
  const auto backup = seeded_backup();
  {
    const auto file = test::open_with_passphrase(backup->file, test::kPassphrase, true);
    // Only the table is dropped and user_version stays the same, so its absence shows in the
    // schema alone.
    test::exec(file->db, "DROP TABLE saved_search;");
  }
  LiveStore target;
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM saved_search"), "0");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM temp.sqlite_master"), "0");
}

// Units of the seeded transactions: Home's contribution (imported), one on a transaction whose
// account stays out, and the deleted book's, which stays out with it.
constexpr const char* kSeedHoldingUnits = R"sql(
INSERT INTO holding_units (txn_id, book_id, units_e4, created_at, updated_at, deleted_at) VALUES
  ('txn_home_mixed', 'book_home', 1234567, 100, 101, NULL),
  ('txn_home_lost', 'book_home', 10000, 102, 103, NULL),
  ('txn_old', 'book_old', 5, 104, 105, 106);
)sql";

TEST(BackupImport, UnitsArriveOnTheirTransactionsNewIds) {
  auto b = std::make_unique<Backup>();
  test::seed_books(b->source.db());
  test::exec(b->source.db(), kSeedHoldingUnits);
  b->file = b->source.outside("units.varnelbackup");
  ASSERT_TRUE(backup_database(*b->source.state, b->file.string(), SecretText(test::kPassphrase)).has_value());
  LiveStore target;
  const auto before = test::dump_all(target.db());
  const auto imported = import_database(*target.state, b->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  // Of three seeded rows one arrives: the second belongs to a transaction that is itself left out,
  // the third to the deleted book. The third column compares the book of the units with the book
  // of their transaction and prints 1 when they agree.
  EXPECT_EQ(test::rows(target.db(),
                       "SELECT b.name, t.notes, t.book_id = u.book_id, u.units_e4, u.created_at, u.updated_at, "
                       "u.deleted_at FROM holding_units u JOIN transaction_ t ON t.id = u.txn_id "
                       "JOIN book b ON b.id = u.book_id"),
            (Rows{std::string("Home") + kSuffix + "|it's mixed|1|1234567|100|101|NULL"}));
  EXPECT_EQ(test::one(target.db(), "PRAGMA foreign_key_check"), "<no row>");
  ASSERT_TRUE(revert_to_snapshot(*target.state).has_value());
  EXPECT_EQ(test::dump_all(target.db()), before);
}

TEST(BackupImport, BackupMadeBeforeUnitsStillImports) {
  const auto backup = seeded_backup();
  {
    const auto file = test::open_with_passphrase(backup->file, test::kPassphrase, true);
    test::exec(file->db, "DROP TABLE holding_units;");
  }
  LiveStore target;
  const auto imported = import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(*imported, 3);
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM holding_units"), "0");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM transaction_"), "4");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM temp.sqlite_master"), "0");
}

TEST(BackupImport, SafetySnapshotHoldsThePreImportStateUnderTheLiveKey) {
  const auto backup = seeded_backup();
  LiveStore target;
  // Gives the target a book of its own, so the snapshot has something to hold besides empty
  // tables.
  test::exec(target.db(),
             "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', "
             "'personal', 1, 1)");
  const auto before = test::dump_all(target.db());
  ASSERT_TRUE(
      import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix).has_value());

  // Opens the snapshot with the live database's key rather than the backup's passphrase; a
  // snapshot written under any other key would fail at this step.
  auto snapshot = open_database(target.dir / "varnel-presnapshot.db", test::kLiveKey);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  EXPECT_EQ(test::dump_all(snapshot->get()), before);
}

// One refused import: how to produce the file, the passphrase to try, and the exact error text
// expected.
struct BadImport {
  const char* name;
  // Called inside the loop, just before its import, so a file is altered or created only when its
  // case runs. The shared backup is passed in, and cases that build their own file ignore it.
  std::function<std::string(const Backup&)> make_file;  // answers the path to import
  std::string passphrase;
  std::string message;
};

TEST(BackupImport, BadInputIsRefusedAndImportsNothing) {
  const auto backup = seeded_backup();
  const fs::path dir = backup->source.dir.path();
  // Works on a copy so the shared backup stays intact for later cases. The amount cases all reuse
  // one file name, so each must start again from a fresh copy or it would inherit the previous
  // case's damage.
  auto altered_copy = [&](const std::string& name, const std::string& sql) {
    const fs::path copy = dir / name;
    // Removed first: the mingw library's copy_file refuses to overwrite even when told to.
    fs::remove(copy);
    fs::copy_file(backup->file, copy);
    const auto file = test::open_with_passphrase(copy, test::kPassphrase, true);
    test::exec(file->db, sql);
    return copy.string();
  };
  // A wrong passphrase, a text file and an unencrypted database share one message, while an empty
  // file has its own: SQLite treats a file of zero bytes as a valid empty database. The lambdas
  // capture local variables by reference, so this list can't outlive the test function.
  std::vector<BadImport> cases = {
      {"blank path", [](const Backup&) { return std::string(" \t "); }, test::kPassphrase, "no backup file chosen"},
      {"empty passphrase", [](const Backup& b) { return b.file.string(); }, "", "passphrase required"},
      {"wrong passphrase", [](const Backup& b) { return b.file.string(); }, "another passphrase",
       "Wrong passphrase, or this file is not a valid Varnel backup."},
      {"not a database",
       [&](const Backup&) {
         test::write_bytes(dir / "notes.txt", std::string(4096, 'x'));
         return (dir / "notes.txt").string();
       },
       test::kPassphrase, "Wrong passphrase, or this file is not a valid Varnel backup."},
      {"unencrypted database",
       [&](const Backup&) {
         sqlite3* plain = nullptr;
         sqlite3_open(path_text(dir / "plain.db").c_str(), &plain);
         test::exec(plain, "CREATE TABLE book (id TEXT PRIMARY KEY); INSERT INTO book VALUES ('b');");
         sqlite3_close(plain);
         return (dir / "plain.db").string();
       },
       test::kPassphrase, "Wrong passphrase, or this file is not a valid Varnel backup."},
      {"empty file",
       [&](const Backup&) {
         test::write_bytes(dir / "empty.varnelbackup", "");
         return (dir / "empty.varnelbackup").string();
       },
       test::kPassphrase, "this file is not a Varnel backup"},
      {"path that does not exist", [&](const Backup&) { return (dir / "missing.varnelbackup").string(); },
       test::kPassphrase, "could not open backup: " + os_error_text(2)},  // ENOENT; ERROR_FILE_NOT_FOUND
      {"folder that cannot be opened", [&](const Backup&) { return dir.string(); }, test::kPassphrase,
       "could not open backup: unable to open database: " + dir.string()},
      {"newer schema version",
       [&](const Backup&) { return altered_copy("v9.varnelbackup", "PRAGMA user_version = 9"); }, test::kPassphrase,
       "backup is from a newer version of Varnel; update the app, then import"},
      {"made before the lending tables",
       [&](const Backup&) {
         // Repayments go before the lending rows they refer to. The expected message names "bk",
         // the schema name under which the backup is attached, so renaming it in the import
         // changes this text.
         return altered_copy("v4.varnelbackup",
                             "DROP TABLE lending_repayment; DROP TABLE to_pay; DROP TABLE lending; "
                             "PRAGMA user_version = 4");
       },
       test::kPassphrase, "import failed: no such table: bk.lending"},
  };
  // Amounts the page could not hold exactly, and budgets the form never writes: the whole backup
  // is refused before anything is copied.
  const std::pair<const char*, const char*> unreadable[] = {
      {"a transaction beyond 2^53 - 1 paise",
       "UPDATE transaction_ SET amount_minor = 9007199254740992 WHERE rowid = (SELECT min(rowid) FROM transaction_)"},
      {"an opening balance at the 64-bit floor", "UPDATE account SET opening_balance_minor = -9223372036854775808"},
      {"a fraction of a paisa", "UPDATE transaction_ SET amount_minor = 12.5"},
      {"a negative budget",
       "INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at) "
       "SELECT 'bud_x', book_id, id, '2025-04', -100, 1, 1 FROM category LIMIT 1"},
      {"a budget of fractional paise stored as real",
       "INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at) "
       "SELECT 'bud_x', book_id, id, '2025-04', 1200.5, 1, 1 FROM category LIMIT 1"},
  };
  // The first amount, 9007199254740992, is 2^53, exactly one above the largest accepted value. The
  // opening balance is the lowest 64-bit integer, which has no positive counterpart, so a range
  // check through SQLite's abs() would raise an overflow error instead of this refusal. The budget
  // of -100 is whole and small and is refused for its sign alone. The SQL pointer is captured by
  // value, so each case keeps its own statement.
  for (const auto& [name, sql] : unreadable) {
    cases.push_back({name, [&, sql](const Backup&) { return altered_copy("amounts.varnelbackup", sql); },
                     test::kPassphrase, std::string(kUnreadableAmounts)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case keeps one failure from hiding or causing another, and lets the
    // file check at the end expect the database alone.
    LiveStore target;
    test::exec(target.db(),
               "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', "
               "'personal', 1, 1)");
    const auto before = test::dump_all(target.db());
    const std::string path = c.make_file(*backup);
    const auto r = import_database(*target.state, path, SecretText(c.passphrase), kSuffix);
    // Stops here if the import succeeded, because error() may not be read from a result that holds
    // a value.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.message);
    // Covers failures at any stage, including those that happen after copying could have begun,
    // such as the missing lending table.
    EXPECT_EQ(test::dump_all(target.db()), before);
    EXPECT_EQ(attachments(target.db()), (Rows{"main"}));
    EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM temp.sqlite_master"), "0");
    // A failed import leaves the safety snapshot as it found it: here, none.
    EXPECT_EQ(test::names_in(target.dir.path()), std::set<std::string>{"varnel.db"});
  }
  // SQLite creates a missing file by default when it opens a database, so a mistyped path could
  // leave an empty file behind. The import must not do that.
  EXPECT_FALSE(fs::exists(dir / "missing.varnelbackup"));
}

TEST(BackupImport, LockedStorageIsRefused) {
  const auto backup = seeded_backup();
  StorageState locked;
  // Only the path is set and no database is opened. The backup file and passphrase are both good,
  // so the refusal can come only from the state of the storage.
  locked.db_path = backup->source.dir / "other" / "varnel.db";
  const auto r = import_database(locked, backup->file.string(), SecretText(test::kPassphrase), kSuffix);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "database is locked");
}

// Undo after a failed import must still undo the last import that succeeded.
TEST(BackupImport, FailedImportKeepsTheSnapshotOfTheImportBeforeIt) {
  const auto backup = seeded_backup();
  LiveStore target;
  // Taken before the first import, this is the state an undo must still lead back to after both
  // failed attempts.
  const auto before_first = test::dump_all(target.db());
  ASSERT_TRUE(
      import_database(*target.state, backup->file.string(), SecretText(test::kPassphrase), kSuffix).has_value());
  // Two different failures: first the right file with a wrong passphrase, then the right
  // passphrase with a file that does not exist.
  for (const char* passphrase : {"wrong passphrase", test::kPassphrase}) {
    // Compares pointers, not text. That is enough here because the second pass holds the very
    // pointer kPassphrase supplies.
    const std::string source = passphrase == test::kPassphrase ? "/no/such/backup.varnelbackup" : backup->file.string();
    const auto r = import_database(*target.state, source, SecretText(passphrase), kSuffix);
    ASSERT_FALSE(r.has_value());
  }
  auto snapshot = open_database(snapshot_path(target.state->db_path), test::kLiveKey);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  // Had a failed attempt replaced the snapshot, it would now contain the three books of the first
  // import, and an undo would no longer remove them.
  EXPECT_EQ(test::dump_all(snapshot->get()), before_first);
  // The exact set of names also shows that the failed attempts left no partial snapshot or other
  // working file next to the database.
  EXPECT_EQ(test::names_in(target.dir.path()), (std::set<std::string>{"varnel-presnapshot.db", "varnel.db"}));
}

}  // namespace
}  // namespace varnel
