#!/bin/sh
# Builds the libFuzzer target of the command-body reader and argument reading and runs it
# (tools/fuzz_run.sh).
#   bridge/fuzz/run.sh OUT_DIR [libFuzzer options...]
# e.g. bridge/fuzz/run.sh build-fuzz/command-body -runs=1000000
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target=fuzz_command_body
dict=$here/command_body.dict
sources="$root/bridge/args.cpp $root/bridge/commands.cpp $root/bridge/secret_text.cpp"
watched="$root/bridge/*.h"
. "$root/tools/fuzz_run.sh"
