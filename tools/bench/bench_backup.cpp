// Backup and import of a database with 100,000 transactions across 3 books.
//
// Target: the import copies the 100,000 transactions in under 2 s, not counting the passphrase
// key derivation, which is measured on its own (BM_PassphraseKeyDerivation) because it is a
// fixed cost of every attach with a passphrase, whatever the file holds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/import_script.h"
#include "storage/statement.h"
#include "storage/database.h"
#include "storage/storage_state.h"

namespace {

namespace fs = std::filesystem;

// Every store here is opened with this one key, so a copied database file opens again under
// open_store without rekeying.
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kPassphrase = "benchmark passphrase";
// Not tied to the seed script, whose recursion bound is written out: i runs from 0 to 99999, which
// makes 100,000 rows. Change both together, or the row check in BM_ImportScript aborts the run.
constexpr int kTransactions = 100'000;

// Ends the whole process on a failed step, so no time is reported for work that did not happen;
// `what` names the step on stderr.
void must(std::expected<void, std::string> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().c_str());
    std::abort();
  }
}

// The caller owns the returned store, and dropping it is how the fixture closes a database. The
// connection and its key are set together, each under its own lock.
std::unique_ptr<varnel::StorageState> open_store(const fs::path& db_path) {
  auto state = std::make_unique<varnel::StorageState>();
  state->db_path = db_path;
  auto opened = varnel::open_database(db_path, kKey);
  if (!opened) {
    std::fprintf(stderr, "open_database: %s\n", opened.error().c_str());
    std::abort();
  }
  **state->connection.lock() = std::move(*opened);
  **state->current_key.lock() = varnel::SecretText(kKey);
  return state;
}

// The lock is released on return, while the handle stays owned by the store's connection: use it
// only as long as `state` lives and keeps that connection.
sqlite3* db_of(varnel::StorageState& state) { return (**state.connection.lock())->get(); }

