# The layers of the framework and the plug-in, lowest first. Each layer is a library of its own that links
# only the layers below it, and no unit includes a header of a layer above its own: the build checks that
# (cmake/CheckLayers.cmake) before it compiles a layer.
#
#   platform  the system interfaces (Sources/Platform)
#   core      runtime, object tree and start-up (Sources/Core)
#   audio     parameters, presets, process graph, kernels and modules (Sources/Audio)
#   other     the parameter interface shared by engine and editor, graphic data (Sources/Other)
#   ui        the editor (Sources/UI)
#   plugin    the host-independent wrapper, the VST 2 binding, and the composition root (Sources/Audio/VST)
set(TARN_LAYERS platform core audio other ui plugin)

# The layer of a file, given by its path below Sources/. A layer is a folder, but for the units of
# Sources/Audio that stand on the parameter interface of Sources/Other: the engine's end of the interface
# belongs to "other", the plug-in wrapper that owns that end to "plugin". Empty for a path outside the layers.
function(tarn_layer_of path out_var)
  if(path MATCHES "^Platform/")
    set(layer platform)
  elseif(path MATCHES "^Core/")
    set(layer core)
  elseif(path MATCHES "^Audio/VST/" OR path MATCHES "^Audio/CAudioWrapper\\.")
    set(layer plugin)
  elseif(path MATCHES "^Other/" OR path MATCHES "^Audio/CAudioInterface(Base|Client)\\.")
    set(layer other)
  elseif(path MATCHES "^Audio/")
    set(layer audio)
  elseif(path MATCHES "^UI/")
    set(layer ui)
  else()
    set(layer "")
  endif()
  set(${out_var} "${layer}" PARENT_SCOPE)
endfunction()
