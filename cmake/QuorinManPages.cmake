# The manual pages as they are installed. The version in their footer is the
# project's, filled in when the build is configured. Where man reads them so,
# they are compressed with gzip -9n (no name, no time stamp, so the package is
# reproducible). Windows has no man: there they are rendered as plain text
# with Windows' line ends (quorin.txt, quorin-inspect.txt), which any editor
# shows. Sets QUORIN_MAN_PAGES (for share/man/man1, empty on Windows) and
# QUORIN_MAN_TEXTS (the rendered pages, Windows only).
set(QUORIN_MAN_SOURCES
  ${PROJECT_SOURCE_DIR}/man/quorin.1
  ${PROJECT_SOURCE_DIR}/man/quorin-inspect.1)

find_program(QUORIN_GZIP gzip)
find_program(QUORIN_GROFF groff)

set(QUORIN_MAN_PAGES)
set(QUORIN_MAN_TEXTS)
set(outputs)
foreach(page IN LISTS QUORIN_MAN_SOURCES)
  get_filename_component(name ${page} NAME)
  set(configured ${CMAKE_BINARY_DIR}/man/${name})
  configure_file(${page} ${configured} @ONLY)
  if(WIN32)
    if(QUORIN_GROFF)
      get_filename_component(stem ${name} NAME_WE)
      set(text ${CMAKE_BINARY_DIR}/windows/${stem}.txt)
      add_custom_command(
        OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${QUORIN_GROFF} -DPAGE=${configured} -DOUTPUT=${text}
          -P ${CMAKE_CURRENT_LIST_DIR}/QuorinWindowsText.cmake
        DEPENDS ${configured} ${CMAKE_CURRENT_LIST_DIR}/QuorinWindowsText.cmake
        COMMENT "Rendering ${name} as text"
        VERBATIM)
      list(APPEND QUORIN_MAN_TEXTS ${text})
      list(APPEND outputs ${text})
    endif()
  elseif(QUORIN_GZIP)
    set(compressed ${configured}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${QUORIN_GZIP} -9nkf ${configured}
      DEPENDS ${configured}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND QUORIN_MAN_PAGES ${compressed})
    list(APPEND outputs ${compressed})
  else()
    list(APPEND QUORIN_MAN_PAGES ${configured})
  endif()
endforeach()
if(WIN32 AND NOT QUORIN_GROFF)
  message(WARNING "groff not found: the manual pages are left out of the package")
endif()
if(outputs)
  add_custom_target(quorin_man_pages ALL DEPENDS ${outputs})
endif()
