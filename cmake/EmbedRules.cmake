# Which file the build embeds for one line "name = path" of the resource manifest. Authored data that is kept
# as a readable source is embedded as the blob generated from it, which lives in the build tree under the
# name it is stored as:
#   *.presets   preset banks and preset lists, written by presetc (tools/presetc)
#   *.xml       descriptions, compiled by descc (tools/descc)
# Anything else is embedded as it stands. Shared by the configure step and the generation script.
function(tarn_embedded_file name path base generated_dir out_var out_generated)
  if(path MATCHES "\\.(presets|xml)$")
    set(${out_var} "${generated_dir}/${name}" PARENT_SCOPE)
    set(${out_generated} TRUE PARENT_SCOPE)
  else()
    set(${out_var} "${base}/${path}" PARENT_SCOPE)
    set(${out_generated} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The tool of tools/ that generates the blob of a generated source.
function(tarn_embedded_tool path out_tool)
  if(path MATCHES "\\.xml$")
    set(${out_tool} descc PARENT_SCOPE)
  else()
    set(${out_tool} presetc PARENT_SCOPE)
  endif()
endfunction()
