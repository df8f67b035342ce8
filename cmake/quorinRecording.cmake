# quorin_add_recording(TARGET STK BANK_ADDR [OUTPUT FILE.s0])
#
# Adds a custom target TARGET, built by default, that records the stacked
# file STK with BANK_ADDR as a .s0: it checks that quorin reads STK as its
# text says (quorin-inspect --check-stk), runs quorin on a copy of STK made
# in that same step, and checks with quorin-inspect that the recording is
# well formed and carries exactly the words of STK itself. Any failure fails
# the build and leaves no .s0. The recording follows STK's content, not its
# time stamp: every build compares STK with a copy of what the recording was
# made from (a second target, TARGET_stk, that TARGET depends on) and remakes
# the recording when they differ, or when quorin or quorin-inspect changes.
#
# STK, when relative, is found as add_custom_command() finds a relative
# DEPENDS: in the current source directory if it is there, otherwise in the
# current binary directory, where a generated file lands. A STK that is not
# there is a configure error that names it, unless the project generates it
# (its GENERATED source property, which a custom command's OUTPUT sets, in
# any directory by the end of the configure step). BANK_ADDR must be
# plain hexadecimal (2000, 0x2000): quorin itself never refuses a BANK_ADDR
# and reads 2000h as 0x20000, so anything else is refused here.
#
# The recording is OUTPUT (relative to the current binary directory; it must
# end in .s0), by default TARGET/NAME.s0 in the current binary directory, NAME
# being STK's name without its extension: each target has a folder of its
# own, so recordings of stacked files of one name never meet. The path of the
# .s0 is the target's property QUORIN_RECORDING.
#
# Needs the executables quorin::quorin and quorin::inspect.

# The function keeps the policies it is defined with, whatever the project's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.16)

