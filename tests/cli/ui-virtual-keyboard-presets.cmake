# ember ui render of the preset manager: a new bank and a new preset named on the letter keyboard that opens under
# the name's edit box, every key clicked where it is shown, CAPS giving the capitals; the user's bank store holds
# both names.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/support/Keyboard.cmake")
if(EMULATOR)
  return()
endif()
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

keyboard_layout(letters ui:virtual-keyboard)

# A bank and a preset named on the letter keyboard in the preset manager: the user's bank store holds both names.
set(manager "${WORK}/manager-settings")
ember(0 "" ui layout --window ui:win-preset-manager)
foreach(button banks presets)
  if(NOT OUT MATCHES "\\.c\\.${button}\\.buttons\\.add class=[^\n]* click=([-0-9]+),([-0-9]+)")
    message(FATAL_ERROR "no add button of the ${button}:\n${OUT}")
  endif()
  set(add_${button} "click ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()
file(WRITE "${WORK}/bank-open.txt" "${add_banks}\nwait 0.5\n")
keyboard_origin(ui:win-preset-manager "${WORK}/bank-open.txt" "${WORK}/bank-origin-settings")
set(script "${add_banks}\nwait 0.5\n")
type_keys(script letters "caps M caps I N E ok")
string(APPEND script "wait 0.5\n")
file(WRITE "${WORK}/preset-open.txt" "${script}${add_presets}\nwait 0.5\n")
keyboard_origin(ui:win-preset-manager "${WORK}/preset-open.txt" "${WORK}/preset-origin-settings")
string(APPEND script "${add_presets}\nwait 0.5\n")
type_keys(script letters "caps W caps A R M ok")
string(APPEND script "wait 0.5\n")
file(WRITE "${WORK}/manager.txt" "${script}")
ember(0 "" ui render --settings "${manager}" --input "${WORK}/manager.txt" ui:win-preset-manager
      "${WORK}/manager.png")
ember(0 "" preset dump "${manager}/Tarnwell/Audio Plug-Ins/Emberline/shared-banks")
expect("${OUT}" "\n  bank \"Mine\": 1 preset\n    preset \"([^\":]*:)?Warm\": ")
