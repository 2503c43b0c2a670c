/*
 * Checks that a revert brings back the rows from before the last successful import, and that a
 * revert or snapshot that fails loses no data. Most tests build a Scene, import its backup, which
 * leaves a snapshot beside the live database, and then call revert_to_snapshot. They compare full
 * dumps taken before and after, and look at which files remain under the live, snapshot and
 * archive names. Failures are provoked with real obstacles: an open statement, a directory in the
 * way, a file size limit, a garbage snapshot.
 */
#include "backup/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/backup_test_support.h"
#include "storage/database.h"
#include "storage/file_fault_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::LiveStore;
using Rows = std::vector<std::string>;

// Stands for work done after an import: a revert must drop this row from the live database and
// keep it in the archive.
constexpr const char* kAddLaterBook =
    "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_later', 'Later', 'personal', 9, 9)";

// A live store with its own books and a backup of another seeded database beside it.
struct Scene {
  // `book_mine` exists only in the live store, so its dump before an import is neither empty nor
  // equal to the backup's content.
  Scene() {
    test::seed_books(other.db());
    backup_file = other.outside("other.varnelbackup");
    // ADD_FAILURE, because the ASSERT macros return from the function they are in and cannot be
    // used in a constructor.
    if (auto r = backup_database(*other.state, backup_file.string(), SecretText(test::kPassphrase)); !r) ADD_FAILURE() << r.error();
    test::exec(live.db(),
               "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ('book_mine', 'Mine', "
               "'personal', 1, 1)");
  }
  // A passphrase other than the default makes the import fail, which is how tests get a failed
  // import against a good backup.
  std::expected<std::int64_t, std::string> import(const std::string& passphrase = test::kPassphrase) {
    return import_database(*live.state, backup_file.string(), SecretText(passphrase), " (imported)");
  }
  const fs::path& db_path() const { return live.state->db_path; }

  LiveStore other;
  LiveStore live;
  fs::path backup_file;
};

// Names come back in the fixed order journal, wal, shm, so callers can compare against a literal
// list.
Rows side_files(const fs::path& db_path) {
  Rows found;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (fs::exists(db_path.string() + suffix)) found.push_back(db_path.filename().string() + suffix);
  }
  return found;
}

TEST(Revert, RestoresThePreImportRowsAndDropsLaterChanges) {
  Scene s;
  const auto before = test::dump_all(s.live.db());
  ASSERT_TRUE(s.import().has_value());
  test::exec(s.live.db(), kAddLaterBook);
  const auto before_revert = test::dump_all(s.live.db());

  const auto r = revert_to_snapshot(*s.live.state);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(test::dump_all(s.live.db()), before);
  // The snapshot was renamed to the live name, not copied, so one import can be undone once.
  EXPECT_FALSE(fs::exists(snapshot_path(s.db_path())));
  // The revert works with a copy of the key and must leave the slot filled, or the store would
  // count as locked afterwards.
  EXPECT_EQ(**s.live.state->current_key.lock(), test::kLiveKey);

  // The archive is the database as it was just before the revert, under the same key.
  auto archive = open_database(s.live.dir / "varnel.db.bak", test::kLiveKey);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  EXPECT_EQ(test::dump_all(archive->get()), before_revert);
}

// Renames and hard links keep a file's mode. After the revert the live name therefore carries the
// snapshot's mode and the archive carries the old live file's, so both files must have been
// private beforehand.
TEST(Revert, SnapshotAndArchiveAreTheUsersAlone) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  EXPECT_EQ(test::mode_of(snapshot_path(s.db_path())), 0600);
  ASSERT_TRUE(revert_to_snapshot(*s.live.state).has_value());
  EXPECT_EQ(test::mode_of(s.db_path()), 0600);
  EXPECT_EQ(test::mode_of(archive_path(s.db_path())), 0600);
}

TEST(Revert, SecondRevertFindsNoSnapshotAndChangesNothing) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  ASSERT_TRUE(revert_to_snapshot(*s.live.state).has_value());
  const auto after_first = test::dump_all(s.live.db());
  // Holds the archive's rows, not its raw bytes. The temporary connection lasts until the end of
  // the statement.
  const auto archive_bytes = test::dump_all(open_database(s.live.dir / "varnel.db.bak", test::kLiveKey)->get());

  // The missing snapshot is noticed before the connection is closed and before the old archive is
  // cleared, so the first revert's archive survives.
  const auto r = revert_to_snapshot(*s.live.state);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No safety snapshot found to undo.");
  EXPECT_EQ(test::dump_all(s.live.db()), after_first);
  EXPECT_EQ(test::dump_all(open_database(s.live.dir / "varnel.db.bak", test::kLiveKey)->get()), archive_bytes);
}

