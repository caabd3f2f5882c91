#!/usr/bin/env bash
# Builds kelvato2, writes a demo board under build-demo/board and runs the
# program over it, so the job can be watched from start to end.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v cmake >/dev/null && command -v g++ >/dev/null && command -v ninja >/dev/null || {
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y cmake g++ ninja-build
}
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATO_TESTS=OFF >/dev/null
cmake --build build-demo --target kelvato2 kelvato-demo-board
rm -rf build-demo/board
env_lines=$(build-demo/tools/kelvato-demo-board build-demo/board --areas 8 --entries 12 --seed 7)
echo "$env_lines"
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"
build-demo/kelvato2 "${@:-Demo board files}"
