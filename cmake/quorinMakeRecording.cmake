# The build step of quorin_add_recording(), run with cmake -P:
#   -DSTK=source.stk -DROOT=build/dir/name -DBANK_ADDR=hex -DQUORIN=exe -DINSPECT=exe
# Quiet when the recording is good. Otherwise the tool's own message reaches
# the build log as it is, no .s0 is left behind (so the next build tries
# again), and the step fails.

# The copy keeps the name, so that quorin writes NAME.s0 beside it.
get_filename_component(directory "${ROOT}" DIRECTORY)
get_filename_component(source "${STK}" REALPATH)
get_filename_component(copy "${ROOT}.stk" REALPATH)
if(NOT source STREQUAL copy)
  file(COPY "${STK}" DESTINATION "${directory}")
endif()

execute_process(COMMAND "${QUORIN}" "${ROOT}" "${BANK_ADDR}" RESULT_VARIABLE status)
set(step "quorin ${ROOT} ${BANK_ADDR}")
if(status EQUAL 0)
  # The report is not wanted here, only the verdict.
  execute_process(COMMAND "${INSPECT}" --stk "${ROOT}.stk" --bank "${BANK_ADDR}" "${ROOT}.s0"
    RESULT_VARIABLE status OUTPUT_QUIET)
  set(step "quorin-inspect --stk ${ROOT}.stk --bank ${BANK_ADDR} ${ROOT}.s0")
endif()
if(NOT status EQUAL 0)
  file(REMOVE "${ROOT}.s0")
  message(FATAL_ERROR "${step} failed (exit status ${status})")
endif()
