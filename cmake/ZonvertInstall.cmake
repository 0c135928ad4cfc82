# Installation and packaging.
#
#   PREFIX/lib/libzonvert.so        the library of the eight exports
#   PREFIX/include/zonvert.h        its public header
#   PREFIX/lib/libzv.so             the engine (zonvert::zv), which finds its
#   PREFIX/include/zv.h             data in LIBDIR/../share/zonvert
#   PREFIX/bin/zonvert              the command-line tool, which finds its
#                                   data from its own file (links resolved)
#   PREFIX/share/man/man1/zonvert.1 its manual page
#   PREFIX/share/doc/zonvert/       its full manual, zonvert.md
#   PREFIX/share/zonvert/           the shipped data: con_dos.asc, zones.csv,
#                                   the NADCON grids (*.las, *.los) and
#                                   their note of source and licence
#   PREFIX/template -> share/zonvert relative symbolic link
#   PREFIX/lib/cmake/zonvert/       CMake package: find_package(zonvert)
#   PREFIX/lib/pkgconfig/zonvert.pc pkg-config file
#
# The library finds its data in ROOT/template, ROOT being two directories
# above its own file, so the library goes straight into PREFIX/lib (never a
# multiarch subfolder such as lib/x86_64-linux-gnu), and PREFIX/template is
# a relative link to the data in PREFIX/share/zonvert: the prefix can be
# moved or staged with DESTDIR and the link still holds.  Windows builds,
# where links need privileges, install the data into PREFIX/template itself.
include(CMakePackageConfigHelpers)

set(ZONVERT_INSTALL_LIBDIR lib)
set(ZONVERT_INSTALL_CMAKEDIR ${ZONVERT_INSTALL_LIBDIR}/cmake/zonvert)
if(WIN32)
  set(ZONVERT_DATA_DIR template)
else()
  set(ZONVERT_DATA_DIR share/zonvert)
endif()
# The package's ZONVERT_TEMPLATE_DIR names the data directory itself.
set(ZONVERT_TEMPLATE_DIR ${ZONVERT_DATA_DIR})

install(TARGETS zonvert zv EXPORT zonvertTargets
  LIBRARY DESTINATION ${ZONVERT_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${ZONVERT_INSTALL_LIBDIR}
  RUNTIME DESTINATION bin
  INCLUDES DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/include/zonvert.h ${CMAKE_SOURCE_DIR}/include/zv.h
        DESTINATION include)
if(TARGET zonvert_tool)
  install(TARGETS zonvert_tool EXPORT zonvertTargets RUNTIME DESTINATION bin)
endif()
# The tool's manual: `man zonvert` (made from --help) and the full manual
# that --help names.
install(FILES ${CMAKE_SOURCE_DIR}/docs/zonvert.md DESTINATION share/doc/zonvert)
if(TARGET zonvert_tool AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  # Made at build time from the built tool's --help, so the page never lags
  # behind the options: by help2man when it is installed, else as the help
  # text preformatted (cmake/MakeManPage.cmake).  Either way with the
  # sections of cmake/zonvert.h2m (files, environment, the full manual).
  find_program(ZONVERT_HELP2MAN help2man)
  set(ZONVERT_MAN_PAGE ${CMAKE_BINARY_DIR}/man/zonvert.1)
  set(ZONVERT_MAN_NAME "exact conversion between map grid coordinates and latitude/longitude")
  if(ZONVERT_HELP2MAN)
    add_custom_command(OUTPUT ${ZONVERT_MAN_PAGE}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${ZONVERT_HELP2MAN} --no-info
              --name=${ZONVERT_MAN_NAME} --include=${CMAKE_SOURCE_DIR}/cmake/zonvert.h2m
              --output=${ZONVERT_MAN_PAGE} $<TARGET_FILE:zonvert_tool>
      DEPENDS zonvert_tool ${CMAKE_SOURCE_DIR}/cmake/zonvert.h2m
      COMMENT "Writing the manual page zonvert.1 (help2man)"
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${ZONVERT_MAN_PAGE}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:zonvert_tool> -DOUTPUT=${ZONVERT_MAN_PAGE}
              -DNAME=${ZONVERT_MAN_NAME} -DINCLUDE=${CMAKE_SOURCE_DIR}/cmake/zonvert.h2m
              -P ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
      DEPENDS zonvert_tool ${CMAKE_SOURCE_DIR}/cmake/zonvert.h2m
              ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
      COMMENT "Writing the manual page zonvert.1 (help2man not found: the help text as it is)"
      VERBATIM)
  endif()
  add_custom_target(zonvert_man ALL DEPENDS ${ZONVERT_MAN_PAGE})
  install(FILES ${ZONVERT_MAN_PAGE} DESTINATION share/man/man1)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/template/ DESTINATION ${ZONVERT_DATA_DIR})
if(NOT WIN32)
  # PREFIX/template -> share/zonvert.  A real directory in its place comes
  # from an installation of the older layout (data in PREFIX/template); it
  # is left alone, and the install stops and says so.
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/template\")
    if(IS_DIRECTORY \"\${link}\" AND NOT IS_SYMLINK \"\${link}\")
      message(FATAL_ERROR \"\${link} is a directory (an older installation's data): \"
                          \"move it away; the data now live in ${ZONVERT_DATA_DIR}\")
    endif()
    message(STATUS \"Installing: \${link} -> ${ZONVERT_DATA_DIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ${ZONVERT_DATA_DIR} \"\${link}\" SYMBOLIC)
  ")
endif()

install(EXPORT zonvertTargets NAMESPACE zonvert:: DESTINATION ${ZONVERT_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zonvertConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/zonvertConfig.cmake
  INSTALL_DESTINATION ${ZONVERT_INSTALL_CMAKEDIR}
  PATH_VARS ZONVERT_TEMPLATE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/zonvertConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
configure_file(${CMAKE_SOURCE_DIR}/cmake/zonvert.pc.in ${CMAKE_BINARY_DIR}/package/zonvert.pc @ONLY)
install(FILES
  ${CMAKE_BINARY_DIR}/package/zonvertConfig.cmake
  ${CMAKE_BINARY_DIR}/package/zonvertConfigVersion.cmake
  DESTINATION ${ZONVERT_INSTALL_CMAKEDIR})
install(FILES ${CMAKE_BINARY_DIR}/package/zonvert.pc DESTINATION ${ZONVERT_INSTALL_LIBDIR}/pkgconfig)

# Installs into a temporary prefix, builds a small C host against the
# installed package (CMake and pkg-config) and runs it and the installed
# tool.
if(ZONVERT_BUILD_TESTS AND NOT WIN32)
  add_test(NAME install_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/install-test/run.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/cmake/install-test
            ${CMAKE_COMMAND} ${CMAKE_C_COMPILER} "${ZONVERT_SANITIZE}")
  set_tests_properties(install_package PROPERTIES LABELS "tool;package")
endif()
