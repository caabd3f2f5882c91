#!/usr/bin/env bash
# Gets this machine ready to cross-build for Windows and to run the results
# under wine. Safe to run again: each step is skipped when already done.
#
#   scripts/windows-prereqs.sh [--wineprefix DIR] [GTEST_PREFIX]
#       Installs mingw-w64 (posix threads), wine64, cmake, ninja and the
#       GoogleTest sources when missing; builds GoogleTest (gtest, gtest_main,
#       gmock, gmock_main) with cmake/mingw-w64-x86_64.cmake into GTEST_PREFIX
#       (default: build-win/googletest-prefix in the repository); creates the wine prefix and
#       leaves a persistent wineserver running there, its output on /dev/null.
#   scripts/windows-prereqs.sh --stop [--wineprefix DIR] [GTEST_PREFIX]
#       Stops that wineserver and every wine process of the prefix.
#
# The wine prefix is DIR, else $KELVATO_WINEPREFIX, else the directory beside
# GTEST_PREFIX: build-win/wineprefix by default, the one cmake/wine-run.sh
# uses for a build directory build-win. Relative paths are taken from the
# current directory.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd -P)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
runner=$repo/cmake/wine-run.sh

stop=0
wineprefix=${KELVATO_WINEPREFIX:-}
gtest_prefix=
while [ $# -gt 0 ]; do
  case $1 in
    --stop) stop=1 ;;
    --wineprefix) wineprefix=$2; shift ;;
    --wineprefix=*) wineprefix=${1#*=} ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "$0: unknown option $1" >&2; exit 2 ;;
    *) gtest_prefix=$1 ;;
  esac
  shift
done
[ -n "$gtest_prefix" ] || gtest_prefix=$repo/build-win/googletest-prefix
mkdir -p "$(dirname "$gtest_prefix")"
gtest_prefix=$(cd "$(dirname "$gtest_prefix")" && pwd -P)/$(basename "$gtest_prefix")
[ -n "$wineprefix" ] || wineprefix=$(dirname "$gtest_prefix")/wineprefix
case $wineprefix in /*) ;; *) wineprefix=$PWD/$wineprefix ;; esac

find_wine() {
  local w
  for w in "${KELVATO_WINE:-}" /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then printf '%s\n' "$w"; return 0; fi
  done
  return 1
}

if [ "$stop" -eq 1 ]; then
  if wine=$(find_wine) && [ -d "$wineprefix" ]; then
    wineserver=$(dirname "$wine")/wineserver
    # -k ends the server and every process of the prefix; -w waits for it.
    WINEPREFIX=$wineprefix "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$wineprefix "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  fi
  exit 0
fi

# 1. Packages.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
find_wine >/dev/null || need+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

# 2. GoogleTest for Windows. The stamp names what it was built from; any
# change (package, compiler, toolchain file) builds it again.
stamp_text=$(
  dpkg-query -W -f='${Package} ${Version}\n' googletest 2>/dev/null || echo googletest
  x86_64-w64-mingw32-g++-posix --version | head -n 1
  sha256sum <"$toolchain"
)
stamp=$gtest_prefix/.kelvato-gtest-stamp
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  echo "GoogleTest for Windows: up to date in $gtest_prefix"
else
  echo "GoogleTest for Windows: building into $gtest_prefix"
  rm -rf "$gtest_prefix"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if ! {
    cmake -S /usr/src/googletest -B "$work" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
      -DBUILD_GMOCK=ON &&
      cmake --build "$work" -j "$(nproc)" &&
      cmake --install "$work"
  } >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    exit 1
  fi
  printf '%s\n' "$stamp_text" >"$stamp"
  rm -rf "$work"
  trap - EXIT
fi

# 3. The wine prefix, with a persistent wineserver and its helper processes
# started here, output on /dev/null (see cmake/wine-run.sh for why).
echo "wine prefix: $wineprefix"
KELVATO_WINEPREFIX=$wineprefix "$runner" cmd /c exit 0 </dev/null >/dev/null 2>&1 || {
  echo "$0: wine failed to start in $wineprefix" >&2
  exit 1
}
