#include "backup/backup_import.h"

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <system_error>

#include "backup/import_script.h"
#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "backup/snapshot.h"
#include "bridge/fail.h"
#include "storage/statement.h"
#include "storage/data_location.h"
#include "storage/schema.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWrongPassphrase = "Wrong passphrase, or this file is not a valid Varnel backup.";
constexpr const char* kUnreadable = "could not read backup (wrong passphrase or not a Varnel backup)";

constexpr const char* kDropMaps =
    "DROP TABLE IF EXISTS temp.map_book; DROP TABLE IF EXISTS temp.map_account;"
    " DROP TABLE IF EXISTS temp.map_category; DROP TABLE IF EXISTS temp.map_loan;"
    " DROP TABLE IF EXISTS temp.map_investment; DROP TABLE IF EXISTS temp.map_recurrence;"
    " DROP TABLE IF EXISTS temp.map_lending; DROP TABLE IF EXISTS temp.map_txn;"
    " DROP VIEW IF EXISTS temp.bk_recurrence_transfer; DROP VIEW IF EXISTS temp.bk_budget;"
    " DROP VIEW IF EXISTS temp.bk_budget_rollover; DROP VIEW IF EXISTS temp.bk_saved_search;"
    " DROP VIEW IF EXISTS temp.bk_holding_units;";

// The destination account of a recurring transfer arrived with the last schema version; older
// backups lack the column, and the script reads it only through this view.
constexpr const char* kTransferColumnProbe =
    "SELECT count(*) FROM pragma_table_info('recurrence', 'bk') WHERE name = 'template_transfer_account_id'";
constexpr const char* kTransferView =
    "CREATE TEMP VIEW bk_recurrence_transfer AS"
    " SELECT id AS old_id, template_transfer_account_id AS account_old_id FROM bk.recurrence";
constexpr const char* kNoTransferView =
    "CREATE TEMP VIEW bk_recurrence_transfer AS SELECT NULL AS old_id, NULL AS account_old_id WHERE 0";

// The budget tables are made at open, outside the numbered versions, so a backup of any version
// may lack them; the script reads them only through these views.
constexpr const char* kBudgetTablesProbe =
    "SELECT count(*) FROM bk.sqlite_master WHERE type = 'table' AND name IN ('budget', 'budget_rollover')";
constexpr const char* kBudgetViews =
    "CREATE TEMP VIEW bk_budget AS SELECT book_id, category_id, month, amount_minor, created_at, updated_at,"
    " deleted_at FROM bk.budget;"
    " CREATE TEMP VIEW bk_budget_rollover AS SELECT book_id, category_id, rollover, created_at, updated_at"
    " FROM bk.budget_rollover;";
constexpr const char* kNoBudgetViews =
    "CREATE TEMP VIEW bk_budget AS SELECT NULL AS book_id, NULL AS category_id, NULL AS month,"
    " NULL AS amount_minor, NULL AS created_at, NULL AS updated_at, NULL AS deleted_at WHERE 0;"
    " CREATE TEMP VIEW bk_budget_rollover AS SELECT NULL AS book_id, NULL AS category_id, NULL AS rollover,"
    " NULL AS created_at, NULL AS updated_at WHERE 0;";

// So is the saved searches' table.
constexpr const char* kSavedSearchProbe =
    "SELECT count(*) FROM bk.sqlite_master WHERE type = 'table' AND name = 'saved_search'";
constexpr const char* kSavedSearchView =
    "CREATE TEMP VIEW bk_saved_search AS SELECT book_id, name, filter, created_at, updated_at, deleted_at"
    " FROM bk.saved_search";
constexpr const char* kNoSavedSearchView =
    "CREATE TEMP VIEW bk_saved_search AS SELECT NULL AS book_id, NULL AS name, NULL AS filter,"
    " NULL AS created_at, NULL AS updated_at, NULL AS deleted_at WHERE 0";

// And the holdings' units.
constexpr const char* kHoldingUnitsProbe =
    "SELECT count(*) FROM bk.sqlite_master WHERE type = 'table' AND name = 'holding_units'";
constexpr const char* kHoldingUnitsView =
    "CREATE TEMP VIEW bk_holding_units AS SELECT txn_id, book_id, units_e4, created_at, updated_at, deleted_at"
    " FROM bk.holding_units";
constexpr const char* kNoHoldingUnitsView =
    "CREATE TEMP VIEW bk_holding_units AS SELECT NULL AS txn_id, NULL AS book_id, NULL AS units_e4,"
    " NULL AS created_at, NULL AS updated_at, NULL AS deleted_at WHERE 0";

// Every money column a backup may hold, and whether it may be negative. Names are fixed here,
// never read from the file.
struct MoneyColumn {
  const char* table;
  const char* column;
  bool signed_amount;
};
constexpr MoneyColumn kMoneyColumns[] = {
    {"account", "opening_balance_minor", true},
    {"loan", "principal_minor", true},
    {"loan", "emi_minor", true},
    {"investment", "cost_basis_minor", true},
    {"investment", "current_value_minor", true},
    {"recurrence", "template_amount_minor", true},
    {"lending", "principal_minor", true},
    {"transaction_", "amount_minor", true},
    {"lending_repayment", "amount_minor", true},
    {"loan_schedule", "principal_minor", true},
    {"loan_schedule", "interest_minor", true},
    {"loan_schedule", "balance_minor", true},
    {"to_pay", "amount_minor", true},
    {"budget", "amount_minor", false},
};

