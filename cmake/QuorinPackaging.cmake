# cpack: a Debian package on Linux, a .zip on Windows, from the install rules.
#   cmake --build build --target package       (or: cd build && cpack)
# Whoever publishes packages names themselves as the maintainer:
#   cmake -DQUORIN_PACKAGE_CONTACT="Name <address>" ...
set(QUORIN_PACKAGE_CONTACT "quorin developers <quorin-dev@example.org>"
  CACHE STRING "Maintainer of the packages, as Name <address>")

# Debian wants the copyright file (the MIT licence, machine-readable) and the
# changelog beside the docs, the changelog compressed like the man pages; the
# package must carry no other licence file (lintian: an extra licence file).
# The changelog is made from NEWS.md at build time, so the history is written
# once. The version and the maintainer go to it in a file of their own,
# rewritten only when they change, so that a change of either remakes it.
if(NOT WIN32)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/quorin)
endif()
if(NOT WIN32 AND QUORIN_GZIP)
  set(settings "set(VERSION [==[${PROJECT_VERSION}]==])\nset(MAINTAINER [==[${QUORIN_PACKAGE_CONTACT}]==])\n")
  set(settings_file ${CMAKE_BINARY_DIR}/doc/changelog-settings.cmake)
  set(old_settings "")
  if(EXISTS ${settings_file})
    file(READ ${settings_file} old_settings)
  endif()
  if(NOT old_settings STREQUAL settings)
    file(WRITE ${settings_file} "${settings}")
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog
    COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DOUTPUT=${CMAKE_BINARY_DIR}/doc/changelog
      -DSETTINGS=${settings_file} -P ${CMAKE_CURRENT_LIST_DIR}/QuorinChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${CMAKE_CURRENT_LIST_DIR}/QuorinChangelog.cmake ${settings_file}
    COMMENT "Making the Debian changelog from NEWS.md"
    VERBATIM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${QUORIN_GZIP} -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(quorin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION share/doc/quorin)
endif()

# Windows: a program's folder as Windows users know it, the texts at its top
# with CR LF line ends (Notepad before Windows 10 shows a file of LF line ends
# as one line), the examples beside them. The CMake package stays under lib/
# and the programs under bin/, where the package's config finds them.
if(WIN32)
  set(QUORIN_WINDOWS_TEXTS)
  foreach(pair "README.md;README.txt" "GUIDE.md;GUIDE.txt" "LICENSE;LICENSE.txt" "NEWS.md;NEWS.txt")
    list(GET pair 0 source)
    list(GET pair 1 text)
    set(text ${CMAKE_BINARY_DIR}/windows/${text})
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${text}
        -P ${CMAKE_CURRENT_LIST_DIR}/QuorinWindowsText.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${CMAKE_CURRENT_LIST_DIR}/QuorinWindowsText.cmake
      COMMENT "Writing ${source} with Windows line ends"
      VERBATIM)
    list(APPEND QUORIN_WINDOWS_TEXTS ${text})
  endforeach()
  add_custom_target(quorin_windows_texts ALL DEPENDS ${QUORIN_WINDOWS_TEXTS})
  install(FILES ${QUORIN_WINDOWS_TEXTS} ${QUORIN_MAN_TEXTS} DESTINATION .)
  install(FILES ${QUORIN_EXAMPLES} DESTINATION examples)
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
  # The completions in share/bash-completion/completions are loaded only by
  # bash-completion.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
endif()

include(CPack)
