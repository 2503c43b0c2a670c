/*
 * Drives the backup commands by name through a command table and compares the answer, as JSON or
 * error text, with an exact string. Each call builds a fresh table, so only the storage and the
 * files on disk carry state from one command to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "backup/backup_test_support.h"
#include "backup/backup_commands.h"
#include "bridge/commands.h"

namespace varnel {
namespace {

CommandOutcome call(StorageState& storage, const std::string& name, const Json& args) {
  // Starts as an error, so a dispatch that never answers reads as "error: no answer".
  CommandOutcome out = std::unexpected(std::string("no answer"));
  CommandTable table;
  register_backup_commands(table);
  // The callback writes to a local by reference, so the answer has to arrive before dispatch
  // returns.
  const bool found = dispatch_command(table, &storage, name, args, [&](const CommandOutcome& o) { out = o; });
  EXPECT_TRUE(found) << name;
  return out;
}

std::string json_text(const CommandOutcome& o) { return o ? to_json_text(*o) : "error: " + o.error(); }

TEST(BackupCommands, BackupImportAndRevertAnswerThroughTheBridge) {
  test::LiveStore source;
  test::seed_books(source.db());
  const std::string file = source.outside("b.varnelbackup").string();
  EXPECT_EQ(json_text(call(*source.state, "backup_database", {{"destPath", file}, {"passphrase", test::kPassphrase}})),
            "null");

  test::LiveStore target;
  EXPECT_EQ(json_text(call(*target.state, "import_database",
                           {{"srcPath", file}, {"passphrase", test::kPassphrase}, {"nameSuffix", " (imported)"}})),
            "3");
  // Brings back the snapshot the import took before copying, when the target held no books, so the
  // count falls from 3 to 0.
  EXPECT_EQ(json_text(call(*target.state, "revert_to_snapshot", Json::object())), "null");
  EXPECT_EQ(test::one(target.db(), "SELECT count(*) FROM book"), "0");
}

TEST(BackupCommands, MissingOrMistypedArgumentsUseTheBridgeTexts) {
  test::LiveStore live;
  // nameSuffix is read last, so the other two must be present for the error to name it.
  EXPECT_EQ(json_text(call(*live.state, "import_database", {{"srcPath", "x"}, {"passphrase", "p"}})),
            "error: invalid args `nameSuffix` for command `import_database`: command import_database missing "
            "required key nameSuffix");
  EXPECT_EQ(json_text(call(*live.state, "backup_database", {{"destPath", 5}, {"passphrase", "long enough"}})),
            "error: invalid args `destPath` for command `backup_database`: invalid type: integer `5`, expected a "
            "string");
}

// A file keyed with the passphrase written into the statement text imports with the bound one:
// both forms hand the engine the same key bytes.
TEST(BackupCommands, BackupKeyedWithQuotedPassphraseImportsWithBoundOne) {
  test::LiveStore source;
  test::seed_books(source.db());
  const auto file = source.outside("quoted.varnelbackup");
  // In SQL a doubled quote stands for one, so the key is it's quoted. sqlcipher_export leaves the
  // target's user_version alone, hence the stamp by hand.
  test::exec(source.db(),
             "ATTACH DATABASE '" + file.string() +
                 "' AS backup KEY 'it''s quoted';"
                 "SELECT sqlcipher_export('backup'); PRAGMA backup.user_version = 8; DETACH DATABASE backup;");
  test::LiveStore target;
  EXPECT_EQ(json_text(call(*target.state, "import_database",
                           {{"srcPath", file.string()}, {"passphrase", "it's quoted"}, {"nameSuffix", ""}})),
            "3");
}

}  // namespace
}  // namespace varnel