// Made once per process: a full database, its backup, and an empty migrated database to copy.
struct Fixture {
  Fixture() {
    // mkdtemp overwrites the X's in place, so the template has to be a writable string; afterwards
    // it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "varnel-bench-backup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    { auto empty = open_store(dir / "empty.db"); }
    fs::create_directories(dir / "full");
    fs::create_directories(dir / "full");
    full = open_store(dir / "full" / "varnel.db");
    sqlite3* db = db_of(*full);
    // One transaction for all rows. Each row's category and account belong to its own book, since
    // all three ids use i % 3 + 1: i = 5 gives book_3, cat_3_6, acc_3_2 and an amount of 100 + 35
    // = 135.
    must(varnel::run_script(db, R"sql(
BEGIN;
INSERT INTO book (id, name, kind, created_at, updated_at)
  SELECT 'book_' || i, 'Book ' || i, 'personal', 1, 1 FROM (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3);
INSERT INTO account (id, book_id, name, kind, created_at, updated_at)
  SELECT 'acc_' || b || '_' || a, 'book_' || b, 'Account ' || a, 'bank', 1, 1
  FROM (SELECT 1 AS b UNION ALL SELECT 2 UNION ALL SELECT 3),
       (SELECT 1 AS a UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4);
INSERT INTO category (id, book_id, name, kind, created_at, updated_at)
  SELECT 'cat_' || b || '_' || c, 'book_' || b, 'Category ' || c, 'expense', 1, 1
  FROM (SELECT 1 AS b UNION ALL SELECT 2 UNION ALL SELECT 3),
       (WITH RECURSIVE n(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM n WHERE c < 20) SELECT c FROM n);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO transaction_ (id, book_id, date, amount_minor, type, category_id, account_id, notes, created_at,
                          updated_at)
  SELECT printf('txn_%026d', i), 'book_' || (i % 3 + 1), date('2020-01-01', '+' || (i % 1800) || ' days'),
         100 + i * 7 % 100000, 'expense', 'cat_' || (i % 3 + 1) || '_' || (i % 20 + 1),
         'acc_' || (i % 3 + 1) || '_' || (i % 4 + 1), 'groceries and more ' || i, 1700000000000 + i,
         1700000000000 + i
  FROM n;
COMMIT;
)sql"),
         "seed");
    // Taken after the seed has committed, so it holds all three books; the import benchmarks and
    // the key derivation read this one file.
    backup_file = dir / "full.varnelbackup";
    must(varnel::backup_database(*full, backup_file.string(), varnel::SecretText(kPassphrase)), "backup");
  }
  ~Fixture() {
    // The store is closed before its folder is deleted; the error_code overload keeps a failed
    // removal from throwing out of the destructor.
    full.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A fresh copy of the empty database as a live store.
  std::unique_ptr<varnel::StorageState> fresh_target() {
    // A new number for each call, because copy_file fails when the destination exists.
    const fs::path folder = dir / ("target" + std::to_string(++targets));
    fs::create_directories(folder);
    fs::copy_file(dir / "empty.db", folder / "varnel.db");
    return open_store(folder / "varnel.db");
  }

  fs::path dir;
  std::unique_ptr<varnel::StorageState> full;
  fs::path backup_file;
  // Shared with BM_ImportIntoFullDatabase, which numbers its own folders from it.
  int targets = 0;
};

// Built on the first call and destroyed at process exit. The benchmarks call it ahead of their
// loops, which keeps the seeding out of the timings.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Backup(benchmark::State& state) {
  auto& f = fixture();
  const std::string dest = (f.dir / "out.varnelbackup").string();
  for (auto _ : state) must(varnel::backup_database(*f.full, dest, varnel::SecretText(kPassphrase)), "backup");
  state.counters["transactions"] = kTransactions;
}
// One timed pass per repetition; the function is entered afresh for each of the five, and only the
// aggregates are printed.
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Attaching a passphrase-keyed file and reading its schema: the key derivation alone.
void BM_PassphraseKeyDerivation(benchmark::State& state) {
  auto& f = fixture();
  auto target = f.fresh_target();
  sqlite3* db = db_of(*target);
  for (auto _ : state) {
    must(varnel::run_statement(db, "ATTACH DATABASE ?1 AS bk KEY ?2", {f.backup_file.string(), kPassphrase}), "attach");
    // Only a failed query aborts; the count itself does not matter.
    if (!varnel::query_int64(db, "SELECT count(*) FROM bk.sqlite_master")) std::abort();
    // Part of the timed pass, and needed in it: the name bk must be free before the next attach.
    must(varnel::run_statement(db, "DETACH DATABASE bk"), "detach");
  }
}
BENCHMARK(BM_PassphraseKeyDerivation)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole command: snapshot, attach (with key derivation), checks, script, cleanup.
void BM_ImportCommand(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    auto target = f.fresh_target();
    // The clock is still running when `target` goes out of scope, so closing the store is counted
    // too.
    state.ResumeTiming();
    auto imported = varnel::import_database(*target, f.backup_file.string(), varnel::SecretText(kPassphrase), " (imported)");
    // The seed makes three books, and the import answers with the number it brought in.
    if (!imported || *imported != 3) std::abort();
  }
}
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The import script alone on an already attached backup: the copy without key derivation.
void BM_ImportScript(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    auto target = f.fresh_target();
    sqlite3* db = db_of(*target);
    // Attached while the clock is paused, which leaves the key derivation out of the result.
    must(varnel::run_statement(db, "ATTACH DATABASE ?1 AS bk KEY ?2", {f.backup_file.string(), kPassphrase}), "attach");
    if (!varnel::query_int64(db, "SELECT count(*) FROM bk.sqlite_master")) std::abort();
    // It has to be a TEMP view: SQLite does not let a view stored in main refer to tables of
    // another attached database.
    must(varnel::run_statement(db,
                               "CREATE TEMP VIEW bk_recurrence_transfer AS SELECT id AS old_id, "
                               "template_transfer_account_id AS account_old_id FROM bk.recurrence"),
         "view");
    // A negative cache_size is in KiB, so this is 64 MiB.
    must(varnel::run_statement(db, "PRAGMA main.cache_size = -65536"), "cache");  // as the command does
    state.ResumeTiming();
    must(varnel::run_script(db, varnel::import_script(), {{":name_suffix", " (imported)"}}), "script");
    state.PauseTiming();
    // The target started empty, so the count must match exactly; a failed query becomes 0 and
    // aborts as well. Counting is kept off the clock.
    if (varnel::query_int64(db, "SELECT count(*) FROM main.transaction_").value_or(0) != kTransactions) std::abort();
    // The library stops the clock itself after the last pass, so it must be running again when the
    // body ends.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportScript)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Importing the backup of the very database it came from: the snapshot copies 100,000 rows too.
void BM_ImportIntoFullDatabase(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = f.dir / ("full-copy" + std::to_string(++f.targets));
    fs::create_directories(folder);
    fs::copy_file(f.dir / "full" / "varnel.db", folder / "varnel.db");  // idle connection: a consistent copy
    auto target = open_store(folder / "varnel.db");
    state.ResumeTiming();
    auto imported = varnel::import_database(*target, f.backup_file.string(), varnel::SecretText(kPassphrase), " (imported)");
    // Still 3 although the target already held three books: this is the number imported, not the
    // total.
    if (!imported || *imported != 3) std::abort();
  }
}
BENCHMARK(BM_ImportIntoFullDatabase)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
