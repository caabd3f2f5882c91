# Packages made with CPack; included at the end of the top CMakeLists.txt,
# after the install() rules of kelvato1, kelvato2 and kelvato-rt.
#
#   Linux:   a Debian package. Configure with -DCMAKE_INSTALL_PREFIX=/usr,
#            build, then `cpack -G DEB` in the build directory
#            (scripts/package.sh does all of it, native and arm64).
#   Windows: a ZIP of kelvato2.exe, kelvato1.exe, its module DLL, the MinGW
#            run-time DLLs they need, README.txt, LICENSE.txt and the
#            manual as kelvato.txt (`cpack -G ZIP` in a MinGW cross build
#            directory; scripts/windows-check.sh makes it).
#
# Besides the programs, this file installs the manual page (compressed,
# with one name for each program), README and copyright; and, into the
# Debian package alone (never by `cmake --install`), the Debian changelog,
# the lintian overrides, the systemd units and the maintainer scripts.

get_filename_component(KELVATO_TOP_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(KELVATO_PACKAGING_DIR ${KELVATO_TOP_DIR}/packaging)
set(kelvato_generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${kelvato_generated})

set(KELVATO_DEB_RELEASE 1 CACHE STRING
    "Debian revision of the package (the N of VERSION-N)")

set(CPACK_PACKAGE_NAME kelvato)
set(CPACK_PACKAGE_VENDOR "KELVATO developers")
# The project has no home page and no public address: the contact a
# package must name is the project's own, under localhost.
set(KELVATO_CONTACT "KELVATO developers <kelvato@localhost>")
set(CPACK_PACKAGE_CONTACT ${KELVATO_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "file list tidier for Spitfire 3.1 bulletin-board systems")
# Paragraphs are separated by an empty line; CPack indents the lines and
# turns the empty ones into " ." for the control file.
set(CPACK_PACKAGE_DESCRIPTION
"KELVATO is a console utility for the operator of a Spitfire 3.1
bulletin-board system. For every file area named in SFFAREA.DAT it
counts the entries of the area's file list and adds up their sizes,
writes a backup of the list and rewrites the list under a boxed summary
header with a title, the area's number and name and its file and byte
counts. At the end it shows the number of areas and the grand totals.

It never asks anything, so it runs from cron as well as from a terminal.
The board's DOS paths are mapped to host directories through environment
variables.

Two builds of the same program are included: kelvato2 is statically
linked; kelvato1 loads its run-time support from a shared module.")
if(EXISTS ${KELVATO_TOP_DIR}/LICENSE)
  set(CPACK_RESOURCE_FILE_LICENSE ${KELVATO_TOP_DIR}/LICENSE)
endif()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")

# What an older install left where it no longer belongs (the Windows zip
# keeps its DLL beside the programs).
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/older_install.cmake)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # ---------------------------------------------------------------- ZIP
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(kelvato_win windows-x64)
  else()
    set(kelvato_win windows-x86)
  endif()
  set(CPACK_PACKAGE_FILE_NAME kelvato-${PROJECT_VERSION}-${kelvato_win})
  # One folder, KELVATO, the one the README's examples run the programs
  # from once it is unpacked into C:\Program Files (where only
  # administrators may change it, as kelvato1.exe wants of its DLL).
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /KELVATO)
  # README.txt, LICENSE.txt and any run-time DLLs go beside the programs.
  if(DEFINED KELVATO_BIN_DIR)
    set(kelvato_zip_dir ${KELVATO_BIN_DIR})
  else()
    set(kelvato_zip_dir ${CMAKE_INSTALL_BINDIR})
  endif()

  # README.txt and LICENSE.txt with CR LF line ends, for Notepad.
  foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(EXISTS ${KELVATO_TOP_DIR}/${from})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELVATO_TOP_DIR}/${from})
      file(READ ${KELVATO_TOP_DIR}/${from} text)
      string(REPLACE "\r\n" "\n" text "${text}")
      string(REPLACE "\n" "\r\n" text "${text}")
      file(WRITE ${kelvato_generated}/${to} "${text}")
      install(FILES ${kelvato_generated}/${to} DESTINATION ${kelvato_zip_dir})
    endif()
  endforeach()

  # The manual as text (the critical error screen points to it), CR LF.
  find_program(KELVATO_GROFF groff)
  if(KELVATO_GROFF AND EXISTS ${KELVATO_TOP_DIR}/man/kelvato.1)
    add_custom_command(OUTPUT ${kelvato_generated}/kelvato.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${KELVATO_GROFF} -DPAGE=${KELVATO_TOP_DIR}/man/kelvato.1
              -DTEXT=${kelvato_generated}/kelvato.txt
              -P ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
      DEPENDS ${KELVATO_TOP_DIR}/man/kelvato.1 ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
      COMMENT "Writing the manual as text" VERBATIM)
    add_custom_target(kelvato-manual-text ALL DEPENDS ${kelvato_generated}/kelvato.txt)
    install(FILES ${kelvato_generated}/kelvato.txt DESTINATION ${kelvato_zip_dir})
  else()
    message(WARNING "groff not found: the zip will hold no manual (apt-get install groff-base)")
  endif()

  # The MinGW run-time DLLs (libstdc++, libgcc, winpthread) that the
  # programs and the module load, if they were not linked statically: found
  # at install time from the import tables, looked up beside the compiler,
  # and copied without their debugging sections.
  if(MINGW AND CMAKE_OBJDUMP)
    set(kelvato_dll_dirs "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
        get_filename_component(found_dir "${found}" DIRECTORY)
        list(APPEND kelvato_dll_dirs "${found_dir}")
      endif()
    endforeach()
    foreach(dir /usr/${CMAKE_CXX_LIBRARY_ARCHITECTURE}/lib /usr/x86_64-w64-mingw32/lib
                /usr/i686-w64-mingw32/lib)
      if(IS_DIRECTORY ${dir})
        list(APPEND kelvato_dll_dirs ${dir})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES kelvato_dll_dirs)
    set(kelvato_pe_files "")
    foreach(target kelvato1 kelvato2)
      if(TARGET ${target})
        list(APPEND kelvato_pe_files "$<TARGET_FILE:${target}>")
      endif()
    endforeach()
    if(TARGET kelvato-rt)
      set(kelvato_pe_modules "$<TARGET_FILE:kelvato-rt>")
    endif()
    install(CODE "
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
      set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
      file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES ${kelvato_pe_files}
        LIBRARIES ${kelvato_pe_modules}
        DIRECTORIES ${kelvato_dll_dirs}
        RESOLVED_DEPENDENCIES_VAR kelvato_dlls
        UNRESOLVED_DEPENDENCIES_VAR kelvato_system_dlls)
      foreach(dll IN LISTS kelvato_dlls)
        get_filename_component(name \"\${dll}\" NAME)
        if(NOT name MATCHES \"kelvato\")
          set(to \"\${CMAKE_INSTALL_PREFIX}/${kelvato_zip_dir}\")
          file(INSTALL \"\${dll}\" DESTINATION \"\${to}\" FOLLOW_SYMLINK_CHAIN)
          execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${to}/\${name}\")
        endif()
      endforeach()")
  endif()

elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # ---------------------------------------------------------------- DEB
  set(CPACK_GENERATOR DEB)
  if(KELVATO_MODULE_DIR AND NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(WARNING "The Debian package wants CMAKE_INSTALL_PREFIX=/usr "
                    "(it is ${CMAKE_INSTALL_PREFIX}): the module directory "
                    "compiled into kelvato1 would not match the package.")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME kelvato)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KELVATO_DEB_RELEASE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kelvato_1.2-1_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KELVATO_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Stripped as dh_strip would (no .comment, no .note), with the
  # toolchain's strip.
  set(CPACK_KELVATO_STRIP ${CMAKE_STRIP})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-strip.cmake)

  # Architecture: the host's for a native build; for a cross build the
  # Debian name of the toolchain's target (arm64 for aarch64-linux-gnu).
  if(NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg --print-architecture
                    OUTPUT_VARIABLE kelvato_deb_arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  else()
    find_program(KELVATO_DPKG_ARCHITECTURE dpkg-architecture)
    if(KELVATO_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
      execute_process(COMMAND ${KELVATO_DPKG_ARCHITECTURE}
                        -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                      OUTPUT_VARIABLE kelvato_deb_arch
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT kelvato_deb_arch)
      set(kelvato_arch_map "aarch64=arm64" "x86_64=amd64" "i686=i386" "i386=i386"
          "armv7l=armhf" "arm=armhf" "riscv64=riscv64" "ppc64le=ppc64el" "s390x=s390x")
      foreach(pair IN LISTS kelvato_arch_map)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        if(CMAKE_SYSTEM_PROCESSOR STREQUAL from)
          set(kelvato_deb_arch ${to})
        endif()
      endforeach()
    endif()
  endif()
  if(NOT kelvato_deb_arch)
    message(WARNING "No Debian architecture for ${CMAKE_SYSTEM_PROCESSOR}; "
                    "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${kelvato_deb_arch})

  # Dependencies: dpkg-shlibdeps reads them off the binaries in a native
  # build. It cannot in a cross build (the cross libraries belong to
  # libc6-arm64-cross and the like, not to the target's libc6), so there
  # they are the libraries kelvato1 and the module are linked with;
  # kelvato2 is static. scripts/package.sh checks the list against what
  # the binaries need.
  set(KELVATO_DEB_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)"
      CACHE STRING "Depends of a cross-built Debian package")
  find_program(KELVATO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT CMAKE_CROSSCOMPILING AND KELVATO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KELVATO_DEB_DEPENDS}")
  endif()

  # Files of the package: gzip -9n (no name, no time stamp) as lintian
  # wants, built into the build directory and installed from there.
  find_program(KELVATO_GZIP gzip REQUIRED)
  set(kelvato_package_files "")
  if(EXISTS ${KELVATO_TOP_DIR}/man/kelvato.1)
    add_custom_command(OUTPUT ${kelvato_generated}/kelvato.1.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${KELVATO_TOP_DIR}/man/kelvato.1 ${kelvato_generated}/kelvato.1
      COMMAND ${KELVATO_GZIP} -9nf ${kelvato_generated}/kelvato.1
      DEPENDS ${KELVATO_TOP_DIR}/man/kelvato.1
      COMMENT "Compressing the manual page" VERBATIM)
    list(APPEND kelvato_package_files ${kelvato_generated}/kelvato.1.gz)
    # One page for both programs: kelvato1(1) and kelvato2(1) link to it.
    set(kelvato_man_pages ${kelvato_generated}/kelvato.1.gz)
    foreach(program kelvato1 kelvato2)
      file(CREATE_LINK kelvato.1.gz ${kelvato_generated}/${program}.1.gz SYMBOLIC)
      list(APPEND kelvato_man_pages ${kelvato_generated}/${program}.1.gz)
    endforeach()
    install(FILES ${kelvato_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  # What only the Debian package holds: the component `debian`, which
  # `cmake --install` leaves out and CPack puts in the one package.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  # Staged under DESTDIR, so the units' absolute directory lands in the
  # package and never on the machine that builds it.
  set(CPACK_SET_DESTDIR ON)

  if(EXISTS ${KELVATO_PACKAGING_DIR}/changelog)
    add_custom_command(OUTPUT ${kelvato_generated}/changelog.Debian.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${KELVATO_PACKAGING_DIR}/changelog ${kelvato_generated}/changelog.Debian
      COMMAND ${KELVATO_GZIP} -9nf ${kelvato_generated}/changelog.Debian
      DEPENDS ${KELVATO_PACKAGING_DIR}/changelog
      COMMENT "Compressing the Debian changelog" VERBATIM)
    list(APPEND kelvato_package_files ${kelvato_generated}/changelog.Debian.gz)
    install(FILES ${kelvato_generated}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
            COMPONENT debian EXCLUDE_FROM_ALL)
    # The newest entry must be this package's version.
    file(STRINGS ${KELVATO_PACKAGING_DIR}/changelog kelvato_changelog_top LIMIT_COUNT 1)
    set(kelvato_full_version ${PROJECT_VERSION}-${KELVATO_DEB_RELEASE})
    if(NOT kelvato_changelog_top MATCHES "^kelvato \\(${kelvato_full_version}\\) ")
      message(WARNING "packaging/changelog does not start with an entry for "
                      "${kelvato_full_version}: add one (its first line reads "
                      "\"${kelvato_changelog_top}\").")
    endif()
  endif()
  add_custom_target(kelvato-package-files ALL DEPENDS ${kelvato_package_files})

  foreach(doc ${KELVATO_TOP_DIR}/README.md ${KELVATO_PACKAGING_DIR}/copyright)
    if(EXISTS ${doc})
      install(FILES ${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
  endforeach()
  install(FILES ${KELVATO_PACKAGING_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kelvato
          COMPONENT debian EXCLUDE_FROM_ALL)
  # The nightly job, one instance per board, disabled until the sysop
  # enables one. Where this Debian release keeps packages' units.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_get_variable(KELVATO_SYSTEMD_UNIT_DIR systemd systemdsystemunitdir)
  endif()
  if(NOT KELVATO_SYSTEMD_UNIT_DIR)
    set(KELVATO_SYSTEMD_UNIT_DIR /lib/systemd/system)
  endif()
  install(FILES "${KELVATO_PACKAGING_DIR}/kelvato@.service" "${KELVATO_PACKAGING_DIR}/kelvato@.timer"
          DESTINATION ${KELVATO_SYSTEMD_UNIT_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
  # Its removal stops and disables the boards' timers, a reinstall enables
  # them again, purge forgets them (see the scripts).
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${KELVATO_PACKAGING_DIR}/postinst ${KELVATO_PACKAGING_DIR}/prerm ${KELVATO_PACKAGING_DIR}/postrm)
endif()

include(CPack)
