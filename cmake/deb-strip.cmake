# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the files staged for the
# Debian package, before it is made: strips the ELF files the way
# dh_strip does, so lintian finds no symbols and no .comment or .note
# section. CPACK_KELVATO_STRIP is the toolchain's strip (a cross build's
# own, e.g. aarch64-linux-gnu-strip).
if(NOT CPACK_KELVATO_STRIP)
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(path MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_KELVATO_STRIP}" ${options} "${path}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_KELVATO_STRIP} failed on ${path}")
  endif()
endforeach()
