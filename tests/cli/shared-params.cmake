# The parameter part of the shared description: its compiled copy beside the XML source is what compiling
# the source gives (where the build has the XML library), and it loads into an object tree with a class for
# every element.
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/Audio")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND ${EMULATOR} "${EMBER}" desc compile "${DATA}/SharedParams.xml" "${WORK}/SharedParams.desc"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  file(SHA256 "${WORK}/SharedParams.desc" fresh)
  file(SHA256 "${DATA}/SharedParams.desc" kept)
  if(NOT fresh STREQUAL kept)
    message(FATAL_ERROR "tests/data/Audio/SharedParams.desc is not the compiled SharedParams.xml: "
                        "run ember desc compile SharedParams.xml SharedParams.desc in that folder")
  endif()
elseif(NOT err MATCHES "not available")
  message(FATAL_ERROR "ember desc compile SharedParams.xml: exit ${rc}\n${err}")
endif()

execute_process(COMMAND ${EMULATOR} "${EMBER}" tree "${DATA}/SharedParams.desc"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ember tree SharedParams.desc: exit ${rc}\n${out}${err}")
endif()
string(REGEX MATCHALL "audio:cvt-[a-z]+ " converters "${out}")
list(LENGTH converters count)
if(NOT count EQUAL 16)
  message(FATAL_ERROR "SharedParams.desc lists ${count} converters, expected 16:\n${out}")
endif()
