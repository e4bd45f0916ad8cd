# The plug-in itself through its VST 2 entry point, built beside the tool: what a host learns of it, the test
# host's checks (the Windows test host on Emberline.dll in the cross build), and, in the native build, render
# of the built-in test signal through every factory program with the latency and the state round trip, and
# Ardour's headless scanner.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

# The tool runs with a settings folder of its own (the user's settings are neither read nor changed).
set(config "${WORK}/config")
set(EMBER_ENV "XDG_CONFIG_HOME=${config}")

# What a host learns: the record, the eleven host parameters in order, the factory programs.
ember(0 "" plugin-info "${PLUGIN}")
expect("${OUT}${ERR}" "effect name    Emberline\n")
expect("${OUT}${ERR}" "unique id      0x38313877 '818w'")
expect("${OUT}${ERR}" "numPrograms    8\nnumParams      11\nnumInputs      8\nnumOutputs     8\n")
# The editor is announced where its window can be seen: by the Windows build, not by the headless Linux one.
if(EMULATOR)
  expect("${OUT}${ERR}" "flags          0x1031 \\(has-editor can-replacing program-chunks can-double-replacing\\)")
else()
  expect("${OUT}${ERR}" "flags          0x1030 \\(can-replacing program-chunks can-double-replacing\\)")
endif()
expect("${OUT}${ERR}" "category       1 \\(effect\\)")
set(names "")
foreach(name Bypass Oversmp Model Mode VParam IParam EmphLo EmphHi EQLo EQHi OutGain)
  string(APPEND names "  [0-9]+ +${name} [^\n]*\n")
endforeach()
expect("${OUT}${ERR}" "${names}\nprograms")
expect("${OUT}${ERR}" "programs \\(current 0\\)\n  0   Default\n  1   Dense Lows\n  2   Vintage Brightness\n  3   Pleasant Grittyness\n  4   Swishy Saturation\n  5   Solidify\n  6   Warm Round Bass\n  7   Crispy Highs\n")

# The denormal guard adds noise from a generator seeded per instance; bit-exact comparisons of two instances
# need it off: the maker-wide setting "denorm-enable" is "0" in the settings folder the tool uses (under wine,
# the prefix's application data).
set(item_folders "${config}/Tarnwell/Audio Plug-Ins")
if(EMULATOR)
  file(GLOB wine_users LIST_DIRECTORIES true "$ENV{WINEPREFIX}/drive_c/users/*")
  set(item_folders "")
  foreach(user IN LISTS wine_users)
    if(IS_DIRECTORY "${user}/AppData/Roaming" AND NOT user MATCHES "/Public$")
      list(APPEND item_folders "${user}/AppData/Roaming/Tarnwell/Audio Plug-Ins")
    endif()
  endforeach()
  if(NOT item_folders)
    message(FATAL_ERROR "no application data folder in the wine prefix '$ENV{WINEPREFIX}'")
  endif()
endif()
execute_process(COMMAND ${PYTHON3} -c
                "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('<I',1)+b'0')" "${WORK}/denorm-off"
                RESULT_VARIABLE code)
set(written_items "")
foreach(folder IN LISTS item_folders)
  file(MAKE_DIRECTORY "${folder}")
  if(EXISTS "${folder}/denorm-enable")
    file(RENAME "${folder}/denorm-enable" "${folder}/denorm-enable.kept")
  endif()
  ember(0 "" block pack --id dstr "${WORK}/denorm-off" "${folder}/denorm-enable")
  list(APPEND written_items "${folder}")
endforeach()
function(restore_items)
  foreach(folder IN LISTS written_items)
    file(REMOVE "${folder}/denorm-enable")
    if(EXISTS "${folder}/denorm-enable.kept")
      file(RENAME "${folder}/denorm-enable.kept" "${folder}/denorm-enable")
    endif()
  endforeach()
endfunction()

