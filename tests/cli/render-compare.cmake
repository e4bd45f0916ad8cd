# Every factory program at 1x and 8x oversampling, rendered through the plug-in's VST 2 entry point, stays
# within 1e-6 of full scale of the stored reference renders (tests/data/Audio/FactoryRenders.xz): faster
# kernels may round differently, but they must not change what the plug-in does. Native build only (the cross
# build's tool writes no WAV files).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
# Debian's interpreter, which has numpy (another python3 on the path may lack it).
find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PYTHON3)
  find_program(PYTHON3 python3 REQUIRED)
endif()
set(PYTHON_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/render-compare/compare.py")
set(reference "${CMAKE_CURRENT_LIST_DIR}/../data/Audio/FactoryRenders.xz")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/renders")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

python(input "${WORK}/input.wav")
foreach(program RANGE 7)
  foreach(setting 1x 8x)
    ember(0 "" render --in "${WORK}/input.wav" --out "${WORK}/renders/p${program}-${setting}.wav"
          --program ${program} --oversampling ${setting})
  endforeach()
endforeach()
execute_process(COMMAND "${PYTHON3}" "${PYTHON_SCRIPT}" check "${reference}" "${WORK}/renders"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the renders differ from the reference:\n${out}${err}")
endif()
