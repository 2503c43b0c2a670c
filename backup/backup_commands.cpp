#include <openssl/crypto.h>

#include "backup/backup_export.h"
#include "backup/backup_import.h"
#include "backup/snapshot.h"
#include "bridge/args.h"
#include "bridge/commands.h"

namespace varnel {

namespace {

// Wipes the command's own copy of a passphrase when the command ends, whatever the path.
class Secret {
 public:
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { OPENSSL_cleanse(text_.data(), text_.size()); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

CommandOutcome backup_command(const CommandCall& call) {
  auto dest_path = arg_string(call, "destPath");
  if (!dest_path) return std::unexpected(dest_path.error());
  auto passphrase = arg_string(call, "passphrase");
  if (!passphrase) return std::unexpected(passphrase.error());
  const Secret secret(std::move(*passphrase));
  auto done = backup_database(*call.storage, *dest_path, secret.text());
  if (!done) return std::unexpected(done.error());
  return Json(nullptr);
}

CommandOutcome import_command(const CommandCall& call) {
  auto src_path = arg_string(call, "srcPath");
  if (!src_path) return std::unexpected(src_path.error());
  auto passphrase = arg_string(call, "passphrase");
  if (!passphrase) return std::unexpected(passphrase.error());
  const Secret secret(std::move(*passphrase));
  auto name_suffix = arg_string(call, "nameSuffix");
  if (!name_suffix) return std::unexpected(name_suffix.error());
  auto imported = import_database(*call.storage, *src_path, secret.text(), *name_suffix);
  if (!imported) return std::unexpected(imported.error());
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
