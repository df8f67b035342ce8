# skipped_tests.cmake read on a log of a GoogleTest test that skipped, one
# that passed and a script that skipped: it names exactly the two skipped,
# each with its reason letter for letter, and reads the log of the run under
# way (LOG.tmp) before the one before it.
#   cmake -DSCRIPT=skipped_tests.cmake -DFIXTURE=skipped_tests.log -DWORK_DIR=... -P check_skipped_tests.cmake
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(want "Tests skipped (2), and why:
  Players.OpenOcd: openocd is not installed; [so] this test \\ of it cannot run @s
  Package.BashCompletion: bash-completion is not installed
")
function(expect log what)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DLOG=${log}" -P "${SCRIPT}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL want)
    message(FATAL_ERROR "${what}: status ${status}, printed\n${out}${err}\ninstead of\n${want}")
  endif()
endfunction()

configure_file("${FIXTURE}" "${WORK_DIR}/alone/LastTest.log" COPYONLY)
expect("${WORK_DIR}/alone/LastTest.log" "the log")
file(WRITE "${WORK_DIR}/under-way/LastTest.log" "Start testing: Jan 01 00:00 UTC\nEnd testing: Jan 01 00:00 UTC\n")
configure_file("${FIXTURE}" "${WORK_DIR}/under-way/LastTest.log.tmp" COPYONLY)
expect("${WORK_DIR}/under-way/LastTest.log" "the log under way")
