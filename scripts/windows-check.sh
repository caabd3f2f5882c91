#!/usr/bin/env bash
# Builds the Windows programs (kelvato2.exe, kelvato1.exe + kelvato-rt.dll)
# with mingw-w64 and checks them under wine:
#   1. scripts/windows-prereqs.sh: mingw-w64, wine, GoogleTest for mingw, and
#      a running wine server for build-win;
#   2. the Windows build in build-win and its own test suite (ctest, under
#      wine through cmake/wine-run.sh);
#   2b. the zip made by CPack from that build, checked for what it must hold;
#   3. tests/windows_e2e_test.cc from a native build in build-windows-e2e:
#      the .exe files over demo boards on wine's Z:, byte for byte against
#      the Linux kelvato2 over the same boards;
#   4. the wine server stopped again, whatever happened before.
#
#   scripts/windows-check.sh            # as many jobs as processors
#   KELVATO_JOBS=2 scripts/windows-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=${KELVATO_JOBS:-$(nproc)}
win_dir=$repo/build-win
e2e_dir=$repo/build-windows-e2e

bash scripts/windows-prereqs.sh "$win_dir/googletest-prefix"
# Left running, the wine server would keep CI waiting for ever.
trap 'bash scripts/windows-prereqs.sh --stop "$win_dir/googletest-prefix"' EXIT

# Tests on: scripts/demo.sh --windows turns them off in the same build.
cmake -S . -B "$win_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATO_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DKELVATO_WIN_GTEST_PREFIX="$win_dir/googletest-prefix"
cmake --build "$win_dir" -j "$jobs"
# The one DLL export the module may have.
exports=$(x86_64-w64-mingw32-objdump -p "$win_dir/kelvato-rt.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' || true)
if [ "$(printf '%s\n' "$exports" | awk 'NF {print $NF}')" != kelvato_rt_entry ]; then
  printf '%s: kelvato-rt.dll must export kelvato_rt_entry alone, not:\n%s\n' "$0" "$exports" >&2
  exit 1
fi
# Self-contained: no run-time DLL of the toolchain beside any of them.
for file in kelvato2.exe kelvato1.exe kelvato-rt.dll; do
  if x86_64-w64-mingw32-objdump -p "$win_dir/$file" | grep -iE 'DLL Name: *lib(stdc\+\+|gcc|winpthread)'; then
    echo "$0: $file needs a DLL of the toolchain" >&2
    exit 1
  fi
done
# On a loaded machine wine now and then fails a test process (seen three
# times in some forty runs of the suite, not reproducible alone); one retry
# of a failed test keeps that from failing the check, while a real fault
# fails both tries.
ctest --test-dir "$win_dir" --output-on-failure -j "$jobs" --repeat until-pass:2

# The zip a Windows user unpacks: the programs, the DLL, the README and the
# manual as text, the README naming the manual.
(cd "$win_dir" && cpack -G ZIP >/dev/null)
zip=$(ls "$win_dir"/kelvato-*-windows-x64.zip)
listing=$(cd "$win_dir" && cmake -E tar tf "$zip")
for wanted in kelvato2.exe kelvato1.exe kelvato-rt.dll README.txt kelvato.txt; do
  if ! grep -q "/$wanted\$" <<<"$listing"; then
    echo "$0: $zip lacks $wanted" >&2
    exit 1
  fi
done
# All in one folder, KELVATO: unpacked into C:\Program Files it is the
# folder the README's examples run the programs from.
if grep -qv '^KELVATO/' <<<"$listing"; then
  echo "$0: $zip holds more than the folder KELVATO: $(grep -v '^KELVATO/' <<<"$listing" | head -1)" >&2
  exit 1
fi
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$zip")
if ! grep -q 'kelvato\.txt' "$unpacked"/KELVATO/README.txt || ! grep -q '^NAME' "$unpacked"/KELVATO/kelvato.txt; then
  rm -rf "$unpacked"
  echo "$0: README.txt does not name the manual kelvato.txt, or kelvato.txt is no manual" >&2
  exit 1
fi
if ! grep -qF 'C:\Program Files\KELVATO\kelvato2.exe' "$unpacked"/KELVATO/README.txt; then
  rm -rf "$unpacked"
  echo "$0: README.txt's examples do not run C:\Program Files\KELVATO\kelvato2.exe, where the zip unpacks" >&2
  exit 1
fi
rm -rf "$unpacked"
echo "windows zip: $(basename "$zip"), $(stat -c %s "$zip") bytes"

# Only what the Windows comparison needs of the native build: kelvato2, the
# demo board generator and the test itself.
cmake -S . -B "$e2e_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVATO_WINDOWS_PROGRAMS="$win_dir"
cmake --build "$e2e_dir" -j "$jobs" --target windows_e2e_test
ctest --test-dir "$e2e_dir" --output-on-failure -j "$jobs" -L windows
