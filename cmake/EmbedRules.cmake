# Which file the build embeds for one line "name = path" of the resource manifest. Authored data that is kept
# as a readable source is embedded as the blob generated from it, which lives in the build tree under the
# name it is stored as:
#   *.presets   preset banks and preset lists, written by presetc (tools/presetc)
#   *.xml       descriptions, compiled by descc (tools/descc)
#   *.palette, *.brushes, *.font, *.imageset
#               graphic data sets, drawn by gfxc (tools/gfxc)
# Anything else is embedded as it stands. Shared by the configure step and the generation script. A stored
# name such as "../../../Gfx/Fonts/base.fnt" is a plain key: its "../" steps are dropped for the generated
# file's place, which stays inside the generated folder.
function(tarn_embedded_file name path base generated_dir out_var out_generated)
  if(path MATCHES "\\.(presets|xml|palette|brushes|font|imageset)$")
    string(REPLACE "../" "" inside "${name}")
    set(${out_var} "${generated_dir}/${inside}" PARENT_SCOPE)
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
  elseif(path MATCHES "\\.(palette|brushes|font|imageset)$")
    set(${out_tool} gfxc PARENT_SCOPE)
  else()
    set(${out_tool} presetc PARENT_SCOPE)
  endif()
endfunction()
