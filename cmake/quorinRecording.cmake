# quorin_add_recording(TARGET STK BANK_ADDR)
#
# Adds a custom target TARGET, built by default, that copies the stacked file
# STK (relative to the current source directory) into the current binary
# directory, runs quorin on the copy with BANK_ADDR to write NAME.s0 beside it,
# and checks with quorin-inspect that the recording is well formed and carries
# exactly the words of STK. The recording is remade when STK, quorin or
# quorin-inspect changes. The path of the .s0 is the target's property
# QUORIN_RECORDING.
#
# Needs the imported executables quorin::quorin and quorin::inspect.

set(_QUORIN_RECORDING_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/quorinMakeRecording.cmake")

function(quorin_add_recording target stk bank_addr)
  if(NOT ARGC EQUAL 3)
    message(FATAL_ERROR "quorin_add_recording(TARGET STK BANK_ADDR) takes three arguments, not ${ARGC}")
  endif()
  get_filename_component(source "${stk}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${source}" NAME)
  if(NOT name MATCHES "^(.+)\\.stk$")
    message(FATAL_ERROR "quorin_add_recording: ${stk} is not a .stk file")
  endif()
  # quorin takes the root of both names, so the copy is named like STK.
  set(root "${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_MATCH_1}")
  set(copy "${root}.stk")
  if(copy STREQUAL source)
    set(copy)  # an in-source build: the stacked file is its own copy
  endif()
  add_custom_command(
    OUTPUT "${root}.s0"
    BYPRODUCTS ${copy}
    COMMAND "${CMAKE_COMMAND}"
      "-DSTK=${source}" "-DROOT=${root}" "-DBANK_ADDR=${bank_addr}"
      "-DQUORIN=$<TARGET_FILE:quorin::quorin>" "-DINSPECT=$<TARGET_FILE:quorin::inspect>"
      -P "${_QUORIN_RECORDING_SCRIPT}"
    DEPENDS "${source}" "${_QUORIN_RECORDING_SCRIPT}" quorin::quorin quorin::inspect
    COMMENT "Recording ${CMAKE_MATCH_1}.s0 from ${stk} with BANK_ADDR ${bank_addr}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${root}.s0")
  set_target_properties(${target} PROPERTIES QUORIN_RECORDING "${root}.s0")
endfunction()
