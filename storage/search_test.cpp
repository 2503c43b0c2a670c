// What open_database adds for the transaction search: the saved-search table (made at open,
// version unchanged) and the SQL functions the page's search reads call.

#include <gtest/gtest.h>

#include <string>

#include "storage/database.h"
#include "storage/saved_search_table.h"
#include "storage/schema.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

using test::exec;
using test::one;
using test::rows;
using test::TempDir;

TEST(SavedSearchTable, IsMadeAtOpenOnAnOlderFileWhoseVersionAndRowsStay) {
  TempDir dir;
  const auto path = dir / "varnel.db";
  {
    Connection db = test::open_keyed_by_hand(path);
    for (const Migration& m : MIGRATIONS) {
      for (std::string_view statement : m.statements) exec(db.get(), std::string(statement));
    }
    exec(db.get(), "PRAGMA user_version = 8");
    exec(db.get(), "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1)");
  }
  Connection db = test::open_or_fail(path);
  EXPECT_EQ(one(db.get(), "PRAGMA user_version"), "8");
  exec(db.get(),
       "INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at) "
       "VALUES ('ss_1', 'book_1', 'Rent', '?q=rent', 1, 1)");
  db = Connection();
  // Opening again keeps what was saved.
  Connection again = test::open_or_fail(path);
  EXPECT_EQ(one(again.get(), "SELECT name || '|' || filter FROM saved_search"), "Rent|?q=rent");
  EXPECT_EQ(one(again.get(), "PRAGMA user_version"), "8");
}

TEST(SavedSearchTable, BelongsToABook) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  char* error = nullptr;
  EXPECT_NE(sqlite3_exec(db.get(),
                         "INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at) "
                         "VALUES ('ss_1', 'book_missing', 'Rent', '', 1, 1)",
                         nullptr, nullptr, &error),
            SQLITE_OK);
  EXPECT_EQ(std::string(error != nullptr ? error : ""), "FOREIGN KEY constraint failed");
  sqlite3_free(error);
}

TEST(SearchFunctions, FoldAndWholeTagInSql) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT varnel_fold('Crème BRÛLÉE')", "creme brulee"},
      {"SELECT varnel_fold(NULL) IS NULL", "1"},
      {"SELECT varnel_fold(42)", "42"},
      {"SELECT varnel_has_tag('food; Weekly', 'weekly')", "1"},
      {"SELECT varnel_has_tag('foodie', 'food')", "0"},
      {"SELECT varnel_has_tag(NULL, 'food')", "0"},
      {"SELECT varnel_has_tag('food', NULL)", "0"},
      {"SELECT varnel_tag_keys('Café; cafe ;')", "cafe;cafe;"},
      {"SELECT varnel_tag_keys(NULL) IS NULL", "1"},
      // The page's word search: folded on both sides, wildcards escaped, so they match literally.
      {"SELECT varnel_fold('100% Café') LIKE '%' || varnel_fold('100\\%') || '%' ESCAPE '\\'", "1"},
      {"SELECT varnel_fold('1000 cafe') LIKE '%' || varnel_fold('100\\%') || '%' ESCAPE '\\'", "0"},
      {"SELECT varnel_fold('a_b') LIKE '%' || varnel_fold('a\\_b') || '%' ESCAPE '\\'", "1"},
      {"SELECT varnel_fold('axb') LIKE '%' || varnel_fold('a\\_b') || '%' ESCAPE '\\'", "0"},
  };
  for (const auto& [sql, want] : cases) EXPECT_EQ(one(db.get(), sql), want) << sql;
}

// Each row's text is folded once however many words test it; a row that follows another still
// gets its own fold, never the one before it.
TEST(SearchFunctions, EachRowFoldedOnceAndAlone) {
  TempDir dir;
  Connection db = test::open_or_fail(dir / "varnel.db");
  EXPECT_EQ(one(db.get(),
                "SELECT group_concat(t, '|') FROM (SELECT varnel_fold(x) AS t FROM (SELECT 'Gaṇeśa' AS x UNION ALL "
                "SELECT 'Gaṇeśa' UNION ALL SELECT 'ȘTEFAN' UNION ALL SELECT 'Kṛṣṇa'))"),
            "ganesa|ganesa|stefan|krsna");
  EXPECT_EQ(one(db.get(),
                "SELECT varnel_fold(x) LIKE '%ganesa%' AND varnel_fold(x) LIKE '%puja%' FROM "
                "(SELECT 'Gaṇeśa Pūjā' AS x)"),
            "1");
}

}  // namespace
}  // namespace varnel
