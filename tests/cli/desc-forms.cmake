# ember desc compile of the authoring forms (per-type defaults, blocks with parameters, attributes over several
# lines): tests/cli/desc/forms.xml compiles to exactly the bytes of forms-plain.xml, which spells the same tree
# out. Native builds only: the Windows build has no XML library.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(NOT EMULATOR STREQUAL "")
  return()
endif()
fresh_work()
ember(0 "" desc compile "${CMAKE_CURRENT_LIST_DIR}/desc/forms.xml" "${WORK}/forms.desc")
ember(0 "" desc compile "${CMAKE_CURRENT_LIST_DIR}/desc/forms-plain.xml" "${WORK}/plain.desc")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/forms.desc" "${WORK}/plain.desc"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  ember(0 "" desc dump "${WORK}/forms.desc")
  set(forms "${OUT}")
  ember(0 "" desc dump "${WORK}/plain.desc")
  message(FATAL_ERROR "the forms compile to other bytes than the tree spelled out:\n${forms}\n--- spelled out:\n${OUT}")
endif()
