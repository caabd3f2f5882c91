#!/usr/bin/env bash
# The whole check of a fresh clone, set-up included: installs what is
# missing with apt-get, then builds and tests, in turn,
#   normal    the Linux build, every test
#   sanitize  the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   portable  the portable byte scanner, as an ARM build without SSE2 has
#   arm64     the arm64 cross build, its tests under qemu; it adds arm64 to
#             dpkg's architectures and registers qemu's binfmt_misc handler,
#             and says so first
#   armhf     the same for armhf (32-bit ARM, Raspberry Pi OS 32-bit)
#   windows   kelvato2.exe, kelvato1.exe and its DLL, their tests under wine
#   packages  the Debian packages (amd64, arm64, armhf), lintian, the
#             install and removal tests
# KELVATO_CHECK="normal sanitize" runs only the stages named (the packages
# stage makes the arm64 and armhf packages only with their stages).
# KELVATO_JOBS sets the build and test jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${KELVATO_CHECK:-"normal sanitize portable arm64 armhf windows packages"}
jobs=${KELVATO_JOBS:-$(nproc)}
export KELVATO_JOBS=$jobs
# The real-process suites run many whole programs; once, in the full builds.
# So does the one that needs a killed run's process gone at once: under
# arm64 emulation it lingers as a zombie of another thread, which process 1
# of a container may never reap.
# The module's link cases, too: they walk from / to a tree of their own,
# and under emulation qemu's library prefix answers for some of those paths.
slow='KillAndRerun|TwoRunsAtOnce|OnceItsRunIsGone|BoardOwnersModuleTest'
# The lease tests need the kernel's lease-break signal, which qemu's 32-bit
# arm emulation does not pass on to the program it runs (F_SETSIG).
armhf_only='ReadLeaseTest'

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v strace >/dev/null || need+=(strace)
# The terminal emulator the screen tests draw on (tests only).
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/vterm.h ] || need+=(libvterm-dev)
# The end-to-end tests beside the emulator the board runs in.
command -v dosbox >/dev/null || need+=(dosbox)
# The Windows zip's manual is the manual page as text.
case " $stages " in *" windows "*) command -v groff >/dev/null || need+=(groff-base) ;; esac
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
    arm64 | armhf)
      triplet=aarch64-linux-gnu qemu=aarch64
      [ "$stage" = armhf ] && triplet=arm-linux-gnueabihf qemu=arm
      echo "check: the $stage stage changes this machine: it adds $stage to dpkg's architectures"
      echo "  (dpkg --add-architecture $stage), registers qemu's $qemu handler with binfmt_misc"
      echo "  and links /etc/qemu-binfmt/$qemu to the cross C library, where not done already."
      echo "  To leave it out: KELVATO_CHECK=\"normal sanitize portable windows packages\""
      bash scripts/cross-prereqs.sh "$stage" >/dev/null
      excluded=$slow
      [ "$stage" = armhf ] && excluded="$slow|$armhf_only"
      build_and_test "build-$stage" "$excluded" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake"
      ;;
    windows) bash scripts/windows-check.sh ;;
    packages)
      cross=()
      for arch in arm64 armhf; do
        case " $stages " in *" $arch "*) cross+=("--$arch") ;; esac
      done
      bash scripts/package.sh "${cross[@]}"
      ;;
    *) echo "check.sh: no stage $stage" >&2; exit 2 ;;
  esac
  echo "== check: $stage passed in $((SECONDS - start)) s"
done
