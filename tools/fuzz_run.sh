# Sourced by a fuzz target's run.sh, which sets: here (its folder, holding corpus/), root (the
# repository), target (the binary's name, also its source file's), dict, sources (the project
# files linked in besides $here/$target.cpp) and watched (headers whose change rebuilds).
#   <folder>/fuzz/run.sh OUT_DIR [libFuzzer options...]
# The seeds in <folder>/fuzz/corpus are copied to OUT_DIR/corpus, where new inputs collect; a
# crashing input is written to OUT_DIR. CXX may name the compiler; otherwise the newest clang++
# found that has std::expected (clang 19 or later with this machine's C++ library) is used.
out=${1:?usage: run.sh OUT_DIR [libFuzzer options...]}
shift
mkdir -p "$out/corpus"
out=$(cd "$out" && pwd)

probe="$out/probe.cpp"
printf '#include <expected>\nstd::expected<int, int> f() { return 1; }\nint main() { return *f() - 1; }\n' >"$probe"
cxx=${CXX:-}
if [ -z "$cxx" ]; then
  for candidate in clang++-22 clang++-21 clang++-20 clang++-19 clang++; do
    command -v "$candidate" >/dev/null 2>&1 || continue
    if "$candidate" -std=c++2b -fsanitize=fuzzer-no-link -c "$probe" -o "$out/probe.o" 2>/dev/null; then
      cxx=$candidate
      break
    fi
  done
fi
if [ -z "$cxx" ]; then
  echo "no clang++ with std::expected and libFuzzer found (Debian: clang-19 libclang-rt-19-dev)" >&2
  exit 2
fi

flags="-std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -DJSON_USE_IMPLICIT_CONVERSIONS=0 -I$root $(pkg-config --cflags libsodium)"
sources="$here/$target.cpp $sources"

# Rebuild only when a source is newer than the binary.
binary="$out/$target"
stale=1
if [ -x "$binary" ]; then
  stale=0
  for s in $sources $watched; do
    [ "$s" -nt "$binary" ] && stale=1
  done
fi
if [ "$stale" = 1 ]; then
  # shellcheck disable=SC2086
  "$cxx" $flags $sources -o "$binary" $(pkg-config --libs libsodium)
fi

cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
cd "$out"
exec "$binary" -dict="$dict" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" "$out/corpus"
