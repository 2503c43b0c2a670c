// A write killed halfway leaves its journal beside the store. Whatever happened to the store
// afterwards, the next open must put the journal's pages back and let it go: a journal left behind
// would be played over whatever file takes the store's name later.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "storage/database.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::exec;
using test::kKey;
using test::one;
using test::TempDir;

constexpr const char* kFill =
    "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
    "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) "
    "VALUES ('acc_1', 'book_1', 'Bank', 'bank', 1, 1);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
    "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, updated_at) "
    "SELECT 'txn_' || i, 'book_1', '2024-05-01', i, 'expense', 'acc_1', printf('row %05d', i), 1, 1 FROM n;";

// A child rewrites every row with a page cache too small to hold them, so changed pages reach
// the file before the commit, and dies before it commits.
void kill_a_write_halfway(const fs::path& path) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto db = open_database(path, kKey);
    if (db) {
      exec(db->get(), "PRAGMA cache_size = 2; BEGIN; UPDATE transaction_ SET notes = printf('%0400d', amount_minor);");
    }
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

struct Cut {
  const char* name;
  std::uintmax_t keep_bytes;  // 0: cut one page off the end
  bool opens;
};

class KilledWriteJournal : public ::testing::TestWithParam<Cut> {};

TEST_P(KilledWriteJournal, IsPlayedBackByTheNextOpenAndGoes) {
  TempDir dir;
  const fs::path path = dir / "varnel.db";
  const fs::path journal = dir / "varnel.db-journal";
  {
    auto db = open_database(path, kKey);
    ASSERT_TRUE(db) << db.error();
    exec(db->get(), kFill);
  }
  kill_a_write_halfway(path);
  ASSERT_TRUE(fs::exists(journal));
  ASSERT_GT(fs::file_size(journal), 0u);
  const std::uintmax_t size = fs::file_size(path);
  fs::resize_file(path, GetParam().keep_bytes ? GetParam().keep_bytes : size - 4096);

  const auto reopened = open_database(path, kKey);
  EXPECT_FALSE(fs::exists(journal));
  ASSERT_EQ(reopened.has_value(), GetParam().opens) << (reopened ? "" : reopened.error());
  if (reopened) {
    EXPECT_EQ(one(reopened->get(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(one(reopened->get(), "SELECT count(*) FROM transaction_ WHERE notes = printf('row %05d', amount_minor)"),
              "500");
  } else {
    EXPECT_EQ(reopened.error(), damaged_database_text("database disk image is malformed"));
  }
}

INSTANTIATE_TEST_SUITE_P(, KilledWriteJournal,
                         ::testing::Values(Cut{"StoreShortOfItsLastPage", 0, true},
                                           Cut{"StoreCutToTenPages", 40960, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel
