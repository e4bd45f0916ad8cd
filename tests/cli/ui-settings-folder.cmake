# The editor's settings stores while ember opens its windows: without --settings a scratch folder of the
# command's own, so that moving a window or clicking a setting changes nothing in the user's settings folder
# (nor in the home folder or the temporary folder, once the command has ended); with --settings DIR that folder,
# read and written by ui render, ui layout --window and ui list alike.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
if(EMULATOR)
  return()
endif()
file(MAKE_DIRECTORY "${WORK}/config" "${WORK}/home" "${WORK}/tmp")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config" "HOME=${WORK}/home" "TMPDIR=${WORK}/tmp")

# untouched(WHAT): the user's folders hold nothing after the command.
function(untouched what)
  file(GLOB_RECURSE written "${WORK}/config/*" "${WORK}/home/*" "${WORK}/tmp/*")
  if(written)
    message(FATAL_ERROR "${what} wrote into the user's folders: ${written}")
  endif()
endfunction()

# A drag of the settings window's title bar (stored as its position), a click on the colour scheme "Blue" and on
# a global setting: nothing reaches the user's folders, and the next opening stands where the first one did.
file(WRITE "${WORK}/drag.in" "drag 100 20 20 5\nclick 270 64\n")
ember(0 "" ui render --input "${WORK}/drag.in" ui:win-settings "${WORK}/dragged.png")
expect("${OUT}" "^window ui:win-settings origin=20,5\n")
untouched("ember ui render")
file(WRITE "${WORK}/global.in" "click 268 61\n")
ember(0 "" ui render --input "${WORK}/global.in" ui:win-global-settings "${WORK}/global.png")
untouched("ember ui render of the global settings")
ember(0 "" ui layout --window ui:win-settings)
expect("${OUT}" "^window ui:win-settings origin=0,0\n")
untouched("ember ui layout --window")
ember(0 "" ui list --window ui:win-settings ui.main-window.popup.panel.ui-scale.ui-scale-titles)
untouched("ember ui list")

# With --settings the folder given holds what was stored, and every command reads it.
file(MAKE_DIRECTORY "${WORK}/given")
ember(0 "" ui render --settings "${WORK}/given" --input "${WORK}/drag.in" ui:win-settings "${WORK}/dragged.png")
untouched("ember ui render --settings")
foreach(item "Emberline/winpos-plugin-settings" "Emberline/ui-color-scheme")
  if(NOT EXISTS "${WORK}/given/Tarnwell/Audio Plug-Ins/${item}")
    message(FATAL_ERROR "ember ui render --settings stored no ${item}")
  endif()
endforeach()
ember(0 "" ui render --settings "${WORK}/given" ui:win-settings "${WORK}/again.png")
expect("${OUT}" "^window ui:win-settings origin=20,5\n")
ember(0 "" ui layout --settings "${WORK}/given" --window ui:win-settings)
expect("${OUT}" "^window ui:win-settings origin=20,5\n")
# Without it the stored place is not read either.
ember(0 "" ui render ui:win-settings "${WORK}/default.png")
expect("${OUT}" "^window ui:win-settings origin=0,0\n")
untouched("ember ui render after --settings")
