# Warnings as errors everywhere; the rest by compiler.
if(MSVC)
  add_compile_options(/W4 /WX /permissive-)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Werror)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports std::string's own inlined copies at -O3 (its bug 105329).
  add_compile_options(-Wno-restrict)
endif()

if(KELVATO_FUZZ)
  set(KELVATO_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KELVATO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# 32-bit Linux (armhf): 64-bit file offsets, inode numbers and times, so
# that no list is refused on a file system with large inode numbers and no
# date wraps in 2038.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

# Whether the toolchain links a program with no shared library at all.
set(KELVATO_STATIC_LINK OFF)
if(NOT KELVATO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(KELVATO_STATIC_LINK ON)
endif()

# Whether the linker takes a GNU version script (ELF targets).
set(KELVATO_VERSION_SCRIPT OFF)
if(NOT WIN32 AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(KELVATO_VERSION_SCRIPT ON)
endif()

# The list reader's byte scanner: SSE2 on x86-64, where every processor has
# it; the portable loops elsewhere or when asked.
if(KELVATO_SCANNER STREQUAL "auto")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(KELVATO_SCANNER_CHOSEN sse2)
  else()
    set(KELVATO_SCANNER_CHOSEN portable)
  endif()
else()
  set(KELVATO_SCANNER_CHOSEN ${KELVATO_SCANNER})
endif()
message(STATUS "kelvato: byte scanner ${KELVATO_SCANNER_CHOSEN}")
