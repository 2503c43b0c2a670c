/*
 * Runs backup_database against real files and checks both its answer and what it leaves on disk.
 * Finished backups are reopened with their passphrase and read back, while refused and failed ones
 * are checked through exact messages, folder listings and file bytes. Listings are taken before
 * the call and compared after it, because a stray partial file would not show in the returned
 * error. The case that kills a backup half-way first measures a complete run, so that it knows
 * where the middle is.
 */
#include "backup/backup_export.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "backup/backup_test_support.h"
#include "storage/database.h"
#include "storage/file_fault_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::LiveStore;

// One row of a refusal table: the input and the exact message expected. The name only labels a
// failing row in the test output.
struct RefusedExport {
  const char* name;
  std::string dest;
  std::string passphrase;
  std::string message;
};

TEST(BackupExport, RefusesBadInputBeforeTouchingTheDisk) {
  LiveStore live;
  const std::string dest = (live.outside("x.varnelbackup")).string();
  // Each rupee sign is one character of three bytes, so seven of them are 21 bytes: a byte count
  // would pass the minimum of 8, the character count of 7 does not. The last row fixes the order
  // of the checks, as both of its inputs are bad and the destination is reported.
  const std::vector<RefusedExport> cases = {
      {"only spaces", "   ", "long enough pass", "no destination chosen"},
      {"empty path", "", "long enough pass", "no destination chosen"},
      {"ideographic spaces and a tab", "\xE3\x80\x80\t\xE3\x80\x80", "long enough pass", "no destination chosen"},
      {"seven characters", dest, "1234567", "passphrase must be at least 8 characters"},
      {"seven three-byte characters", dest,
       "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9"
       "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9",
       "passphrase must be at least 8 characters"},
      {"blank path wins over short passphrase", " ", "short", "no destination chosen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = backup_database(*live.state, c.dest, SecretText(c.passphrase));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.message);
  }
  // The short-passphrase rows name this path, so a file here would mean the attach ran before the
  // length check.
  EXPECT_FALSE(fs::exists(live.outside("x.varnelbackup")));
}

TEST(BackupExport, LockedStorageFailsAndCreatesNoFile) {
  test::ScratchDir dir;
  // Only the path is set and no connection is put in the slot, so the call has to fail when it
  // asks for an open one.
  StorageState locked;
  locked.db_path = dir / "varnel.db";
  const auto dest = dir / "b.varnelbackup";
  const auto r = backup_database(locked, dest.string(), SecretText("long enough pass"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "database is locked");
  EXPECT_FALSE(fs::exists(dest));
}

TEST(BackupExport, CopiesEveryRowAndStampsTheSchemaVersion) {
  LiveStore live;
  test::seed_books(live.db());
  const auto dest = live.outside("full.varnelbackup");
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(test::kPassphrase)).has_value());

  const auto file = test::open_with_passphrase(dest, test::kPassphrase);
  // The number comes from the live database through a separate stamp after the copy, since
  // sqlcipher_export does not carry user_version over. Without that step the file would read 0.
  EXPECT_EQ(test::one(file->db, "PRAGMA user_version"), "8");
  EXPECT_EQ(test::dump_all(file->db), test::dump_all(live.db()));
  // Rows marked as deleted are still rows to the export, which copies whole tables and does not
  // look at deleted_at.
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book WHERE deleted_at IS NOT NULL"), "Old");
  // The live connection keeps no attachment.
  EXPECT_EQ(test::rows(live.db(), "SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq"),
            (std::vector<std::string>{"main"}));
}

// The saved searches live in a table made at open, outside the migrations: a whole backup still
// carries them.
TEST(BackupExport, CarriesTheSavedSearches) {
  LiveStore live;
  test::seed_books(live.db());
  test::exec(live.db(),
             "INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at) "
             "VALUES ('srch_1', 'book_home', 'Big rent', '?q=rent&min=10000', 5, 5)");
  const auto dest = live.outside("searches.varnelbackup");
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(test::kPassphrase)).has_value());

  const auto file = test::open_with_passphrase(dest, test::kPassphrase);
  EXPECT_EQ(test::one(file->db, "SELECT book_id || '|' || name || '|' || filter FROM saved_search"),
            "book_home|Big rent|?q=rent&min=10000");
}

