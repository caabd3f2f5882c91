#!/usr/bin/env bash
# Installs what the arm64 cross build and its tests under qemu need; run it
# again at will, it only does what is missing.
#
#   bash scripts/arm64-prereqs.sh [PREFIX]
#
#  - the cross toolchain (g++-aarch64-linux-gnu, its libc in
#    /usr/aarch64-linux-gnu), cmake and ninja;
#  - qemu-user-static: qemu-aarch64-static, which CTest runs the test
#    programs with (cmake/aarch64-linux-gnu.cmake);
#  - for the programs that tests start themselves (fork and exec of
#    kelvato1 and kelvato2), which qemu does not follow: binfmt_misc
#    (mounted if need be) with qemu's aarch64 entry registered through
#    binfmt-support, and /etc/qemu-binfmt/aarch64 leading to the cross
#    libc, where qemu looks for the loader of dynamically linked programs;
#  - GoogleTest for arm64: Debian's multiarch libgtest-dev:arm64 (arm64
#    added to dpkg's architectures), or, when apt cannot get it or
#    KELVATO_ARM64_GTEST=source, built from /usr/src/googletest (package
#    googletest) with the cross toolchain into PREFIX (default
#    build-arm64/googletest-prefix).
#
# Then it checks that an arm64 program runs, and one started by another,
# and prints the cmake command for the cross build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
prefix="${1:-build-arm64/googletest-prefix}"
case "$prefix" in /*) ;; *) prefix="$top/$prefix" ;; esac
gtest_mode="${KELVATO_ARM64_GTEST:-auto}"   # auto | multiarch | source
toolchain="$top/cmake/aarch64-linux-gnu.cmake"
sysroot=/usr/aarch64-linux-gnu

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
    || echo "arm64-prereqs: cannot mount binfmt_misc here" >&2
fi

need=()
for pkg in cmake ninja-build g++-aarch64-linux-gnu qemu-user-static binfmt-support; do
  installed "$pkg" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] || apt_install "${need[@]}"

# qemu's aarch64 entry in binfmt_misc: registered and enabled.
if [ -e "$binfmt/status" ]; then
  if [ ! -e "$binfmt/qemu-aarch64" ]; then
    $sudo_cmd update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 \
      || $sudo_cmd update-binfmts --import qemu-aarch64 >/dev/null 2>&1 || true
  fi
  if [ -e "$binfmt/qemu-aarch64" ] && ! head -1 "$binfmt/qemu-aarch64" | grep -qx enabled; then
    echo 1 | $sudo_cmd tee "$binfmt/qemu-aarch64" >/dev/null
  fi
fi

# Where qemu started through binfmt_misc looks for /lib/ld-linux-aarch64.so.1
# and the libraries: the cross libc, unless Debian's multiarch libc6:arm64
# is installed, whose loader and libraries then serve (and must not be
# mixed with the cross toolchain's: the host's ld.so.cache names them).
if installed libc6:arm64; then
  if [ "$(readlink /etc/qemu-binfmt/aarch64 2>/dev/null)" = "$sysroot" ]; then
    $sudo_cmd rm /etc/qemu-binfmt/aarch64
  fi
elif [ "$(readlink /etc/qemu-binfmt/aarch64 2>/dev/null)" != "$sysroot" ]; then
  if [ -e /etc/qemu-binfmt/aarch64 ]; then
    echo "arm64-prereqs: /etc/qemu-binfmt/aarch64 exists and is not a link to $sysroot; left alone" >&2
  else
    $sudo_cmd mkdir -p /etc/qemu-binfmt
    $sudo_cmd ln -s "$sysroot" /etc/qemu-binfmt/aarch64
  fi
fi

# GoogleTest for arm64.
gtest_from=""
if [ "$gtest_mode" != source ]; then
  if installed libgtest-dev:arm64; then
    gtest_from=multiarch
  else
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      $sudo_cmd dpkg --add-architecture arm64
      updated=0
    fi
    if apt_install libgtest-dev:arm64; then
      gtest_from=multiarch
    elif [ "$gtest_mode" = multiarch ]; then
      echo "arm64-prereqs: libgtest-dev:arm64 cannot be installed" >&2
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

# An arm64 program under qemu, and arm64 programs it starts: a static one
# and a dynamically linked one, each with an empty environment, as the
# end-to-end tests start kelvato2 and kelvato1.
check=$(mktemp -d /tmp/arm64-check.XXXXXX)
trap 'rm -rf "$check"' EXIT
cat >"$check/child.cc" <<'EOF'
#include <cstdio>
int main() { return 7; }
EOF
cat >"$check/parent.cc" <<'EOF'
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
EOF
aarch64-linux-gnu-g++ -O1 -o "$check/parent" "$check/parent.cc"
aarch64-linux-gnu-g++ -O1 -o "$check/child-dynamic" "$check/child.cc"
aarch64-linux-gnu-g++ -O1 -static -o "$check/child-static" "$check/child.cc"
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static)
ld_prefix=$sysroot
[ -e /lib/ld-linux-aarch64.so.1 ] && ld_prefix=/
children=ok
"$qemu" -L "$ld_prefix" "$check/parent" "$check/child-static" "$check/child-dynamic" >"$check/out" 2>&1 || children=failed
sed 's|^.*/|  started by an arm64 program: |' "$check/out"

echo "arm64 prerequisites: cross g++ $(aarch64-linux-gnu-g++ -dumpversion), $qemu,"
if [ "$gtest_from" = source ]; then
  echo "  GoogleTest built from /usr/src/googletest into $prefix,"
else
  echo "  GoogleTest from Debian's libgtest-dev:arm64,"
fi
echo "  programs started by tests: $children"
if [ "$children" != ok ]; then
  echo "  (binfmt_misc: $( [ -e "$binfmt/qemu-aarch64" ] && head -1 "$binfmt/qemu-aarch64" || echo 'no qemu-aarch64 entry'))" >&2
fi
gtest_arg=""
[ "$gtest_from" = source ] && gtest_arg=" -DCMAKE_PREFIX_PATH=$prefix"
echo "Cross build and tests:"
echo "  cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake$gtest_arg"
echo "  cmake --build build-arm64 && ctest --test-dir build-arm64 -j $(nproc)"
[ "$children" = ok ]
