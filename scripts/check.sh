#!/usr/bin/env bash
# The whole check of a fresh clone, set-up included: installs what is
# missing with apt-get, then builds and tests, in turn,
#   normal    the Linux build, every test
#   sanitize  the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   portable  the portable byte scanner, as an ARM build without SSE2 has
#   arm64     the arm64 cross build, its tests under qemu
#   windows   kelvato2.exe, kelvato1.exe and its DLL, their tests under wine
#   packages  the Debian packages (amd64, arm64), lintian, the install test
# KELVATO_CHECK="normal sanitize" runs only the stages named.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${KELVATO_CHECK:-"normal sanitize portable arm64 windows packages"}
jobs=$(nproc)
# The real-process suites run many whole programs; once, in the full builds.
slow='KillAndRerun|TwoRunsAtOnce'

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v strace >/dev/null || need+=(strace)
# The terminal emulator the screen tests draw on (tests only).
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/vterm.h ] || need+=(libvterm-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${need[@]}"
fi

# build_and_test DIR EXCLUDE [cmake arguments...]
build_and_test() {
  local dir=$1 exclude=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
  if [ -n "$exclude" ]; then
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E "$exclude"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

for stage in $stages; do
  echo "== check: $stage"
  start=$SECONDS
  case "$stage" in
    normal) build_and_test build-check-normal "" ;;
    sanitize) build_and_test build-check-sanitize "" -DKELVATO_SANITIZE=ON ;;
    portable) build_and_test build-check-portable "$slow" -DKELVATO_SCANNER=portable ;;
    arm64)
      bash scripts/arm64-prereqs.sh >/dev/null
      build_and_test build-arm64 "$slow" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
      ;;
    windows) bash scripts/windows-check.sh ;;
    packages) bash scripts/package.sh --arm64 ;;
    *) echo "check.sh: no stage $stage" >&2; exit 2 ;;
  esac
  echo "== check: $stage passed in $((SECONDS - start)) s"
done
