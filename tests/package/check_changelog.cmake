# The Debian changelog this build installs, made from NEWS.md: its first
# entry is the project's version, dated as NEWS.md dates it, by the
# maintainer the build names; it has an entry for every version of NEWS.md in
# NEWS.md's order, each item's words; the installed .gz holds the same text;
# and dpkg's own parser reads it without a warning. Then the maker on a
# NEWS.md of its own: dates that GNU date puts in RFC 2822 form, the weekday
# included, long items wrapped for lintian, and the faults it must refuse.
#   cmake -DCHANGELOG=build/doc/changelog -DNEWS=NEWS.md -DVERSION=x.y.z
#     -DMAINTAINER="Name <address>" -DGZIP=gzip -DMAKER=cmake/QuorinChangelog.cmake
#     -DWORK_DIR=... -P check_changelog.cmake

cmake_minimum_required(VERSION 3.16)

set(faults)
macro(fault)
  string(CONCAT text ${ARGN})
  list(APPEND faults "${text}")
endmacro()

# NEWS.md's versions, dates and items (code marks dropped, words one space apart).
file(READ "${NEWS}" news)
string(REGEX MATCHALL "\n## [^\n]*" headings "${news}")
set(news_versions)
set(news_dates)
foreach(heading IN LISTS headings)
  if(NOT heading MATCHES "^\n## ([0-9.]+) \\(([0-9-]+)\\)$")
    message(FATAL_ERROR "${NEWS}: a heading that is not '## VERSION (YYYY-MM-DD)':${heading}")
  endif()
  list(APPEND news_versions "${CMAKE_MATCH_1}")
  list(APPEND news_dates "${CMAKE_MATCH_2}")
endforeach()
if(NOT news_versions)
  message(FATAL_ERROR "${NEWS}: no versions")
endif()
list(GET news_versions 0 newest)
list(GET news_dates 0 newest_date)
if(NOT newest STREQUAL VERSION)
  fault("NEWS.md's newest version is ${newest}, the project's ${VERSION}")
endif()

