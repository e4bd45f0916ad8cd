# Registers one ctest test per GoogleTest suite of a test program, at test time (from a directory's
# TEST_INCLUDE_FILES), so that a suite runs in one process: with hundreds of tests per build, a process per
# test costs more than the tests themselves (sanitizer start-up natively, a wine process in the Windows build).
#
# Called in ctest's script context with: TEST_EXECUTABLE, TEST_EMULATOR (may be empty), TEST_PREFIX,
# TEST_TIMEOUT, TEST_WORKING_DIR and SUITES_FILE (the generated list, rebuilt when the program is newer).

function(tarn_write_suite_tests)
  set(launcher)
  if(TEST_EMULATOR)
    set(launcher "${TEST_EMULATOR}")
  endif()
  execute_process(COMMAND ${launcher} "${TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
  if(NOT result EQUAL 0)
    # A program that cannot list its tests is one failing test, so the run shows it.
    file(WRITE "${SUITES_FILE}"
         "add_test(\"${TEST_PREFIX}listing\" \"${CMAKE_COMMAND}\" -E false)\n")
    message(WARNING "Listing the tests of ${TEST_EXECUTABLE} failed (${result}): ${errors}")
    return()
  endif()
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    # Suite lines start in column 0 and end with a dot; test lines are indented. A typed or parameterised
    # suite carries a comment after the dot.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      string(APPEND content
        "add_test(\"${TEST_PREFIX}${suite}\" ${launcher} \"${TEST_EXECUTABLE}\" \"--gtest_filter=${suite}.*\")\n"
        "set_tests_properties(\"${TEST_PREFIX}${suite}\" PROPERTIES TIMEOUT ${TEST_TIMEOUT}"
        " WORKING_DIRECTORY \"${TEST_WORKING_DIR}\" SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n")
    endif()
  endforeach()
  file(WRITE "${SUITES_FILE}" "${content}")
endfunction()

if(NOT EXISTS "${SUITES_FILE}" OR "${TEST_EXECUTABLE}" IS_NEWER_THAN "${SUITES_FILE}")
  tarn_write_suite_tests()
endif()
include("${SUITES_FILE}")
