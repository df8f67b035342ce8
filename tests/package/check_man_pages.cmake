# The manual pages as this build installs them, rendered as man renders them:
# the version in the footer, nothing wider than 80 columns, no word split at
# a line end at any width (an option name cut in two cannot be pasted), and
# quorin(1) quoting quorin's usage text exactly.
#   cmake -DGROFF=groff -DPAGES=build/man -DVERSION=x.y.z -DQUORIN=quorin -P check_man_pages.cmake

cmake_minimum_required(VERSION 3.16)

# Sets `lines` to the page's rendered lines, as plain ASCII.
function(render page width)
  execute_process(
    COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-u -rLL=${width}n "${PAGES}/${page}"
    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff on ${page} failed (${status}):\n${warnings}")
  endif()
  # Into a list: the characters a list gives a meaning are replaced, one for
  # one, so that widths stay as they are.
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(lines "${text}" PARENT_SCOPE)
endfunction()

set(faults)
foreach(page quorin.1 quorin-inspect.1)
  render(${page} 80)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER 80)
      list(APPEND faults "${page}: ${length} columns: ${line}")
    endif()
  endforeach()
  list(FILTER lines INCLUDE REGEX "^quorin ${VERSION} ")
  if(NOT lines)
    list(APPEND faults "${page}: no 'quorin ${VERSION}' in the footer")
  endif()

  foreach(width 60 65 70 75 80 90 100)
    render(${page} ${width})
    list(FILTER lines INCLUDE REGEX "[A-Za-z0-9]-$")
    foreach(line IN LISTS lines)
      list(APPEND faults "${page} at ${width} columns: a word split at the line end: ${line}")
    endforeach()
  endforeach()
endforeach()

# The usage text, line for line (indentation aside) and in one piece.
execute_process(COMMAND "${QUORIN}" ERROR_VARIABLE usage OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT usage MATCHES "^Usage:")
  message(FATAL_ERROR "quorin without arguments: status ${status}, no usage text:\n${usage}")
endif()
render(quorin.1 80)
set(page_text "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(APPEND page_text "${line}\n")
endforeach()
string(REPLACE "\n" ";" usage_lines "${usage}")
set(usage_text "")
foreach(line IN LISTS usage_lines)
  string(STRIP "${line}" line)
  if(NOT line STREQUAL "")
    string(APPEND usage_text "${line}\n")
  endif()
endforeach()
string(FIND "${page_text}" "${usage_text}" at)
if(at EQUAL -1)
  list(APPEND faults "quorin.1 does not show quorin's usage text as it prints it:\n${usage}")
endif()

if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
