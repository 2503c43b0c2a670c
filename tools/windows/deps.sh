#!/bin/bash
# Builds the Windows (mingw-w64) libraries that Debian ships no mingw package for, from Debian's
# own source packages, into a cache outside the clone keyed by their versions, so that a later
# run (a fresh clone on the same machine too) reuses them. Only static libraries and headers.
#
#   tools/windows/deps.sh OUT.cmake
#
# OUT.cmake receives the folder of each library for the cross build (cmake/windows_deps.cmake).
# VARNEL_WINDOWS_DEPS overrides the cache folder.
set -euo pipefail

out=${1:?usage: deps.sh OUT.cmake}
host=x86_64-w64-mingw32
cache=${VARNEL_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/varnel/windows-deps}
jobs=${JOBS:-$(nproc)}
sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
toolchain=$(cd "$(dirname "$0")/../../cmake" && pwd)/mingw-w64.cmake

# The compilers are named in full: the unsuffixed names follow an alternative that may point at
# the win32 thread model.
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix
# A cached library is already the cache; a compiler cache would only blur the cold timing.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

log() { printf '%s\n' "windows deps: $*" >&2; }

# Debian's source index: a deb-src entry for the main bookworm suite, in its own file.
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1
}
ensure_source_index() {
  [ -n "$(source_version openssl)" ] && return
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding a deb-src entry for bookworm (/etc/apt/sources.list.d/varnel-src.sources)"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      $sudo tee /etc/apt/sources.list.d/varnel-src.sources >/dev/null
  fi
  $sudo apt-get update -qq
  [ -n "$(source_version openssl)" ] || { log "no Debian source index for openssl"; exit 1; }
}

