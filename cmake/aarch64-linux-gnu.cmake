# Cross build for 64-bit ARM Linux with Debian's cross toolchain (package
# g++-aarch64-linux-gnu); test programs run under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 && ctest --test-dir build-arm64
#
# GoogleTest for arm64 comes either from Debian's multiarch package
# libgtest-dev:arm64 (found in /usr/lib/aarch64-linux-gnu by itself) or from
# a prefix that `scripts/cross-prereqs.sh arm64` builds: pass that prefix as
# -DCMAKE_PREFIX_PATH=<prefix> (or in the environment variable
# KELVATO_ARM64_PREFIX). `bash scripts/cross-prereqs.sh arm64` installs all
# of it.

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVATO_CROSS_TRIPLET aarch64-linux-gnu)
set(KELVATO_CROSS_QEMU aarch64)
set(KELVATO_CROSS_LOADER /lib/ld-linux-aarch64.so.1)
set(KELVATO_CROSS_PREFIX_ENV KELVATO_ARM64_PREFIX)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
