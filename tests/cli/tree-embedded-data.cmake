# ember tree on the built shared description from a folder other than the build's: the data files it names
# (brush sets, image sets, fonts, palettes, given relative to the build folder) are read from the embedded
# copies, as the library reads them; the embedded description by its name lists the same tree.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
get_filename_component(tools_dir "${EMBER}" DIRECTORY)
get_filename_component(build_dir "${tools_dir}" DIRECTORY)
set(shared "${build_dir}/generated/SharedData.xml")
if(NOT EXISTS "${shared}")
  message(FATAL_ERROR "no built shared description at ${shared}")
endif()

file(MAKE_DIRECTORY "${WORK}/elsewhere")
file(RELATIVE_PATH relative "${WORK}/elsewhere" "${shared}")
foreach(path "${shared}" "${relative}")
  execute_process(COMMAND ${EMULATOR} "${EMBER}" tree "${path}" WORKING_DIRECTORY "${WORK}/elsewhere"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ember tree ${path} from another folder: exit ${rc}\n${err}")
  endif()
  string(REPLACE "\r\n" "\n" listed "${listed}")
  expect("${listed}" "\n  core:object bs[^\n]*\n    brushset brushes ")
  expect("${listed}" "\n    imageset frame ")
  if(DEFINED first AND NOT listed STREQUAL first)
    message(FATAL_ERROR "ember tree ${path} lists another tree than ${shared}")
  endif()
  set(first "${listed}")
endforeach()

execute_process(COMMAND ${EMULATOR} "${EMBER}" tree SharedData.xml WORKING_DIRECTORY "${WORK}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" listed "${listed}")
if(NOT rc EQUAL 0 OR NOT listed STREQUAL first)
  message(FATAL_ERROR "the embedded SharedData.xml lists another tree than the built file: exit ${rc}\n${err}")
endif()
