# The common part of the cross builds for Linux on ARM with Debian's cross
# toolchains (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake
# set these first):
#   CMAKE_SYSTEM_PROCESSOR  aarch64, arm
#   KELVATO_CROSS_TRIPLET   aarch64-linux-gnu, arm-linux-gnueabihf
#   KELVATO_CROSS_QEMU      qemu's name for it: aarch64, arm
#   KELVATO_CROSS_LOADER    the dynamic loader of Debian's multiarch libc6
#   KELVATO_CROSS_PREFIX_ENV  the environment variable that may name a
#                           prefix of GoogleTest for it
# Test programs run under qemu-user. scripts/cross-prereqs.sh installs all
# of it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVATO_CROSS_TRIPLET})
set(KELVATO_CROSS_SYSROOT /usr/${KELVATO_CROSS_TRIPLET})

set(CMAKE_C_COMPILER ${KELVATO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVATO_CROSS_TRIPLET}-g++)
# Debian's cross gcc already searches the cross sysroot and the multiarch
# directories (/usr/lib/<triplet>): no --sysroot.

# Libraries, headers and packages from the cross sysroot first, then from
# the multiarch directories of the host (CMAKE_LIBRARY_ARCHITECTURE keeps
# these to the triplet's); programs (code generators) from the host.
set(CMAKE_FIND_ROOT_PATH ${KELVATO_CROSS_SYSROOT})
if(DEFINED ENV{${KELVATO_CROSS_PREFIX_ENV}})
  list(APPEND CMAKE_PREFIX_PATH $ENV{${KELVATO_CROSS_PREFIX_ENV}})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Installed libraries go to the multiarch directory, as in Debian's
# packages (GNUInstallDirs picks lib/<triplet> by itself only in native
# builds).
if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()

# Test programs (and gtest_discover_tests) run through qemu's user-mode
# emulator; qemu-user ships qemu-<name>, qemu-user-static
# qemu-<name>-static: either will do. -L gives it the loader and libraries
# of the cross toolchain for dynamically linked programs.
#
# Programs that a test starts itself (fork and exec of kelvato1, kelvato2)
# run only when the kernel hands them to qemu (binfmt_misc, with
# /etc/qemu-binfmt/<name> leading to the same libraries for dynamically
# linked ones): scripts/cross-prereqs.sh sets that up.
#
# Where Debian's multiarch libc6 of the architecture is installed (its
# loader exists), its loader and libraries serve instead, with no -L: the
# cross toolchain's loader must not be mixed with that libc, which the
# host's ld.so.cache then names.
find_program(KELVATO_QEMU NAMES qemu-${KELVATO_CROSS_QEMU} qemu-${KELVATO_CROSS_QEMU}-static
             DOC "qemu user-mode emulator for ${CMAKE_SYSTEM_PROCESSOR}")
if(KELVATO_QEMU)
  if(EXISTS ${KELVATO_CROSS_LOADER})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVATO_QEMU} -L /)
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVATO_QEMU} -L ${KELVATO_CROSS_SYSROOT})
  endif()
endif()
