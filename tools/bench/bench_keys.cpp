// Portable key derivation: derive_key against libsodium's crypto_pwhash called directly with the
// same parameters (the target is at most 1.1x), and the reference Argon2 build for comparison.
// The three must produce the same bytes; the run refuses to start otherwise.

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "storage/keys.h"

namespace {

// Times three ways of deriving the same 32-byte key. Each way is wrapped in a function that writes
// the key and returns whether it succeeded, so a single templated loop can time any of them. main
// runs each wrapper once and compares the results before it lets the benchmark library start.
constexpr std::string_view kPassphrase = "correct horse battery staple";
constexpr std::array<unsigned char, 16> kSalt{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
using Key = std::array<unsigned char, 32>;

bool through_derive_key(Key& out) {
  varnel::KeyBytes key;
  if (!varnel::derive_key(kPassphrase, kSalt, key)) return false;
  out = key.bytes;
  return true;
}

bool through_sodium(Key& out) {
  // The memory limit here is in bytes, 65536 * 1024 = 67,108,864, while the reference call takes
  // the same amount as 65536 KiB. Changing one without the other makes the start-up comparison
  // fail.
  return crypto_pwhash(out.data(), out.size(), kPassphrase.data(), kPassphrase.size(), kSalt.data(), 3,
                       std::size_t{65536} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool through_reference(Key& out) {
  // One lane, because crypto_pwhash also computes Argon2id with a single lane; another count would
  // give different bytes.
  return argon2id_hash_raw(3, 65536, 1, kPassphrase.data(), kPassphrase.size(), kSalt.data(), kSalt.size(), out.data(),
                           out.size()) == ARGON2_OK;
}

template <bool (*Derive)(Key&)>
void BM_Derive(benchmark::State& state) {
  Key out{};
  for (auto _ : state) {
    if (!Derive(out)) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_Derive<through_derive_key>)->Name("derive_key")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Derive<through_sodium>)->Name("sodium_crypto_pwhash")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Derive<through_reference>)->Name("argon2_reference")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A negative result is the only failure: sodium_init returns 1 when the library was already
  // initialised.
  if (sodium_init() < 0) return 1;
  Key a{}, b{}, c{};
  if (!through_derive_key(a) || !through_sodium(b) || !through_reference(c) || a != b || b != c) {
    std::fprintf(stderr, "the three derivations do not agree\n");
    return 1;
  }
  std::printf("derive_key, crypto_pwhash and the reference agree: %s\n", varnel::hex_encode(a).c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
