# trellic_embed(symbol file): builds the bytes of `file` into the library as
#   extern const unsigned char symbol[]; extern const std::size_t symbol_size;
# (declared in base/embedded.h).
function(trellic_embed symbol file)
  set(_out "${CMAKE_BINARY_DIR}/generated/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}" -DSYMBOL=${symbol} "-DINPUT=${file}" "-DOUTPUT=${_out}"
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${file}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(TRELLIC_EMBEDDED ${TRELLIC_EMBEDDED} "${_out}" PARENT_SCOPE)
endfunction()
