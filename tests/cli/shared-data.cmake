# The shared description Gfx/SharedData.xml compiles, compiles to the same bytes twice, dumps, and has the
# structure the engine and the plug-in binding rely on, with registry types of the class registry's
# vocabulary only (shared-data/check.py). Compiling needs the XML library, which only native builds have;
# the Windows build skips the check.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
set(SOURCE "${CMAKE_CURRENT_LIST_DIR}/../../Gfx/SharedData.xml")
fresh_work()

if(NOT EMULATOR STREQUAL "")
  return()
endif()

ember(0 "" desc compile "${SOURCE}" "${WORK}/SharedData.desc")
ember(0 "" desc compile "${SOURCE}" "${WORK}/again.desc")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/SharedData.desc" "${WORK}/again.desc"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "two compiles of SharedData.xml differ")
endif()

ember(0 "" desc dump "${WORK}/SharedData.desc")
file(WRITE "${WORK}/SharedData.dump" "${OUT}")

# A few facts straight from the listing, so that a broken checker cannot hide them.
foreach(pattern
    "\n  core:object \"project\" [^\n]*plugin-code=\"818w\""
    "\n  core:object \"audio\" plugin-tag=\"plugin\""
    "\n    audio:process-def \"modMain\" "
    "\n      audio:process-def \"modEmberline\" "
    "\n    audio:modOutput \"modOutput\""
    "\n  template \"plugin\" \\(core:object\\)\n"
    "\n    audio:ext-param-list \"ext-param-list\"\n")
  if(NOT OUT MATCHES "${pattern}")
    message(FATAL_ERROR "the dump of SharedData.xml has no line matching '${pattern}'")
  endif()
endforeach()
foreach(host Bypass Oversmp Model Mode VParam IParam EmphLo EmphHi EQLo EQHi OutGain)
  if(NOT OUT MATCHES "\n      audio:ext-param \"${host}\" ext-name=\"${host}\" ")
    message(FATAL_ERROR "the dump of SharedData.xml has no host parameter ${host}")
  endif()
endforeach()

execute_process(COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/shared-data/check.py" "${WORK}/SharedData.dump"
                        "${CMAKE_CURRENT_LIST_DIR}/../../Sources/Core/CClassRegistry.cpp"
                        "${CMAKE_CURRENT_LIST_DIR}/../../Gfx/Resources.manifest"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "SharedData.xml fails its structural checks:\n${out}${err}")
endif()
