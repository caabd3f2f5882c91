#!/usr/bin/env bash
# Installs what an ARM cross build and its tests under qemu need, for arm64
# (64-bit, aarch64-linux-gnu) or armhf (32-bit, arm-linux-gnueabihf, as
# Raspberry Pi OS 32-bit runs); run it again at will, it only does what is
# missing.
#
#   bash scripts/cross-prereqs.sh arm64|armhf [PREFIX]
#
#  - the cross toolchain (g++-aarch64-linux-gnu or g++-arm-linux-gnueabihf,
#    its libc in /usr/<triplet>), cmake and ninja;
#  - qemu-user-static: qemu-aarch64-static or qemu-arm-static, which CTest
#    runs the test programs with (cmake/<triplet>.cmake);
#  - for the programs that tests start themselves (fork and exec of
#    kelvato1 and kelvato2), which qemu does not follow: binfmt_misc
#    (mounted if need be) with qemu's entry for the architecture registered
#    through binfmt-support, and /etc/qemu-binfmt/<qemu name> leading to the
#    cross libc, where qemu looks for the loader of dynamically linked
#    programs;
#  - GoogleTest for the architecture: Debian's multiarch libgtest-dev:ARCH
#    (ARCH added to dpkg's architectures), or, when apt cannot get it or
#    KELVATO_CROSS_GTEST=source, built from /usr/src/googletest (package
#    googletest) with the cross toolchain into PREFIX (default
#    build-ARCH/googletest-prefix).
#
# Then it checks that a program of the architecture runs, and one started
# by another, and prints the cmake command for the cross build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

arch=${1:-}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu qemu_name=aarch64 loader=/lib/ld-linux-aarch64.so.1 ;;
  armhf) triplet=arm-linux-gnueabihf qemu_name=arm loader=/lib/ld-linux-armhf.so.3 ;;
  *) echo "usage: bash scripts/cross-prereqs.sh arm64|armhf [PREFIX]" >&2; exit 2 ;;
