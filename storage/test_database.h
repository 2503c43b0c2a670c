#pragma once
// Helpers shared by the database tests: a scratch folder, two keys and plain queries.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/path_text.h"
#include "bridge/test_os.h"
#include "storage/database.h"
#include "storage/schema.h"

namespace varnel::test {

inline constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr const char* kOtherKey = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() : path_(make_scratch_folder("varnel-db-")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / path_from_utf8(name).value(); }

 private:
  std::filesystem::path path_;
};

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Opens with open_database or fails the test.
inline Connection open_or_fail(const std::filesystem::path& path, const char* key = kKey) {
  auto db = open_database(path, key);
  if (!db) ADD_FAILURE() << "open_database failed: " << db.error();
  return db ? std::move(*db) : Connection();
}

// Runs SQL that must succeed.
inline void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
  }
  sqlite3_free(error);
}

// Every row of a query, each column as text ("NULL" for NULL), columns joined by '|'.
inline std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i > 0) row += '|';
      const auto* text = sqlite3_column_text(stmt, i);
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

// The file opened by hand with the raw key, bypassing open_database (no check, no migration).
inline Connection open_keyed_by_hand(const std::filesystem::path& path, const char* key = kKey) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(path_text(path).c_str(), &raw) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  Connection db(raw);
  exec(raw, std::string("PRAGMA key = \"x'") + key + "'\";");
  return db;
}

inline std::string one(sqlite3* db, const std::string& sql) {
  const auto all = rows(db, sql);
  return all.empty() ? std::string("<no row>") : all.front();
}

// A file as the migrations alone leave it (an older copy of the program made it).
inline void make_migrated_by_hand(const std::filesystem::path& path, const std::string& then_sql = "") {
  Connection db = open_keyed_by_hand(path);
  for (const Migration& m : MIGRATIONS) {
    for (std::string_view statement : m.statements) exec(db.get(), std::string(statement));
  }
  exec(db.get(), "PRAGMA user_version = 8");
  if (!then_sql.empty()) exec(db.get(), then_sql);
}

}  // namespace varnel::test