# The date as GNU date writes it in RFC 2822 form, at noon UTC, in `result`.
function(rfc2822 date result)
  execute_process(COMMAND date -u -R -d "${date} 12:00:00"
    OUTPUT_VARIABLE out RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^[A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9]+ 12:00:00 \\+0000$")
    message(FATAL_ERROR "GNU date is needed to check the changelog's dates (date -u -R -d '${date}': ${out})")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

# The entries of a changelog text as lists of versions and trailer dates.
function(read_entries text versions_var dates_var)
  # (Not the "; urgency" that follows: a list would split there.)
  string(REGEX MATCHALL "(^|\n)quorin \\([^)]*\\) unstable" firsts "${text}")
  string(REGEX MATCHALL "\n -- [^\n]*" trailers "${text}")
  set(versions)
  foreach(first IN LISTS firsts)
    string(REGEX REPLACE "^\n?quorin \\(([^)]*)\\).*" "\\1" version "${first}")
    list(APPEND versions "${version}")
  endforeach()
  set(dates)
  foreach(trailer IN LISTS trailers)
    if(trailer MATCHES "^\n -- ${MAINTAINER_REGEX}  (.*)$")
      list(APPEND dates "${CMAKE_MATCH_1}")
    else()
      list(APPEND dates "not by ${MAINTAINER}:${trailer}")
    endif()
  endforeach()
  set(${versions_var} "${versions}" PARENT_SCOPE)
  set(${dates_var} "${dates}" PARENT_SCOPE)
endfunction()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" MAINTAINER_REGEX "${MAINTAINER}")

# The changelog this build made.
if(NOT EXISTS "${CHANGELOG}" OR NOT EXISTS "${CHANGELOG}.gz")
  message(FATAL_ERROR "no ${CHANGELOG} and ${CHANGELOG}.gz: is the build done?")
endif()
file(READ "${CHANGELOG}" changelog)
string(FIND "${changelog}" "quorin (${VERSION}) unstable; urgency=medium\n\n" at)
if(NOT at EQUAL 0)
  fault("the changelog's first entry is not version ${VERSION}")
endif()
read_entries("${changelog}" versions dates)
if(NOT versions STREQUAL news_versions)
  fault("the changelog's versions are ${versions}, NEWS.md's ${news_versions}")
endif()
set(want_dates)
foreach(date IN LISTS news_dates)
  rfc2822("${date}" rfc)
  list(APPEND want_dates "${rfc}")
endforeach()
if(NOT dates STREQUAL want_dates)
  fault("the changelog's dates are ${dates}, not NEWS.md's ${want_dates}")
endif()

# Every item of NEWS.md, its words in the changelog's item.
string(REGEX MATCHALL "\n- [^\n]*(\n  [^\n]*)*" news_items "${news}")
string(REGEX MATCHALL "\n  \\* [^\n]*(\n    [^\n]*)*" items "${changelog}")
list(LENGTH news_items news_count)
list(LENGTH items count)
if(NOT count EQUAL news_count)
  fault("the changelog has ${count} items, NEWS.md ${news_count}")
else()
  foreach(index RANGE 1 ${count})
    math(EXPR index "${index} - 1")
    list(GET news_items ${index} want)
    list(GET items ${index} got)
    string(REPLACE "`" "" want "${want}")
    string(REGEX REPLACE "^\n- " "" want "${want}")
    string(REGEX REPLACE "^\n  \\* " "" got "${got}")
    string(REGEX REPLACE "[ \n]+" " " want "${want}")
    string(REGEX REPLACE "[ \n]+" " " got "${got}")
    if(NOT got STREQUAL want)
      fault("item ${index} reads\n  ${got}\nnot as NEWS.md's\n  ${want}")
    endif()
  endforeach()
endif()

# The text that is installed.
execute_process(COMMAND "${GZIP}" -dc "${CHANGELOG}.gz" OUTPUT_VARIABLE unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT unpacked STREQUAL changelog)
  fault("${CHANGELOG}.gz does not hold the changelog")
endif()

# dpkg's reading of it, where dpkg-dev is installed (the .deb needs it
# anyway): every entry's version, date and maintainer, without a warning.
find_program(PARSE dpkg-parsechangelog)
function(dpkg_check file versions dates)
  if(NOT PARSE)
    return()
  endif()
  execute_process(COMMAND "${PARSE}" -l "${file}" --format rfc822 --all
    OUTPUT_VARIABLE stanzas ERROR_VARIABLE warnings RESULT_VARIABLE status)
  string(REGEX MATCHALL "(^|\n)(Version|Date|Maintainer): [^\n]*" fields "${stanzas}")
  set(want)
  list(LENGTH versions count)
  foreach(index RANGE 1 ${count})
    math(EXPR index "${index} - 1")
    list(GET versions ${index} version)
    list(GET dates ${index} date)
    list(APPEND want "Version: ${version}" "Maintainer: ${MAINTAINER}" "Date: ${date}")
  endforeach()
  set(got)
  foreach(field IN LISTS fields)
    string(STRIP "${field}" field)
    list(APPEND got "${field}")
  endforeach()
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT got STREQUAL want)
    fault("dpkg-parsechangelog reads ${file} (${status}) as\n${got}\ninstead of\n${want}\n${warnings}")
    set(faults "${faults}" PARENT_SCOPE)
  endif()
endfunction()
dpkg_check("${CHANGELOG}" "${news_versions}" "${want_dates}")

# The maker on a NEWS.md of its own, newest first: the days that move a
# weekday rule (the turn of a year, the end of February in leap years and
# others, a century that is not one), a semicolon and brackets kept, a long
# item wrapped.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(days 2100-03-01 2100-02-28 2026-12-31 2024-01-01 2023-02-28 2000-03-01 2000-02-29 1999-12-31 1970-01-01)
set(made "# News\n\nAn introduction; with [brackets].\n")
set(number 20)
foreach(day IN LISTS days)
  math(EXPR number "${number} - 1")
  string(APPEND made "\n## 1.${number}.0 (${day})\n\n- Item of ${day}; [kept] as `code`.\n")
endforeach()
string(REPEAT "word " 60 long)
string(APPEND made "- Second item, ${long}end.\n  Its second line.\n")
file(WRITE "${WORK_DIR}/NEWS.md" "${made}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DNEWS=${WORK_DIR}/NEWS.md -DOUTPUT=${WORK_DIR}/changelog
    "-DMAINTAINER=${MAINTAINER}" -DVERSION=1.19.0 -P "${MAKER}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the changelog maker failed on ${WORK_DIR}/NEWS.md:\n${out}${err}")
