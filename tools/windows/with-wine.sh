#!/bin/sh
# Runs a command (ctest) beside a running wine: a private prefix of its own, booted first, its
# wineserver stopped afterwards whatever the command's outcome. Wine needs no display here: the
# prefix uses wine's null graphics driver, so programs can create windows that nobody sees.
#   tools/windows/with-wine.sh COMMAND...
set -eu
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/varnel-wine.XXXXXX")
# No Mono or Gecko install prompts, no display, no debug chatter; 64-bit programs only.
# UTF-8 for the names wine passes between Linux and Windows (a folder named "Daten ü").
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.boot.log"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
started=$(date +%s)
# The boot's chatter (no 32-bit wine, which nothing here uses) is shown only when it fails. On a
# busy machine a first boot now and then fails to load its own DLLs: one fresh try more.
boot() {
  wineserver -p
  wineboot -i >"$WINEPREFIX.boot.log" 2>&1
}
if ! boot; then
  echo "wine prefix boot failed; trying once more with a fresh prefix" >&2
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX" && mkdir -m 700 "$WINEPREFIX"
  boot || { cat "$WINEPREFIX.boot.log" >&2; exit 1; }
fi
rm -f "$WINEPREFIX.boot.log"
# The desktop process started by the boot keeps the driver it found (none); the setting counts
# from the next start of the wineserver on.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
  { echo "wine's null graphics driver could not be set in the prefix" >&2; exit 1; }
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
# Its own processes (the desktop, services) start now, not inside the first test, whose output
# they would otherwise keep open until the prefix is stopped.
wineboot >/dev/null 2>&1
echo "wine prefix booted in $(( $(date +%s) - started )) s" >&2
status=0
"$@" || status=$?
exit $status
