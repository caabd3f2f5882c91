#!/usr/bin/env bash
# Builds kelvato2, writes a demo board under build-demo/board and runs the
# program over it, so the job can be watched from start to end.
#
#   bash scripts/demo.sh [TITLE...]            the Linux kelvato2
#   bash scripts/demo.sh --windows [TITLE...]  kelvato2.exe under wine, the
#                                              board on wine's drive Z:
set -euo pipefail
cd "$(dirname "$0")/.."
windows=0
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
fi
command -v cmake >/dev/null && command -v g++ >/dev/null && command -v ninja >/dev/null || {
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y cmake g++ ninja-build
}
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATO_TESTS=OFF >/dev/null
cmake --build build-demo --target kelvato2 kelvato-demo-board
rm -rf build-demo/board
env_lines=$(build-demo/tools/kelvato-demo-board build-demo/board --areas 8 --entries 12 --seed 7)
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"

if [ "$windows" -eq 0 ]; then
  echo "$env_lines"
  exec build-demo/kelvato2 "${@:-Demo board files}"
fi

# The same board for kelvato2.exe: wine shows the Linux root as drive Z:.
bash scripts/windows-prereqs.sh build-win/googletest-prefix >/dev/null
trap 'bash scripts/windows-prereqs.sh --stop build-win/googletest-prefix >/dev/null' EXIT
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATO_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-win --target kelvato2
KELVATO_DRIVE_C="Z:$(cd build-demo/board && pwd | tr / '\\')"
export KELVATO_DRIVE_C
echo "KELVATO_DRIVE_C=$KELVATO_DRIVE_C"
echo "SFPATH=$SFPATH"
# A Windows program gets its command line whole, and wine quotes an
# argument that holds a blank: the title goes word by word, as a Windows
# user types it.
read -ra title <<<"${*:-Demo board files}"
cmake/wine-run.sh build-win/kelvato2.exe "${title[@]}"
