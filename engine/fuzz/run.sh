#!/bin/sh
# Builds the libFuzzer target of the engine's commands and runs it (tools/fuzz_run.sh).
#   engine/fuzz/run.sh OUT_DIR [libFuzzer options...]
# e.g. engine/fuzz/run.sh build-engine/fuzz -runs=1000000
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target=fuzz_engine_commands
dict=$here/engine.dict
sources="$root/bridge/args.cpp $root/bridge/commands.cpp $root/bridge/secret_text.cpp
  $root/engine/amort.cpp $root/engine/civil_date.cpp $root/engine/engine_commands.cpp $root/engine/engine_json.cpp
  $root/engine/rrule.cpp $root/engine/xirr.cpp"
watched="$root/engine/*.h $root/bridge/*.h"
. "$root/tools/fuzz_run.sh"
