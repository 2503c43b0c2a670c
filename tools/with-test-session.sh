#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked Secret Service, and with
# HOME and the XDG folders in a temporary place so no test touches the user's own.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  printf testpass | gnome-keyring-daemon --unlock --components=secrets >/dev/null || echo "warning: no Secret Service could be started" >&2
  exec "$@"' sh "$@"
