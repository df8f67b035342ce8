# Tests of what the packages carry beyond the programs, included by the top
# CMakeLists.txt after cmake/QuorinPackaging.cmake, whose targets they check.

# The Debian changelog, made from NEWS.md where it is made.
if(NOT WIN32 AND QUORIN_GZIP)
  add_test(NAME Package.DebianChangelogFromNews
    COMMAND ${CMAKE_COMMAND}
      -DCHANGELOG=${CMAKE_BINARY_DIR}/doc/changelog
      -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md
      -DVERSION=${PROJECT_VERSION}
      -DMAINTAINER=${QUORIN_PACKAGE_CONTACT}
      -DGZIP=${QUORIN_GZIP}
      -DMAKER=${PROJECT_SOURCE_DIR}/cmake/QuorinChangelog.cmake
      -DWORK_DIR=${CMAKE_BINARY_DIR}/tests/changelog-test
      -P ${CMAKE_CURRENT_LIST_DIR}/check_changelog.cmake)
endif()

# The list of skipped tests that ctest prints after the tests
# (CTestCustom.cmake, written by the top CMakeLists.txt).
add_test(NAME Tests.SkippedTestsAreListedWithTheirReasons
  COMMAND ${CMAKE_COMMAND}
    -DSCRIPT=${PROJECT_SOURCE_DIR}/tests/skipped_tests.cmake
    -DFIXTURE=${CMAKE_CURRENT_LIST_DIR}/skipped_tests.log
    -DWORK_DIR=${CMAKE_BINARY_DIR}/tests/skipped-tests-test
    -P ${CMAKE_CURRENT_LIST_DIR}/check_skipped_tests.cmake)

# Bash completion, where bash runs; skipped without bash-completion.
if(NOT WIN32)
  find_program(QUORIN_BASH bash)
  if(QUORIN_BASH)
    add_test(NAME Package.BashCompletion
      COMMAND ${QUORIN_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_completion.sh
        ${PROJECT_SOURCE_DIR}/completion $<TARGET_FILE:quorin-inspect>)
    set_tests_properties(Package.BashCompletion PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

# The Windows folder, as cmake --install (and so the .zip) lays it out. The
# check runs on the build machine: it needs no Wine.
if(WIN32)
  add_test(NAME Package.WindowsFolder
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/tests/windows-folder-test
      -P ${CMAKE_CURRENT_LIST_DIR}/check_windows_folder.cmake)
endif()