esac
prefix="${2:-build-$arch/googletest-prefix}"
case "$prefix" in /*) ;; *) prefix="$top/$prefix" ;; esac
gtest_mode="${KELVATO_CROSS_GTEST:-auto}"   # auto | multiarch | source
toolchain="$top/cmake/$triplet.cmake"
sysroot=/usr/$triplet

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
updated=0
apt_install() {
  if [ "$updated" -eq 0 ]; then
    $sudo_cmd apt-get update
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "$@"
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

# binfmt_misc must be mounted before qemu-user-static's installation for
# it to register its entries there.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/status" ]; then
  $sudo_cmd mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null \
    || echo "cross-prereqs: cannot mount binfmt_misc here" >&2
fi

need=()
for pkg in cmake ninja-build "g++-$triplet" qemu-user-static binfmt-support; do
  installed "$pkg" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] || apt_install "${need[@]}"

# qemu's entry in binfmt_misc: registered and enabled.
entry="$binfmt/qemu-$qemu_name"
if [ -e "$binfmt/status" ]; then
  if [ ! -e "$entry" ]; then
    $sudo_cmd update-binfmts --enable "qemu-$qemu_name" >/dev/null 2>&1 \
      || $sudo_cmd update-binfmts --import "qemu-$qemu_name" >/dev/null 2>&1 || true
  fi
  if [ -e "$entry" ] && ! head -1 "$entry" | grep -qx enabled; then
    echo 1 | $sudo_cmd tee "$entry" >/dev/null
  fi
fi

# Where qemu started through binfmt_misc looks for the loader (such as
# /lib/ld-linux-aarch64.so.1) and the libraries: the cross libc, unless
# Debian's multiarch libc6:ARCH is installed, whose loader and libraries
# then serve (and must not be mixed with the cross toolchain's: the host's
# ld.so.cache names them).
link=/etc/qemu-binfmt/$qemu_name
if installed "libc6:$arch"; then
  if [ "$(readlink "$link" 2>/dev/null)" = "$sysroot" ]; then
    $sudo_cmd rm "$link"
  fi
elif [ "$(readlink "$link" 2>/dev/null)" != "$sysroot" ]; then
  if [ -e "$link" ]; then
    echo "cross-prereqs: $link exists and is not a link to $sysroot; left alone" >&2
  else
    $sudo_cmd mkdir -p /etc/qemu-binfmt
    $sudo_cmd ln -s "$sysroot" "$link"
  fi
fi

# GoogleTest for the architecture.
gtest_from=""
if [ "$gtest_mode" != source ]; then
  if installed "libgtest-dev:$arch"; then
    gtest_from=multiarch
  else
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      $sudo_cmd dpkg --add-architecture "$arch"
      updated=0
    fi
    if apt_install "libgtest-dev:$arch"; then
      gtest_from=multiarch
    elif [ "$gtest_mode" = multiarch ]; then
      echo "cross-prereqs: libgtest-dev:$arch cannot be installed" >&2
      exit 1
    fi
  fi
fi
if [ -z "$gtest_from" ]; then
  gtest_from=source
  installed googletest || apt_install googletest
  version=$(dpkg-query -W -f='${Version}' googletest)
  stamp="$prefix/.googletest-version"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
    build="$prefix.build"
    rm -rf "$build" "$prefix"
    cmake -S /usr/src/googletest -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_GMOCK=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
    cmake --install "$build" >/dev/null
    rm -rf "$build"
    echo "$version" >"$stamp"
  fi
fi

# A program of the architecture under qemu, and programs it starts: a
# static one and a dynamically linked one, each with an empty environment,
# as the end-to-end tests start kelvato2 and kelvato1.
check=$(mktemp -d "/tmp/$arch-check.XXXXXX")
trap 'rm -rf "$check"' EXIT
cat >"$check/child.cc" <<'CHILD'
#include <cstdio>
int main() { return 7; }
CHILD
cat >"$check/parent.cc" <<'PARENT'
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
int main(int argc, char** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      char* args[] = {argv[i], nullptr};
      char* env[] = {nullptr};
      execve(argv[i], args, env);
      perror("execve");
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 7;
    std::printf("%s: %s\n", argv[i], ok ? "ran" : "did not run");
    failed += !ok;
  }
  return failed;
}
PARENT
"$triplet-g++" -O1 -o "$check/parent" "$check/parent.cc"
"$triplet-g++" -O1 -o "$check/child-dynamic" "$check/child.cc"
"$triplet-g++" -O1 -static -o "$check/child-static" "$check/child.cc"
qemu=$(command -v "qemu-$qemu_name" || command -v "qemu-$qemu_name-static")
ld_prefix=$sysroot
[ -e "$loader" ] && ld_prefix=/
children=ok
"$qemu" -L "$ld_prefix" "$check/parent" "$check/child-static" "$check/child-dynamic" >"$check/out" 2>&1 || children=failed
sed "s|^.*/|  started by an $arch program: |" "$check/out"

echo "$arch prerequisites: cross g++ $("$triplet-g++" -dumpversion), $qemu,"
if [ "$gtest_from" = source ]; then
  echo "  GoogleTest built from /usr/src/googletest into $prefix,"
else
  echo "  GoogleTest from Debian's libgtest-dev:$arch,"
fi
echo "  programs started by tests: $children"
if [ "$children" != ok ]; then
  echo "  (binfmt_misc: $( [ -e "$entry" ] && head -1 "$entry" || echo "no qemu-$qemu_name entry"))" >&2
fi
gtest_arg=""
[ "$gtest_from" = source ] && gtest_arg=" -DCMAKE_PREFIX_PATH=$prefix"
echo "Cross build and tests:"
echo "  cmake -S . -B build-$arch -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.cmake$gtest_arg"
echo "  cmake --build build-$arch && ctest --test-dir build-$arch -j $(nproc)"
[ "$children" = ok ]