TEST(BackupExport, PassphraseOfEightMultiByteCharactersIsEnough) {
  LiveStore live;
  // Eight characters in 24 bytes, exactly at the minimum; the second passphrase meets it with one
  // byte for each character.
  const std::string eight_rupee_signs =
      "\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9"
      "\xE2\x82\xB9\xE2\x82\xB9";
  const std::string exactly_eight = "12345678";
  for (const auto& pass : {eight_rupee_signs, exactly_eight}) {
    // Both rounds use the same name, so the second also replaces the first backup and must open
    // with the second passphrase.
    const auto dest = live.outside("b.varnelbackup");
    ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(pass)).has_value()) << pass;
    const auto file = test::open_with_passphrase(dest, pass);
    EXPECT_EQ(test::one(file->db, "SELECT count(*) FROM sqlite_master WHERE name = 'book'"), "1");
  }
}

TEST(BackupExport, QuotesInPathAndPassphraseSurvive) {
  LiveStore live("it's 'quoted'");
  test::seed_books(live.db());
  const auto dest = live.outside("Shop's backup '24.varnelbackup");
  // Path and passphrase are bound as parameters of the ATTACH statement, so a quote in either
  // cannot end a string in the SQL.
  const std::string pass = "it's a 'secret'";
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(pass)).has_value());
  const auto file = test::open_with_passphrase(dest, pass);
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book WHERE id = 'book_shop'"), "Shop's");
}

TEST(BackupExport, PathWithLeadingSpacesIsUsedAsGiven) {
  LiveStore live;
  // Trimming only decides whether the path is blank. The text used for the file is the untrimmed
  // one, so the two leading spaces stay in the name.
  const auto dest = live.dir.root().string() + "/  spaced.varnelbackup";
  ASSERT_TRUE(backup_database(*live.state, dest, SecretText(test::kPassphrase)).has_value());
  EXPECT_TRUE(fs::exists(live.outside("  spaced.varnelbackup")));
}

TEST(BackupExport, ReplacesAnExistingFileEvenWhenReadOnly) {
  LiveStore live;
  const auto dest = live.outside("b.varnelbackup");
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText("first passphrase")).has_value());
  // The finished backup is renamed over this file, not written into it, so the file's own
  // read-only mode does not stop the replacement.
  fs::permissions(dest, fs::perms(0444));
  test::exec(live.db(),
             "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_new', 'N', 'personal', 1, 1)");

  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText("second passphrase")).has_value());
  const auto file = test::open_with_passphrase(dest, "second passphrase");
  // This store was not seeded, so the row inserted between the two backups is the only book and
  // proves that the file is the second one.
  EXPECT_EQ(test::one(file->db, "SELECT name FROM book"), "N");

  sqlite3* old = nullptr;
  // Opening and setting a key succeed even with the wrong passphrase, because SQLCipher checks the
  // key when it first reads a page. The prepare below needs the schema, so that is where
  // SQLITE_NOTADB appears.
  ASSERT_EQ(sqlite3_open_v2(path_text(dest).c_str(), &old, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  test::exec(old, "PRAGMA key = 'first passphrase'");
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(old, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr), SQLITE_NOTADB);
  sqlite3_finalize(stmt);
  sqlite3_close(old);
}

