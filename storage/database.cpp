#include "storage/database.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "bridge/path_text.h"
#include "bridge/utf8.h"
#include "storage/budget_tables.h"
#include "storage/read_indexes.h"
#include "storage/report_indexes.h"
#include "storage/csv_import_table.h"
#include "storage/holding_units_table.h"
#include "storage/saved_search_table.h"
#include "storage/search_functions.h"
#include "storage/schema.h"
#include "storage/statement.h"

namespace varnel {
namespace {

using Outcome = std::expected<void, std::string>;

std::string failure(std::string_view context, std::string_view error) {
  std::string text(context);
  text.append(": ").append(error);
  return text;
}

std::string failure(std::string_view context, sqlite3* db) { return failure(context, sqlite3_errmsg(db)); }

Outcome run(sqlite3* db, std::string_view sql, std::string_view context) {
  if (auto ran = run_statement(db, sql); !ran) return std::unexpected(failure(context, ran.error()));
  return {};
}

// Reads the first column of the first row as an integer.
std::expected<std::int64_t, std::string> read_integer(sqlite3* db, std::string_view sql, std::string_view context) {
  auto value = query_int64(db, sql);
  if (!value) return std::unexpected(failure(context, value.error()));
  return *value;
}

bool is_key_hex(std::string_view key) {
  return key.size() == 64 &&
         std::ranges::all_of(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The raw-key form makes SQLCipher use the 32 bytes as they are, deriving nothing. The statement
// text holds the key, so it is wiped as soon as it has run.
Outcome apply_key(sqlite3* db, std::string_view key_hex) {
  if (!is_key_hex(key_hex)) {
    return std::unexpected(
        std::string("could not set encryption key: the key is not 64 lowercase hexadecimal characters"));
  }
  std::string sql = "PRAGMA key = \"x'";
  sql.reserve(sql.size() + key_hex.size() + 4);
  sql.append(key_hex).append("'\";");
  const auto ran = run_statement(db, sql);
  OPENSSL_cleanse(sql.data(), sql.size());
  if (!ran) return std::unexpected(failure("could not set encryption key", ran.error()));
  return {};
}

// One migration with its version step, in one transaction: a kill or a failure anywhere in it
// leaves the file at the version before, never with half of a migration and the old number
// (the next open would run the half again and fail on what is already there).
Outcome migrate_one(sqlite3* db, const Migration& migration) {
  const std::string version = std::to_string(migration.version);
  const std::string context = "migration " + version + " failed";
  if (auto begun = run(db, "BEGIN IMMEDIATE", context); !begun) return begun;
  Outcome done = {};
  for (std::string_view statement : migration.statements) {
    done = run(db, statement, context);
    if (!done) break;
  }
  if (done) done = run(db, "PRAGMA user_version = " + version + ";", "could not bump schema version");
  if (done) done = run(db, "COMMIT", context);
  if (!done && sqlite3_get_autocommit(db) == 0) (void)run_statement(db, "ROLLBACK");
  return done;
}

Outcome migrate(sqlite3* db, std::int64_t from_version) {
  for (const Migration& migration : MIGRATIONS) {
    if (from_version >= migration.version) continue;
    if (auto migrated = migrate_one(db, migration); !migrated) return migrated;
  }
  return {};
}

// The key check reads the first page: a key that decrypts it is the right one, so any failure
// other than "not a database" is the file's own fault.
std::string key_check_failure(sqlite3* db, const std::string& error) {
  if ((sqlite3_errcode(db) & 0xff) == SQLITE_CORRUPT) {
    const std::string prefix = "database is unreadable (wrong key?): ";
    return damaged_database_text(error.starts_with(prefix) ? error.substr(prefix.size()) : error);
  }
  return error;
}

}  // namespace

bool database_file_present(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
}

std::string damaged_database_text(std::string_view reason) {
  std::string text("the database file is damaged (");
  text.append(reason).append("): the key is right, but the data cannot be read; import a backup to get it back");
  return text;
}

std::expected<Connection, std::string> open_database(const std::filesystem::path& path, std::string_view key_hex) {
  const std::string file = path_text(path);
  if (!is_valid_utf8(file)) return std::unexpected(std::string("could not open database: the path is not valid Unicode"));

  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // From here on the connection is closed on every early return.
  Connection connection(raw);
  if (raw == nullptr) return std::unexpected(std::string("could not open database: out of memory"));
  if (rc != SQLITE_OK) return std::unexpected(failure("could not open database", raw));
  sqlite3_busy_timeout(raw, 5000);

  if (auto keyed = apply_key(raw, key_hex); !keyed) return std::unexpected(keyed.error());
  if (auto checked = read_integer(raw, "SELECT count(*) FROM sqlite_master", "database is unreadable (wrong key?)");
      !checked) {
    return std::unexpected(key_check_failure(raw, checked.error()));
  }
  if (auto fk = run(raw, "PRAGMA foreign_keys = ON;", "could not enable foreign keys"); !fk) {
    return std::unexpected(fk.error());
  }
  // Every page read from the file is decrypted and checked first; with the default 2 MiB cache a
  // book of 100,000 rows decrypts its indexes again on every read (the Accounts balances: 66 ms
  // against 13 ms with this cache). The connection's own memory; nothing in the file changes.
  if (auto cache = run(raw, "PRAGMA cache_size = -32768;", "could not size the page cache"); !cache) {
    return std::unexpected(cache.error());
  }
  const auto version = read_integer(raw, "PRAGMA user_version", "could not read schema version");
  if (!version) return std::unexpected(version.error());
  if (auto migrated = migrate(raw, *version); !migrated) return std::unexpected(migrated.error());
  // Without them the reads are slower but give the same answers: the data stays reachable.
  if (auto indexed = create_read_indexes(raw); !indexed) std::fprintf(stderr, "varnel: %s\n", indexed.error().c_str());
  if (auto indexed = create_report_indexes(raw); !indexed)
    std::fprintf(stderr, "varnel: %s\n", indexed.error().c_str());
  if (auto budgets = create_budget_tables(raw); !budgets) std::fprintf(stderr, "varnel: %s\n", budgets.error().c_str());
  if (auto made = create_saved_search_table(raw); !made) std::fprintf(stderr, "varnel: %s\n", made.error().c_str());
  if (auto made = create_csv_import_table(raw); !made) std::fprintf(stderr, "varnel: %s\n", made.error().c_str());
  if (auto made = create_holding_units_table(raw); !made) std::fprintf(stderr, "varnel: %s\n", made.error().c_str());
  if (auto registered = register_search_functions(raw); !registered) return std::unexpected(registered.error());
  return connection;
}

}  // namespace varnel
