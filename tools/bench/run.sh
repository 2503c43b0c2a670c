#!/bin/sh
# Runs every benchmark binary of a build folder, then the browser-mode load test.
set -eu
build=${1:-build}
for b in "$build"/tools/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
if [ -x "$build/tools/bench/web_load" ]; then
  echo "== web_load"
  "$build/tools/bench/web_load" "$build/varnel-web"
fi
echo "== kill_loop"
"$build"/tools/bench/kill_loop --runs 1000
echo "== passphrase_corpus"
"$build"/tools/bench/passphrase_corpus --count 220
if [ -f "$build/generated/asset_table.cpp" ]; then
  echo "== asset_sizes"
  python3 "$(dirname "$0")/asset_sizes.py" "$build/generated/asset_table.cpp"
fi
