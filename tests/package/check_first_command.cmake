# The README's first command, run as a new user runs it in a fresh copy of
# the sources: it builds quorin and what quorin needs and nothing more, never
# looks for GoogleTest or Google Benchmark, and makes build/blink.s0. Then the
# configure step of the README's test command in that same build directory
# brings every test back, so the two work in either order.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_first_command.cmake

cmake_minimum_required(VERSION 3.16)

set(clone ${WORK_DIR}/clone)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${clone})
# The sources as a clone has them: no git, and no build directory, whatever
# its name (this test's own may be among them, and would copy itself).
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.ci)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^(build.*|\\.git)$" AND NOT EXISTS ${SOURCE_DIR}/${entry}/CMakeCache.txt)
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${clone})
  endif()
endforeach()

# The README's shell blocks that run cmake: the first builds, one runs ctest.
file(STRINGS ${SOURCE_DIR}/README.md readme)
set(in_block FALSE)
set(commands)
foreach(line IN LISTS readme)
  if(line MATCHES "^```sh")
    set(in_block TRUE)
  elseif(line MATCHES "^```")
    set(in_block FALSE)
  elseif(in_block AND line MATCHES "^cmake -S ")
    list(APPEND commands "${line}")
  endif()
endforeach()
list(GET commands 0 first)
set(test_command)
foreach(command IN LISTS commands)
  if(NOT test_command AND command MATCHES "ctest ")
    set(test_command "${command}")
  endif()
endforeach()
if(NOT first MATCHES "build/quorin" OR NOT test_command)
  message(FATAL_ERROR "no first command and test command in the README: ${commands}")
endif()

execute_process(COMMAND sh -c "${first}" WORKING_DIRECTORY ${clone}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's first command failed (${status}):\n${first}\n${out}\n${err}")
endif()
set(build ${clone}/build)
if(NOT EXISTS ${build}/quorin OR NOT EXISTS ${build}/blink.s0)
  message(FATAL_ERROR "the README's first command made no build/quorin and build/blink.s0:\n${out}")
endif()
file(SIZE ${build}/blink.s0 size)
if(NOT size EQUAL 114700)
  message(FATAL_ERROR "build/blink.s0 is ${size} bytes")
endif()

# Only quorin's own units were compiled, and the test libraries never sought.
file(GLOB_RECURSE objects RELATIVE ${build} ${build}/*.o)
set(others ${objects})
list(FILTER others INCLUDE REGEX "(inspect|verify|export|tests|bench|googletest)/")
list(LENGTH objects count)
if(count EQUAL 0 OR others OR EXISTS ${build}/quorin-inspect)
  message(FATAL_ERROR "the README's first command built more than quorin: ${objects}")
endif()
file(STRINGS ${build}/CMakeCache.txt sought REGEX "^(GTest|benchmark)_DIR")
if(sought)
  message(FATAL_ERROR "the README's first command looked for ${sought}")
endif()

# The test command's configure step, in the same directory: every test is back.
string(REGEX REPLACE " &&.*" "" configure "${test_command}")
execute_process(COMMAND sh -c "${configure}" WORKING_DIRECTORY ${clone}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the test command's configure step failed after the first command:\n${out}\n${err}")
endif()
file(STRINGS ${build}/CMakeCache.txt tests REGEX "^QUORIN_TESTS:BOOL=ON$")
if(NOT tests)
  message(FATAL_ERROR "after the first command, the test command does not build the tests:\n${configure}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