TEST(BackupExport, UnwritableDestinationFailsWithTheEngineText) {
  LiveStore live;
  struct Case {
    const char* name;
    fs::path dest;
  };
  const std::vector<Case> cases = {
      {"missing folder", live.outside("no such folder") / "b.varnelbackup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = backup_database(*live.state, c.dest.string(), SecretText(test::kPassphrase));
    ASSERT_FALSE(r.has_value());
    // The engine was given ".b.varnelbackup.varnel-partial" in the missing folder and names that
    // in its error; the message must show the chosen path in its place.
    EXPECT_EQ(r.error(), "could not create backup file: unable to open database: " + c.dest.string());
    // When the attach itself fails no DETACH is run, so this checks that nothing stayed attached.
    // temp is filtered out because SQLite may list it once temporary objects have been used.
    EXPECT_EQ(test::rows(live.db(), "SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq"),
              (std::vector<std::string>{"main"}));
  }
}

// Written there, a backup could take the place of the key file or the live database, and an
// empty folder named as the destination was once deleted to make room.
TEST(BackupExport, RefusesTheDataFolderAndFoldersAndChangesNothing) {
  LiveStore live;
  test::seed_books(live.db());
  test::write_bytes(live.dir / "varnel.portable.json", "key file");
  fs::create_directory(live.outside("empty folder"));
  // Through this link a path can lead to the live database without the data folder appearing in
  // its text, so comparing the text alone would let it pass.
  fs::create_directory_symlink(live.dir.path(), live.outside("link to data"));
  const std::string in_data = "a backup cannot be saved in the data folder; choose another place";
  const std::string a_folder = "the destination is a folder; choose a file name for the backup";
  // The data folder itself gets the folder message, not the data-folder one, because the check for
  // a folder comes first.
  const std::vector<RefusedExport> cases = {
      {"the key file", (live.dir / "varnel.portable.json").string(), test::kPassphrase, in_data},
      {"the live database", (live.dir / "varnel.db").string(), test::kPassphrase, in_data},
      {"a new name in the data folder", (live.dir / "b.varnelbackup").string(), test::kPassphrase, in_data},
      {"the data folder through a link", (live.outside("link to data") / "varnel.db").string(), test::kPassphrase,
       in_data},
      {"the data folder itself", live.dir.path().string(), test::kPassphrase, a_folder},
      {"an empty folder", live.outside("empty folder").string(), test::kPassphrase, a_folder},
  };
  const auto rows_before = test::dump_all(live.db());
  const auto names_before = test::names_in(live.dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = backup_database(*live.state, c.dest, SecretText(c.passphrase));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(test::file_bytes(live.dir / "varnel.portable.json"), "key file");
  EXPECT_EQ(test::names_in(live.dir.path()), names_before);
  EXPECT_TRUE(fs::is_directory(live.outside("empty folder")));
  EXPECT_EQ(test::dump_all(live.db()), rows_before);
  // Closing the connection makes the next open read the database file from disk with its own key,
  // where damage hidden by the open connection would show.
  auto slot = live.state->connection.lock();
  (**slot)->close();
  EXPECT_TRUE(open_database(live.state->db_path, test::kLiveKey).has_value());
}

// The backup is written beside the destination: a disk that fills up during the export leaves
// the earlier backup under that name whole, and no partial file.
TEST(BackupExport, FailedExportKeepsTheEarlierFileAndLeavesNoPartialOne) {
  LiveStore live;
  test::seed_books(live.db());
  const auto dest = live.outside("b.varnelbackup");
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText("first passphrase")).has_value());
  const std::string earlier = test::file_bytes(dest);
  // The 2000 extra rows make the next backup larger than the earlier one, which the size limit
  // below depends on.
  test::exec(live.db(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
             "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
             "updated_at) SELECT 'txn_bulk_' || i, 'book_home', '2024-05-01', i, 'expense', 'acc_home_bank', "
             "printf('bulk %05d', i), 1, 1 FROM n");
  const auto names_before = test::names_in(dest.parent_path());
  {
    // The limit equals the size of the earlier backup, so the attach succeeds and the larger copy
    // runs out of room part-way.
    const test::FileSizeLimit full(earlier.size());
    const auto r = backup_database(*live.state, dest.string(), SecretText("second passphrase"));
    ASSERT_FALSE(r.has_value());
    // Only the prefix is compared: it shows that the copy failed, not the attach, and the rest is
    // the engine's own text.
    EXPECT_TRUE(r.error().starts_with("backup export failed: ")) << r.error();
  }
  EXPECT_EQ(test::file_bytes(dest), earlier);
  // An equal listing means that both the partial file and its "-journal" companion are gone.
  EXPECT_EQ(test::names_in(dest.parent_path()), names_before);
  EXPECT_EQ(test::one(test::open_with_passphrase(dest, "first passphrase")->db, "PRAGMA user_version"), "8");
}

TEST(BackupExport, BackupIsTheUsersAlone) {
  LiveStore live;
  const auto dest = live.outside("b.varnelbackup");
  ASSERT_TRUE(backup_database(*live.state, dest.string(), SecretText(test::kPassphrase)).has_value());
  // Read and write for the owner, nothing for group or others. The rename keeps the mode the
  // partial file was created with.
  EXPECT_EQ(test::mode_of(dest), 0600);
}

TEST(BackupExport, LeavesTheLiveDatabaseUnchanged) {
  LiveStore live;
  test::seed_books(live.db());
  const auto before = test::dump_all(live.db());
  ASSERT_TRUE(backup_database(*live.state, (live.outside("b.varnelbackup")).string(), SecretText(test::kPassphrase)).has_value());
  EXPECT_EQ(test::dump_all(live.db()), before);
  // And it still opens with its own key, not the backup passphrase.
  auto slot = live.state->connection.lock();
  (**slot)->close();
  EXPECT_TRUE(open_database(live.state->db_path, test::kLiveKey).has_value());
}

// With addresses allowed in file names, "file:" would name a file the engine picks by its own
// rules: past the data-folder refusal, and leaving a full partial file where none is looked for.
TEST(BackupExport, FileAddressIsAPathNeverAnAddress) {
  LiveStore live;
  test::seed_books(live.db());
  const auto names_before = test::names_in(live.dir.path());
  // Neither text starts with a slash, so making it absolute puts the working directory in front:
  // "file:/data/b" becomes "/work/file:/data/b". That folder does not exist, so the backup fails,
  // and the data folder's listing must stay the same.
  for (const std::string& dest : {"file:" + (live.dir / "b.varnelbackup").string(),
                                 "file:" + (live.dir / "b.varnelbackup").string() + "?mode=rwc"}) {
    SCOPED_TRACE(dest);
    EXPECT_FALSE(backup_database(*live.state, dest, SecretText(test::kPassphrase)).has_value());
    EXPECT_EQ(test::names_in(live.dir.path()), names_before);
  }
}

// Killing a forked child mid-backup is a POSIX process test.
#ifndef _WIN32
// A backup through a connection of its own, counting the engine's steps.
long backup_counting(const fs::path& db_path, const fs::path& dest, long kill_at) {
  StorageState state;
  state.db_path = db_path;
  auto opened = open_database(db_path, test::kLiveKey);
  if (!opened) return -1;
  test::StepCounter counter{0, kill_at};
  // The engine calls the handler about once every 10 instructions of its virtual machine, which
  // makes the step count a measure of how far a backup has come. The handler keeps the counter's
  // address, so the counter has to outlive the backup.
  sqlite3_progress_handler(opened->get(), 10, &test::count_or_kill, &counter);
  **state.connection.lock() = std::move(*opened);
  if (!backup_database(state, dest.string(), SecretText(test::kPassphrase))) return -1;
  return counter.steps;
}

// A backup killed half-way leaves its partial file and journal; the next backup into that folder
// clears them, whatever name it is given.
TEST(BackupExport, PartialFilesOfAKilledBackupGoWithTheNextBackupThere) {
  LiveStore live;
  test::seed_books(live.db());
  test::exec(live.db(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "INSERT INTO transaction_ (id, book_id, date, amount_minor, type, account_id, notes, created_at, "
             "updated_at) SELECT 'txn_bulk_' || i, 'book_home', '2024-05-01', i, 'expense', 'acc_home_bank', "
             "printf('bulk %05d', i), 1, 1 FROM n");
  const fs::path folder = live.outside("backups");
  fs::create_directories(folder);
  // This run is not killed and gives the length of a whole backup: with 400 steps, the child below
  // would be killed at 200.
  const long full = backup_counting(live.state->db_path, folder / "whole.varnelbackup", 0);
  // Also rules out the -1 that stands for a failed run, and leaves at least 10 steps before the
  // kill.
  ASSERT_GT(full, 20);
  // Empties the folder, so whatever is found there after the kill was left by the child.
  fs::remove(folder / "whole.varnelbackup");

  // The child works through a connection it opens itself, as an SQLite connection must not be used
  // across a fork. If the kill never comes, _exit ends it without running destructors, so it
  // cannot tear down the store the parent still uses.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)backup_counting(live.state->db_path, folder / "first.varnelbackup", full / 2);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that finished its backup would have exited normally, and the checks below would then
  // say nothing about a killed one.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_FALSE(test::names_in(folder).empty());  // the partial file, and its journal
  // The final name appears only with the rename at the end, which the child never reached.
  EXPECT_FALSE(fs::exists(folder / "first.varnelbackup"));

  ASSERT_TRUE(backup_database(*live.state, (folder / "second.varnelbackup").string(), SecretText(test::kPassphrase)));
  // Clearing goes by the leading dot and the suffix, not by the new backup's name, so
  // ".first.varnelbackup.varnel-partial" and its journal go while "second" is written.
  EXPECT_EQ(test::names_in(folder), std::set<std::string>{"second.varnelbackup"});
}
#endif

}  // namespace
}  // namespace varnel
