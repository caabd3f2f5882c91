#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) from the seed corpora in fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y clang libclang-rt-dev
fi

dir=build-fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVATO_FUZZ=ON \
  -DKELVATO_TESTS=OFF >/dev/null
cmake --build "$dir" --target area_file_fuzz lines_fuzz format_fuzz run_fuzz dosbox_config_fuzz

status=0
for target in area_file_fuzz lines_fuzz format_fuzz run_fuzz dosbox_config_fuzz; do
  corpus="$dir/corpus/$target"
  artifacts="$dir/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target: $seconds s"
  if ! "$dir/fuzz/$target" -artifact_prefix="$artifacts" -max_total_time="$seconds" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
      >"$dir/$target.log" 2>&1; then
    status=1
  fi
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" "$dir/$target.log" || true
  if [ -n "$(ls -A "$artifacts")" ]; then
    echo "fuzzing $target found a failure:"
    ls "$artifacts"
    status=1
  fi
done
exit $status
