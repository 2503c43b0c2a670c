// The encrypted database under load: a screen-sized row set through db_select against merely
// stepping the same statement, the memory the answer takes, and opening an existing file.
//
// Targets: db_select at most 1.5x the plain stepping time; peak memory of a call at most 2x the
// JSON text; a warm call writes into the buffer it already has; open_database about 0.15 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bridge/commands.h"
#include "storage/database.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace {

using varnel::Json;

// Measures reading 100,000 transactions from an encrypted file, and opening that file. The file is
// built on the first call to fixture() and shared by the whole process, while the benchmarks open
// connections of their own on it. Two of them run the same query, one through bare SQLite stepping
// and one through command dispatch to JSON text, so their times can be compared directly. The
// memory benchmark is registered ahead of the others because its first call should be the first
// db_select of the process. Its figures come from /proc, so it needs Linux.
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr int kRows = 100'000;

// All eighteen columns aliased the way the transactions screen reads them, newest first.
constexpr const char* kScreenQuery =
    "SELECT id, book_id AS bookId, date, amount_minor AS amountMinor, currency_code AS currencyCode, type, "
    "category_id AS categoryId, account_id AS accountId, transfer_account_id AS transferAccountId, loan_id AS loanId, "
    "investment_id AS investmentId, recurrence_id AS recurrenceId, notes, tags, attachment_path AS attachmentPath, "
    "created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt "
    "FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL ORDER BY date DESC, created_at DESC";

// A time-ordered identifier body of 26 characters, as the page makes them.
std::string id_body(long n) {
  // Exactly 32 characters, so five bits (v & 31) always pick a valid one.
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::string out(26, '0');
  // Multiplying by n + 1 rather than n keeps the tail from being all zeros for n = 0. The 64 bits
  // fill 13 characters, from index 25 down to 13; the rest of the loop writes '0'.
  unsigned long long v = 0x9E3779B97F4A7C15ull * static_cast<unsigned long long>(n + 1);
  for (int i = 25; i >= 10; --i, v >>= 5) out[static_cast<std::size_t>(i)] = kAlphabet[v & 31];
  // Writes ten digits and a terminating NUL at index 10, which the next line must then overwrite.
  // For n = 100 the body starts with 1700000100 followed by '4', so identifiers sort in the order
  // of n.
  std::snprintf(out.data(), 11, "%010ld", 1'700'000'000L + n);
  out[10] = kAlphabet[n % 32];
  return out;
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::abort();
  }
}

