# The Debian changelog made from NEWS.md, one entry a version, newest first,
# so that the package's history is written once. Run with cmake -P:
#   -DNEWS=NEWS.md -DOUTPUT=changelog -DMAINTAINER="Name <address>" [-DVERSION=x.y.z]
# or with -DSETTINGS=file, a file that sets MAINTAINER and VERSION.
# With VERSION, NEWS.md's newest version must be it: a package whose
# changelog ends at an older version would say it is that version.
#
# NEWS.md: `## VERSION (YYYY-MM-DD)` headings, each followed by `- ` items
# whose further lines are indented; text before the first heading is its
# introduction. Anything else under a heading is refused rather than left out.
# NEWS.md gives a day only; every entry is dated at noon UTC of that day.

cmake_minimum_required(VERSION 3.16)

if(DEFINED SETTINGS)
  include("${SETTINGS}")
endif()
foreach(variable NEWS OUTPUT MAINTAINER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "QuorinChangelog.cmake: -D${variable}=... is required")
  endif()
endforeach()

# The RFC 2822 date of noon UTC on YYYY-MM-DD, in `result`.
function(rfc2822_noon date result)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "${NEWS}: ${date} is not a date (YYYY-MM-DD)")
  endif()
  set(year_digits "${CMAKE_MATCH_1}")
  set(month_digits "${CMAKE_MATCH_2}")
  set(day_digits "${CMAKE_MATCH_3}")
  # Without leading zeros, which math() would refuse as octal.
  string(REGEX REPLACE "^0+(.)" "\\1" year "${year_digits}")
  string(REGEX REPLACE "^0" "" month "${month_digits}")
  string(REGEX REPLACE "^0" "" day "${day_digits}")
  if(month LESS 1 OR month GREATER 12)
    message(FATAL_ERROR "${NEWS}: ${date} is not a date (YYYY-MM-DD)")
  endif()
  math(EXPR index "${month} - 1")
  set(lengths 31 28 31 30 31 30 31 31 30 31 30 31)
  list(GET lengths ${index} length)
  math(EXPR by4 "${year} % 4")
  math(EXPR by100 "${year} % 100")
  math(EXPR by400 "${year} % 400")
  if(month EQUAL 2 AND ((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0))
    set(length 29)
  endif()
  if(day LESS 1 OR day GREATER length)
    message(FATAL_ERROR "${NEWS}: ${date} is not a date (YYYY-MM-DD)")
  endif()
  # Sakamoto's day of the week, 0 for Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  list(GET months ${index} month_name)
  set(${result} "${weekday}, ${day_digits} ${month_name} ${year_digits} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

# Appends one item to `entry`, as Debian lays it out: "  * " and lines of at
# most 78 columns (lintian wants 80 at most). Markdown's code marks go.
function(append_item text)
  string(REPLACE "`" "" text "${text}")
  string(REGEX REPLACE "[ \t]+" ";" words "${text}")
  set(line "  *")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(length GREATER 78 AND NOT line STREQUAL "  *" AND NOT line STREQUAL "   ")
      string(APPEND entry "${line}\n")
      set(line "   ")
    endif()
    string(APPEND line " ${word}")
  endforeach()
  string(APPEND entry "${line}\n")
  set(entry "${entry}" PARENT_SCOPE)
endfunction()

# Read as lines of a list: a semicolon or a bracket, which a list would take
# as its own, stands in as a control character until the changelog is written.
file(READ "${NEWS}" text)
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open}" text "${text}")
string(REPLACE "]" "${close}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(changelog "")
set(versions)
set(entry "")
set(item "")
set(version "")
set(day "")
set(line_number 0)

# Closes the item being read, and the entry when `close_entry` is set.
macro(finish close_entry)
  if(NOT item STREQUAL "")
    append_item("${item}")
    set(item "")
  endif()
  if(${close_entry} AND NOT version STREQUAL "")
    if(entry STREQUAL "")
      message(FATAL_ERROR "${NEWS}: version ${version} has no items")
    endif()
    string(APPEND changelog "quorin (${version}) unstable; urgency=medium\n\n${entry}\n -- ${MAINTAINER}  ${date}\n\n")
    set(entry "")
  endif()
endmacro()

foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ")
    finish(TRUE)
    if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([^)]*)\\)$")
      message(FATAL_ERROR "${NEWS}:${line_number}: a version's heading is '## VERSION (YYYY-MM-DD)': ${line}")
    endif()
    set(newer "${version}")
    set(newer_day "${day}")
    set(version "${CMAKE_MATCH_1}")
    set(day "${CMAKE_MATCH_2}")
    if(version IN_LIST versions)
      message(FATAL_ERROR "${NEWS}:${line_number}: version ${version} a second time")
    endif()
    list(APPEND versions "${version}")
    rfc2822_noon("${day}" date)
    # Newest first, as Debian reads a changelog.
    if(NOT newer STREQUAL "" AND (NOT version VERSION_LESS newer OR day STRGREATER newer_day))
      message(FATAL_ERROR "${NEWS}:${line_number}: ${version} (${day}) comes after ${newer} "
        "(${newer_day}): newest first")
    endif()
  elseif(version STREQUAL "" OR line MATCHES "^[ \t]*$")
    # The introduction, or the blank line between items.
  elseif(line MATCHES "^- (.*)$")
    finish(FALSE)
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]+(.*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${NEWS}:${line_number}: under a version, only '- ' items and their "
      "indented lines: ${line}")
  endif()
endforeach()
finish(TRUE)

if(NOT versions)
  message(FATAL_ERROR "${NEWS}: no '## VERSION (YYYY-MM-DD)' heading")
endif()
list(GET versions 0 newest)
if(DEFINED VERSION AND NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${NEWS}: the newest version is ${newest}, the project's is ${VERSION}: "
    "give ${VERSION} its entry")
endif()

# One line end at the end, not the blank line that separates entries.
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
string(REPLACE "${semicolon}" ";" changelog "${changelog}")
string(REPLACE "${open}" "[" changelog "${changelog}")
string(REPLACE "${close}" "]" changelog "${changelog}")
file(WRITE "${OUTPUT}" "${changelog}")
