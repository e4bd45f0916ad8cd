# ember bench measures its rows in turn, round after round, and reports each row's median round; the plug-in
# measured as its own peer (at its default setting) gets a ratio beside each row. A round count out of range is
# refused with the usage.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  return()
endif()

ember(0 "" bench --plugin "${PLUGIN}" --peer "${PLUGIN}" --seconds 1 --settings 1x --rounds 3)
expect("${OUT}" "^1 s of stereo 44\\.1 kHz audio[^\n]*; the median of 3 rounds\n")
expect("${OUT}" "\n\\| Emberline 1x +\\| +[0-9.]+ \\| +[0-9.]+ \\| +[0-9.]+% \\| +[0-9.]+x \\|\n")
expect("${OUT}" "\n\\| peer Emberline +\\|[^\n]*\\| +1\\.00x \\|\n")
ember(0 "" bench --plugin "${PLUGIN}" --peer none --seconds 1 --settings 1x,2x)
expect("${OUT}" "the median of 5 rounds\n")
expect("${OUT}" "\n\\| Emberline 2x +\\|[^\n]*\\| +- \\|\n")
foreach(bad 0 101 2.5 x)
  ember(2 "^ember bench: --rounds '${bad}': the count is a whole number from 1 to 100\nusage: ember bench " bench --rounds ${bad})
endforeach()