// One keyed, migrated file with a book of kRows transactions, made once per process.
struct Fixture {
  std::filesystem::path dir;
  std::filesystem::path db_path;
  // Set before the constructor body runs, so fill can already use it. Numbers 0 to 5 go to the
  // book, accounts and categories and transactions start at 100, which keeps the bodies distinct.
  std::string book_id = "book_" + id_body(0);

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
    // is read only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    db_path = dir / "varnel.db";
    auto opened = varnel::open_database(db_path, kKey);
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      std::abort();
    }
    fill(opened->get());
  }
  ~Fixture() {
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void fill(sqlite3* db) const {
    const std::string account = "acc_" + id_body(1), savings = "acc_" + id_body(2);
    const std::string categories[] = {"cat_" + id_body(3), "cat_" + id_body(4), "cat_" + id_body(5)};
    // One transaction around all the inserts; otherwise SQLite would commit each row separately
    // and building the file would take far longer.
    exec(db, "BEGIN");
    exec(db, ("INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('" + book_id +
              "', 'Personal', 'personal', 1, 1)")
                 .c_str());
    for (const auto& a : {account, savings}) {
      exec(db, ("INSERT INTO account (id, book_id, name, kind, created_at, updated_at) VALUES ('" + a + "', '" +
                book_id + "', 'HDFC Savings', 'bank', 1, 1)")
                   .c_str());
    }
    for (const auto& c : categories) {
      exec(db, ("INSERT INTO category (id, book_id, name, kind, created_at, updated_at) VALUES ('" + c + "', '" +
                book_id + "', 'Groceries', 'expense', 1, 1)")
                   .c_str());
    }
    sqlite3_stmt* insert = nullptr;
    // $11 appears twice, so both timestamps of a row get the same value. Columns not listed,
    // deleted_at among them, keep their schema defaults.
    sqlite3_prepare_v2(db,
                       "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, category_id, account_id, "
                       "transfer_account_id, notes, tags, created_at, updated_at) "
                       "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $11)",
                       -1, &insert, nullptr);
    // The cycle of five must keep "transfer" at index 4, since the loop decides by i % 5 == 4
    // which rows get a second account.
    const char* types[] = {"expense", "expense", "income", "expense", "transfer"};
    for (int i = 0; i < kRows; ++i) {
      const std::string id = "txn_" + id_body(100 + i);
      // Entered roughly as they happen: about 27 a day over ten years, in date order.
      const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::year{2015} / 1 / 1} +
                                            std::chrono::days{i * 3650L / kRows}};
      char date[16];
      // Zero padding makes text order equal date order, which the query's ORDER BY relies on. Row
      // 50,000 falls 1825 days in, on 2019-12-31, and the last row on 2024-12-28.
      std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
      const bool transfer = i % 5 == 4;
      const std::string notes = "Paid at the corner shop, bill " + std::to_string(i) + " (₹ entry)";
      sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, book_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, date, -1, SQLITE_TRANSIENT);
      // Spreads amounts between 10,000 and 5,009,999; row 1000 gets 2,929,000. The product is
      // computed as int and would overflow once i passes 271,181, which limits how far kRows can
      // grow.
      sqlite3_bind_int64(insert, 4, 10'000 + (i * 7919) % 5'000'000);
      sqlite3_bind_text(insert, 5, types[i % 5], -1, SQLITE_STATIC);
      // Both branches bind parameters 6 and 8, because sqlite3_reset keeps earlier bindings.
      // Leaving one out would carry the savings account or the category over from the previous
      // row.
      if (transfer) {
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_text(insert, 8, savings.c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_text(insert, 6, categories[i % 3].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_null(insert, 8);
      }
      sqlite3_bind_text(insert, 7, account.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 9, notes.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 10, i % 3 == 0 ? "home,monthly" : "food", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 11, 1'700'000'000'000LL + i * 1000LL);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
  }
};

Fixture& fixture() {
  // Built on first use and destroyed at normal exit, which removes the folder. An abort skips that
  // and leaves the folder behind.
  static Fixture f;
  return f;
}

// The storage as the program holds it, opened on the fixture's file.
std::unique_ptr<varnel::StorageState> open_storage() {
  auto state = std::make_unique<varnel::StorageState>();
  auto opened = varnel::open_database(fixture().db_path, kKey);
  if (!opened) std::abort();
  **state->connection.lock() = std::move(*opened);
  return state;
}

const varnel::CommandTable& sql_table() {
  // Built once, so registering the commands is not repeated in every timed call.
  static const varnel::CommandTable table = [] {
    varnel::CommandTable t;
    varnel::register_sql_commands(t);
    return t;
  }();
  return table;
}

varnel::CommandOutcome db_select(varnel::StorageState& state) {
  const Json args = {{"sql", kScreenQuery}, {"params", Json::array({fixture().book_id})}};
  // Starts as an error, so a dispatch that never calls back is reported instead of passing as an
  // answer. The result is read right after dispatch_command returns, so the callback has to run
  // before then.
  varnel::CommandOutcome result = std::unexpected(std::string("no answer"));
  varnel::dispatch_command(sql_table(), &state, "db_select", args,
                           [&](const varnel::CommandOutcome& out) { result = out; });
  if (!result) {
    std::fprintf(stderr, "db_select: %s\n", result.error().c_str());
    std::abort();
  }
  return result;
}

// Returns a reference into the outcome, so callers keep the outcome in a local for as long as they
// use the text.
const std::string& text_of(const varnel::CommandOutcome& outcome) { return std::get<varnel::RawJson>(*outcome).text(); }

long proc_status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The field is matched as a prefix with its colon; stol then skips the blanks and stops at the
    // unit, so "VmRSS:   1234 kB" gives 1234. A missing field gives -1.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Resets the process's peak resident size so the next reading covers only what follows.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peak resident memory a call adds, against its JSON text: the first call in the process (the
// buffer grows) and the calls after it (the buffer is reused).
void BM_DbSelectPeakMemory(benchmark::State& state) {
  auto storage = open_storage();
  // warm_ratio starts far below any real reading so that the first warm call replaces it; after
  // that it keeps the worst one.
  double first_ratio = 0, warm_ratio = -1e9, text_mb = 0;
  bool reused = true;
  const void* last_buffer = nullptr;
  int call = 0;
  for (auto _ : state) {
    // The peak has to be reset before the baseline is read and the call made, or VmHWM would still
    // show an earlier, higher peak.
    reset_peak_rss();
    const long before = proc_status_kib("VmRSS:");
    varnel::CommandOutcome out = db_select(*storage);
    const long peak = proc_status_kib("VmHWM:");
    const std::string& text = text_of(out);
    // The readings are in KiB and the text size in bytes: growth of 50,000 KiB against a text of
    // 25,600,000 bytes gives 2.0.
    const double ratio = (peak - before) * 1024.0 / static_cast<double>(text.size());
    text_mb = static_cast<double>(text.size()) / 1e6;
    if (call == 0) {
      first_ratio = ratio;
    } else {
      warm_ratio = std::max(warm_ratio, ratio);
      if (text.data() != last_buffer) reused = false;
    }
    // Kept only to compare addresses. The outcome is gone by the next iteration, so this pointer
    // must not be read through.
    last_buffer = text.data();
    ++call;
  }
  state.counters["json_MB"] = text_mb;
  state.counters["first_call_peak_x_text"] = first_ratio;
  state.counters["warm_call_peak_x_text"] = warm_ratio;
  state.counters["warm_buffer_reused"] = reused ? 1 : 0;
}
// A fixed count gives one first call and three warm ones, instead of a number chosen by the
// library from the timing.
BENCHMARK(BM_DbSelectPeakMemory)->Iterations(4)->Unit(benchmark::kMillisecond);

// The floor: step the statement and read every column, writing nothing.
void BM_StepAndReadEveryColumn(benchmark::State& state) {
  auto storage = open_storage();
  // The lock is released at the end of this statement; the raw handle stays usable because storage
  // lives until the function returns.
  sqlite3* db = (**storage->connection.lock())->get();
  std::size_t checksum = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kScreenQuery, -1, &stmt, nullptr);
    // No copy is needed, since the fixture's string outlives the statement.
    sqlite3_bind_text(stmt, 1, fixture().book_id.c_str(), -1, SQLITE_STATIC);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        // The type is asked for before any value is read, because SQLite leaves it undefined after
        // a conversion.
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            checksum += static_cast<std::size_t>(sqlite3_column_int64(stmt, c));
            break;
          case SQLITE_FLOAT:
            checksum += static_cast<std::size_t>(sqlite3_column_double(stmt, c));
            break;
          case SQLITE_TEXT:
            // Text is fetched before its length so that the length refers to the UTF-8 form.
            // Adding a bit of the pointer makes the result of the call count.
            checksum += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(stmt, c)) & 1;
            checksum += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
            break;
          case SQLITE_BLOB:
            checksum += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
            break;
          // NULL columns land here.
          default:
            ++checksum;
        }
      }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_StepAndReadEveryColumn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same statement through db_select, to the JSON text the page receives.
void BM_DbSelect(benchmark::State& state) {
  auto storage = open_storage();
  std::size_t bytes = 0;
  for (auto _ : state) {
    varnel::CommandOutcome out = db_select(*storage);
    bytes = text_of(out).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
  // Every call returns the same rows, so the last size times the iteration count gives the total.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_DbSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Opening the existing keyed file: the key check and three pragmas, no migration.
void BM_OpenExistingDatabase(benchmark::State& state) {
  // Builds the file before timing starts; otherwise the first measured open would include
  // inserting all the rows.
  fixture();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto opened = varnel::open_database(fixture().db_path, kKey);
    // Taken before opened is destroyed, so median_ms covers opening alone, while the library's own
    // time also includes letting the connection go.
    const auto end = std::chrono::steady_clock::now();
    if (!opened) std::abort();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::ranges::sort(times);
  // The loop ran at least once, so times is not empty. With an even count this takes the upper of
  // the two middle values: index 2 of 4.
  state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK(BM_OpenExistingDatabase)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
