# A text file as Windows editors and viewers show it: CR LF line ends, no
# blank lines before the first line of text or after the last. Run with
# cmake -P, from a file as it is or from a manual page rendered as plain text
# (ASCII, no overstriking for bold or underline), for a system without man:
#   -DINPUT=README.md -DOUTPUT=README.txt
#   -DGROFF=groff -DPAGE=quorin.1 -DOUTPUT=quorin.txt

cmake_minimum_required(VERSION 3.16)

if(DEFINED PAGE)
  execute_process(
    COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-u "${PAGE}"
    OUTPUT_VARIABLE text
    ERROR_VARIABLE warnings
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "rendering ${PAGE} with groff failed (${status}):\n${warnings}")
  endif()
  set(source "${PAGE}")
else()
  file(READ "${INPUT}" text)
  set(source "${INPUT}")
endif()

string(REPLACE "\r\n" "\n" text "${text}")
if(text MATCHES "\r")
  message(FATAL_ERROR "${source}: a CR that does not end a line")
endif()
string(REGEX REPLACE "^([ \t]*\n)+" "" text "${text}")
string(REGEX REPLACE "(\n[ \t]*)+$" "" text "${text}")
if(text STREQUAL "")
  message(FATAL_ERROR "${source}: no text")
endif()
string(REPLACE "\n" "\r\n" text "${text}\n")
file(WRITE "${OUTPUT}" "${text}")
