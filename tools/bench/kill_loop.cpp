// Kills an import (with its safety snapshot) and a revert at random moments, run after run, and
// checks after each kill that the data folder opens, passes the integrity check, and holds the
// state before the operation or the state after it, never a mix, never a missing database.
//
//   kill_loop [--runs N] [--seed S] [--rows R]
//
// Prints one line of figures; exits 1 when any run broke the rule.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/snapshot.h"
#include "storage/database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "3f1c0a9b8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170615243a";
constexpr const char* kPassphrase = "correct horse battery";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "kill_loop: %s\n", what.c_str());
  std::exit(2);
}

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    die("sql failed: " + text);
  }
}

std::string one(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return std::string("error: ") + sqlite3_errmsg(db);
  std::string out = "<no row>";
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
  } else if (rc != SQLITE_DONE) {
    out = std::string("error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return out;
}

std::unique_ptr<varnel::StorageState> open_store(const fs::path& db_path) {
  auto state = std::make_unique<varnel::StorageState>();
  state->db_path = db_path;
  state->key_file_path = db_path.parent_path() / "varnel.portable.json";
  auto opened = varnel::open_database(db_path, kKey);
  if (!opened) die("open " + db_path.string() + ": " + opened.error());
  **state->connection.lock() = std::move(*opened);
  **state->current_key.lock() = varnel::SecretText(kKey);
  return state;
}

sqlite3* db_of(varnel::StorageState& state) { return (**state.connection.lock())->get(); }

// Copies every file of a folder state into an emptied folder.
void restore(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) fs::copy_file(entry.path(), to / entry.path().filename());
}

enum class Op { import, revert };

bool run_op(Op op, varnel::StorageState& state, const fs::path& backup) {
  if (op == Op::import) return varnel::import_database(state, backup.string(), varnel::SecretText(kPassphrase), " (imported)").has_value();
  return varnel::revert_to_snapshot(state).has_value();
}

// The book count of the database in `folder`, or the reason it is not a sound database.
std::string judge(const fs::path& folder) {
  const fs::path db = folder / "varnel.db";
  if (!fs::exists(db)) return "database missing";
  auto opened = varnel::open_database(db, kKey);
  if (!opened) return "does not open: " + opened.error();
  const std::string integrity = one(opened->get(), "PRAGMA integrity_check");
  if (integrity != "ok") return "integrity: " + integrity;
  const std::string fk = one(opened->get(), "PRAGMA foreign_key_check");
  if (fk != "<no row>") return "foreign keys: " + fk;
  return "books=" + one(opened->get(), "SELECT count(*) FROM book") +
         " txns=" + one(opened->get(), "SELECT count(*) FROM transaction_");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1000;
  unsigned seed = std::random_device{}();
  int rows = 400;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    else die("usage: kill_loop [--runs N] [--seed S] [--rows R]");
  }

  std::string pattern = (fs::temp_directory_path() / "varnel-kill-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) die("mkdtemp failed");
  const fs::path root = pattern;
  const fs::path backup = root / "b.varnelbackup";

  {  // A source with one book and `rows` transactions, saved as a backup.
    fs::create_directories(root / "source");
    auto source = open_store(root / "source" / "varnel.db");
    exec(db_of(*source),
         "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_s', 'Shop', 'business', 1, 1);"
         "INSERT INTO account (id, book_id, name, kind, opening_balance_minor, created_at, updated_at) "
         "VALUES ('acc_s', 'book_s', 'Bank', 'bank', 0, 1, 1);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(rows) +
             ") INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
             "updated_at) SELECT 'txn_' || i, 'book_s', '2024-05-01', i, 'expense', 'acc_s', printf('row %05d', i), "
             "1, 1 FROM n;");
    if (auto r = varnel::backup_database(*source, backup.string(), varnel::SecretText(kPassphrase)); !r) die("backup: " + r.error());
  }
  const fs::path pristine = root / "pristine";
  const fs::path imported = root / "imported";
  const fs::path data = root / "data";
  {
    fs::create_directories(pristine);
    auto target = open_store(pristine / "varnel.db");
    exec(db_of(*target),
         "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', 'personal', 1, 1)");
  }
  // Whole runs tell how long each operation takes and what "before" and "after" look like.
  std::map<Op, double> took_ms;
  restore(pristine, data);
  const std::string none = judge(data);
  {
    auto state = open_store(data / "varnel.db");
    const auto t = Clock::now();
    if (!run_op(Op::import, *state, backup)) die("a whole import failed");
    took_ms[Op::import] = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
  const std::string all = judge(data);
  restore(data, imported);
  {
    auto state = open_store(data / "varnel.db");
    const auto t = Clock::now();
    if (!run_op(Op::revert, *state, backup)) die("a whole revert failed");
    took_ms[Op::revert] = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
  if (judge(data) != none) die("a whole revert did not restore the state before the import");

  std::mt19937 random(seed);
  std::map<std::string, int> outcomes;
  std::vector<std::string> broken;
  int killed = 0;
  const auto started = Clock::now();
  for (int run = 0; run < runs; ++run) {
    const Op op = run % 2 == 0 ? Op::import : Op::revert;
    const std::string before = op == Op::import ? none : all;
    const std::string after = op == Op::import ? all : none;
    restore(op == Op::import ? pristine : imported, data);

    int ready[2];
    if (::pipe(ready) != 0) die("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) die("fork failed");
    if (child == 0) {
      ::close(ready[0]);
      auto state = open_store(data / "varnel.db");
      (void)::write(ready[1], "r", 1);
      (void)run_op(op, *state, backup);
      ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    (void)::read(ready[0], &c, 1);
    ::close(ready[0]);
    std::uniform_real_distribution<double> when(0.0, took_ms[op] * 1.2);
    ::usleep(static_cast<useconds_t>(when(random) * 1000.0));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed;

    const std::string state = judge(data);
    const char* op_name = op == Op::import ? "import" : "revert";
    if (state == before) {
      ++outcomes[std::string(op_name) + " none"];
    } else if (state == after) {
      ++outcomes[std::string(op_name) + " all"];
    } else {
      ++outcomes[std::string(op_name) + " BROKEN"];
      if (broken.size() < 10) broken.push_back(std::string(op_name) + " run " + std::to_string(run) + ": " + state);
    }
  }
  const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

  std::printf("kill_loop: seed %u, %d runs (%d killed before the end), import %.1f ms, revert %.1f ms, %.1f ms per run\n",
              seed, runs, killed, took_ms[Op::import], took_ms[Op::revert], total_ms / std::max(runs, 1));
  for (const auto& [name, count] : outcomes) std::printf("  %-14s %d\n", name.c_str(), count);
  for (const auto& line : broken) std::printf("  broken: %s\n", line.c_str());
  fs::remove_all(root);
  return broken.empty() ? 0 : 1;
}