// The key is checked before any file is looked at, so the first state needs no database on disk.
// The second store has a key but has never seen an import.
TEST(Revert, RefusedWhenLockedOrWithoutSnapshot) {
  test::ScratchDir dir;
  StorageState locked;
  locked.db_path = dir / "varnel.db";
  auto r = revert_to_snapshot(locked);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "database is locked");

  LiveStore live;
  r = revert_to_snapshot(*live.state);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No safety snapshot found to undo.");
  EXPECT_EQ(test::one(live.db(), "SELECT count(*) FROM book"), "0");
}

// A failed import changed nothing, so it takes no place in what Undo goes back to.
TEST(Revert, AfterAFailedImportStillUndoesTheLastImportThatSucceeded) {
  Scene s;
  const auto before = test::dump_all(s.live.db());
  ASSERT_FALSE(s.import("not the passphrase").has_value());
  EXPECT_EQ(revert_to_snapshot(*s.live.state).error(), "No safety snapshot found to undo.");
  ASSERT_TRUE(s.import().has_value());
  // If this failed import replaced the snapshot, the revert below would return to the state after
  // the successful import instead of `before`.
  ASSERT_FALSE(s.import("not the passphrase").has_value());
  test::exec(s.live.db(), kAddLaterBook);
  ASSERT_TRUE(revert_to_snapshot(*s.live.state).has_value());
  EXPECT_EQ(test::dump_all(s.live.db()), before);
}

TEST(Revert, MissingDatabaseFileIsReplacedBySnapshotWithoutArchive) {
  Scene s;
  const auto before = test::dump_all(s.live.db());
  ASSERT_TRUE(s.import().has_value());
  // With no file under the live name there is nothing to link or rename to the archive, and the
  // swap goes straight to moving the snapshot in.
  fs::remove(s.db_path());
  ASSERT_TRUE(revert_to_snapshot(*s.live.state).has_value());
  EXPECT_EQ(test::dump_all(s.live.db()), before);
  EXPECT_FALSE(fs::exists(s.live.dir / "varnel.db.bak"));
}

// A write-ahead log still beside the live file when it is swapped out would be replayed onto the
// restored snapshot and silently undo the revert. It must leave with the file it belongs to.
TEST(Revert, LeftoverWriteAheadLogTravelsWithTheArchive) {
  Scene s;
  const auto before = test::dump_all(s.live.db());
  ASSERT_TRUE(s.import().has_value());

  // This second connection stays open across the revert. The last connection to close normally
  // checkpoints and deletes the log, so without it there would be no log left to move. With
  // automatic checkpoints off, the later book stays in the log alone.
  auto other = open_database(s.db_path(), test::kLiveKey);
  ASSERT_TRUE(other.has_value()) << other.error();
  test::exec(other->get(), "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  test::exec(other->get(), kAddLaterBook);
  ASSERT_EQ(side_files(s.db_path()), (Rows{"varnel.db-wal", "varnel.db-shm"}));

  const auto r = revert_to_snapshot(*s.live.state);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(side_files(s.db_path()), Rows{});
  EXPECT_EQ(test::dump_all(s.live.db()), before);
  EXPECT_TRUE(fs::exists(s.live.dir / "varnel.db.bak-wal"));

  // Reopened later, the restored database still holds exactly the pre-import rows.
  other->close();
  auto reopened = open_database(s.db_path(), test::kLiveKey);
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  EXPECT_EQ(test::dump_all(reopened->get()), before);
  auto archive = open_database(s.live.dir / "varnel.db.bak", test::kLiveKey);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  // The row was written only to the log, so finding it here shows that the log still belongs to
  // the archive after the move.
  EXPECT_EQ(test::one(archive->get(), "SELECT name FROM book WHERE id = 'book_later'"), "Later");
}

TEST(Revert, StaleArchiveSideFilesAreClearedFirst) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  test::write_bytes(s.live.dir / "varnel.db.bak", "old archive");
  // A journal under the archive's name would be taken for the new archive's own, so the revert has
  // to clear it along with the old archive.
  test::write_bytes(s.live.dir / "varnel.db.bak-journal", "stale journal");
  const auto before_revert = test::dump_all(s.live.db());
  ASSERT_TRUE(revert_to_snapshot(*s.live.state).has_value());
  EXPECT_FALSE(fs::exists(s.live.dir / "varnel.db.bak-journal"));
  auto archive = open_database(s.live.dir / "varnel.db.bak", test::kLiveKey);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  EXPECT_EQ(test::dump_all(archive->get()), before_revert);
}

