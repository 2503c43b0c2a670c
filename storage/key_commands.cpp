// The four commands through which the page sees and changes the key situation: db_status,
// db_unlock, db_setup_portable and db_forget_on_this_machine. The slot mutexes are never held
// together, and never while a key is derived or the database opened.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "bridge/args.h"
#include "bridge/fail.h"
#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/keys.h"
#include "storage/storage_commands.h"
#include "storage/storage_state.h"

namespace varnel {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotPortable = "this build is not in portable mode";

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Deletes the file only when it holds exactly `text`; any other file is left alone.
void remove_if_text(const fs::path& path, std::string_view text) {
  std::ifstream in(path, std::ios::binary);
  std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool read = !in.bad();
  // Closed before the removal: Windows does not delete a file that is still open.
  in.close();
  if (read && found == text) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

// A new store is made under this name and takes the database's name only once the key file that
// opens it is written: a set-up killed before that leaves no key file, so set-up simply runs
// again; one killed after it is finished by the next unlock (finish_cut_short_setup).
fs::path setup_path(const fs::path& db_path) { return fs::path(db_path).replace_filename("varnel-setup.db"); }

void remove_with_side_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::path side = path;
    side += suffix;
    fs::remove(side, ignored);
  }
}

std::string missing_database_text(const fs::path& db_path) {
  return "the database file is missing from " + path_text(db_path.parent_path());
}

// Moves a complete, closed new store to the database's name. What sat there was empty, and a
// journal beside it belongs to no store: left there it would be played onto the new file.
std::expected<void, std::string> place_new_store(const fs::path& made, const fs::path& db_path) {
  remove_with_side_files(db_path);
  if (auto moved = move_into_place(made, db_path); !moved) {
    return fail("could not put the new database in place: " + os_error_text(moved.error()));
  }
  return {};
}

// A set-up killed between writing its key file and placing its new store left that store under
// the set-up name; it is this folder's store when the key opens it.
bool finish_cut_short_setup(const fs::path& db_path, const SecretText& key) {
  const fs::path made = setup_path(db_path);
  if (!database_file_present(made)) return false;
  {
    auto opened = open_database(made, key.view());
    if (!opened) return false;
  }
  return place_new_store(made, db_path).has_value();
}

// Puts a freshly opened connection and its key in their slots, one mutex at a time. When the
// connection slot cannot be taken the new connection is closed on the way out.
std::expected<void, std::string> install_connection(StorageState& state, Connection connection, const SecretText& key) {
  {
    auto slot = state.connection.lock();
    if (!slot) return fail(slot.error());
    **slot = std::move(connection);
  }
  auto slot = state.current_key.lock();
  if (!slot) return fail(slot.error());
  **slot = key.copy();
  return {};
}

// The passphrase and the remember flag, read before any step so a malformed call changes nothing.
struct PassphraseArgs {
  SecretText passphrase;
  bool remember = false;
};

std::expected<PassphraseArgs, std::string> passphrase_args(const CommandCall& call) {
  auto passphrase = arg_secret(call, "passphrase");
  if (!passphrase) return fail(passphrase.error());
  PassphraseArgs out{std::move(*passphrase), false};
  const auto remember = arg_bool(call, "remember");
  if (!remember) return fail(remember.error());
  out.remember = *remember;
  return out;
}

CommandOutcome db_status(const CommandCall& call) {
  StorageState& state = *call.storage;
  bool locked = true;
  {
    auto slot = state.connection.lock();
    if (!slot) return fail(slot.error());
    locked = !(**slot).has_value();
  }
  nlohmann::ordered_json status;
  status["mode"] = state.portable ? "portable" : "installed";
  status["locked"] = locked;
  bool needs_setup = false;
  bool remembered = false;
  if (state.portable) {
    needs_setup = !file_exists(state.key_file_path);
    if (const auto meta = read_portable_meta(state.key_file_path)) {
      remembered = recall_key(secret_store(), meta->salt_hex).has_value();
    }
  }
  status["needsSetup"] = needs_setup;
  status["remembered"] = remembered;
  return RawJson(status.dump());
}

