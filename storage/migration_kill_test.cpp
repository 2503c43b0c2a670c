// A start-up killed while it migrates, on a new store and on an upgrade from version 7, must
// leave a file that the next open finishes: never a store stuck between two versions.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "storage/schema.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::exec;
using test::kKey;
using test::one;
using test::TempDir;

constexpr int kStepsPerCall = 10;

// Where a child dies: inside a statement (every kStepsPerCall engine steps) or just before a
// statement starts. Step counts restart with each statement, so a statement shorter than
// kStepsPerCall is never stopped inside; the gap after a statement that committed on its own is
// reached only by stopping before the next one.
struct Counts {
  long steps = 0;
  long statements = 0;
};
Counts g_counts;
Counts g_kill_at;  // 0 = never

int count_or_kill(void*) {
  if (++g_counts.steps == g_kill_at.steps) ::kill(::getpid(), SIGKILL);
  return 0;
}

int count_statement_or_kill(unsigned, void*, void*, void*) {
  if (++g_counts.statements == g_kill_at.statements) ::kill(::getpid(), SIGKILL);
  return 0;
}

// Every connection opened in this process from now on counts its engine steps and statements:
// open_database's own connection included.
int watch_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_progress_handler(db, kStepsPerCall, &count_or_kill, nullptr);
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &count_statement_or_kill, nullptr);
  return SQLITE_OK;
}

void remove_database(const fs::path& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

// A store as version 7 left it, with a book, an account and a recurring rule in it.
void make_version_seven(const fs::path& path) {
  Connection db = test::open_keyed_by_hand(path);
  for (const Migration& m : MIGRATIONS) {
    if (m.version > 7) break;
    for (std::string_view statement : m.statements) exec(db.get(), std::string(statement));
  }
  exec(db.get(),
       "PRAGMA user_version = 7;"
       "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_1', 'Home', 'personal', 1, 1);"
       "INSERT INTO account (id, book_id, name, kind, created_at, updated_at) "
       "VALUES ('acc_1', 'book_1', 'Bank', 'bank', 1, 1);"
       "INSERT INTO recurrence (id, book_id, frequency, start_date, rrule, template_account_id, created_at, "
       "updated_at) VALUES ('rec_1', 'book_1', 'monthly', '2024-01-01', 'FREQ=MONTHLY', 'acc_1', 1, 1);");
}

struct Case {
  const char* name;
  bool from_version_seven;
};

class MigrationKilled : public ::testing::TestWithParam<Case> {};

TEST_P(MigrationKilled, NextOpenFinishesTheMigrationsWithTheDataInside) {
  TempDir dir;
  const fs::path path = dir / "varnel.db";
  const fs::path pristine = dir / "pristine.db";
  if (GetParam().from_version_seven) make_version_seven(pristine);

  // A whole open in a child tells how many steps and statements it takes.
  Counts full;
  {
    int counted[2];
    ASSERT_EQ(::pipe(counted), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch_connection));
      if (GetParam().from_version_seven) fs::copy_file(pristine, path);
      const bool opened = open_database(path, kKey).has_value();
      (void)::write(counted[1], &g_counts, sizeof g_counts);
      ::_exit(opened ? 0 : 1);
    }
    ::close(counted[1]);
    ASSERT_EQ(::read(counted[0], &full, sizeof full), static_cast<ssize_t>(sizeof full));
    ::close(counted[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(full.steps, 20);
    ASSERT_GT(full.statements, 2);
  }

  // Kills spread over the whole open (at every step of a short one), then before each statement
  // of it: every open syncs the file, so each kill costs a few writes.
  std::vector<Counts> kills;
  const long kStepKills = std::min(full.steps, 60L);
  for (long k = 1; k <= kStepKills; ++k) kills.push_back({std::max(1L, full.steps * k / (kStepKills + 1)), 0});
  const long kStatementKills = std::min(full.statements, 60L);
  for (long k = 1; k <= kStatementKills; ++k) {
    kills.push_back({0, std::max(1L, full.statements * k / (kStatementKills + 1))});
  }
  int killed = 0;
  for (const Counts& at : kills) {
    SCOPED_TRACE(at.steps ? "killed at step " + std::to_string(at.steps) + " of " + std::to_string(full.steps)
                          : "killed before statement " + std::to_string(at.statements) + " of " +
                                std::to_string(full.statements));
    remove_database(path);
    if (GetParam().from_version_seven) fs::copy_file(pristine, path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_kill_at = at;
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch_connection));
      (void)open_database(path, kKey);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killed;

    auto reopened = open_database(path, kKey);
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    sqlite3* db = reopened->get();
    EXPECT_EQ(one(db, "PRAGMA user_version"), "8");
    EXPECT_EQ(one(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(one(db, "SELECT count(*) FROM pragma_table_info('recurrence') WHERE name = 'template_transfer_account_id'"),
              "1");
    if (GetParam().from_version_seven) {
      EXPECT_EQ(one(db, "SELECT name FROM book"), "Home");
      EXPECT_EQ(one(db, "SELECT template_account_id FROM recurrence"), "acc_1");
    }
  }
  EXPECT_GT(killed, 0);
}

INSTANTIATE_TEST_SUITE_P(, MigrationKilled,
                         ::testing::Values(Case{"NewStore", false}, Case{"UpgradeFromVersionSeven", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel
