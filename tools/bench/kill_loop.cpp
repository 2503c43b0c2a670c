// Kills the program at random moments of four operations, run after run, and checks after each
// kill that the data folder still serves its person:
//   import (with its safety snapshot) and revert: the folder opens, passes the integrity check,
//     and holds the state before the operation or the state after it, never a mix;
//   set-up of a portable folder: the passphrase then unlocks the folder, or the folder asks for
//     set-up again and set-up succeeds;
//   start-up that upgrades a store made at schema version 7: the store opens at version 8 with
//     every row it had.
// Never a missing database, never a store that cannot open.
//
//   kill_loop [--runs N] [--seed S] [--rows R]
//
// Runs the four in turn. Prints the figures; exits 1 when any run broke the rule.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
#include "storage/keys.h"
#include "storage/schema.h"
#include "storage/storage_commands.h"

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

enum class Op { import, revert, setup, upgrade };

const char* name_of(Op op) {
  switch (op) {
    case Op::import: return "import";
    case Op::revert: return "revert";
    case Op::setup: return "setup";
    case Op::upgrade: return "upgrade";
  }
  return "?";
}

// A portable folder's state, as a new start of the program would build it (locked).
std::unique_ptr<varnel::StorageState> portable_state(const fs::path& folder) {
  auto state = std::make_unique<varnel::StorageState>();
  state->db_path = folder / "varnel.db";
  state->key_file_path = folder / "varnel.portable.json";
  state->portable = true;
  return state;
}

// One key command as the page calls it: empty on success, else its error text.
std::string key_command(varnel::StorageState& state, const char* name) {
  static const varnel::CommandTable table = [] {
    varnel::CommandTable t;
    varnel::register_storage_commands(t);
    return t;
  }();
  std::string error = "<no answer>";
  const varnel::Json args{{"passphrase", kPassphrase}, {"remember", false}};
  varnel::dispatch_command(table, &state, name, args,
                           [&](const varnel::CommandOutcome& outcome) { error = outcome ? "" : outcome.error(); });
  return error;
}

bool run_op(Op op, const fs::path& data, const fs::path& backup) {
  switch (op) {
    case Op::import:
      return varnel::import_database(*open_store(data / "varnel.db"), backup.string(), varnel::SecretText(kPassphrase),
                                     " (imported)")
          .has_value();
    case Op::revert:
      return varnel::revert_to_snapshot(*open_store(data / "varnel.db")).has_value();
    case Op::setup:
      return key_command(*portable_state(data), "db_setup_portable").empty();
    case Op::upgrade:
      return varnel::open_database(data / "varnel.db", kKey).has_value();
  }
  return false;
}

// A store as version 7 left it: the migrations up to 7 run by hand on a keyed file, then rows.
void make_version_seven(const fs::path& db_path, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) die("cannot create " + db_path.string());
  exec(db, std::string("PRAGMA key = \"x'") + kKey + "'\";");
  for (const varnel::Migration& m : varnel::MIGRATIONS) {
    if (m.version > 7) break;
    for (std::string_view statement : m.statements) exec(db, std::string(statement));
  }
  exec(db,
       "PRAGMA user_version = 7;"
       "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_s', 'Shop', 'business', 1, 1);"
       "INSERT INTO account (id, book_id, name, kind, opening_balance_minor, created_at, updated_at) "
       "VALUES ('acc_s', 'book_s', 'Bank', 'bank', 0, 1, 1);"
       "INSERT INTO recurrence (id, book_id, frequency, start_date, rrule, template_account_id, created_at, "
       "updated_at) VALUES ('rec_s', 'book_s', 'monthly', '2024-01-01', 'FREQ=MONTHLY', 'acc_s', 1, 1);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
           "updated_at) SELECT 'txn_' || i, 'book_s', '2024-05-01', i, 'expense', 'acc_s', printf('row %05d', i), "
           "1, 1 FROM n;");
  sqlite3_close(db);
}

// The schema version written in the file, read without migrating anything.
std::string version_on_disk(const fs::path& db_path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "none";
  }
  exec(db, std::string("PRAGMA key = \"x'") + kKey + "'\";");
  const std::string version = one(db, "PRAGMA user_version");
  sqlite3_close(db);
  return version;
}

// After a killed set-up: the passphrase unlocks the folder, or the folder has no key file and a
// new set-up succeeds. Either way the store then holds the whole schema.
std::string judge_setup(const fs::path& folder) {
  const bool had_key_file = fs::exists(folder / "varnel.portable.json");
  auto state = portable_state(folder);
  const std::string error = key_command(*state, had_key_file ? "db_unlock" : "db_setup_portable");
  if (!error.empty()) return std::string(had_key_file ? "unlock" : "set-up again") + " failed: " + error;
  auto slot = state->connection.lock();
  if (!slot || !**slot) return "no connection after success";
  const std::string version = one((**slot)->get(), "PRAGMA user_version");
  if (version != "8") return "version " + version;
  return had_key_file ? "unlocked" : "set up again";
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
  const fs::path fresh = root / "fresh";  // an empty portable folder
  const fs::path version_seven = root / "v7";
  fs::create_directories(fresh);
  fs::create_directories(version_seven);
  make_version_seven(version_seven / "varnel.db", rows);
  restore(version_seven, data);
  const std::string seven_rows = judge(data);  // judging opens, and so upgrades: done on a copy

  // Whole runs tell how long each operation takes and what "before" and "after" look like.
  std::map<Op, double> took_ms;
  auto time_op = [&](Op op, const fs::path& from) {
    restore(from, data);
    const auto t = Clock::now();
    if (!run_op(op, data, backup)) die(std::string("a whole ") + name_of(op) + " failed");
    took_ms[op] = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  };
  restore(pristine, data);
  const std::string none = judge(data);
  time_op(Op::import, pristine);
  const std::string all = judge(data);
  restore(data, imported);
  time_op(Op::revert, imported);
  if (judge(data) != none) die("a whole revert did not restore the state before the import");
  time_op(Op::setup, fresh);
  time_op(Op::upgrade, version_seven);
  if (judge(data) != seven_rows || version_on_disk(data / "varnel.db") != "8") die("a whole upgrade lost rows");
  // Most of a set-up is the key derivation, which writes nothing: half the kills go after it.
  double derive_ms = 0;
  {
    varnel::KeyBytes out;
    const std::array<unsigned char, 16> salt{};
    const auto t = Clock::now();
    (void)varnel::derive_key(kPassphrase, salt, out);
    derive_ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }

  std::mt19937 random(seed);
  std::map<std::string, int> outcomes;
  std::vector<std::string> broken;
  int killed = 0;
  const auto started = Clock::now();
  const Op order[] = {Op::import, Op::revert, Op::setup, Op::upgrade};
  for (int run = 0; run < runs; ++run) {
    const Op op = order[run % 4];
    const fs::path from = op == Op::import ? pristine : op == Op::revert ? imported : op == Op::setup ? fresh : version_seven;
    restore(from, data);

    int ready[2];
    if (::pipe(ready) != 0) die("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) die("fork failed");
    if (child == 0) {
      ::close(ready[0]);
      (void)::write(ready[1], "r", 1);
      (void)run_op(op, data, backup);
      ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    (void)::read(ready[0], &c, 1);
    ::close(ready[0]);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double at_ms = unit(random) * took_ms[op] * 1.2;
    if (op == Op::setup && run % 8 < 4) at_ms = derive_ms + unit(random) * (took_ms[op] - derive_ms) * 1.2;
    ::usleep(static_cast<useconds_t>(at_ms * 1000.0));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed;

    std::string outcome;
    bool sound = true;
    std::string state;
    if (op == Op::import || op == Op::revert) {
      const std::string before = op == Op::import ? none : all;
      const std::string after = op == Op::import ? all : none;
      state = judge(data);
      sound = state == before || state == after;
      outcome = state == before ? "none" : "all";
    } else if (op == Op::setup) {
      state = judge_setup(data);
      sound = state == "unlocked" || state == "set up again";
      outcome = state;
    } else {
      const std::string on_disk = version_on_disk(data / "varnel.db");
      state = judge(data);
      sound = state == seven_rows && (on_disk == "7" || on_disk == "8");
      outcome = "found at " + on_disk;
    }
    if (sound) {
      ++outcomes[std::string(name_of(op)) + " " + outcome];
    } else {
      ++outcomes[std::string(name_of(op)) + " BROKEN"];
      if (broken.size() < 10) broken.push_back(std::string(name_of(op)) + " run " + std::to_string(run) + ": " + state);
    }
  }
  const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

  std::printf(
      "kill_loop: seed %u, %d runs (%d killed before the end), import %.1f ms, revert %.1f ms, set-up %.1f ms, "
      "upgrade %.1f ms, %.1f ms per run\n",
      seed, runs, killed, took_ms[Op::import], took_ms[Op::revert], took_ms[Op::setup], took_ms[Op::upgrade],
      total_ms / std::max(runs, 1));
  for (const auto& [name, count] : outcomes) std::printf("  %-24s %d\n", name.c_str(), count);
  for (const auto& line : broken) std::printf("  broken: %s\n", line.c_str());
  fs::remove_all(root);
  return broken.empty() ? 0 : 1;
}