set(_QUORIN_RECORDING_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/quorinMakeRecording.cmake")

# True in `result` when `file` has the GENERATED source property in any
# directory of the project: a custom command's OUTPUT sets it only in the
# directory that adds the command.
function(_quorin_is_generated file result)
  set(found FALSE)
  set(directories "${CMAKE_SOURCE_DIR}")
  while(directories AND NOT found)
    list(GET directories 0 directory)
    list(REMOVE_AT directories 0)
    if(CMAKE_VERSION VERSION_LESS 3.18)
      get_source_file_property(generated "${file}" GENERATED)
    else()
      get_source_file_property(generated "${file}" DIRECTORY "${directory}" GENERATED)
    endif()
    if(generated)
      set(found TRUE)
    endif()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# A stacked file that is neither there nor generated is a mistyped path:
# said now, rather than by the build tool's "No rule to make target".
function(_quorin_require_stacked_file target stk source source_directory)
  if(EXISTS "${source}")
    return()
  endif()
  _quorin_is_generated("${source}" generated)
  if(generated)
    return()
  endif()
  if(IS_ABSOLUTE "${stk}")
    message(FATAL_ERROR "quorin_add_recording(${target}): no stacked file ${source}, and nothing in the "
      "project generates it")
  endif()
  message(FATAL_ERROR "quorin_add_recording(${target}): no stacked file ${stk}: neither "
    "${source_directory}/${stk} nor ${source}, which nothing in the project generates")
endfunction()

function(quorin_add_recording target stk bank_addr)
  set(usage "quorin_add_recording(TARGET STK BANK_ADDR [OUTPUT FILE.s0])")
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "OUTPUT" "")
  if(arg_UNPARSED_ARGUMENTS OR (DEFINED arg_KEYWORDS_MISSING_VALUES))
    message(FATAL_ERROR "${usage}: unexpected arguments after BANK_ADDR: ${ARGN}")
  endif()
  if(stk STREQUAL "")
    message(FATAL_ERROR "quorin_add_recording(${target}): STK is empty")
  endif()

  # quorin reads every character of BANK_ADDR as a digit, a non-digit as 0,
  # and keeps 32 bits: only digits (after 0x) and at most 8 that count read
  # as they are written.
  string(REGEX REPLACE "^0[xX]" "" digits "${bank_addr}")
  string(REGEX REPLACE "^0+" "" significant "${digits}")
  string(LENGTH "${significant}" count)
  string(LENGTH "${bank_addr}" length)
  if(NOT digits MATCHES "^[0-9A-Fa-f]+$" OR count GREATER 8 OR length GREATER 33)
    message(FATAL_ERROR "quorin_add_recording(${target}): BANK_ADDR \"${bank_addr}\" is not plain "
      "hexadecimal of at most 32 bits, such as 2000 or 0x2000 (quorin would not read it as written)")
  endif()

  if(IS_ABSOLUTE "${stk}")
    set(source "${stk}")
  else()
    # A file a custom command generates may not exist yet: it is the one in
    # the binary directory once marked so.
    get_source_file_property(generated "${CMAKE_CURRENT_BINARY_DIR}/${stk}" GENERATED)
    if(NOT generated AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${stk}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${stk}")
    else()
      set(source "${CMAKE_CURRENT_BINARY_DIR}/${stk}")
    endif()
  endif()
  get_filename_component(source "${source}" ABSOLUTE)
  # A file that a custom command declared later will generate, or that the
  # configure step writes later, is there or GENERATED by its end.
  get_source_file_property(generated "${source}" GENERATED)
  if(NOT EXISTS "${source}" AND NOT generated)
    if(CMAKE_VERSION VERSION_LESS 3.19)
      _quorin_require_stacked_file("${target}" "${stk}" "${source}" "${CMAKE_CURRENT_SOURCE_DIR}")
    else()
      # A deferred call's arguments are read when it runs: these are the
      # values now.
      cmake_language(EVAL CODE "
        cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] CALL _quorin_require_stacked_file
          [==[${target}]==] [==[${stk}]==] [==[${source}]==] [==[${CMAKE_CURRENT_SOURCE_DIR}]==])")
    endif()
  endif()

  if(DEFINED arg_OUTPUT)
    get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    get_filename_component(name "${source}" NAME_WLE)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}.s0")
  endif()
  if(NOT output MATCHES "\\.s0$")
    message(FATAL_ERROR "quorin_add_recording(${target}): OUTPUT ${output} does not end in .s0")
  endif()
  # Two rules for one file would race, or one would silently win.
  get_property(taken GLOBAL PROPERTY _QUORIN_RECORDINGS)
  if(output IN_LIST taken)
    message(FATAL_ERROR "quorin_add_recording(${target}): another recording is already written to "
      "${output}; give this one another OUTPUT")
  endif()
  set_property(GLOBAL APPEND PROPERTY _QUORIN_RECORDINGS "${output}")

  # quorin takes one root for both of its files: it runs in a folder of the
  # target's own, on a copy of STK made in the same step, never beside OUTPUT.
  get_filename_component(name "${output}" NAME_WLE)
  set(root "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/quorin/${name}")

  # A time stamp misses a stacked file put back older than the recording
  # (cp -p, tar, unzip, rsync -t) or changed within a coarse file system's
  # tick. So every build compares STK's content with a copy of it, and
  # rewrites the copy only when they differ: the recording depends on the
  # copy. This target alone depends on STK, so that a custom command that
  # generates STK belongs to one target and never runs twice at once.
  set(made_from "${root}.made-from.stk")
  add_custom_target(${target}_stk
    COMMAND "${CMAKE_COMMAND}" "-DTARGET=${target}" "-DSTK=${source}" "-DMADE_FROM=${made_from}"
      -P "${_QUORIN_RECORDING_SCRIPT}"
    BYPRODUCTS "${made_from}"
    DEPENDS "${source}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${output}"
    BYPRODUCTS "${root}.stk"
    COMMAND "${CMAKE_COMMAND}"
      "-DTARGET=${target}" "-DSTK=${source}" "-DROOT=${root}" "-DOUTPUT=${output}"
      "-DBANK_ADDR=${bank_addr}"
      "-DQUORIN=$<TARGET_FILE:quorin::quorin>" "-DINSPECT=$<TARGET_FILE:quorin::inspect>"
      -P "${_QUORIN_RECORDING_SCRIPT}"
    DEPENDS "${made_from}" "${_QUORIN_RECORDING_SCRIPT}" quorin::quorin quorin::inspect
    COMMENT "Recording ${output} from ${source} with BANK_ADDR ${bank_addr}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
  add_dependencies(${target} ${target}_stk)
  set_target_properties(${target} PROPERTIES QUORIN_RECORDING "${output}")
endfunction()

cmake_policy(POP)
