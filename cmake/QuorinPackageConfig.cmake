# The CMake package: find_package(quorin) in another project gives
# quorin::quorin, quorin::inspect and quorin_add_recording(), from an
# installed tree or from this build tree.
# The installed config finds the executables relative to itself, so the
# installed tree can be moved (an unpacked .zip, a dpkg -x root). The build
# tree's (in cmake/ of the build directory, so CMAKE_PREFIX_PATH may name the
# build directory) runs the programs built here, once they are built; a
# generator with several configurations puts them in no one place, so it
# gets none.
include(CMakePackageConfigHelpers)

set(QUORIN_INSTALL_CMAKEDIR lib/cmake/quorin)
set(QUORIN_MODULES
  ${CMAKE_CURRENT_LIST_DIR}/quorinRecording.cmake
  ${CMAKE_CURRENT_LIST_DIR}/quorinMakeRecording.cmake)

# Executables only: a consumer of any word size can run them.
write_basic_package_version_file(
  ${CMAKE_BINARY_DIR}/cmake/quorinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)

# Installed: the programs in bin/ of the prefix. Made out of the way, where
# no find_package() looks.
set(QUORIN_CONFIG_BINDIR bin)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/quorinConfig.cmake.in
  ${CMAKE_BINARY_DIR}/CMakeFiles/quorin-install/quorinConfig.cmake
  INSTALL_DESTINATION ${QUORIN_INSTALL_CMAKEDIR}
  PATH_VARS QUORIN_CONFIG_BINDIR)
install(FILES
  ${CMAKE_BINARY_DIR}/CMakeFiles/quorin-install/quorinConfig.cmake
  ${CMAKE_BINARY_DIR}/cmake/quorinConfigVersion.cmake
  ${QUORIN_MODULES}
  DESTINATION ${QUORIN_INSTALL_CMAKEDIR})

# The build tree: the programs where this build puts them, the modules copied
# beside the config as they are installed.
get_property(QUORIN_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT QUORIN_MULTI_CONFIG)
  set(QUORIN_CONFIG_BINDIR .)
  configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/quorinConfig.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/quorinConfig.cmake
    INSTALL_DESTINATION cmake
    INSTALL_PREFIX ${CMAKE_BINARY_DIR}
    PATH_VARS QUORIN_CONFIG_BINDIR)
  foreach(module IN LISTS QUORIN_MODULES)
    configure_file(${module} ${CMAKE_BINARY_DIR}/cmake/ COPYONLY)
  endforeach()
endif()
