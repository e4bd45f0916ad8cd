# ember render's output options and its report of the lag. --out without --in writes the one program's render
# of the test signal into that file and nothing else (refused without --program, and beside --out-dir). The
# lag line says what it measured: where in the signal, and that after latency compensation it is the phase
# delay of the plug-in's filters there (none when bypassed), or raw the latency on top.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
ember(1 "" render --in "${WORK}/none.wav")
if("${OUT}${ERR}" MATCHES "built without libsndfile")
  return()
endif()

# runs(RC PATTERN ARGS...): ember in a folder of its own, which must stay empty (no render-out/ appears).
file(MAKE_DIRECTORY "${WORK}/cwd")
function(runs expected_rc pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${EMBER_ENV} ${EMULATOR} "${EMBER}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}/cwd" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc OR NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "ember ${ARGN}: exit ${rc}, expected ${expected_rc} and '${pattern}'\n${out}${err}")
  endif()
  file(GLOB written "${WORK}/cwd/*")
  if(written)
    message(FATAL_ERROR "ember ${ARGN} wrote into the current folder: ${written}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

runs(2 "ember render: --out names one file: [^\n]*give --program N\\|NAME with --out" render --out "${WORK}/x.wav")
runs(2 "ember render: --out-dir is the folder of the test signal's renders; with --in, or for one file, use --out"
     render --program 0 --out "${WORK}/x.wav" --out-dir "${WORK}/dir")
runs(2 "--out-dir is the folder" render --in "${WORK}/none.wav" --out-dir "${WORK}/dir")
if(EXISTS "${WORK}/x.wav" OR EXISTS "${WORK}/dir")
  message(FATAL_ERROR "a refused render wrote files")
endif()

# One program into one file, by index or by name: that file is all that is written.
file(MAKE_DIRECTORY "${WORK}/one")
runs(0 "" render --program 3 --out "${WORK}/one/grit.wav")
expect("${OUT}" "program 3 'Pleasant Grittyness': latency [0-9]+ samples [^\n]* -> [^\n]*/one/grit\\.wav\n")
runs(0 "" render --program "Warm Round Bass" --out "${WORK}/one/warm.wav" --param Bypass=On)
expect("${OUT}" "program 6 'Warm Round Bass'")
file(GLOB written RELATIVE "${WORK}/one" "${WORK}/one/*")
if(NOT written STREQUAL "grit.wav;warm.wav")
  message(FATAL_ERROR "ember render --out wrote ${written}")
endif()
runs(1 "no program 'Nope'" render --program Nope --out "${WORK}/one/nope.wav")

# The lag line: on the test signal, the sweep's frequencies where it is measured; compensated, the filters'
# phase delay (0 when bypassed); raw, the latency and that phase delay.
set(lag "measured lag of the output behind the input: ([0-9]+) samples at [0-9]+-[0-9]+ Hz of the sweep, ")
runs(0 "" render --program 3 --out "${WORK}/one/grit.wav")
expect("${OUT}" "\n  ${lag}the phase delay of the plug-in's filters there \\(its latency is compensated\\)\n")
runs(0 "" render --program 3 --param Bypass=On --out "${WORK}/one/grit.wav")
expect("${OUT}" "\n  measured lag of the output behind the input: 0 samples at [0-9]+-[0-9]+ Hz of the sweep, the phase")
runs(0 "" render --program 3 --param Bypass=On --raw --out "${WORK}/one/grit.wav")
if(NOT OUT MATCHES "latency ([0-9]+) samples [^\n]*\n  measured lag of the output behind the input: ([0-9]+) samples "
   OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "the raw bypassed output lags ${CMAKE_MATCH_2} samples, not its latency of ${CMAKE_MATCH_1}")
endif()
expect("${OUT}" "Hz of the sweep, the latency of ${CMAKE_MATCH_1} samples and the filters' phase delay there\n")
# A file of the user's: the stretch is given in seconds.
runs(0 "" render --in "${WORK}/one/warm.wav" --out "${WORK}/one/again.wav")
expect("${OUT}" "\n  measured lag of the output behind the input: [0-9]+ samples over [0-9.]+-[0-9.]+ s of the input, the phase")
