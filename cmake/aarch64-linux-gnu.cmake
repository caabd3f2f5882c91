# Cross build for 64-bit ARM Linux with Debian's cross toolchain
# (package g++-aarch64-linux-gnu); test programs run under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 && ctest --test-dir build-arm64
#
# GoogleTest for arm64 comes either from Debian's multiarch package
# libgtest-dev:arm64 (found in /usr/lib/aarch64-linux-gnu by itself) or from
# a prefix that scripts/arm64-prereqs.sh builds: pass that prefix as
# -DCMAKE_PREFIX_PATH=<prefix> (or in the environment variable
# KELVATO_ARM64_PREFIX). scripts/arm64-prereqs.sh installs all of it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(KELVATO_CROSS_TRIPLET aarch64-linux-gnu)
set(KELVATO_CROSS_SYSROOT /usr/aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${KELVATO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVATO_CROSS_TRIPLET}-g++)
# Debian's cross gcc already searches the cross sysroot and the multiarch
# directories (/usr/lib/aarch64-linux-gnu): no --sysroot.

# Libraries, headers and packages from the cross sysroot first, then from
# the multiarch directories of the host (CMAKE_LIBRARY_ARCHITECTURE keeps
# these to aarch64-linux-gnu); programs (code generators) from the host.
set(CMAKE_FIND_ROOT_PATH ${KELVATO_CROSS_SYSROOT})
if(DEFINED ENV{KELVATO_ARM64_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH $ENV{KELVATO_ARM64_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Installed libraries go to the multiarch directory, as in Debian's arm64
# packages (GNUInstallDirs picks lib/aarch64-linux-gnu by itself only in
# native builds).
if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()

# Test programs (and gtest_discover_tests) run through qemu's user-mode
# emulator; qemu-user ships qemu-aarch64, qemu-user-static
# qemu-aarch64-static: either will do. -L gives it the arm64 loader and
# libraries of the cross toolchain for dynamically linked programs.
#
# Programs that a test starts itself (fork and exec of kelvato1, kelvato2)
# run only when the kernel hands arm64 programs to qemu (binfmt_misc, with
# /etc/qemu-binfmt/aarch64 leading to the same libraries for dynamically
# linked ones): scripts/arm64-prereqs.sh sets that up.
#
# Where Debian's multiarch libc6:arm64 is installed (/lib/ld-linux-aarch64.so.1
# exists), its loader and libraries serve instead, with no -L: the cross
# toolchain's loader must not be mixed with that libc, which the host's
# ld.so.cache then names.
find_program(KELVATO_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static
             DOC "qemu user-mode emulator for aarch64")
if(KELVATO_QEMU_AARCH64)
  if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVATO_QEMU_AARCH64} -L /)
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVATO_QEMU_AARCH64} -L ${KELVATO_CROSS_SYSROOT})
  endif()
endif()
