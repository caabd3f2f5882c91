# Cross build for 32-bit ARM Linux with hardware floating point (Debian's
# armhf, as Raspberry Pi OS 32-bit runs on every Pi) with Debian's cross
# toolchain (package g++-arm-linux-gnueabihf); test programs run under
# qemu-user.
#
#   cmake -S . -B build-armhf -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
#   cmake --build build-armhf && ctest --test-dir build-armhf
#
# GoogleTest for armhf comes either from Debian's multiarch package
# libgtest-dev:armhf or from a prefix that `scripts/cross-prereqs.sh armhf`
# builds: pass that prefix as -DCMAKE_PREFIX_PATH=<prefix> (or in the
# environment variable KELVATO_ARMHF_PREFIX). `bash scripts/cross-prereqs.sh
# armhf` installs all of it.

set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVATO_CROSS_TRIPLET arm-linux-gnueabihf)
set(KELVATO_CROSS_QEMU arm)
set(KELVATO_CROSS_LOADER /lib/ld-linux-armhf.so.3)
set(KELVATO_CROSS_PREFIX_ENV KELVATO_ARMHF_PREFIX)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
