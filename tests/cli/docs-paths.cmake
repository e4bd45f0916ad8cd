# The README and docs/ name files of the tree (units, scripts, descriptions, checks) and link to each other: every
# path they name must exist, so a renamed or removed file cannot leave a doc that sends a reader nowhere.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  # One run is enough: the native build checks the same files.
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/support/doc_paths.py" "${CMAKE_CURRENT_LIST_DIR}/../.."
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the docs name paths that do not exist:\n${out}${err}")
endif()
