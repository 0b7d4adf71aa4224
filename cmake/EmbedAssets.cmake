# Turns the committed asset files into C++ byte arrays at build time.
set(ZENDREL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_asset.cmake)

# zendrel_embed_asset(<out_var> <symbol> <file>): appends the generated source to <out_var>.
function(zendrel_embed_asset out_var symbol file)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${ZENDREL_EMBED_SCRIPT}
    DEPENDS ${file} ${ZENDREL_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(${out_var} ${${out_var}} ${output} PARENT_SCOPE)
endfunction()
