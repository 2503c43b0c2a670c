// An import killed at any moment must leave a live database that opens and holds either every
// imported row or none of them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/backup_test_support.h"
#include "storage/database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// SQLite calls the progress handler roughly once per this many virtual machine instructions, so a
// smaller number gives finer kill points at the cost of more calls.
constexpr int kStepsPerCall = 20;

// Imports into the database at `db_path` with a fresh connection, counting engine steps.
std::expected<std::int64_t, std::string> import_counting(const fs::path& db_path, const fs::path& backup,
                                                         test::StepCounter& counter) {
  StorageState state;
  state.db_path = db_path;
  auto opened = open_database(db_path, test::kLiveKey);
  if (!opened) return std::unexpected(opened.error());
  // The handler belongs to the SQLite handle, so it stays installed when the connection moves into
  // the slot. It is set after opening, which leaves the open itself uncounted. The counter is the
  // caller's and outlives the connection held in `state`.
  sqlite3_progress_handler(opened->get(), kStepsPerCall, &test::count_or_kill, &counter);
  **state.connection.lock() = std::move(*opened);
  return import_database(state, backup.string(), SecretText(test::kPassphrase), " (imported)");
}

TEST(ImportKilled, DatabaseOpensWithAllOrNoneOfTheImport) {
  test::LiveStore source;
  test::seed_books(source.db());
  // Enough rows that the import spans many pages of the journal.
  test::exec(source.db(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
             "updated_at) SELECT 'txn_bulk_' || i, 'book_home', '2024-05-01', i, 'expense', 'acc_home_bank', "
             "printf('bulk %05d', i), 1, 1 FROM n");
  const fs::path backup = source.outside("b.varnelbackup");
  ASSERT_TRUE(backup_database(*source.state, backup.string(), SecretText(test::kPassphrase)).has_value());

  test::LiveStore target;
  test::exec(target.db(),
             "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', "
             "'personal', 1, 1)");
  {
    auto slot = target.state->connection.lock();
    // Closed so that the file can be copied whole and no connection to it is carried across the
    // forks below.
    ASSERT_EQ((**slot)->close(), SQLITE_OK);
  }
  const fs::path pristine = target.dir / "pristine.db";
  fs::copy_file(target.state->db_path, pristine);

  // A full run in this process tells how many steps the import takes and what "all" looks like.
  test::StepCounter full;
  const auto imported = import_counting(target.state->db_path, backup, full);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  ASSERT_EQ(*imported, 3);
  // Keeps even the smallest fraction at a kill point of 1 or more: 0.01 of 101 steps truncates to
  // 1.
  ASSERT_GT(full.steps, 100);
  auto complete = open_database(target.state->db_path, test::kLiveKey);
  ASSERT_TRUE(complete.has_value());
  const std::string all_books = test::one(complete->get(), "SELECT count(*) FROM book");
  const std::string all_txns = test::one(complete->get(), "SELECT count(*) FROM transaction_");
  complete->close();
  // The 3 imported books plus `book_mine`.
  ASSERT_EQ(all_books, "4");

  int none_seen = 0;
  for (const double fraction : {0.01, 0.1, 0.3, 0.5, 0.7, 0.85, 0.95, 0.99, 0.999}) {
    SCOPED_TRACE(fraction);
    // The empty suffix stands for the database itself, which must go because copy_file refuses an
    // existing target. A journal left by the child killed in the round before could otherwise be
    // applied to the fresh copy.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(target.state->db_path.string() + suffix);
    fs::copy_file(pristine, target.state->db_path);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends in this block, by the kill or by _exit, which skips the exit handlers and
    // destructors it inherited from the parent.
    if (child == 0) {
      test::StepCounter counter;
      counter.kill_at = static_cast<long>(fraction * static_cast<double>(full.steps));
      (void)import_counting(target.state->db_path, backup, counter);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // If the kill left a hot journal, SQLite rolls it back on this connection's first read, before
    // the counts are taken.
    auto reopened = open_database(target.state->db_path, test::kLiveKey);
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    sqlite3* db = reopened->get();
    EXPECT_EQ(test::one(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(test::one(db, "PRAGMA foreign_key_check"), "<no row>");
    const std::string books = test::one(db, "SELECT count(*) FROM book");
    const std::string txns = test::one(db, "SELECT count(*) FROM transaction_");
    // Only `book_mine` is there, so the import must have left nothing in the other tables either.
    if (books == "1") {
      ++none_seen;
      EXPECT_EQ(txns, "0");
      EXPECT_EQ(test::one(db, "SELECT count(*) FROM account"), "0");
    } else {
      EXPECT_EQ(books, all_books) << "killed: " << WIFSIGNALED(status);
      EXPECT_EQ(txns, all_txns);
    }
  }
  // At least one child must have stopped before the commit, or the rounds would have shown no
  // rollback at all.
  EXPECT_GT(none_seen, 0);
}

}  // namespace
}  // namespace varnel
