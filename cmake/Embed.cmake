# Embedded resource table: a manifest lists "name = path" lines (path relative to the manifest); the build
# turns it into an assembler unit that places each file behind its u32 little-endian length, in manifest
# order, and a table of {blob, name} records ended by a null blob.
function(tarn_embed_resources out_var manifest)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources.S)
  get_filename_component(base ${manifest} DIRECTORY)
  set(deps ${manifest})
  if(EXISTS ${manifest})
    file(STRINGS ${manifest} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*([^#=][^=]*[^ \t=])[ \t]*=[ \t]*(.+[^ \t])[ \t]*$")
        list(APPEND deps ${base}/${CMAKE_MATCH_2})
      endif()
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${gen}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUT=${gen} -DWIN=${WIN32} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake
    COMMENT "Embedding resources"
    VERBATIM)
  set(${out_var} ${gen} PARENT_SCOPE)
endfunction()