CommandOutcome db_unlock(const CommandCall& call) {
  StorageState& state = *call.storage;
  auto args = passphrase_args(call);
  if (!args) return fail(args.error());
  if (!state.portable) return fail(kNotPortable);
  if (args->passphrase.empty()) return fail("enter your passphrase");
  {
    auto slot = state.connection.lock();
    if (!slot) return fail(slot.error());
    if ((**slot).has_value()) return Json(nullptr);
  }
  // The derivation and the open run without the connection mutex.
  const auto meta = read_portable_meta(state.key_file_path);
  if (!meta) return fail(meta.error());
  if (meta->kdf_version != kCurrentKdfVersion) return fail("this store uses a newer key format; update Varnel first");
  // Faults of the file's content, worded like the reader's own.
  const auto salt = hex_decode(meta->salt_hex);
  if (!salt) return fail("portable key file is corrupt: " + salt.error());
  if (salt->size() < kMinimumSaltBytes) {
    return fail("portable key file is corrupt: salt must be at least " + std::to_string(kMinimumSaltBytes) + " bytes");
  }
  KeyBytes derived;
  if (auto ok = derive_key(args->passphrase.view(), *salt, derived); !ok) return fail(ok.error());
  const SecretText key = key_text(derived);
  // Only set-up makes a new store: an unlock that made one would lock the person out under
  // whatever was typed.
  if (!database_file_present(state.db_path) && !finish_cut_short_setup(state.db_path, key)) {
    return fail(missing_database_text(state.db_path));
  }
  auto connection = open_database(state.db_path, key.view());
  if (!connection) return fail(unlock_error_text(connection.error()));
  if (args->remember) remember_key(secret_store(), meta->salt_hex, key);
  if (auto ok = install_connection(state, std::move(*connection), key); !ok) return fail(ok.error());
  return Json(nullptr);
}

CommandOutcome db_setup_portable(const CommandCall& call) {
  StorageState& state = *call.storage;
  auto args = passphrase_args(call);
  if (!args) return fail(args.error());
  if (!state.portable) return fail(kNotPortable);
  if (count_characters(args->passphrase.view()) < kMinimumPortablePassphrase) {
    return fail("passphrase must be at least " + std::to_string(kMinimumPortablePassphrase) + " characters");
  }
  if (file_exists(state.key_file_path)) return fail("this folder already has a passphrase set; unlock instead");

  std::array<unsigned char, kSaltBytes> salt{};
  if (auto drawn = secure_random(salt); !drawn) return fail("could not generate salt: " + drawn.error());
  const PortableMeta meta{kCurrentKdfVersion, hex_encode(salt)};
  KeyBytes derived;
  if (auto ok = derive_key(args->passphrase.view(), salt, derived); !ok) return fail(ok.error());
  const SecretText key = key_text(derived);
  std::expected<Connection, std::string> connection;
  if (database_file_present(state.db_path)) {
    if (auto written = write_portable_meta(state.key_file_path, meta); !written) return fail(written.error());
    connection = open_database(state.db_path, key.view());
    if (!connection) {
      // Leave the folder as it was: a key file for a database it cannot open would block setup.
      // Only the file this call wrote goes (its salt is new, so the text tells it apart).
      remove_if_text(state.key_file_path, portable_meta_text(meta));
      return fail(connection.error());
    }
  } else {
    const fs::path made = setup_path(state.db_path);
    remove_with_side_files(made);  // a set-up killed before its key file: no key opens it
    {
      auto created = open_database(made, key.view());
      if (!created) {
        remove_with_side_files(made);
        return fail(created.error());
      }
    }
    if (auto written = write_portable_meta(state.key_file_path, meta); !written) {
      remove_with_side_files(made);
      return fail(written.error());
    }
    if (auto placed = place_new_store(made, state.db_path); !placed) return fail(placed.error());
    connection = open_database(state.db_path, key.view());
    if (!connection) return fail(connection.error());
  }
  if (args->remember) remember_key(secret_store(), meta.salt_hex, key);
  if (auto ok = install_connection(state, std::move(*connection), key); !ok) return fail(ok.error());
  return Json(nullptr);
}

CommandOutcome db_forget_on_this_machine(const CommandCall& call) {
  StorageState& state = *call.storage;
  if (!state.portable) return fail(kNotPortable);
  const auto meta = read_portable_meta(state.key_file_path);
  if (!meta) return fail(meta.error());
  if (auto forgotten = forget_key(secret_store(), meta->salt_hex); !forgotten) return fail(forgotten.error());
  return Json(nullptr);
}

}  // namespace

void register_key_commands(CommandTable& table) {
  table.add({"db_status", true, db_status});
  table.add({"db_unlock", true, db_unlock});
  table.add({"db_setup_portable", true, db_setup_portable});
  table.add({"db_forget_on_this_machine", true, db_forget_on_this_machine});
}

}  // namespace varnel
