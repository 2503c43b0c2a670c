// Passphrases that are hard to carry (quotes, backslashes, SQL, emoji, combining marks in NFC
// and NFD, right-to-left text, a NUL, 1 to 1,024 characters) through the whole road, as the page
// calls it: set-up of a portable folder, a restart, unlock, a backup and the import of that
// backup. Each must round-trip exactly; one too short must be refused with its message; the NFC
// and NFD forms of one passphrase must not open each other's folder (nothing is normalised).
//
//   passphrase_corpus [--count N] [--seed S]
//
// The first passphrases are the hand-picked classes, the rest random mixes of them. Prints one
// line of figures; exits 1 when any passphrase failed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "bridge/test_os.h"
#include "storage/keys.h"
#include "storage/secret_store_memory.h"
#include "storage/start_storage.h"

namespace {

namespace fs = std::filesystem;
using varnel::Json;

// One command through the program's table: {"ok": value} or {"error": text}.
Json call(varnel::StorageState& state, const char* name, const Json& args) {
  Json answer;
  varnel::dispatch_command(varnel::command_table(), &state, name, args, [&](const varnel::CommandOutcome& outcome) {
    answer = outcome ? Json{{"ok", Json::parse(varnel::to_json_text(*outcome))}} : Json{{"error", outcome.error()}};
  });
  return answer;
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

const std::string kNfcE = "\xC3\xA9";       // é as one code point
const std::string kNfdE = "e\xCC\x81";      // e + combining acute
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ emoji
const std::string kRupee = "\xE2\x82\xB9";
const std::string kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";                // שלום
const std::string kArabic = "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9";                // كلمة
const std::string kRlo = "\xE2\x80\xAE";                                        // right-to-left override
const std::string kDevanagari = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";

std::vector<std::string> hand_picked() {
  return {
      "it's \"quoted\" 'twice'",
      "back\\slash\\\\double\\",
      "'; DROP TABLE book; --",
      "x'00112233' KEY 'y'",
      "100% _like_ %s %n",
      "caf" + kNfcE + " cr" + kNfcE + "me br" + kNfcE + "l" + kNfcE + "e",
      "caf" + kNfdE + " cr" + kNfdE + "me br" + kNfdE + "l" + kNfdE + "e",
      kFamily + kFamily + kFamily + kFamily + kFamily + kFamily + kFamily + kFamily + kFamily + kFamily,
      repeat(kRupee, 10),
      kHebrew + " " + kArabic + " " + kHebrew,
      kRlo + "evil.txt" + kRlo + "gnp.exe",
      kDevanagari + " " + kDevanagari,
      "  leading and trailing  ",
      "tab\there\nnew line\r\nend",
      std::string("nul\0inside the passphrase", 25),
      "a",
      "seven77",
      "eight888",
      "nine99999",
      "ten1234567",
      repeat("z", 64),
      repeat("\xF0\x9F\x94\x91", 256),  // 256 key emoji, 1,024 bytes
      repeat("q", 1024),
      repeat(kNfdE, 512),  // 1,024 code points
  };
}

// Random mixes of the awkward pieces, 1 to 1,024 code points long.
std::string random_passphrase(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"'", "\"", "\\", ";", "%", " ", "a", "Z", "9", kNfcE, kNfdE,
                                                  kRupee, kRlo, "\xD7\xA9", "\xD9\x83", "\xF0\x9F\x98\x80", "\t"};
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  const std::size_t target = std::uniform_int_distribution<std::size_t>(1, 1024)(random);
  std::string out;
  while (varnel::count_characters(out) < target) {
    const std::string& p = pieces[piece(random)];
    if (varnel::count_characters(out) + varnel::count_characters(p) > target) {
      out += "a";
    } else {
      out += p;
    }
  }
  return out;
}

struct Figures {
  int round_trips = 0;
  int refused_short = 0;
  std::vector<std::string> failures;
};

std::string shown(const std::string& passphrase) {
  return std::to_string(varnel::count_characters(passphrase)) + " characters starting \"" +
         passphrase.substr(0, std::min<std::size_t>(passphrase.size(), 12)) + "\"";
}

// The whole road for one passphrase; the import lands in `target`.
void carry(const std::string& passphrase, const fs::path& root, int index, varnel::StorageState& target,
           Figures& figures) {
  const fs::path folder = root / ("folder" + std::to_string(index));
  const fs::path backup = root / ("backup" + std::to_string(index) + ".varnelbackup");
  varnel::test::set_env("VARNEL_DATA_DIR", folder.string().c_str());
  const auto fail = [&](const std::string& step, const Json& answer) {
    figures.failures.push_back(shown(passphrase) + ": " + step + " -> " + answer.dump());
  };
  const Json ok = Json{{"ok", nullptr}};
  {
    auto state = varnel::start_storage();
    if (!state) return fail("start", Json(state.error()));
    const Json setup = call(**state, "db_setup_portable", {{"passphrase", passphrase}, {"remember", false}});
    if (varnel::count_characters(passphrase) < 10) {
      if (setup != Json{{"error", "passphrase must be at least 10 characters"}}) return fail("short set-up", setup);
      ++figures.refused_short;
      return;
    }
    if (setup != ok) return fail("set-up", setup);
    (void)call(**state, "db_execute",
               {{"sql", "INSERT INTO book (id, name, kind, created_at, updated_at) VALUES ($1, $2, 'personal', 1, 1)"},
                {"params", Json::array({"book_" + std::to_string(index), passphrase})}});
  }
  {
    auto state = varnel::start_storage();  // the restart: locked until unlocked
    if (!state) return fail("restart", Json(state.error()));
    const Json unlock = call(**state, "db_unlock", {{"passphrase", passphrase}, {"remember", false}});
    if (unlock != ok) return fail("unlock", unlock);
    const Json backed = call(**state, "backup_database", {{"destPath", backup.string()}, {"passphrase", passphrase}});
    if (backed != ok) return fail("backup", backed);
  }
  const Json imported =
      call(target, "import_database", {{"srcPath", backup.string()}, {"passphrase", passphrase}, {"nameSuffix", ""}});
  if (imported != Json{{"ok", 1}}) return fail("import", imported);
  const Json name = call(target, "db_select",
                         {{"sql", "SELECT name FROM book WHERE name = $1"}, {"params", Json::array({passphrase})}});
  if (name != Json{{"ok", Json::array({Json{{"name", passphrase}}})}}) return fail("imported name", name);
  ++figures.round_trips;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 220;
  unsigned seed = 13;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) {
      count = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: passphrase_corpus [--count N] [--seed S]\n");
      return 2;
    }
  }
  varnel::MemorySecretStore store;
  const varnel::ScopedSecretStore use_store(store);
  const fs::path root = varnel::test::make_scratch_folder("varnel-pass-");

  std::vector<std::string> corpus = hand_picked();
  std::mt19937 random(seed);
  while (static_cast<int>(corpus.size()) < count) corpus.push_back(random_passphrase(random));
  corpus.resize(static_cast<std::size_t>(count));

  Figures figures;
  {
    // The store every backup is imported into.
    varnel::test::set_env("VARNEL_DATA_DIR", (root / "target").string().c_str());
    auto target = varnel::start_storage();
    if (!target || call(**target, "db_setup_portable", {{"passphrase", "the target folder"}, {"remember", false}}) !=
                       Json{{"ok", nullptr}}) {
      std::fprintf(stderr, "passphrase_corpus: could not set up the target folder\n");
      return 2;
    }
    for (std::size_t i = 0; i < corpus.size(); ++i) carry(corpus[i], root, static_cast<int>(i), **target, figures);

    // Nothing is normalised: the NFD form does not open the folder set up with the NFC form.
    varnel::test::set_env("VARNEL_DATA_DIR", (root / "folder5").string().c_str());
    if (count > 6) {
      auto state = varnel::start_storage();
      const Json other_form = call(**state, "db_unlock", {{"passphrase", corpus[6]}, {"remember", false}});
      if (other_form != Json{{"error", std::string(varnel::kWrongPassphrase)}}) {
        figures.failures.push_back("NFD form opened the NFC folder: " + other_form.dump());
      }
    }
  }
  std::printf("passphrase_corpus: %zu passphrases, %d round trips, %d refused as too short, %zu failures\n",
              corpus.size(), figures.round_trips, figures.refused_short, figures.failures.size());
  for (const auto& f : figures.failures) std::printf("  failed: %s\n", f.c_str());
  fs::remove_all(root);
  return figures.failures.empty() ? 0 : 1;
}
