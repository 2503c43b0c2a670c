#!/bin/sh
# What `make run` starts: the desktop window when there is a display, otherwise browser mode.
#   tools/run.sh BUILD_DIR [varnel-web options]
#
# Browser mode started here usually means no desktop session, so no credential store to keep an
# installed key in. Unless the user chose a data folder (VARNEL_DATA_DIR, or the marker beside
# the program), it keeps the data passphrase-protected in a folder of its own under the user's
# data home: outside the checkout, so no rebuild or `git clean` can reach it, and the same on
# every run. It is not the installed folder, whose database opens only with the stored key.
set -eu
build=$1
shift

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/varnel" ]; then
  exec "$build/varnel"
fi

named=$(printf '%s' "${VARNEL_DATA_DIR:-}" | tr -d ' \t\n\r\v\f')
if [ -z "$named" ] && [ ! -e "$build/Varnel-Portable.txt" ]; then
  # The same base folder as the program's own lookup: an absolute XDG_DATA_HOME, else ~/.local/share.
  case ${XDG_DATA_HOME:-} in
    /*) data_home=$XDG_DATA_HOME ;;
    *)
      home=${HOME:-}
      [ -n "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
      if [ -z "$home" ]; then
        echo "make run: no home folder is known; set VARNEL_DATA_DIR to the folder Varnel should keep its data in" >&2
        exit 2
      fi
      data_home=$home/.local/share
      ;;
  esac
  VARNEL_DATA_DIR=$data_home/app.varnel.desktop-portable
  export VARNEL_DATA_DIR
  echo "Varnel keeps its data in $VARNEL_DATA_DIR, protected by your passphrase (set VARNEL_DATA_DIR to choose another folder)." >&2
fi
exec "$build/varnel-web" "$@"
