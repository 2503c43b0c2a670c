#pragma once
// Shared pieces of the backup tests: a scratch folder, a live keyed database in a StorageState,
// a seeded set of books covering every table the import reads, and plain queries.

#include <sqlite3.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/path_text.h"
#include "storage/storage_state.h"
#include "storage/test_database.h"  // exec, rows, one

namespace varnel::test {

inline constexpr const char* kLiveKey = "3f1c0a9b8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170615243a";
inline constexpr const char* kPassphrase = "correct horse battery";

#ifndef _WIN32
// A progress handler's count of the engine's steps, killing the process at step kill_at (0: never).
struct StepCounter {
  long steps = 0;
  long kill_at = 0;
};

inline int count_or_kill(void* arg) {
  auto* counter = static_cast<StepCounter*>(arg);
  if (++counter->steps == counter->kill_at) ::kill(::getpid(), SIGKILL);
  return 0;
}
#endif

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& leaf = "");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / path_from_utf8(name).value(); }

 private:
  std::filesystem::path root_;
  std::filesystem::path path_;
};

// A data folder with an open, migrated, keyed database in the slots, as after start-up.
struct LiveStore {
  explicit LiveStore(const std::string& folder_name = "data");
  sqlite3* db();  // the connection in the slot (the slot is not held)
  // A path beside the data folder, where a backup may be written.
  std::filesystem::path outside(const std::string& name) const { return dir.root() / path_from_utf8(name).value(); }

  ScratchDir dir;
  std::unique_ptr<StorageState> state;
};

// Every row of every table of the database, ordered, as text: compares whole contents.
std::vector<std::string> dump_all(sqlite3* db);

// Opens a file by hand with a passphrase (not through open_database).
struct OpenedFile {
  sqlite3* db = nullptr;
  ~OpenedFile() { sqlite3_close(db); }
};
std::unique_ptr<OpenedFile> open_with_passphrase(const std::filesystem::path& path, const std::string& passphrase,
                                                 bool writable = false);

// Four books ("Home", "Shop's", "Travel" live; "Old" soft-deleted) with rows in every table,
// including references that the import must drop or keep (see the .cpp for the map).
void seed_books(sqlite3* db);

void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace varnel::test
