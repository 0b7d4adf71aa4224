# The Windows product: ZendrelSaver.scr with its icon and version resource, and what
# `cmake --install` puts beside it.
if(NOT WIN32 OR NOT TARGET ZendrelSaver)
  return()
endif()

enable_language(RC)

# The version resource takes the project's version; the resource script and the read-me
# are filled in at configure time.
set(ZENDREL_ICON_FILE ${ZENDREL_ASSET_DIR}/zendrel-saver.ico)
set(zendrel_windows_data ${CMAKE_SOURCE_DIR}/data/windows)
set(zendrel_windows_out ${CMAKE_BINARY_DIR}/windows)
configure_file(${zendrel_windows_data}/zendrel-saver.rc.in ${zendrel_windows_out}/zendrel-saver.rc @ONLY)
configure_file(${zendrel_windows_data}/README.txt ${zendrel_windows_out}/README.txt @ONLY
  NEWLINE_STYLE CRLF)

target_sources(ZendrelSaver PRIVATE ${zendrel_windows_out}/zendrel-saver.rc)
# windres reads the icon while it compiles the script: a new icon rebuilds the resource.
set_source_files_properties(${zendrel_windows_out}/zendrel-saver.rc PROPERTIES
  OBJECT_DEPENDS ${ZENDREL_ICON_FILE})

install(TARGETS ZendrelSaver RUNTIME DESTINATION .)
install(FILES ${zendrel_windows_out}/README.txt DESTINATION .)
