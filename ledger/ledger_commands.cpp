/*
 * Two commands that run a statement from the page where the data is: one writes the rows to a CSV
 * file, the other answers with rates computed from them. Each reads its arguments in a fixed order
 * and answers with the first error, before it asks for the connection. The export has its whole
 * text ready before the file is touched, so a failed read leaves the disk as it was. Both need
 * call.storage to be set.
 */
#include "ledger/ledger_commands.h"

#include <vector>

#include "bridge/args.h"
#include "bridge/fail.h"
#include "bridge/struct_reader.h"
#include "ledger/csv_export.h"
#include "ledger/xirr_rows.h"
#include "storage/storage_state.h"
#include "storage/write_text_file.h"

namespace varnel {
namespace {

// A list of {id, name, kind} objects, each member a string.
std::expected<std::vector<CsvLookupEntry>, std::string> arg_lookups(const CommandCall& call, std::string_view key) {
  auto list = arg_array(call, key);
  if (!list) return std::unexpected(list.error());
  std::vector<CsvLookupEntry> entries;
  entries.reserve(list->size());
  for (const Json& item : *list) {
    // Gives null for an item that is not an object, a missing key and a value that is not a
    // string, so one check below covers all three. The pointer leads into the list and is used
    // only while that lives.
    const auto member = [&item](const char* name) -> const Json* {
      if (!item.is_object()) return nullptr;
      const auto it = item.find(name);
      return it != item.end() && it->is_string() ? &*it : nullptr;
    };
    const Json* id = member("id");
    const Json* name = member("name");
    const Json* kind = member("kind");
    // One bad item fails the whole list. The text describes the item itself, so a numeric name
    // inside an object is reported as a map.
    if (id == nullptr || name == nullptr || kind == nullptr) {
      return std::unexpected(invalid_args_text(
          call.command, key, invalid_type_text(item, "an object with the strings id, name and kind")));
    }
    entries.push_back({id->get<std::string>(), name->get<std::string>(), kind->get<std::string>()});
  }
  return entries;
}

// Reads the rows while holding the connection, then lets it go before the file is written.
CommandOutcome export_transactions_csv_command(const CommandCall& call) {
  auto path = arg_string(call, "path");
  if (!path) return fail(path.error());
  auto sql = arg_string(call, "sql");
  if (!sql) return fail(sql.error());
  auto params = arg_array(call, "params");
  if (!params) return fail(params.error());
  auto accounts = arg_lookups(call, "accounts");
  if (!accounts) return fail(accounts.error());
  auto categories = arg_lookups(call, "categories");
  if (!categories) return fail(categories.error());

  std::expected<std::string, std::string> text;
  {
    // Scoped so that a slow disk does not keep other commands waiting for the connection.
    auto connection = lock_open_connection(*call.storage);
    if (!connection) return fail(connection.error());
    text = transactions_csv_text((**connection)->get(), *sql, *params, *accounts, *categories);
  }
  if (!text) return fail(text.error());
  // The path is judged only here, so a bad statement is reported before a bad path. db_path tells
  // which folder to refuse.
  if (auto written = write_text_file(*path, *text, call.storage->db_path); !written) return fail(written.error());
  return Json(nullptr);
}

Read<ClosingFlow> read_closing_flow(const Json& value) {
  auto object = expect_struct(value, "ClosingFlow");
  if (!object) return std::unexpected(object.error());
  ClosingFlow f;
  StructReader r(value, {"key", "date", "amountMinor"});
  r.required("key", f.key, read_string);
  r.required("date", f.date, read_string);
  r.required("amountMinor", f.amount_minor, read_i64);
  // The required calls above give no result of their own; finish reports what went wrong, so f may
  // be returned only after it.
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return f;
}

// The rates of a list of holdings: their rows are read here and only the rates go back.
CommandOutcome compute_xirr_of_rows_command(const CommandCall& call) {
  auto sql = arg_string(call, "sql");
  if (!sql) return std::unexpected(sql.error());
  auto params = arg_array(call, "params");
  if (!params) return std::unexpected(params.error());
  auto list = arg_array(call, "closing");
  if (!list) return std::unexpected(list.error());
  auto closing = read_sequence<ClosingFlow>(*list, read_closing_flow);
  // The reader's error knows only the item, so the command and the argument are named around it
  // here.
  if (!closing) return std::unexpected(invalid_args_text(call.command, "closing", closing.error()));
  // Held until the function returns, through the computation as well as the reading.
  auto connection = lock_open_connection(*call.storage);
  if (!connection) return std::unexpected(connection.error());
  auto answer = xirr_of_rows((**connection)->get(), *sql, *params, *closing);
  if (!answer) return std::unexpected(answer.error());
  return xirr_rows_json(*answer);
}

}  // namespace

void register_ledger_commands(CommandTable& table) {
  // The export takes the storage for the data folder's place, which no export may write into.
  table.add({"export_transactions_csv", true, &export_transactions_csv_command});
  table.add({"compute_xirr_of_rows", true, &compute_xirr_of_rows_command});
}

}  // namespace varnel
