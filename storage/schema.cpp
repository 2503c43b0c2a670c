/*
 * Holds the SQL that takes an empty database to the current schema, one array of statements for
 * each version, and lists the arrays in MIGRATIONS in the order they must run. The first array
 * creates each parent table before the tables that refer to it, so transaction_ comes after
 * account, category, loan, investment and recurrence. The later arrays build on the earlier ones,
 * adding columns and tables or rewriting stored values. Nothing here runs SQL: the arrays are only
 * data for the code that applies migrations.
 */
#include "storage/schema.h"

namespace varnel {
namespace {

// Released statements: never edit one. A change to the schema is a new migration at the end.

constexpr std::string_view kInitialSchema[] = {
    R"(CREATE TABLE book (
  id text NOT NULL PRIMARY KEY,
  name text NOT NULL,
  kind text NOT NULL,
  base_currency text NOT NULL DEFAULT 'INR',
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE account (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  name text NOT NULL,
  kind text NOT NULL,
  opening_balance_minor integer NOT NULL DEFAULT 0,
  currency_code text NOT NULL DEFAULT 'INR',
  archived integer NOT NULL DEFAULT 0,
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE category (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  name text NOT NULL,
  kind text NOT NULL,
  color text,
  icon text,
  parent_id text REFERENCES category(id),
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE loan (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  account_id text NOT NULL REFERENCES account(id),
  name text NOT NULL,
  kind text NOT NULL,
  principal_minor integer NOT NULL,
  interest_apr integer NOT NULL,
  tenure_months integer NOT NULL,
  start_date text NOT NULL,
  emi_minor integer NOT NULL,
  revolving integer NOT NULL DEFAULT 0,
  currency_code text NOT NULL DEFAULT 'INR',
  status text NOT NULL DEFAULT 'active',
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE loan_schedule (
  loan_id text NOT NULL REFERENCES loan(id),
  period integer NOT NULL,
  due_date text NOT NULL,
  principal_minor integer NOT NULL,
  interest_minor integer NOT NULL,
  balance_minor integer NOT NULL,
  paid_txn_id text,
  PRIMARY KEY (loan_id, period)
))",
    R"(CREATE TABLE investment (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  name text NOT NULL,
  kind text NOT NULL,
  allocation_target_pct integer,
  current_value_minor integer NOT NULL DEFAULT 0,
  value_updated_at integer,
  currency_code text NOT NULL DEFAULT 'INR',
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE recurrence (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  frequency text NOT NULL,
  interval integer NOT NULL DEFAULT 1,
  day_of_month integer,
  weekday_mask integer,
  start_date text NOT NULL,
  end_date text,
  rrule text NOT NULL,
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE transaction_ (
  id text NOT NULL PRIMARY KEY,
  book_id text NOT NULL REFERENCES book(id),
  date text NOT NULL,
  amount_minor integer NOT NULL,
  currency_code text NOT NULL DEFAULT 'INR',
  type text NOT NULL,
  category_id text REFERENCES category(id),
  account_id text NOT NULL REFERENCES account(id),
  transfer_account_id text REFERENCES account(id),
  loan_id text REFERENCES loan(id),
  investment_id text REFERENCES investment(id),
  recurrence_id text REFERENCES recurrence(id),
  notes text,
  tags text,
  attachment_path text,
  created_at integer NOT NULL,
  updated_at integer NOT NULL,
  deleted_at integer
))",
    R"(CREATE TABLE schema_meta (
  key text NOT NULL PRIMARY KEY,
  value text NOT NULL
))",
    "CREATE INDEX idx_account_book ON account(book_id)",
    "CREATE INDEX idx_category_book_kind ON category(book_id, kind)",
    "CREATE INDEX idx_loan_schedule_loan ON loan_schedule(loan_id)",
    "CREATE INDEX idx_txn_book_date ON transaction_(book_id, date)",
    "CREATE INDEX idx_txn_category ON transaction_(category_id)",
    "CREATE INDEX idx_txn_loan ON transaction_(loan_id)",
};

// ADD COLUMN puts each new column at the end of the table, after deleted_at. With no NOT NULL and
// no default, the rules already stored read NULL in all five, so a reader has to expect a rule
// without a template.
constexpr std::string_view kRecurrenceTemplates[] = {
    "ALTER TABLE recurrence ADD COLUMN template_account_id TEXT REFERENCES account(id)",
    "ALTER TABLE recurrence ADD COLUMN template_category_id TEXT REFERENCES category(id)",
    "ALTER TABLE recurrence ADD COLUMN template_amount_minor INTEGER",
    "ALTER TABLE recurrence ADD COLUMN template_type TEXT",
    "ALTER TABLE recurrence ADD COLUMN template_notes TEXT",
};

// Holdings stored before this version read NULL here, which stays distinct from a cost of 0.
constexpr std::string_view kInvestmentCostBasis[] = {
    "ALTER TABLE investment ADD COLUMN cost_basis_minor INTEGER",
};

// Folds each kind other than 'income' and 'investment' into 'expense': a category of kind
// 'transfer' becomes 'expense', and so would 'Income', as the comparison minds case. Soft-deleted
// rows change too, and updated_at is left as it was. Running it twice gives the same result.
constexpr std::string_view kCategoryKinds[] = {
    "UPDATE category SET kind = 'expense' WHERE kind NOT IN ('income', 'investment')",
};

// Each statement commits on its own, so a run can stop partway. The two CREATE statements do
// nothing when repeated, and the ALTER, for which SQLite has no IF NOT EXISTS form, stands last.
constexpr std::string_view kLending[] = {
    R"(CREATE TABLE IF NOT EXISTS lending (
  id TEXT PRIMARY KEY,
  book_id TEXT NOT NULL REFERENCES book(id),
  person TEXT NOT NULL,
  direction TEXT NOT NULL,
  principal_minor INTEGER NOT NULL,
  opened_date TEXT NOT NULL,
  due_date TEXT,
  account_id TEXT REFERENCES account(id),
  status TEXT NOT NULL DEFAULT 'open',
  notes TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
    "CREATE INDEX IF NOT EXISTS idx_lending_book ON lending(book_id)",
    "ALTER TABLE transaction_ ADD COLUMN lending_id TEXT REFERENCES lending(id)",
};

// A repayment has no book_id of its own; its book is found through lending_id, which the index
// serves. There is no deleted_at either, so these rows cannot be marked deleted as a lending can.
constexpr std::string_view kLendingRepayment[] = {
    R"(CREATE TABLE IF NOT EXISTS lending_repayment (
  id TEXT PRIMARY KEY,
  lending_id TEXT NOT NULL REFERENCES lending(id),
  date TEXT NOT NULL,
  amount_minor INTEGER NOT NULL,
  note TEXT,
  created_at INTEGER NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS idx_lending_repayment_lending ON lending_repayment(lending_id)",
};

// Only the book, month and name of an item need a value from the writer beside the two timestamps;
// amount, paid and sort start at 0. The three source columns may each be NULL.
constexpr std::string_view kToPay[] = {
    R"(CREATE TABLE IF NOT EXISTS to_pay (
  id TEXT PRIMARY KEY,
  book_id TEXT NOT NULL REFERENCES book(id),
  month TEXT NOT NULL,
  name TEXT NOT NULL,
  amount_minor INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  source_kind TEXT,
  source_account_id TEXT REFERENCES account(id),
  source_loan_id TEXT REFERENCES loan(id),
  paid INTEGER NOT NULL DEFAULT 0,
  paid_on TEXT,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
    "CREATE INDEX IF NOT EXISTS idx_to_pay_book_month ON to_pay(book_id, month)",
};

// Declared without REFERENCES, unlike template_account_id, so SQLite does not check that the
// account exists.
constexpr std::string_view kRecurrenceTransfer[] = {
    "ALTER TABLE recurrence ADD COLUMN template_transfer_account_id TEXT",
};

}  // namespace

// The names run one behind the versions: version 5 is "0004_lending". Each entry only points at
// its array above, which lives as long as the program. A new migration goes at the end with the
// next version, and the array size here and in the header and kSchemaVersion rise with it.
const std::array<Migration, 8> MIGRATIONS = {{
    {1, "initial schema", kInitialSchema},
    {2, "0001_recurrence_templates", kRecurrenceTemplates},
    {3, "0002_investment_cost_basis", kInvestmentCostBasis},
    {4, "0003_category_kinds", kCategoryKinds},
    {5, "0004_lending", kLending},
    {6, "0005_lending_repayment", kLendingRepayment},
    {7, "0006_to_pay", kToPay},
    {8, "0007_recurrence_transfer", kRecurrenceTransfer},
}};

}  // namespace varnel
