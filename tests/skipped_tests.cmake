# Run by ctest after the tests (CTestCustom.cmake in the build folder): one
# line for each test that was skipped, with the reason it gave, which ctest
# itself shows only with -V. A GoogleTest test's reason is the line after
# its "Skipped"; a script's is its line that ends in ": skipped".
#   cmake -DLOG=BUILD/Testing/Temporary/LastTest.log -P skipped_tests.cmake
cmake_minimum_required(VERSION 3.16)

# ctest writes the log of the run under way as LOG.tmp and renames it only
# after this script: a LOG there is the run before's.
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" log)
# One list item a line: the characters that CMake's lists treat as their
# own are escaped (@ and a letter) until a line is printed.
string(REPLACE "@" "@a" log "${log}")
string(REPLACE ";" "@s" log "${log}")
string(REPLACE "[" "@o" log "${log}")
string(REPLACE "]" "@c" log "${log}")
string(REPLACE "\\" "@b" log "${log}")
string(REPLACE "\n" ";" lines "${log}")

set(test "")
set(in_output FALSE)
set(after_skipped FALSE)
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(test "${CMAKE_MATCH_1}")
    set(in_output FALSE)
  elseif(line STREQUAL "Output:")
    set(in_output TRUE)
  elseif(line STREQUAL "<end of output>")
    set(in_output FALSE)
  elseif(in_output)
    if(after_skipped)
      list(APPEND found "  ${test}: ${line}")
      set(after_skipped FALSE)
    elseif(line MATCHES ": Skipped$")
      set(after_skipped TRUE)
    elseif(line MATCHES "^(.*): skipped$")
      list(APPEND found "  ${test}: ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

if(found)
  list(LENGTH found count)
  string(REPLACE ";" "\n" found "${found}")
  string(REPLACE "@b" "\\" found "${found}")
  string(REPLACE "@c" "]" found "${found}")
  string(REPLACE "@o" "[" found "${found}")
  string(REPLACE "@s" ";" found "${found}")
  string(REPLACE "@a" "@" found "${found}")
  message("Tests skipped (${count}), and why:\n${found}")
endif()
