# What the command-line checks share, included by each script under tests/cli (a script in this folder is
# not a test of its own).

# ember(EXPECTED_RC PATTERN ARGS...) runs the tool with the arguments, through the emulator of a cross build
# and with the variables of EMBER_ENV (NAME=VALUE items) in its environment when that is set. The test ends
# unless the exit code is EXPECTED_RC and, when PATTERN is not empty, the standard error matches it. The
# standard output is left in OUT (line ends as on Linux), the standard error in ERR.
function(ember expected_rc pattern)
  set(env "")
  if(DEFINED EMBER_ENV)
    set(env "${CMAKE_COMMAND}" -E env ${EMBER_ENV})
  endif()
  execute_process(COMMAND ${env} ${EMULATOR} "${EMBER}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "ember ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}${err}")
  endif()
  if(NOT pattern STREQUAL "" AND NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "ember ${ARGN}: stderr does not match '${pattern}':\n${err}")
  endif()
  string(REPLACE "\r\n" "\n" out "${out}")
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# The test ends unless the text matches the pattern.
function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${text}")
  endif()
endfunction()

# python(ARGS...) runs the script PYTHON_SCRIPT with the arguments; the test ends when it fails.
function(python)
  execute_process(COMMAND "${PYTHON3}" "${PYTHON_SCRIPT}" ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "python ${ARGN} failed: ${err}")
  endif()
endfunction()

# probe(PNG WIDTH HEIGHT [X,Y=RRGGBB | X,Y!=RRGGBB]...) checks the size and pixels of an 8-bit RGB PNG with the
# checks' own PNG reader (png.py beside this file); the test ends when one fails.
set(TARN_PNG_READER "${CMAKE_CURRENT_LIST_DIR}/png.py")
function(probe png width height)
  execute_process(COMMAND "${PYTHON3}" "${TARN_PNG_READER}" probe "${png}" ${width} ${height} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe ${png}: ${out}${err}")
  endif()
endfunction()

# same_pixels(A B MESSAGE) ends the test with the message unless the two PNGs have the same size and pixels (the
# file bytes may differ with the compressor).
function(same_pixels a b message)
  execute_process(COMMAND "${PYTHON3}" "${TARN_PNG_READER}" same "${a}" "${b}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${message}: ${out}${err}")
  endif()
endfunction()

# regions(A B X,Y,W,H=same|differ...) ends the test unless each rectangle of the two PNGs is the same or differs as
# asked.
function(regions a b)
  execute_process(COMMAND "${PYTHON3}" "${TARN_PNG_READER}" regions "${a}" "${b}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "regions ${a} ${b}: ${out}${err}")
  endif()
endfunction()

# fresh_work() empties the check's work folder WORK, so no file of an earlier run is mistaken for a new one.
function(fresh_work)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
endfunction()
