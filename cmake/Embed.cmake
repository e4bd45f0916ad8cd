# Embedded resource table: a manifest lists "name = path" lines (path relative to the manifest); the build
# turns it into an assembler unit that places each file behind its u32 little-endian length, in manifest
# order, and a table of {blob, name} records ended by a null blob. Sources of generated blobs (see
# EmbedRules.cmake) are turned into their blobs first.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedRules.cmake)

# The command that runs a generator tool of tools/ (presetc, descc), and what a step running it depends on. A
# native build builds the tool as one of its targets; a cross build cannot run its own binaries, so it builds
# the tool once more for the build machine, as a project of its own in the build tree.
function(tarn_host_tool_command tool out_command out_depends)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${out_command} $<TARGET_FILE:${tool}> PARENT_SCOPE)
    set(${out_depends} ${tool} PARENT_SCOPE)
    return()
  endif()
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools/${tool})
  set(exe ${host_dir}/${tool}${CMAKE_HOST_EXECUTABLE_SUFFIX})
  if(NOT TARGET ${tool}-host)
    include(ExternalProject)
    # The host project is configured without the cross toolchain; BUILD_ALWAYS lets its own build notice
    # changed framework units, and a build that changes nothing leaves the tool's time stamp alone.
    ExternalProject_Add(${tool}-host
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/${tool}
      BINARY_DIR ${host_dir}
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${exe})
  endif()
  set(${out_command} ${exe} PARENT_SCOPE)
  set(${out_depends} ${tool}-host ${exe} PARENT_SCOPE)
endfunction()

function(tarn_embed_resources out_var manifest)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources.S)
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  get_filename_component(base ${manifest} DIRECTORY)
  set(deps ${manifest})
  set(blobs "")
  if(EXISTS ${manifest})
    # A changed manifest may name new sources: it configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    file(STRINGS ${manifest} lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*([^#=][^=]*[^ \t=])[ \t]*=[ \t]*(.+[^ \t])[ \t]*$")
        set(name "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        tarn_embedded_file("${name}" "${path}" "${base}" "${generated_dir}" file is_generated)
        if(is_generated)
          tarn_embedded_tool("${path}" tool)
          tarn_host_tool_command(${tool} tool_command tool_depends)
          get_filename_component(file_dir ${file} DIRECTORY)
          add_custom_command(
            OUTPUT ${file}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${file_dir}
            COMMAND ${tool_command} ${base}/${path} ${file}
            DEPENDS ${base}/${path} ${tool_depends}
            COMMENT "Generating embedded resource ${name}"
            VERBATIM)
          list(APPEND deps ${base}/${path})
        endif()
        list(APPEND deps ${file})
        list(APPEND blobs ${file})
      endif()
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${gen}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUT=${gen} -DWIN=${WIN32} -DGENERATED=${generated_dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedGenerate.cmake ${PROJECT_SOURCE_DIR}/cmake/EmbedRules.cmake
    COMMENT "Embedding resources"
    VERBATIM)
  # The unit is rewritten only when it changes; the blobs it includes are dependencies of its object.
  if(blobs)
    set_source_files_properties(${gen} PROPERTIES OBJECT_DEPENDS "${blobs}")
  endif()
  set(${out_var} ${gen} PARENT_SCOPE)
endfunction()
