# Builds projects outside this tree against quorin's CMake package as a
# firmware build would, cross-compiling for a bare-metal target with a typical
# toolchain file. PACKAGE=install: a fresh cmake --install of BUILD_DIR, whose
# files are checked too; PACKAGE=build: the build tree's own config.
# The outside project in this directory: recordings of two stacked files of
# one name, one by OUTPUT, one of a generated file; left alone when nothing
# changed; remade at once when a stacked file changes; a failure names the
# file and the step and leaves no recording; BANK_ADDR only as plain hex. Then
# the README's snippet, pasted into a project as it stands.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DPACKAGE=install|build
#     -P check_package.cmake

cmake_minimum_required(VERSION 3.16)

set(examples ${SOURCE_DIR}/examples)
set(src ${WORK_DIR}/src)
set(build ${WORK_DIR}/build)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

# Sets result_status and result_output.
function(try)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result_status ${status} PARENT_SCOPE)
  set(result_output "${out}${err}" PARENT_SCOPE)
endfunction()

function(configure source binary)
  try(${CMAKE_COMMAND} -S ${source} -B ${binary} -G ${GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/bare-metal.cmake -DCMAKE_PREFIX_PATH=${prefix}
    -DQUORIN_EXPECTED_PREFIX=${prefix} ${ARGN})
  set(result_status ${result_status} PARENT_SCOPE)
  set(result_output "${result_output}" PARENT_SCOPE)
endfunction()

# What the tree's own quorin writes for `stk` with `bank`, as a hash.
set(expected_count 0)
function(expected_recording stk bank result)
  math(EXPR n "${expected_count} + 1")
  set(expected_count ${n} PARENT_SCOPE)
  set(dir ${WORK_DIR}/expected/${n})
  file(MAKE_DIRECTORY ${dir})
  configure_file(${stk} ${dir}/prog.stk COPYONLY)
  run("quorin on ${stk}" ${BUILD_DIR}/quorin ${dir}/prog ${bank})
  file(SHA256 ${dir}/prog.s0 hash)
  set(${result} ${hash} PARENT_SCOPE)
endfunction()

function(expect_recording recording stk bank)
  if(NOT EXISTS ${recording})
    message(FATAL_ERROR "no ${recording}")
  endif()
  expected_recording(${stk} ${bank} expected)
  set(expected_count ${expected_count} PARENT_SCOPE)
  file(SHA256 ${recording} hash)
  if(NOT hash STREQUAL expected)
    message(FATAL_ERROR "${recording} is not what quorin writes for ${stk} with BANK_ADDR ${bank}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
if(PACKAGE STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(file bin/quorin bin/quorin-inspect lib/cmake/quorin/quorinConfig.cmake
      lib/cmake/quorin/quorinConfigVersion.cmake lib/cmake/quorin/quorinRecording.cmake
      lib/cmake/quorin/quorinMakeRecording.cmake share/doc/quorin/README.md share/doc/quorin/copyright)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "cmake --install put no ${file} in ${prefix}")
    endif()
  endforeach()
  foreach(page quorin quorin-inspect)
    if(NOT EXISTS ${prefix}/share/man/man1/${page}.1.gz AND NOT EXISTS ${prefix}/share/man/man1/${page}.1)
      message(FATAL_ERROR "cmake --install put no manual page ${page}(1) in ${prefix}")
    endif()
  endforeach()
  # The licence: the Debian copyright file says MIT (Expat), in LICENSE's words.
  file(READ ${prefix}/share/doc/quorin/copyright copyright)
  file(READ ${SOURCE_DIR}/LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" at)
  string(SUBSTRING "${license}" ${at} -1 license)
  string(FIND "${copyright}" "\nLicense: Expat\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed copyright file does not name the Expat (MIT) licence")
  endif()
  string(SUBSTRING "${copyright}" ${at} -1 copyright)
  string(REGEX REPLACE "^\nLicense: Expat\n" "" copyright "${copyright}")
  string(REGEX REPLACE "\n \.\n" "\n\n" copyright "${copyright}")
  foreach(text license copyright)
    string(REGEX REPLACE "[ \n]+" " " ${text} "${${text}}")
    string(STRIP "${${text}}" ${text})
  endforeach()
  if(NOT copyright STREQUAL license)
    message(FATAL_ERROR "the installed copyright file's licence is not LICENSE's:\n${copyright}")
  endif()
  foreach(example blink.stk full224.stk)
    file(SHA256 ${examples}/${example} want)
    set(installed ${prefix}/share/doc/quorin/examples/${example})
    if(EXISTS ${installed})
      file(SHA256 ${installed} got)
    endif()
    if(NOT EXISTS ${installed} OR NOT got STREQUAL want)
      message(FATAL_ERROR "cmake --install put no copy of examples/${example} in share/doc/quorin/examples")
    endif()
  endforeach()
elseif(PACKAGE STREQUAL "build")
  set(prefix ${BUILD_DIR})
else()
  message(FATAL_ERROR "PACKAGE must be install or build, not '${PACKAGE}'")
endif()

# A firmware toolchain as they come: packages only from the target's root.
file(MAKE_DIRECTORY ${WORK_DIR}/sysroot)
file(WRITE ${WORK_DIR}/bare-metal.cmake "
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_FIND_ROOT_PATH ${WORK_DIR}/sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
")

configure_file(${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt ${src}/CMakeLists.txt COPYONLY)
configure_file(${examples}/blink.stk ${src}/boardA/prog.stk COPYONLY)
configure_file(${examples}/full224.stk ${src}/boardB/prog.stk COPYONLY)
configure(${src} ${build})
if(NOT result_status EQUAL 0)
  message(FATAL_ERROR "configuring the outside project failed:\n${result_output}")
endif()
try(${CMAKE_COMMAND} --build ${build})
if(NOT result_status EQUAL 0)
  message(FATAL_ERROR "building the recordings failed:\n${result_output}")
endif()
expect_recording(${build}/board_a/prog.s0 ${examples}/blink.stk 2000)
expect_recording(${build}/board_b/prog.s0 ${examples}/full224.stk 0x1080)
expect_recording(${build}/images/board-c.s0 ${examples}/blink.stk 1080)
expect_recording(${build}/board_made/prog.s0 ${examples}/full224.stk 1080)

# Nothing changed: nothing is made again (a marker in a recording survives).
file(WRITE ${build}/board_a/prog.s0 "left alone")
try(${CMAKE_COMMAND} --build ${build})
file(READ ${build}/board_a/prog.s0 kept)
if(NOT result_status EQUAL 0 OR NOT kept STREQUAL "left alone")
  message(FATAL_ERROR "a build with nothing changed remade the recording:\n${result_output}")
endif()

# A stacked file changed at once, within the second of the last recording:
# every recording of it carries the new words.
file(READ ${examples}/full224.stk words)
file(WRITE ${src}/boardA/prog.stk "${words}")
try(${CMAKE_COMMAND} --build ${build})
if(NOT result_status EQUAL 0)
  message(FATAL_ERROR "building the changed recordings failed:\n${result_output}")
endif()
expect_recording(${build}/board_a/prog.s0 ${examples}/full224.stk 2000)
expect_recording(${build}/images/board-c.s0 ${examples}/full224.stk 1080)

# A failure names the target, the stacked file, the step and the tool's
# words, and leaves no recording. The check reads the file as quorin does, so
# it is the step that meets every fault of the file, the ones quorin stops on
# as well. Cases: stacked file text | step | words.
set(check "checking the stacked file \\(quorin-inspect --check-stk\\)")
set(failures
  "200000000000000000000006\n1234\n|${check}|prog\\.stk:2: .*ERROR: data format in input file"
  "200000000000000000000006\n1234 56789ABC 77\n|${check}|prog\\.stk:2: "
  "|${check}|prog\\.stk: no program words")
foreach(case IN LISTS failures)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 text)
  list(GET case 1 step)
  list(GET case 2 words)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${src}/boardA/prog.stk "${text}")
  try(${CMAKE_COMMAND} --build ${build} --target board_a)
  string(REPLACE "\n" " " flat "${result_output}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  if(result_status EQUAL 0)
    message(FATAL_ERROR "a bad stacked file built:\n${result_output}")
  endif()
  if(NOT flat MATCHES "quorin_add_recording\\(board_a\\): ${src}/boardA/prog\\.stk: ${step} failed"
      OR NOT flat MATCHES "${words}")
    message(FATAL_ERROR "a bad stacked file failed without naming it, the step (${step}) and "
      "the tool's words (${words}):\n${result_output}")
  endif()
  if(EXISTS ${build}/board_a/prog.s0)
    message(FATAL_ERROR "a failed recording left ${build}/board_a/prog.s0 behind")
  endif()
endforeach()

# BANK_ADDR: plain hex or a configure error that names the value.
configure_file(${examples}/blink.stk ${src}/boardA/prog.stk COPYONLY)
foreach(bank 2000h 8K "" 0x20_00 " 2000" 123456789 0x)
  configure(${src} ${WORK_DIR}/bank -DQUORIN_BANK_A=${bank})
  if(result_status EQUAL 0)
    message(FATAL_ERROR "BANK_ADDR \"${bank}\" was taken")
  endif()
  string(REPLACE "\n" " " flat "${result_output}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  string(REGEX REPLACE " +" " " quoted "\"${bank}\"")
  string(FIND "${flat}" "BANK_ADDR ${quoted} is not plain hexadecimal" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "BANK_ADDR \"${bank}\" was refused without naming it:\n${result_output}")
  endif()
endforeach()
foreach(bank 0x2000 0X2000 00002000 abcd)
  configure(${src} ${WORK_DIR}/bank -DQUORIN_BANK_A=${bank})
  if(NOT result_status EQUAL 0)
    message(FATAL_ERROR "BANK_ADDR ${bank} was refused:\n${result_output}")
  endif()
endforeach()

# The README's snippet, pasted into a project's CMakeLists.txt.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "### In a CMake build" at)
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "```cmake\n" at)
math(EXPR at "${at} + 9")
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "```" end)
string(SUBSTRING "${readme}" 0 ${end} snippet)
if(NOT snippet MATCHES "find_package\\(quorin")
  message(FATAL_ERROR "no find_package(quorin) in the README's snippet:\n${snippet}")
endif()
file(WRITE ${WORK_DIR}/readme/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.16)\nproject(firmware NONE)\n${snippet}")
configure_file(${examples}/blink.stk ${WORK_DIR}/readme/firmware/blink.stk COPYONLY)
configure(${WORK_DIR}/readme ${WORK_DIR}/readme-build)
if(NOT result_status EQUAL 0)
  message(FATAL_ERROR "the README's snippet does not configure:\n${snippet}\n${result_output}")
endif()
try(${CMAKE_COMMAND} --build ${WORK_DIR}/readme-build)
if(NOT result_status EQUAL 0)
  message(FATAL_ERROR "the README's snippet does not build:\n${snippet}\n${result_output}")
endif()
expect_recording(${WORK_DIR}/readme-build/blink_recording/blink.s0 ${examples}/blink.stk 2000)

file(REMOVE_RECURSE ${WORK_DIR})
