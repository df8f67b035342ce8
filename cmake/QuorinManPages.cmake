# The manual pages as they are installed: compressed with gzip -9n (no name,
# no time stamp, so the package is reproducible) where man reads them so, as
# they are on Windows. Sets QUORIN_MAN_PAGES for install().
set(QUORIN_MAN_SOURCES
  ${PROJECT_SOURCE_DIR}/man/quorin.1
  ${PROJECT_SOURCE_DIR}/man/quorin-inspect.1)

find_program(QUORIN_GZIP gzip)
if(WIN32 OR NOT QUORIN_GZIP)
  set(QUORIN_MAN_PAGES ${QUORIN_MAN_SOURCES})
  return()
endif()

set(QUORIN_MAN_PAGES)
foreach(page IN LISTS QUORIN_MAN_SOURCES)
  get_filename_component(name ${page} NAME)
  set(copy ${CMAKE_BINARY_DIR}/man/${name})
  set(compressed ${copy}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
    COMMAND ${QUORIN_GZIP} -9nf ${copy}
    DEPENDS ${page}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND QUORIN_MAN_PAGES ${compressed})
endforeach()
add_custom_target(quorin_man_pages ALL DEPENDS ${QUORIN_MAN_PAGES})
