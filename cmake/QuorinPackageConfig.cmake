# The CMake package installed with the tools: find_package(quorin) in another
# project gives quorin::quorin, quorin::inspect and quorin_add_recording().
# The executables are found relative to the installed config file, so the
# installed tree can be moved (an unpacked .zip, a dpkg -x root).
include(CMakePackageConfigHelpers)

set(QUORIN_INSTALL_BINDIR bin)
set(QUORIN_INSTALL_CMAKEDIR lib/cmake/quorin)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/quorinConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/quorinConfig.cmake
  INSTALL_DESTINATION ${QUORIN_INSTALL_CMAKEDIR}
  PATH_VARS QUORIN_INSTALL_BINDIR)
# Executables only: a consumer of any word size can run them.
write_basic_package_version_file(
  ${CMAKE_BINARY_DIR}/cmake/quorinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)

install(FILES
  ${CMAKE_BINARY_DIR}/cmake/quorinConfig.cmake
  ${CMAKE_BINARY_DIR}/cmake/quorinConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/quorinRecording.cmake
  ${CMAKE_CURRENT_LIST_DIR}/quorinMakeRecording.cmake
  DESTINATION ${QUORIN_INSTALL_CMAKEDIR})
