#include "host/host_commands.h"

#include "bridge/args.h"
#include "storage/storage_state.h"
#include "storage/write_text_file.h"

namespace varnel {
namespace {

CommandOutcome write_text_file_command(const CommandCall& call) {
  auto path = arg_string(call, "path");
  if (!path) return std::unexpected(path.error());
  auto contents = arg_string(call, "contents");
  if (!contents) return std::unexpected(contents.error());
  if (auto written = write_text_file(*path, *contents, call.storage->db_path); !written) {
    return std::unexpected(written.error());
  }
  return Json(nullptr);
}

}  // namespace

void register_host_commands(CommandTable& table) {
  // It takes the storage for the data folder's place, which no export may write into.
  table.add({"write_text_file", true, &write_text_file_command});
}

}  // namespace varnel