endif()
file(READ "${WORK_DIR}/changelog" text)
read_entries("${text}" versions dates)
set(want_dates)
foreach(day IN LISTS days)
  rfc2822("${day}" rfc)
  list(APPEND want_dates "${rfc}")
endforeach()
if(NOT dates STREQUAL want_dates)
  fault("the maker dates ${days} as ${dates}, not ${want_dates}")
endif()
set(made_versions)
foreach(number RANGE 19 11 -1)
  list(APPEND made_versions 1.${number}.0)
endforeach()
dpkg_check("${WORK_DIR}/changelog" "${made_versions}" "${want_dates}")
string(FIND "${text}" "  * Item of 2000-02-29; [kept] as code.\n" at)
if(at EQUAL -1)
  fault("the maker does not keep an item's semicolon and brackets:\n${text}")
endif()
string(FIND "${text}" "An introduction" at)
if(NOT at EQUAL -1)
  fault("the maker put NEWS.md's introduction in the changelog:\n${text}")
endif()
string(REGEX MATCHALL "[^\n]*word word[^\n]*" wrapped "${text}")
list(LENGTH wrapped wrapped_count)
if(wrapped_count LESS 3)
  fault("the maker left a long item on ${wrapped_count} lines:\n${text}")
endif()
string(REPLACE "\n" ";" text_lines "${text}")
foreach(line IN LISTS text_lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    fault("a changelog line of ${length} columns: ${line}")
  endif()
endforeach()
string(FIND "${text}" "    word word" at)
string(FIND "${text}" "end. Its second line.\n" joined)
if(at EQUAL -1 OR joined EQUAL -1)
  fault("the maker does not indent an item's further lines or join its lines:\n${text}")
endif()

# What it must refuse, each naming the fault. Cases: NEWS.md | VERSION | words.
set(refused
  "## 1.0.0 (2026-02-30)\n\n- x\n|1.0.0|2026-02-30 is not a date"
  "## 1.0.0 (2026-13-01)\n\n- x\n|1.0.0|2026-13-01 is not a date"
  "## 1.0.0 (26-12-25)\n\n- x\n|1.0.0|26-12-25 is not a date"
  "## 1.0.0\n\n- x\n|1.0.0|a version's heading is"
  "## 1.1.0 (2026-12-25)\n\n- x\n\n## 1.0.0 (2026-12-22)\n\n- y\n|1.2.0|the newest version is 1.1.0, the project's is 1.2.0"
  "## 1.0.0 (2026-12-22)\n\n- x\n\n## 1.0.0 (2026-12-21)\n\n- y\n|1.0.0|version 1.0.0 a second time"
  "## 1.0.0 (2026-12-22)\n\n- x\n\n## 1.1.0 (2026-12-21)\n\n- y\n|1.0.0|1.1.0 (2026-12-21) comes after 1.0.0 (2026-12-22): newest first"
  "## 1.1.0 (2026-12-22)\n\n- x\n\n## 1.0.0 (2026-12-23)\n\n- y\n|1.1.0|1.0.0 (2026-12-23) comes after 1.1.0 (2026-12-22): newest first"
  "## 1.0.0 (2026-12-22)\n\nA paragraph.\n|1.0.0|only '- ' items"
  "## 1.0.0 (2026-12-22)\n\n|1.0.0|version 1.0.0 has no items"
  "# News\n|1.0.0|no '## VERSION")
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 bad)
  list(GET case 1 version)
  list(GET case 2 words)
  string(REPLACE "\\n" "\n" bad "${bad}")
  file(WRITE "${WORK_DIR}/bad.md" "${bad}")
  file(REMOVE "${WORK_DIR}/bad-changelog")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DNEWS=${WORK_DIR}/bad.md -DOUTPUT=${WORK_DIR}/bad-changelog
      "-DMAINTAINER=${MAINTAINER}" -DVERSION=${version} -P "${MAKER}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
  string(FIND "${flat}" "${words}" at)
  if(status EQUAL 0 OR at EQUAL -1 OR EXISTS "${WORK_DIR}/bad-changelog")
    fault("the maker took, or refused without saying '${words}', a NEWS.md of:\n${bad}\n${out}${err}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
