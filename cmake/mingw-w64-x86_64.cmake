# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads),
# and runs the built programs (tests, gtest_discover_tests) under wine.
#
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DKELVATO_WIN_GTEST_PREFIX=$PWD/build-win/googletest-prefix
#
# GoogleTest is looked for in KELVATO_WIN_GTEST_PREFIX, in each entry of
# CMAKE_PREFIX_PATH, and, when neither is given, in
# <build dir>/googletest-prefix (where scripts/windows-prereqs.sh puts it).
# Packages, libraries and headers are never taken from the Linux host.
#
# Executables are linked statically (-static, libgcc and libstdc++ too), so
# they need no DLL of the toolchain: only Windows' own KERNEL32 and msvcrt.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVATO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVATO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVATO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVATO_MINGW_TRIPLE}-windres)

set(KELVATO_WIN_GTEST_PREFIX "" CACHE PATH
    "Install prefix of GoogleTest built with this toolchain (scripts/windows-prereqs.sh)")
# try_compile projects read this file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVATO_WIN_GTEST_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVATO_MINGW_TRIPLE})
if(KELVATO_WIN_GTEST_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KELVATO_WIN_GTEST_PREFIX})
elseif(NOT CMAKE_PREFIX_PATH AND EXISTS ${CMAKE_BINARY_DIR}/googletest-prefix)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_BINARY_DIR}/googletest-prefix)
endif()
# With the ONLY modes below, a CMAKE_PREFIX_PATH entry is searched only when
# it lies inside a root: make each one a root of its own.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# Programs (generators, the compiler's helpers) come from the host; all else
# from the Windows roots only, never /usr/include or /usr/lib of Linux
# (where the host's own libgtest-dev lives).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no libgcc_s, libstdc++-6 or libwinpthread DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A DLL still gets its C and C++ run-times linked in rather than imported,
# winpthread (std::thread) included: -static makes the linker take every
# library's archive, and the DLL imports only Windows' own.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# add_test() and gtest_discover_tests() run the .exe files through this
# (a -DCMAKE_CROSSCOMPILING_EMULATOR=... given at configure time wins).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    CACHE FILEPATH "Runs the built Windows programs")