TEST(Revert, ConnectionThatCannotBeReleasedLeavesEverythingInPlace) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  const auto before = test::dump_all(s.live.db());
  sqlite3_stmt* open_statement = nullptr;
  // SQLite refuses to close a handle that has an unfinalized statement. The close comes before any
  // file is moved, so the refusal must leave the snapshot, the live file and the connection as
  // they were.
  ASSERT_EQ(sqlite3_prepare_v2(s.live.db(), "SELECT 1", -1, &open_statement, nullptr), SQLITE_OK);

  const auto r = revert_to_snapshot(*s.live.state);
  // Finalized before the first fatal assertion, so that a failing check cannot leave the statement
  // open.
  sqlite3_finalize(open_statement);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "revert failed (could not release db): unable to close due to unfinalized statements or unfinished "
            "backups");
  EXPECT_EQ(test::dump_all(s.live.db()), before);
  EXPECT_TRUE(fs::exists(snapshot_path(s.db_path())));
  EXPECT_FALSE(fs::exists(s.live.dir / "varnel.db.bak"));
}

TEST(SafetySnapshot, OneThatRunsOutOfSpaceLeavesNoFileAndNoChange) {
  Scene s;
  // 2000 more books make the snapshot larger than the 8192 bytes allowed below.
  test::exec(s.live.db(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
             "INSERT INTO book (id, name, kind, created_at, updated_at) "
             "SELECT 'book_bulk_' || i, printf('bulk %05d', i), 'personal', 1, 1 FROM n");
  const auto before = test::dump_all(s.live.db());
  const auto names_before = test::names_in(s.live.dir.path());
  {
    // The limit covers only the import; the inner block ends it before the folder and rows are
    // compared.
    const test::FileSizeLimit full(8192);
    const auto r = s.import();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("could not create safety snapshot: ")) << r.error();
  }
  EXPECT_EQ(test::names_in(s.live.dir.path()), names_before);
  EXPECT_EQ(test::dump_all(s.live.db()), before);
}

TEST(Revert, ArchiveThatCannotBeWrittenKeepsTheLiveDatabaseOpen) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  const auto before = test::dump_all(s.live.db());
  // A directory with content survives the revert's attempt to clear the old archive. The hard link
  // then fails because the name is taken, and the fallback rename fails with error 21, as a file
  // cannot replace a directory.
  fs::create_directories(s.live.dir / "varnel.db.bak" / "in the way");

  const auto r = revert_to_snapshot(*s.live.state);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "could not archive current database: Is a directory (os error 21)");
  EXPECT_TRUE(fs::exists(snapshot_path(s.db_path())));
  // The untouched database is reopened in place of the empty placeholder.
  EXPECT_EQ(test::dump_all(s.live.db()), before);
}

TEST(Revert, SnapshotThatDoesNotOpenLeavesThePlaceholderAndKeepsBothFiles) {
  Scene s;
  ASSERT_TRUE(s.import().has_value());
  const auto before_revert = test::dump_all(s.live.db());
  // The swap moves files without reading them, so this garbage is noticed only when the new live
  // file is opened, after the old database has become the archive.
  test::write_bytes(snapshot_path(s.db_path()), std::string(8192, 'z'));

  const auto r = revert_to_snapshot(*s.live.state);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "database is unreadable (wrong key?): file is not a database");
  sqlite3_stmt* stmt = nullptr;
  // The connection is now the empty in-memory placeholder: it answers, but has no tables.
  EXPECT_EQ(sqlite3_prepare_v2(s.live.db(), "SELECT count(*) FROM book", -1, &stmt, nullptr), SQLITE_ERROR);
  EXPECT_STREQ(sqlite3_errmsg(s.live.db()), "no such table: book");
  sqlite3_finalize(stmt);
  // The unreadable snapshot stays under the live name with its full size; the failed open deletes
  // nothing.
  EXPECT_EQ(fs::file_size(s.db_path()), 8192u);
  auto archive = open_database(s.live.dir / "varnel.db.bak", test::kLiveKey);
  ASSERT_TRUE(archive.has_value()) << archive.error();
  EXPECT_EQ(test::dump_all(archive->get()), before_revert);
}

}  // namespace
}  // namespace varnel
