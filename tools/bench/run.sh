#!/bin/sh
# Runs every benchmark binary of a build folder.
set -eu
build=${1:-build}
for b in "$build"/tools/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
echo "== kill_loop"
"$build"/tools/bench/kill_loop --runs 1000
echo "== passphrase_corpus"
"$build"/tools/bench/passphrase_corpus --count 220
