/*
 * Builds the fixtures the backup tests share: temporary folders, a keyed database held in a
 * StorageState, and known contents to compare. A LiveStore owns its folder and opens the database
 * inside it; a test then passes db() to seed_books and reads the result back with dump_all. Backup
 * files are checked by another route, open_with_passphrase, which keys the file by hand. Setup
 * that cannot go on throws, while the query and open helpers record a test failure and return.
 */
#include "backup/backup_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "bridge/path_text.h"
#include "bridge/test_os.h"
#include "storage/database.h"

namespace varnel::test {

namespace fs = std::filesystem;

// root_ is the unique folder and path_ the one tests work in. With leaf "data" path_ is
// root_/data, which leaves room beside it for files that must lie outside the data folder; with an
// empty leaf the two are the same.
ScratchDir::ScratchDir(const std::string& leaf) {
  root_ = make_scratch_folder("varnel-backup-");
  // value() throws when the leaf cannot be turned into a path, so a bad name stops the test here.
  path_ = leaf.empty() ? root_ : root_ / path_from_utf8(leaf).value();
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the whole test process.
  std::error_code ec;
  // Removing root_ and not path_ also clears what was written beside the data folder, such as
  // files placed through LiveStore::outside.
  fs::remove_all(root_, ec);
}

// dir is declared before state, so it is built first and destroyed last: the StorageState goes
// away before its folder is deleted. Keep that member order.
LiveStore::LiveStore(const std::string& folder_name) : dir(folder_name), state(std::make_unique<StorageState>()) {
  state->db_path = dir / "varnel.db";
  state->key_file_path = dir / "varnel.portable.json";
  // The same key opens the database and fills current_key below, so the state describes the
  // connection it holds.
  auto opened = open_database(state->db_path, kLiveKey);
  // A throw, because gtest's fatal assertions return from the function and cannot be used in a
  // constructor.
  if (!opened) throw std::runtime_error("open_database failed: " + opened.error());
  **state->connection.lock() = std::move(*opened);
  **state->current_key.lock() = SecretText(kLiveKey);
}

// The lock ends when this returns, so the pointer is good only while the slot keeps that
// connection. Fetch it again after anything that may replace or close the database. Null means the
// slot gave no lock or holds no connection.
sqlite3* LiveStore::db() {
  auto slot = state->connection.lock();
  return slot && (**slot).has_value() ? (**slot)->get() : nullptr;
}

namespace {

// Each value as "{type}:{text}", so 9 and 9.0 and '9' stay apart.
std::vector<std::string> typed_rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves stmt null, so the early return has nothing to finalize. The failure is
  // non-fatal: the caller gets an empty list and the test goes on, marked as failed.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i > 0) row += '|';
      // The type must be read before the text: sqlite3_column_text may convert the value in place,
      // after which its reported type is undefined. Integer 9 gives "1:9", real 9.0 gives "2:9.0"
      // and text '9' gives "3:9".
      row += std::to_string(sqlite3_column_type(stmt, i)) + ":";
      const auto* text = sqlite3_column_text(stmt, i);
      // SQL NULL comes back as a null pointer and is written "5:NULL", distinct from the text
      // 'NULL', which is "3:NULL".
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace

// Tables go by name and rows by rowid, so two dumps can be compared with ==. The same rows
// inserted in another order therefore count as different.
std::vector<std::string> dump_all(sqlite3* db) {
  std::vector<std::string> out;
  for (const auto& table :
       rows(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
    // Double quotes make the table name an identifier even if it is a keyword. The table needs a
    // rowid, so one declared WITHOUT ROWID would fail here.
    for (auto& row : typed_rows(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid")) {
      out.push_back(table + ": " + row);
    }
  }
  // The schema version is not in any table, so it is added as a last entry; databases with equal
  // rows but different versions then differ.
  out.push_back("user_version " + one(db, "PRAGMA user_version"));
  return out;
}

std::unique_ptr<OpenedFile> open_with_passphrase(const fs::path& path, const std::string& passphrase, bool writable) {
  auto file = std::make_unique<OpenedFile>();
  // Neither mode has SQLITE_OPEN_CREATE, so a missing file is an error and is not created empty.
  // The handle goes straight into OpenedFile, whose destructor closes it even when opening fails.
  if (sqlite3_open_v2(path_text(path).c_str(), &file->db, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
  }
  // The quoted form on purpose: a file written with a bound passphrase must open with it too.
  std::string quoted;
  // A quote inside an SQL literal is doubled: it's becomes it''s.
  for (char c : passphrase) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  // The key has to be set before anything reads the file, so this is the first statement on the
  // connection.
  exec(file->db, "PRAGMA key = '" + quoted + "'");
  return file;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  // Binary mode stops newline translation on Windows, and trunc replaces earlier contents. The
  // string's own length is written, zero bytes included.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// References from other books into Old go to acc_old_bank (loan_home_lost, rec_home_lost,
// txn_home_lost, lend_trav_asha) and cat_old_misc (cat_shop_sales, rec_home_lost, txn_home_mixed).
// acc_home_gone is different: soft-deleted, but in the same book as the rows that name it.
// txn_home_mixed fills every optional reference at once. cat_home_grocery is inserted before its
// parent cat_home_food and linked by the UPDATE, so a child precedes its parent in row order.
void seed_books(sqlite3* db) {
  // Tables are filled parents first, ending with loan_schedule after the transactions it names.
  // The row timestamps run from 1 to 69 without repeats, so a swapped or altered one shows in a
  // dump. The car loan's figures agree: 50000000 at 8.5% a year is 354167 interest for a month,
  // 1025866 - 354167 = 671699 principal, leaving 49328301.
  exec(db, R"sql(
INSERT INTO book (id, name, kind, base_currency, created_at, updated_at, deleted_at) VALUES
  ('book_home', 'Home', 'personal', 'INR', 1, 2, NULL),
  ('book_shop', 'Shop''s', 'business', 'INR', 3, 4, NULL),
  ('book_trav', 'Travel', 'personal', 'INR', 5, 6, NULL),
  ('book_old', 'Old', 'personal', 'INR', 7, 8, 9);

INSERT INTO account (id, book_id, name, kind, opening_balance_minor, currency_code, archived,
                     created_at, updated_at, deleted_at) VALUES
  ('acc_home_bank', 'book_home', 'HDFC', 'bank', 100000, 'INR', 0, 10, 11, NULL),
  ('acc_home_gone', 'book_home', 'Old wallet', 'wallet', -2500, 'INR', 1, 12, 13, 14),
  ('acc_shop_cash', 'book_shop', 'Till', 'cash', 0, 'INR', 0, 15, 16, NULL),
  ('acc_trav_card', 'book_trav', 'Card', 'card', 0, 'INR', 0, 17, 18, NULL),
  ('acc_old_bank', 'book_old', 'Closed bank', 'bank', 500, 'INR', 0, 19, 20, NULL);

INSERT INTO category (id, book_id, name, kind, color, icon, parent_id, created_at, updated_at, deleted_at) VALUES
  ('cat_old_misc', 'book_old', 'Misc', 'expense', NULL, NULL, NULL, 21, 22, NULL),
  ('cat_home_grocery', 'book_home', 'Grocery', 'expense', 'green', 'cart', NULL, 23, 24, NULL),
  ('cat_home_food', 'book_home', 'Food', 'expense', 'red', NULL, NULL, 25, 26, NULL),
  ('cat_shop_sales', 'book_shop', 'Sales', 'income', NULL, NULL, 'cat_old_misc', 27, 28, 29);
UPDATE category SET parent_id = 'cat_home_food' WHERE id = 'cat_home_grocery';

INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                  emi_minor, revolving, currency_code, status, created_at, updated_at, deleted_at) VALUES
  ('loan_home_car', 'book_home', 'acc_home_bank', 'Car loan', 'auto', 50000000, 8.5, 60, '2024-01-05',
   1025866, 0, 'INR', 'active', 30, 31, NULL),
  ('loan_home_lost', 'book_home', 'acc_old_bank', 'Lost loan', 'personal', 100000, 12, 12, '2024-02-01',
   8885, 0, 'INR', 'closed', 32, 33, NULL);

INSERT INTO investment (id, book_id, name, kind, allocation_target_pct, current_value_minor, value_updated_at,
                        currency_code, created_at, updated_at, deleted_at, cost_basis_minor) VALUES
  ('inv_home_mf', 'book_home', 'Index fund', 'index', 40, 250000, 99, 'INR', 34, 35, NULL, 200000);

INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, weekday_mask, start_date, end_date, rrule,
                        created_at, updated_at, deleted_at, template_account_id, template_category_id,
                        template_amount_minor, template_type, template_notes, template_transfer_account_id) VALUES
  ('rec_home_rent', 'book_home', 'monthly', 1, 5, NULL, '2024-01-05', NULL, 'FREQ=MONTHLY;BYMONTHDAY=5',
   36, 37, NULL, 'acc_home_bank', 'cat_home_grocery', 1500000, 'transfer', 'rent', 'acc_home_gone'),
  ('rec_home_lost', 'book_home', 'weekly', 2, NULL, 3, '2024-01-01', '2024-12-31', 'FREQ=WEEKLY;INTERVAL=2',
   38, 39, NULL, 'acc_old_bank', 'cat_old_misc', 700, 'transfer', NULL, 'acc_old_bank');

INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, due_date, account_id, status,
                     notes, created_at, updated_at, deleted_at) VALUES
  ('lend_home_ravi', 'book_home', 'Ravi', 'receivable', 500000, '2024-03-01', '2024-06-01', 'acc_home_bank',
   'open', 'for the bike', 40, 41, NULL),
  ('lend_trav_asha', 'book_trav', 'Asha', 'payable', 200000, '2024-04-01', NULL, 'acc_old_bank', 'settled',
   NULL, 42, 43, NULL),
  ('lend_old_x', 'book_old', 'X', 'payable', 1, '2020-01-01', NULL, NULL, 'open', NULL, 44, 45, NULL);

INSERT INTO lending_repayment (id, lending_id, date, amount_minor, note, created_at) VALUES
  ('lrp_1', 'lend_home_ravi', '2024-04-01', 100000, 'first', 46),
  ('lrp_2', 'lend_home_ravi', '2024-05-01', 150000, NULL, 47),
  ('lrp_3', 'lend_trav_asha', '2024-05-02', 200000, 'all', 48),
  ('lrp_old', 'lend_old_x', '2020-02-01', 1, NULL, 49);

INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                          transfer_account_id, loan_id, investment_id, recurrence_id, notes, tags, attachment_path,
                          created_at, updated_at, deleted_at, lending_id) VALUES
  ('txn_home_emi', 'book_home', '2024-02-05', 1025866, 'INR', 'expense', 'cat_home_grocery', 'acc_home_bank',
   NULL, 'loan_home_car', NULL, NULL, 'emi', 'loan', NULL, 50, 51, NULL, NULL),
  ('txn_home_mixed', 'book_home', '2024-03-01', 5000, 'INR', 'transfer', 'cat_old_misc', 'acc_home_bank',
   'acc_home_gone', 'loan_home_lost', 'inv_home_mf', 'rec_home_rent', 'it''s mixed', 'a,b', '/x.pdf',
   52, 53, NULL, 'lend_home_ravi'),
  ('txn_home_lost', 'book_home', '2024-03-02', 700, 'INR', 'expense', NULL, 'acc_old_bank',
   NULL, NULL, NULL, NULL, 'lost', NULL, NULL, 54, 55, NULL, NULL),
  ('txn_home_deleted', 'book_home', '2024-03-03', 800, 'INR', 'expense', NULL, 'acc_home_gone',
   NULL, NULL, NULL, NULL, 'gone', NULL, NULL, 56, 57, 58, NULL),
  ('txn_shop_sale', 'book_shop', '2024-03-04', 9900, 'INR', 'income', 'cat_shop_sales', 'acc_shop_cash',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, 59, 60, NULL, NULL),
  ('txn_old', 'book_old', '2020-01-02', 1, 'INR', 'expense', NULL, 'acc_old_bank',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, 61, 62, NULL, NULL);

INSERT INTO loan_schedule (loan_id, period, due_date, principal_minor, interest_minor, balance_minor, paid_txn_id)
VALUES
  ('loan_home_car', 1, '2024-02-05', 671699, 354167, 49328301, 'txn_home_emi'),
  ('loan_home_car', 2, '2024-03-05', 676457, 349409, 48651844, 'txn_home_lost'),
  ('loan_home_lost', 1, '2024-03-01', 7885, 1000, 92115, NULL);

INSERT INTO to_pay (id, book_id, month, name, amount_minor, due_date, source_kind, source_account_id,
                    source_loan_id, paid, paid_on, sort, created_at, updated_at, deleted_at) VALUES
  ('top_home_card', 'book_home', '2024-03', 'Card bill', 45000, '2024-03-20', 'card', 'acc_home_bank',
   NULL, 1, '2024-03-18', 2, 63, 64, NULL),
  ('top_home_loan', 'book_home', '2024-03', 'Lost EMI', 8885, NULL, 'loan', NULL, 'loan_home_lost',
   0, NULL, 1, 65, 66, 67),
  ('top_old', 'book_old', '2020-01', 'Old item', 1, NULL, 'custom', NULL, NULL, 0, NULL, 0, 68, 69, NULL);
)sql");
}

}  // namespace varnel::test
