#!/usr/bin/env bash
# Builds the benchmark (Release, in build-bench) and runs it: every figure of
# bench/README.md in one go, about four minutes. Extra arguments go to the
# benchmark (e.g. --benchmark_filter=steady/ or --benchmark_out=bench.json).
# The boards (about 2 GB with their backups and pristine copies, and up to
# 0.7 GB more while it runs: a dry run's scratch files, the backups put
# aside) are removed at the end unless KEEP_BOARDS=1.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
needed_gb=4

available_gb=$(df -Pk "$root" | awk 'NR == 2 { print int($4 / 1048576) }')
if (( available_gb < needed_gb )); then
  echo "bench.sh: the boards need ${needed_gb} GB free under $root, there are ${available_gb}" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELVATO_BENCH=ON -DKELVATO_TESTS=OFF >/dev/null
cmake --build "$build" --target kelvato_bench

if [[ "${KEEP_BOARDS:-0}" != 1 ]]; then
  trap 'rm -rf "$build/bench-boards"' EXIT
fi
"$build/bench/kelvato_bench" "$@"
