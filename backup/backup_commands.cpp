/*
 * Turns three command names into calls on the backup, import and snapshot code. Where a handler
 * takes arguments, it reads them in order and stops at the first that fails, so storage is
 * untouched until all have been read. Error texts pass through unchanged, which leaves their
 * wording to the argument readers and the operations.
 */
#include "backup/backup_commands.h"

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/snapshot.h"
#include "bridge/args.h"

namespace varnel {

namespace {

CommandOutcome backup_command(const CommandCall& call) {
  auto dest_path = arg_string(call, "destPath");
  if (!dest_path) return std::unexpected(dest_path.error());
  const auto passphrase = arg_secret(call, "passphrase");
  if (!passphrase) return std::unexpected(passphrase.error());
  auto done = backup_database(*call.storage, *dest_path, *passphrase);
  if (!done) return std::unexpected(done.error());
  return Json(nullptr);
}

CommandOutcome import_command(const CommandCall& call) {
  auto src_path = arg_string(call, "srcPath");
  if (!src_path) return std::unexpected(src_path.error());
  const auto passphrase = arg_secret(call, "passphrase");
  if (!passphrase) return std::unexpected(passphrase.error());
  auto name_suffix = arg_string(call, "nameSuffix");
  if (!name_suffix) return std::unexpected(name_suffix.error());
  auto imported = import_database(*call.storage, *src_path, *passphrase, *name_suffix);
  if (!imported) return std::unexpected(imported.error());
  // The answer is the count of imported books, taken from the rows of the import's book map: three
  // books copied answer 3.
  return Json(*imported);
}

CommandOutcome revert_command(const CommandCall& call) {
  auto done = revert_to_snapshot(*call.storage);
  if (!done) return std::unexpected(done.error());
  return Json(nullptr);
}

}  // namespace

void register_backup_commands(CommandTable& table) {
  table.add({"backup_database", true, &backup_command});
  table.add({"import_database", true, &import_command});
  table.add({"revert_to_snapshot", true, &revert_command});
}

}  // namespace varnel
