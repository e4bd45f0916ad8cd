# The layer check of the build (cmake/CheckLayers.cmake): small source trees with and without an include
# that reaches upwards, and the project's own tree.
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(check "${root}/cmake/CheckLayers.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the check over a tree of files given as "path=text" pairs; expected_rc 0 or 1, and a pattern that its
# output must match (or "" for none).
function(check_tree name expected_rc pattern)
  set(tree "${WORK}/${name}")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} path)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    file(WRITE "${tree}/${path}" "${text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCES=${tree} -DSTAMP=${tree}.stamp -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${name}: exit ${rc}, expected ${expected_rc}:\n${out}")
  endif()
  if(NOT pattern STREQUAL "" AND NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: output does not match '${pattern}':\n${out}")
  endif()
  if(expected_rc EQUAL 0 AND NOT EXISTS ${tree}.stamp)
    message(FATAL_ERROR "${name}: passed without its stamp")
  endif()
  if(NOT expected_rc EQUAL 0 AND EXISTS ${tree}.stamp)
    message(FATAL_ERROR "${name}: failed but left its stamp")
  endif()
endfunction()

# Downward and sideways includes, and the engine's end of the interface, which stands on Sources/Other.
check_tree(downwards 0 ""
  "Platform/File.h=#pragma once\n#include <unistd.h>"
  "Core/CString.h=#include \"Platform/File.h\""
  "Audio/CAudioParam.h=#include \"Core/CString.h\"\n#include <cmath>"
  "Other/CParamInterfaceBase.h=#include \"Audio/CAudioParam.h\""
  "Audio/CAudioInterfaceBase.h=#include \"Other/CParamInterfaceBase.h\""
  "UI/CView.cpp=#include \"Audio/CAudioInterfaceBase.h\"\n  #  include \"Other/CParamInterfaceBase.h\""
  "Audio/CAudioWrapper.cpp=#include \"UI/CView.h\""
  "Audio/VST/Entry.cpp=#include \"Audio/CAudioWrapper.h\"")
# Every upward include is named, with both layers.
set(core_to_ui "Core/Application.cpp \\(core\\) includes UI/CWindowClass.h \\(ui\\)")
set(other_to_plugin "Other/CParam.h \\(other\\) includes Audio/CAudioWrapper.h \\(plugin\\)")
check_tree(upwards 1 "${core_to_ui}.*${other_to_plugin}"
  "Core/Application.cpp=#include \"Core/CString.h\"\n#include \"UI/CWindowClass.h\""
  "Other/CParam.h=#include \"Audio/CAudioWrapper.h\"")
check_tree(engine-below-interface 1 "Audio/CAudioParam.cpp \\(audio\\) includes Other/CParamInterfaceBase.h \\(other\\)"
  "Audio/CAudioParam.cpp=#include \"Other/CParamInterfaceBase.h\"")
check_tree(platform-below-core 1 "Platform/File.cpp \\(platform\\) includes Core/CError.h \\(core\\)"
  "Platform/File.cpp=#include \"Core/CError.h\"")
# System interfaces only in the platform layer.
check_tree(system-header 1 "Audio/CThing.cpp \\(audio\\) includes the system header <pthread.h>"
  "Audio/CThing.cpp=#include <pthread.h>")
check_tree(system-subfolder 1 "UI/CView.cpp \\(ui\\) includes the system header <sys/stat.h>"
  "UI/CView.cpp=#include <sys/stat.h>")

# The project itself.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCES=${root}/Sources -P ${check}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The project's sources:\n${out}")
endif()
