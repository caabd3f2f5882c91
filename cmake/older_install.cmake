# `cmake --install` over an older source install. That layout put the
# module of kelvato1 beside the programs in bin/, where kelvato1's search
# of PATH still finds it before its own and warns at every run that its
# ABI version is too old (cron mail every night): the install removes it.
# The module now lives in a directory of its own under the library
# directory (src/CMakeLists.txt).
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(kelvato_old_module "${CMAKE_INSTALL_BINDIR}/libkelvato-rt.so")
else()
  set(kelvato_old_module "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/libkelvato-rt.so")
endif()
install(CODE "
  set(old \"\$ENV{DESTDIR}${kelvato_old_module}\")
  if(EXISTS \"\${old}\" OR IS_SYMLINK \"\${old}\")
    message(STATUS \"Removing: \${old} (an older install's module; it is in ${CMAKE_INSTALL_LIBDIR}/kelvato now)\")
    file(REMOVE \"\${old}\")
  endif()")
