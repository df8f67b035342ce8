# cpack: a Debian package on Linux, a .zip on Windows, from the install rules.
#   cmake --build build --target package       (or: cd build && cpack)
# Whoever publishes packages names themselves as the maintainer:
#   cmake -DQUORIN_PACKAGE_CONTACT="Name <address>" ...
set(QUORIN_PACKAGE_CONTACT "quorin developers <quorin-dev@example.org>"
  CACHE STRING "Maintainer of the packages, as Name <address>")

# The Debian copyright (the MIT licence, machine-readable) and changelog files
# go with the docs everywhere; lintian wants both, and the changelog
# compressed like the man pages. Windows has no such convention, so the .zip
# also carries the licence as LICENSE; the .deb must not (lintian: an extra
# licence file).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/quorin)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/quorin)
endif()
if(NOT WIN32 AND QUORIN_GZIP)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${QUORIN_GZIP} -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(quorin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION share/doc/quorin)
endif()

set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VENDOR "The quorin developers")
set(CPACK_PACKAGE_CONTACT "${QUORIN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JTAG clock image of program words, as S-records")
set(CPACK_PACKAGE_DESCRIPTION
  "quorin turns a stacked file of 48-bit program words into a clock-by-clock
recording of an IEEE 1149.1 (JTAG) test access port that writes them through
the target's boundary-scan register, stored as Motorola S-records for a
pattern player. quorin-inspect checks such a recording, shows the words it
carries and exports it as SVF, XSVF or VCD.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# A stripped install also drops the compiler's .comment section, as Debian's
# own packaging does.
if(NOT WIN32 AND CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program quorin quorin-inspect)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy could not remove .comment from bin/\${program}\")
        endif()
      endforeach()
    endif()")
endif()
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quorin-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library dependency, worked out by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
