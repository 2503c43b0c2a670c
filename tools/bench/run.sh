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