// Whether any row of the backup holds an amount the page could not read exactly: one that is not
// a whole number of paise within ±(2^53 − 1), or a budget below 0. NULL is no amount. A table or
// column the backup's version lacks holds none.
std::expected<bool, std::string> holds_unreadable_amounts(sqlite3* db) {
  for (const MoneyColumn& m : kMoneyColumns) {
    const auto present = query_int64(db, std::string("SELECT count(*) FROM pragma_table_info('") + m.table +
                                             "', 'bk') WHERE name = '" + m.column + "'");
    if (!present) return std::unexpected(present.error());
    if (*present == 0) continue;
    const std::string c = m.column;
    const auto bad = query_int64(db, "SELECT EXISTS (SELECT 1 FROM bk." + std::string(m.table) + " WHERE " + c +
                                         " IS NOT NULL AND NOT (typeof(" + c + ") = 'integer' AND " + c + " BETWEEN " +
                                         (m.signed_amount ? "-9007199254740991" : "0") + " AND 9007199254740991))");
    if (!bad) return std::unexpected(bad.error());
    if (*bad != 0) return true;
  }
  return false;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string attach_failure(const std::string& error) {
  const std::string text = lower(error);
  if (text.find("not a database") != std::string::npos || text.find("file is encrypted") != std::string::npos) {
    return kWrongPassphrase;
  }
  return "could not open backup: " + error;
}

// Everything between the attach and the detach.
std::expected<std::int64_t, std::string> import_attached(sqlite3* db, const std::string& name_suffix) {
  const auto version = query_int64(db, "PRAGMA bk.user_version");
  if (!version) return std::unexpected(std::string(kUnreadable));
  const auto books = query_int64(db, "SELECT count(*) FROM bk.sqlite_master WHERE type='table' AND name='book'");
  if (!books) return std::unexpected(std::string(kUnreadable));
  if (*books == 0) return std::unexpected(std::string("this file is not a Varnel backup"));
  if (*version > kSchemaVersion) {
    return std::unexpected(std::string("backup is from a newer version of Varnel; update the app, then import"));
  }

  const auto unreadable = holds_unreadable_amounts(db);
  if (!unreadable) return std::unexpected("import failed: " + unreadable.error());
  if (*unreadable) return std::unexpected(std::string(kUnreadableAmounts));

  (void)run_script(db, kDropMaps);
  // A page cache that holds the whole import: new ids are random, so index pages are touched in
  // random order, and every page that leaves a small cache is encrypted and written, then read
  // and decrypted again. Restored afterwards.
  const auto cache_pages = query_int64(db, "PRAGMA main.cache_size");
  (void)run_statement(db, "PRAGMA main.cache_size = -65536");
  const auto has_transfer = query_int64(db, kTransferColumnProbe);
  auto copied = run_statement(db, has_transfer.value_or(0) > 0 ? kTransferView : kNoTransferView);
  const auto budget_tables = query_int64(db, kBudgetTablesProbe);
  if (copied) copied = run_script(db, budget_tables.value_or(0) == 2 ? kBudgetViews : kNoBudgetViews);
  const auto saved_searches = query_int64(db, kSavedSearchProbe);
  if (copied) copied = run_statement(db, saved_searches.value_or(0) == 1 ? kSavedSearchView : kNoSavedSearchView);
  const auto holding_units = query_int64(db, kHoldingUnitsProbe);
  if (copied) copied = run_statement(db, holding_units.value_or(0) == 1 ? kHoldingUnitsView : kNoHoldingUnitsView);
  if (copied) copied = run_script(db, import_script(), {{":name_suffix", name_suffix}});
  if (cache_pages) (void)run_statement(db, "PRAGMA main.cache_size = " + std::to_string(*cache_pages));
  if (!copied) {
    (void)run_statement(db, "ROLLBACK");
    (void)run_script(db, kDropMaps);
    return std::unexpected("import failed: " + copied.error());
  }
  const std::int64_t imported = query_int64(db, "SELECT count(*) FROM temp.map_book").value_or(0);
  (void)run_script(db, kDropMaps);
  return imported;
}

}  // namespace

std::expected<std::int64_t, std::string> import_database(StorageState& storage, const std::string& src_path,
                                                         const SecretText& passphrase,
                                                         const std::string& name_suffix) {
  if (trim_unicode_text(src_path).value_or("").empty()) return std::unexpected(std::string("no backup file chosen"));
  if (passphrase.empty()) return std::unexpected(std::string("passphrase required"));
  auto slot = lock_open_connection(storage);
  if (!slot) return fail(slot.error());
  sqlite3* db = (**slot)->get();

  // The engine would make an empty file at a name that does not exist; and a whole path is never
  // read as an address, as a name beginning with "file:" would be.
  const auto chosen = path_from_utf8(src_path);
  if (!chosen) return std::unexpected("could not open backup: " + chosen.error());
  std::error_code ec;
  const fs::path source = fs::absolute(*chosen, ec);
  if (ec) return std::unexpected("could not open backup: " + os_error_text(ec.value()));
  if (fs::status(source, ec).type() == fs::file_type::not_found) {
    return std::unexpected("could not open backup: " + os_error_text(ec.value()));
  }

  if (auto snapshot = take_safety_snapshot(db, storage.db_path); !snapshot) return std::unexpected(snapshot.error());

  // Bound, not quoted into the text, like the export's attach: the same key bytes either way.
  auto imported = [&]() -> std::expected<std::int64_t, std::string> {
    if (auto r = run_statement(db, "ATTACH DATABASE ?1 AS bk KEY ?2", {path_text(source), passphrase.view()}); !r) {
      return std::unexpected(attach_failure(r.error()));
    }
    auto done = import_attached(db, name_suffix);
    (void)run_statement(db, "DETACH DATABASE bk");
    return done;
  }();
  if (imported) {
    keep_safety_snapshot(storage.db_path);
  } else {
    drop_staged_snapshot(storage.db_path);
  }
  return imported;
}

}  // namespace varnel