# Unpacks Debian's source package NAME=VERSION (with Debian's patches) into the current folder
# and prints the source folder's name.
fetch_source() {
  apt-get source -qq --only-source "$1=$2" >/dev/null 2>fetch.log || { cat fetch.log >&2; exit 1; }
  find . -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# plan NAME BUILD_FUNCTION [SOURCE_PACKAGE]: where a library is kept: under its source package's
# version, or (GoogleTest, whose sources Debian installs) under the installed package's version.
declare -A prefix builder source_of version_of
plan() {
  local name=$1 package=${3:-} version
  if [ -n "$package" ]; then
    version=$(source_version "$package")
    [ -n "$version" ] || { log "no Debian source package $package"; exit 1; }
  else
    version=$(dpkg-query -W -f='${Version}' "$name")
  fi
  builder[$name]=$2 source_of[$name]=$package version_of[$name]=$version
  # An epoch's colon would end a file name in a Makefile rule.
  local kept=${version//:/_}
  if [ -z "$package" ] || [ "$package" = "$name" ]; then
    prefix[$name]=$cache/$name-$kept
  else
    prefix[$name]=$cache/$name-from-$package-$kept
  fi
}

# build_in_cache NAME: skips a library whose folder is complete; otherwise builds it (from its
# source package, when it has one) in a temporary folder and moves the finished prefix into place,
# so a stopped build leaves nothing that looks complete.
build_in_cache() {
  local name=$1 dir=${prefix[$1]} package=${source_of[$1]} version=${version_of[$1]} work status
  local started=$SECONDS
  [ -f "$dir/.complete" ] && return
  log "building $name ${package:+from $package }$version (once; kept in $dir)"
  work=$(mktemp -d)
  # A subshell outside any `||`, so that `set -e` holds in it.
  set +e
  (
    set -e
    cd "$work"
    if [ -n "$package" ]; then cd "$(fetch_source "$package" "$version")"; fi
    "${builder[$name]}" "$work/prefix"
  ) >"$work.log" 2>&1
  status=$?
  set -e
  if [ $status != 0 ]; then
    tail -n 40 "$work.log" >&2
    rm -rf "$work"
    log "building $name failed (log: $work.log)"
    exit 1
  fi
  touch "$work/prefix/.complete"
  rm -rf "$dir"
  mv "$work/prefix" "$dir"
  rm -rf "$work" "$work.log"
  log "$name done in $((SECONDS - started)) s"
}

# Builds the named libraries one after the other.
lane() {
  local name
  for name in "$@"; do build_in_cache "$name"; done
}

# keep_only_api LIBRARY PATTERN...: joins a static library's objects into one and makes every
# symbol local but those matching the patterns. libsodium and the reference Argon2 both carry an
# Argon2 core under the same internal names (argon2_ctx, blake2b_long...), with different
# signatures; a shared library keeps those private, and so must a static one.
keep_only_api() {
  local library=$1 pattern keep=() objects
  shift
  for pattern in "$@"; do keep+=(--keep-global-symbol="$pattern"); done
  objects=$(mktemp -d)
  (cd "$objects" && $host-ar x "$library")
  $host-ld -r "$objects"/*.o -o "$objects/joined.o"
  $host-objcopy -w "${keep[@]}" "$objects/joined.o"
  rm "$library"
  $AR rcs "$library" "$objects/joined.o"
  rm -rf "$objects"
}

# libcrypto only: SQLCipher's cipher, HMAC, PBKDF2 and random source, and OPENSSL_cleanse.
build_openssl() {
  local to=$1
  # Configure puts the cross prefix before these names itself. No configuration file is read at
  # start: the folder baked in would be this build's temporary one.
  CC=gcc-posix AR=ar RANLIB=ranlib ./Configure mingw64 no-shared no-tests no-module no-legacy \
    no-engine no-dso no-comp no-cms no-ocsp no-ts no-srp no-ct no-cmp no-ui-console no-autoload-config \
    --cross-compile-prefix=$host- --prefix="$to" --libdir=lib
  make -j"$jobs" build_generated
  make -j"$jobs" libcrypto.a
  mkdir -p "$to/include/openssl" "$to/lib"
  cp include/openssl/*.h "$to/include/openssl/"
  cp libcrypto.a "$to/lib/"
}

# Debian's source carries no generated configure script.
build_libsodium() {
  local to=$1
  autoreconf -fi
  ./configure --host=$host --prefix="$to" --disable-shared --enable-static --disable-dependency-tracking \
    --disable-pie --disable-ssp
  make -j"$jobs" -C src/libsodium install
  keep_only_api "$to/lib/libsodium.a" 'crypto_*' 'sodium_*' 'randombytes_*'
}

# The reference Argon2 with the portable core (libsodium carries the optimised one). The archive
# has lost the upstream tarball of Debian's argon2 source package, so the same reference code comes
# from the copy that Debian's cryptsetup source package carries (the same functions and results).
build_argon2() {
  local to=$1 f
  cd lib/crypto_backend/argon2
  mkdir -p "$to/include" "$to/lib" obj
  for f in argon2 core encoding ref thread blake2/blake2b; do
    $CC -O2 -std=c89 -I. -Iblake2 -c "$f.c" -o "obj/${f//\//_}.o"
  done
  $AR rcs "$to/lib/libargon2.a" obj/*.o
  keep_only_api "$to/lib/libargon2.a" 'argon2*'
  cp argon2.h "$to/include/"
}

build_brotli() {
  local to=$1
  cmake -S . -B out -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$to" -DBROTLI_DISABLE_TESTS=ON -DBUILD_SHARED_LIBS=OFF
  cmake --build out -j"$jobs" --target brotlienc-static brotlidec-static brotlicommon-static
  mkdir -p "$to/include" "$to/lib"
  cp -r c/include/brotli "$to/include/"
  cp out/libbrotlienc-static.a out/libbrotlidec-static.a out/libbrotlicommon-static.a "$to/lib/"
}

# Debian's cpp-httplib package installs only declarations (its code is a Linux library); the
# source package's httplib.h is the whole library in one header.
build_httplib() {
  local to=$1
  mkdir -p "$to/include"
  cp httplib.h "$to/include/"
}

# GoogleTest from Debian's own copy of its sources.
build_googletest() {
  local to=$1
  cmake -S /usr/src/googletest -B out -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$to" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  cmake --build out -j"$jobs"
  cmake --install out
}

ensure_source_index
plan openssl build_openssl openssl
plan libsodium build_libsodium libsodium
plan argon2 build_argon2 cryptsetup
plan brotli build_brotli brotli
plan httplib build_httplib cpp-httplib
plan googletest build_googletest

# Three lanes side by side: configure scripts run on one core, and OpenSSL's build is the longest.
lane openssl &
lanes=$!
lane libsodium argon2 &
lanes="$lanes $!"
lane httplib brotli googletest &
lanes="$lanes $!"
failed=0
for pid in $lanes; do wait "$pid" || failed=1; done
[ $failed = 0 ] || exit 1

mkdir -p "$(dirname "$out")"
{
  echo "# Written by tools/windows/deps.sh"
  echo "set(VARNEL_WIN_OPENSSL \"${prefix[openssl]}\")"
  echo "set(VARNEL_WIN_SODIUM \"${prefix[libsodium]}\")"
  echo "set(VARNEL_WIN_ARGON2 \"${prefix[argon2]}\")"
  echo "set(VARNEL_WIN_BROTLI \"${prefix[brotli]}\")"
  echo "set(VARNEL_WIN_HTTPLIB \"${prefix[httplib]}\")"
  echo "set(VARNEL_WIN_GTEST \"${prefix[googletest]}\")"
} >"$out.tmp"
mv "$out.tmp" "$out"
