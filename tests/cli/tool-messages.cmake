# What ember says when something fails is the message alone, without the source locations the error passed
# through (ember --verbose adds them); an unknown window is answered with the windows there are.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

# plain(PATTERN ARGS...): exit 1, the message matches, and no line of standard error is a source location.
function(plain pattern)
  ember(1 "${pattern}" ${ARGN})
  if(ERR MATCHES "[A-Za-z]\\( -?[0-9]+ \\)")
    message(FATAL_ERROR "ember ${ARGN} names source locations:\n${ERR}")
  endif()
endfunction()

plain("^ember tree: Unable to open file '[^']*no-such\\.desc' for reading \\(error [0-9]+, flags [0-9]+\\)\\.\n$"
      tree "${WORK}/no-such.desc")
plain("^ember block: Unable to open file" block unpack "${WORK}/no-such" "${WORK}/out")
file(WRITE "${WORK}/bad.xml" "<description><core:object name=\"a\"></description>\n")
execute_process(COMMAND ${EMULATOR} "${EMBER}" desc compile "${WORK}/bad.xml" "${WORK}/bad.desc"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT err MATCHES "not available|unknown command")
  plain("^ember desc: " desc compile "${WORK}/bad.xml" "${WORK}/bad.desc")
endif()

# With --verbose the locations follow the message.
ember(1 "^ember tree: Unable to open file [^\n]*\nSources/Core/CFileReader\\( [0-9]+ \\)\n" --verbose tree
      "${WORK}/no-such.desc")

if(EMULATOR)
  return()
endif()
set(windows "its windows are: main-window, ui:win-settings, ui:win-whatsnew, ui:win-global-settings, [^\n]*ui:window-app-popup-list")
plain("^ember ui render: No window 'win-settings' in the editor description; ${windows}[^\n]*\\.\n$"
      ui render win-settings "${WORK}/x.png")
plain("No window 'ui:win-nowhere' in the editor description; ${windows}" ui render ui:win-nowhere "${WORK}/x.png")
plain("No window 'ui:param' in the editor description; ${windows}" ui layout --window ui:param)
file(WRITE "${WORK}/bad.in" "move 1\n")
plain("^ember ui render: Input line 1 does not read: 'move 1'\\.\n$" ui render --input "${WORK}/bad.in" main-window
      "${WORK}/x.png")
file(WRITE "${WORK}/nowhere.in" "attr ui.nowhere x\n")
plain("No object 'ui.nowhere' in the editor\\." ui render --input "${WORK}/nowhere.in" main-window "${WORK}/x.png")
