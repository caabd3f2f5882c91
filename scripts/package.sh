#!/usr/bin/env bash
# Builds the Debian package with CPack (Release, in build-package/), runs
# lintian on it, then unpacks it into a scratch root and checks what it
# installs. With --arm64 it does the same for an arm64 package cross-built
# with cmake/aarch64-linux-gnu.cmake (in build-package-arm64/).
#
#   bash scripts/package.sh [--arm64] [--arm64-only]
#
# Environment: LINTIAN_FAIL_ON  lintian's --fail-on (default "error";
#                               "none" only reports),
#              KEEP_ROOT=1      keep the scratch roots.
# Exits non-zero when a build, lintian (per LINTIAN_FAIL_ON) or a check of
# the installed files fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

native=1
arm64=0
for arg in "$@"; do
  case "$arg" in
    --arm64) arm64=1 ;;
    --arm64-only) arm64=1; native=0 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
fail_on="${LINTIAN_FAIL_ON:-error}"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
command -v file >/dev/null || need+=(file)
if [ "$arm64" -eq 1 ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
fi
if [ ${#need[@]} -gt 0 ]; then
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}"
fi

jobs=$(nproc)
status=0

# deb_flags ARCH NAME: Debian's build flags for that architecture, all
# hardening on (bindnow, PIE, fortify, stack protector, relro).
deb_flags() {
  DEB_HOST_ARCH="$1" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$2" 2>/dev/null
}

# build_deb DIR DEB_ARCH [cmake arguments...]: configures, builds and packs;
# sets $deb to the package made.
build_deb() {
  local dir=$1 arch=$2
  shift 2
  # Debian's build flags for that architecture, hardening on.
  local cxxflags ldflags
  cxxflags="$(deb_flags "$arch" CXXFLAGS) $(deb_flags "$arch" CPPFLAGS)"
  ldflags="$(deb_flags "$arch" LDFLAGS)"
  local multiarch
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  echo "== $arch: configure and build in $dir"
  mkdir -p "$dir"
  # Prefix /usr and the multiarch library directory, as debhelper gives
  # them (GNUInstallDirs picks lib/<multiarch> itself only when native).
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
    -DKELVATO_MODULE_DIR="/usr/lib/$multiarch/kelvato" -DKELVATO_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  rm -f "$dir"/kelvato_*.deb
  (cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log"; return 1; }
  deb=$(ls "$dir"/kelvato_*_"$arch".deb)
  echo "== $arch: $deb"
  dpkg-deb --field "$deb" Package Version Architecture Depends Section Priority Installed-Size
}

run_lintian() {
  echo "== lintian $1"
  local rc=0
  # Every tag, the overridden ones too (as O:, with the reason from
  # packaging/lintian-overrides). --show-overrides makes lintian exit 2, so
  # the verdict comes from a second run without it: exit status 1 means a
  # tag at the LINTIAN_FAIL_ON level or worse.
  lintian --display-info --pedantic --show-overrides "$1" 2>&1 \
    | grep -v '^running with root privileges' || true
  lintian --fail-on "$fail_on" --pedantic "$1" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "lintian: exit status $rc (fail-on: $fail_on)"
    status=1
  else
    echo "lintian: passed (fail-on: $fail_on)"
  fi
}

# check_installed DEB ARCH: unpacks the package into a scratch root and
# checks the files it installs.
check_installed() {
  local pkg=$1 arch=$2 multiarch root problems=0
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  root=$(mktemp -d /tmp/kelvato-root.XXXXXX)
  dpkg-deb -x "$pkg" "$root"
  echo "== install test ($arch) in $root"
  bad() { echo "  MISSING/WRONG: $*"; problems=$((problems + 1)); }
  for f in usr/bin/kelvato1 usr/bin/kelvato2; do
    [ -f "$root/$f" ] && [ -x "$root/$f" ] || bad "$f (executable)"
  done
  local module="usr/lib/$multiarch/kelvato/libkelvato-rt.so"
  [ -f "$root/$module" ] || bad "$module"
  [ -f "$root/$module" ] && [ -x "$root/$module" ] && bad "$module is executable"
  local man="$root/usr/share/man/man1"
  gzip -t "$man/kelvato.1.gz" 2>/dev/null || bad "usr/share/man/man1/kelvato.1.gz (gzip)"
  for page in kelvato1 kelvato2; do
    [ "$(readlink "$man/$page.1.gz")" = kelvato.1.gz ] || bad "usr/share/man/man1/$page.1.gz -> kelvato.1.gz"
  done
  local doc="$root/usr/share/doc/kelvato"
  [ -f "$doc/README.md" ] || bad "usr/share/doc/kelvato/README.md"
  head -1 "$doc/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || bad "usr/share/doc/kelvato/copyright (machine-readable)"
  gzip -t "$doc/changelog.Debian.gz" 2>/dev/null || bad "usr/share/doc/kelvato/changelog.Debian.gz"
  [ -f "$root/usr/share/lintian/overrides/kelvato" ] || bad "usr/share/lintian/overrides/kelvato"
  # kelvato2 self-contained; kelvato1 and the module need only what Depends names.
  file -b "$root/usr/bin/kelvato2" | grep -q 'statically linked' || bad "usr/bin/kelvato2 is not static"
  local depends needed lib want
  depends=$(dpkg-deb --field "$pkg" Depends)
  needed=$(for f in "$root/usr/bin/kelvato1" "$root/$module"; do
             [ -f "$f" ] && readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
           done | sort -u)
  for lib in $needed; do
    case "$lib" in
      libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*|librt.so.*|libutil.so.*) want=libc6 ;;
      libstdc++.so.6) want=libstdc++6 ;;
      libgcc_s.so.1) want=libgcc-s1 ;;
      *) want="" ;;
    esac
    if [ -z "$want" ]; then
      bad "$lib is needed: no package for it is known here"
    elif ! sed 's/ *([^)]*)//g; s/ *|[^,]*//g' <<<"$depends" | tr ',' '\n' | tr -d ' ' | grep -qxF "$want"; then
      bad "$lib is needed but Depends ($depends) has no $want"
    fi
  done
  find "$root" -mindepth 1 \( -type f -o -type l \) -printf '  %P\n' | sort
  # The demo run of the installed programs comes here.
  if [ "$problems" -eq 0 ]; then
    echo "install test ($arch): passed"
  else
    echo "install test ($arch): $problems problem(s)"
    status=1
  fi
  [ "${KEEP_ROOT:-0}" = 1 ] || rm -rf "$root"
}

if [ "$native" -eq 1 ]; then
  native_arch=$(dpkg --print-architecture)
  build_deb build-package "$native_arch"
  run_lintian "$deb"
  check_installed "$deb" "$native_arch"
fi

if [ "$arm64" -eq 1 ]; then
  build_deb build-package-arm64 arm64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake"
  run_lintian "$deb"
  check_installed "$deb" arm64
fi

exit "$status"
