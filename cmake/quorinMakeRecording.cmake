# The build steps of quorin_add_recording(), run with cmake -P.
#
#   -DTARGET=name -DSTK=source.stk -DMADE_FROM=copy.stk
# Run on every build: copies STK to MADE_FROM, with a new time stamp, only
# when their contents differ, so that the recording, which depends on
# MADE_FROM, is remade exactly when the words may have changed.
#
#   -DTARGET=name -DSTK=source.stk -DROOT=work/dir/name -DOUTPUT=file.s0
#   -DBANK_ADDR=hex -DQUORIN=exe -DINSPECT=exe
# Makes the recording. Quiet when it is good. A failure names the target, the
# stacked file and the step, quotes the tool's own words, leaves no .s0 at
# OUTPUT (so the next build tries again) and fails the step.

cmake_minimum_required(VERSION 3.16)

if(DEFINED MADE_FROM)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${STK}" "${MADE_FROM}"
    RESULT_VARIABLE differ OUTPUT_QUIET ERROR_QUIET)
  if(NOT differ EQUAL 0)
    get_filename_component(directory "${MADE_FROM}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${STK}" "${MADE_FROM}"
      RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0)
      string(STRIP "${said}" said)
      message(FATAL_ERROR "quorin_add_recording(${TARGET}): ${STK}: comparing it with what the recording "
        "was made from (copying it to ${MADE_FROM}) failed (exit status ${status}):\n${said}")
    endif()
    # A copy may keep the source's time stamp (a clone on some systems).
    file(TOUCH "${MADE_FROM}")
  endif()
  return()
endif()

# A recording of the old words must not outlive a failure to make the new.
file(REMOVE "${OUTPUT}" "${ROOT}.s0")

function(fail step status said)
  file(REMOVE "${OUTPUT}" "${ROOT}.s0")
  string(STRIP "${said}" said)
  message(FATAL_ERROR
    "quorin_add_recording(${TARGET}): ${STK}: ${step} failed (exit status ${status}):\n${said}")
endfunction()

# Each step's words, standard output and error together, in their order.
function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    fail("${step}" "${status}" "${said}")
  endif()
endfunction()

# quorin never refuses a stacked file it reads otherwise than its text says;
# the inspector names each place.
run("checking the stacked file (quorin-inspect --check-stk)"
  "${INSPECT}" --check-stk "${STK}" --bank "${BANK_ADDR}")

# quorin reads ROOT.stk: a copy made now, whatever the time stamps say.
get_filename_component(directory "${ROOT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
run("copying it to ${ROOT}.stk" "${CMAKE_COMMAND}" -E copy "${STK}" "${ROOT}.stk")
run("recording it (quorin)" "${QUORIN}" "${ROOT}" "${BANK_ADDR}")

# Against STK itself, so that a change since the copy fails here too. The
# report is not wanted, only the verdict.
execute_process(COMMAND "${INSPECT}" --stk "${STK}" --bank "${BANK_ADDR}" "${ROOT}.s0"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  fail("checking the recording against it (quorin-inspect --stk)" "${status}" "${said}")
endif()

# Into place only once checked; a copy where a rename cannot reach.
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E rename "${ROOT}.s0" "${OUTPUT}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  run("placing the recording at ${OUTPUT}" "${CMAKE_COMMAND}" -E copy "${ROOT}.s0" "${OUTPUT}")
  file(REMOVE "${ROOT}.s0")
endif()
