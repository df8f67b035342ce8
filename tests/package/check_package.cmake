# Installs the build into a fresh prefix, then builds the project in this
# directory against the installed package: the recording is made, left alone
# when nothing changed, remade when the stacked file changes, and a bad
# stacked file fails the build and leaves no recording behind.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -P check_package.cmake

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
set(stk ${WORK_DIR}/blink.stk)
set(recording ${build}/blink.s0)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

function(build_user)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(build_status ${status} PARENT_SCOPE)
  set(build_output "${out}${err}" PARENT_SCOPE)
endfunction()

# What the tree's own quorin writes for `source` with BANK_ADDR 2000.
function(expected_recording source result)
  file(MAKE_DIRECTORY ${WORK_DIR}/expected)
  configure_file(${source} ${WORK_DIR}/expected/prog.stk COPYONLY)
  run("quorin on ${source}" ${BUILD_DIR}/quorin ${WORK_DIR}/expected/prog 2000)
  file(READ ${WORK_DIR}/expected/prog.s0 bytes HEX)
  set(${result} "${bytes}" PARENT_SCOPE)
endfunction()

function(expect_recording_of source)
  if(NOT EXISTS ${recording})
    message(FATAL_ERROR "no ${recording}")
  endif()
  file(SIZE ${recording} size)
  if(NOT size EQUAL 114700)
    message(FATAL_ERROR "${recording} is ${size} bytes, expected 114700")
  endif()
  expected_recording(${source} expected)
  file(READ ${recording} bytes HEX)
  if(NOT bytes STREQUAL expected)
    message(FATAL_ERROR "${recording} is not what quorin writes for ${source}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/quorin bin/quorin-inspect lib/cmake/quorin/quorinConfig.cmake
    lib/cmake/quorin/quorinConfigVersion.cmake share/doc/quorin/README.md share/doc/quorin/copyright)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "cmake --install put no ${file} in ${prefix}")
  endif()
endforeach()
foreach(page quorin quorin-inspect)
  if(NOT EXISTS ${prefix}/share/man/man1/${page}.1.gz AND NOT EXISTS ${prefix}/share/man/man1/${page}.1)
    message(FATAL_ERROR "cmake --install put no manual page ${page}(1) in ${prefix}")
  endif()
endforeach()

configure_file(${SOURCE_DIR}/examples/blink.stk ${stk} COPYONLY)
run("configuring the outside project" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build}
  -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DQUORIN_STK=${stk} -DQUORIN_BANK_ADDR=2000)
build_user()
if(NOT build_status EQUAL 0)
  message(FATAL_ERROR "building the recording failed:\n${build_output}")
endif()
expect_recording_of(${SOURCE_DIR}/examples/blink.stk)

# Nothing changed: the recording is not made again (a marker in it survives).
file(WRITE ${recording} "left alone")
build_user()
file(READ ${recording} kept)
if(NOT build_status EQUAL 0 OR NOT kept STREQUAL "left alone")
  message(FATAL_ERROR "a build with nothing changed remade the recording:\n${build_output}")
endif()

# A changed stacked file is recorded again.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
file(COPY_FILE ${SOURCE_DIR}/examples/full224.stk ${stk})
build_user()
if(NOT build_status EQUAL 0)
  message(FATAL_ERROR "building the changed recording failed:\n${build_output}")
endif()
expect_recording_of(${SOURCE_DIR}/examples/full224.stk)

# A bad stacked file fails the build with quorin's message and no recording.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
file(WRITE ${stk} "200000000000000000000006\n1234\n")
build_user()
if(build_status EQUAL 0)
  message(FATAL_ERROR "a bad stacked file built:\n${build_output}")
endif()
if(NOT build_output MATCHES "ERROR: data format in input file")
  message(FATAL_ERROR "a bad stacked file failed without quorin's message:\n${build_output}")
endif()
if(EXISTS ${recording})
  message(FATAL_ERROR "a failed recording left ${recording} behind")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