# The test host: audio in both precisions and uneven blocks, automation, programs, state blobs.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "XDG_CONFIG_HOME=${config}" ${EMULATOR} "${EMBER}" host-test
                "${PLUGIN}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "passed: 0 check\\(s\\) failed")
  restore_items()
  message(FATAL_ERROR "host-test on ${PLUGIN}: exit ${code}\n${out}\n${err}")
endif()
expect("${out}" "ok   the fresh instance renders bit-identical output")
expect("${out}" "ok   it names itself \\('Emberline'\\)")

# Render needs WAV files, which the cross build cannot write.
execute_process(COMMAND ${EMULATOR} "${EMBER}" render --in "${WORK}/none.wav" OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if("${out}${err}" MATCHES "built without libsndfile")
  restore_items()
  return()
endif()

# No input: the test signal through every factory program in 1100-frame blocks, one WAV file each.
ember(0 "" render --out-dir "${WORK}/all" --rate 44100 --block 1100)
expect("${OUT}${ERR}" "Emberline by Tarnwell: 8 in, 8 out, 11 parameters, 8 programs")
expect("${OUT}${ERR}" "program 0 'Default': latency 1734 samples \\(39.32 ms\\), compensated")
expect("${OUT}${ERR}" "program 7 'Crispy Highs': latency 1734 samples")
foreach(name 00-Default 01-Dense_Lows 02-Vintage_Brightness 03-Pleasant_Grittyness 04-Swishy_Saturation
             05-Solidify 06-Warm_Round_Bass 07-Crispy_Highs input)
  if(NOT EXISTS "${WORK}/all/${name}.wav")
    message(FATAL_ERROR "render wrote no ${name}.wav:\n${OUT}${ERR}")
  endif()
endforeach()
# Changed settings: the state saved after them and loaded into a fresh instance renders the same samples, in
# both precisions.
ember(0 "" render --out-dir "${WORK}/set" --rate 44100 --program "Dense Lows" --oversampling 8x
      --param "OutGain=-3 dB" --param EQHi=0.8 --double --check-state)
expect("${OUT}${ERR}" "program 1 'Dense Lows': latency 1734 samples")
expect("${OUT}${ERR}" "fresh instance renders bit-identical output")
ember(0 "" render --out-dir "${WORK}/set2" --rate 44100 --block 1100 --program "Crispy Highs" --param Model=0.9
      --param VParam=0.7 --param "EmphLo=3 dB" --check-state)
expect("${OUT}${ERR}" "fresh instance renders bit-identical output")
# An untouched instance, rendered from its first sample: a fresh instance given its state starts in that very
# state and renders the same samples.
ember(0 "" render --out-dir "${WORK}/fresh" --rate 44100 --program 0 --no-preroll --check-state)
expect("${OUT}${ERR}" "fresh instance renders bit-identical output")
# Raw output, bypassed: the signal comes out exactly the reported delay late, at 44.1 and at 48 kHz.
ember(0 "" render --out-dir "${WORK}/raw" --rate 44100 --program 0 --param Bypass=On --raw)
expect("${OUT}${ERR}" "latency 1734 samples \\(39.32 ms\\);")
expect("${OUT}${ERR}" "measured lag of the output behind the input: 1734 samples")
ember(0 "" render --out-dir "${WORK}/raw48" --rate 48000 --program 0 --param Bypass=On --raw)
expect("${OUT}${ERR}" "latency 1831 samples")
expect("${OUT}${ERR}" "measured lag of the output behind the input: 1831 samples")
restore_items()

# A third-party host: Ardour's headless scanner.
set(scanner /usr/lib/ardour7/ardour-vst-scanner)
if(EXISTS ${scanner})
  get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)
  execute_process(COMMAND "${here}/../host/ardour-scan.sh" "${PLUGIN}" "${EMBER}" "name=Emberline" "params=11"
                          "n_inputs=8" "n_outputs=8" "has_editor=0" "can_process_replace=1"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "Ardour's scanner on ${PLUGIN}:\n${out}\n${err}")
  endif()
endif()
