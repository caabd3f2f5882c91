#!/usr/bin/env bash
# Runs a Windows program under wine: wine-run.sh PROGRAM.exe [ARGS...]
# The toolchain file cmake/mingw-w64-x86_64.cmake names this script as
# CMAKE_CROSSCOMPILING_EMULATOR, so CTest and gtest_discover_tests call it as
# "wine-run.sh <exe> <args>", from the test's working directory.
#
# Standard input, output and error go straight to the program and its exit
# status comes back (as the low 8 bits, like any Unix exit status).
#
# The wine prefix is, by precedence:
#   1. $KELVATO_WINEPREFIX;
#   2. <build dir>/wineprefix, the build dir being the nearest directory at or
#      above the program that holds a CMakeCache.txt (then the same search
#      from the current directory);
#   3. ${XDG_CACHE_HOME:-$HOME/.cache}/kelvato/wineprefix.
#
# Before the first program in a prefix runs, the script starts a persistent
# wineserver and wine's helper processes (services.exe, winedevice.exe, ...)
# with their output on /dev/null. Otherwise they would be started by the
# program and keep its stdout/stderr open after it exits, and CTest, which
# waits for the end of those pipes, would wait for ever. Stop them with
# `scripts/windows-prereqs.sh --stop` (or WINEPREFIX=... wineserver -k).
#
# Other variables: KELVATO_WINE (the wine loader), KELVATO_WINEDEBUG
# (default -all), WINEPATH (the Windows search path, for DLLs; static
# programs need none).
set -u

find_build_dir() {
  local d=$1
  while [ -n "$d" ] && [ "$d" != / ]; do
    if [ -f "$d/CMakeCache.txt" ]; then
      printf '%s\n' "$d"
      return 0
    fi
    d=$(dirname "$d")
  done
  return 1
}

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 125
fi

wine=${KELVATO_WINE:-}
if [ -z "$wine" ]; then
  for w in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
  done
fi
if [ -z "$wine" ]; then
  echo "$0: no wine64 found (apt-get install wine64, or set KELVATO_WINE)" >&2
  exit 125
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
if [ -z "$wineserver" ]; then
  echo "$0: no wineserver found beside $wine" >&2
  exit 125
fi

prefix=${KELVATO_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  program_dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd -P) || program_dir=
  if build=$(find_build_dir "$program_dir") || build=$(find_build_dir "$(pwd -P)"); then
    prefix=$build/wineprefix
  else
    prefix=${XDG_CACHE_HOME:-$HOME/.cache}/kelvato/wineprefix
  fi
fi
mkdir -p "$prefix" || exit 125
prefix=$(cd "$prefix" && pwd -P)

export WINEPREFIX=$prefix
export WINEDEBUG=${KELVATO_WINEDEBUG:--all}
export WINEARCH=win64

# One runner at a time gets the prefix ready; the others wait here. No wine
# process may inherit the lock's descriptor (a persistent wineserver holding
# it would block every later runner), hence 9>&- on each.
exec 9>"$prefix/.kelvato-run.lock" || exit 125
flock 9
"$wineserver" -p </dev/null >/dev/null 2>&1 9>&-
started=$?  # 0: started now; 2: one was already running
if [ "$started" -ne 0 ] && [ "$started" -ne 2 ]; then
  echo "$0: wineserver -p failed ($started) for WINEPREFIX=$prefix" >&2
  exit 125
fi
if [ "$started" -eq 0 ] || [ ! -f "$prefix/.kelvato-ready" ]; then
  # Creates the prefix the first time, and starts the helper processes.
  # No mono or gecko: nothing to download, and quicker.
  if ! WINEDLLOVERRIDES="mscoree=d;mshtml=d" \
      "$wine" wineboot </dev/null >/dev/null 2>&1 9>&-; then
    echo "$0: wineboot failed for WINEPREFIX=$prefix" >&2
    exit 125
  fi
  : >"$prefix/.kelvato-ready"
fi
exec 9>&-

exec "$wine" "$@"
