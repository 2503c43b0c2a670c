#!/bin/sh
# Runs a command (ctest) beside a running wine: a private prefix of its own, booted first, its
# wineserver stopped afterwards whatever the command's outcome. Wine needs no display here.
#   tools/windows/with-wine.sh COMMAND...
set -eu
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/varnel-wine.XXXXXX")
# No Mono or Gecko install prompts, no display, no debug chatter; 64-bit programs only.
# UTF-8 for the names wine passes between Linux and Windows (a folder named "Daten ü").
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wineserver -p
started=$(date +%s)
# The boot's chatter (no 32-bit wine, which nothing here uses) is shown only when it fails.
wineboot -i >"$WINEPREFIX/boot.log" 2>&1 || { cat "$WINEPREFIX/boot.log" >&2; exit 1; }
echo "wine prefix booted in $(( $(date +%s) - started )) s" >&2
status=0
"$@" || status=$?
exit $status
