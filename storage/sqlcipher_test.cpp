// The database engine is SQLCipher on OpenSSL, built into the program.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bridge/path_text.h"

namespace {

std::string query_text(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::string out;
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return out;
}

TEST(SqlCipher, KeyedDatabaseReportsCipherVersionAndOpenSslProvider) {
  const auto path = std::filesystem::temp_directory_path() / ("varnel-cipher-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(varnel::path_text(path).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA key = \"x'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'\"",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (42);", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(query_text(db, "PRAGMA cipher_version"), "4.5.5 community");
  EXPECT_EQ(query_text(db, "PRAGMA cipher_provider"), "openssl");
  EXPECT_EQ(query_text(db, "SELECT x FROM t"), "42");
  sqlite3_close(db);

  // The file on disk is not a plain SQLite file.
  ASSERT_EQ(sqlite3_open(varnel::path_text(path).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr), SQLITE_NOTADB);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  std::filesystem::remove(path);
}

}  // namespace
