# The Windows build's folder as cmake --install lays it out, which is what
# the .zip holds: README.txt, GUIDE.txt, LICENSE.txt, NEWS.txt and the manual
# pages as quorin.txt and quorin-inspect.txt at its top, each the text of its
# source with CR LF line ends and no blank line first; the examples byte for
# byte in examples/; the programs alone in bin/; the CMake package in
# lib/cmake/quorin; and nothing of Linux's: no Debian copyright file, no
# changelog, no troff pages, no share/.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=x.y.z -DWORK_DIR=... -P check_windows_folder.cmake

cmake_minimum_required(VERSION 3.16)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(faults)
macro(fault)
  string(CONCAT text ${ARGN})
  list(APPEND faults "${text}")
endmacro()

# Sets `text` to the file's lines with LF line ends, after checking that
# every line ends in CR LF, that no CR stands elsewhere and that the first
# line is not blank.
function(read_windows_text name)
  set(file ${prefix}/${name})
  if(NOT EXISTS ${file})
    fault("no ${name} at the top of the folder")
    set(faults "${faults}" PARENT_SCOPE)
    set(text "" PARENT_SCOPE)
    return()
  endif()
  # In hex, a byte a pair: file(READ) as text would read CR LF as LF.
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REPLACE "0d 0a " "" lone "${bytes}")
  if(lone MATCHES "(^| )0a ")
    fault("${name}: a line that ends in LF alone")
  endif()
  if(lone MATCHES "(^| )0d ")
    fault("${name}: a CR that does not end a line")
  endif()
  if(NOT bytes MATCHES "0d 0a $")
    fault("${name}: the last line has no line end")
  endif()
  # The first line's bytes up to its CR: blanks, or nothing, are a blank line.
  if(bytes MATCHES "^((20|09) )*0d ")
    fault("${name}: a blank line first")
  endif()
  file(READ ${file} content)
  set(text "${content}" PARENT_SCOPE)
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# The plain texts, word for word their sources.
foreach(pair "README.txt;README.md" "GUIDE.txt;GUIDE.md" "LICENSE.txt;LICENSE" "NEWS.txt;NEWS.md")
  list(GET pair 0 name)
  list(GET pair 1 source)
  read_windows_text(${name})
  file(READ ${SOURCE_DIR}/${source} want)
  string(STRIP "${want}" want)
  string(STRIP "${text}" text)
  if(NOT text STREQUAL want)
    fault("${name} is not the text of ${source}")
  endif()
endforeach()

# The manual pages as text: the page's sections, its version, no overstrikes.
foreach(page quorin quorin-inspect)
  read_windows_text(${page}.txt)
  string(TOUPPER "${page}" upper)
  if(NOT text MATCHES "^${upper}\\(1\\)" OR NOT text MATCHES "\nSYNOPSIS\n" OR NOT text MATCHES "\nquorin ${VERSION} ")
    fault("${page}.txt is not the manual page ${page}(1) of version ${VERSION} as text")
  endif()
  string(ASCII 8 backspace)
  string(FIND "${text}" "${backspace}" at)
  if(NOT at EQUAL -1)
    fault("${page}.txt has overstrikes")
  endif()
endforeach()

foreach(example blink.stk full224.stk)
  file(SHA256 ${SOURCE_DIR}/examples/${example} want)
  set(got "")
  if(EXISTS ${prefix}/examples/${example})
    file(SHA256 ${prefix}/examples/${example} got)
  endif()
  if(NOT got STREQUAL want)
    fault("no copy of examples/${example} in examples/")
  endif()
endforeach()

foreach(file lib/cmake/quorin/quorinConfig.cmake lib/cmake/quorin/quorinConfigVersion.cmake
    lib/cmake/quorin/quorinRecording.cmake lib/cmake/quorin/quorinMakeRecording.cmake)
  if(NOT EXISTS ${prefix}/${file})
    fault("no ${file}: the CMake package belongs in the .zip too")
  endif()
endforeach()

# Everything there is, as a list of paths: nothing but the above.
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT everything)
set(expected GUIDE.txt LICENSE.txt NEWS.txt README.txt bin/quorin-inspect.exe bin/quorin.exe
  examples/blink.stk examples/full224.stk quorin-inspect.txt quorin.txt)
set(others ${everything})
list(FILTER others EXCLUDE REGEX "^lib/cmake/quorin/[^/]+\\.cmake$")
list(SORT expected)
if(NOT others STREQUAL expected)
  fault("the folder holds ${others}\ninstead of ${expected} and lib/cmake/quorin/")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
