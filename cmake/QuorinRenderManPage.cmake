# Renders a manual page as plain text (ASCII, no overstriking for bold or
# underline), for systems without man. Run with cmake -P:
#   -DGROFF=groff -DPAGE=quorin.1 -DTEXT=quorin.1.txt
execute_process(
  COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-u "${PAGE}"
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "rendering ${PAGE} with groff failed (${status}):\n${warnings}")
endif()
file(WRITE "${TEXT}" "${text}")
