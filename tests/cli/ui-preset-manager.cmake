# The preset manager as a user works it, headless: the main panel's "Manage" button opens it; in the window
# itself a bank and two presets are made and named, a preset is saved to a file through the file dialog (the
# answers given by the script), the settings change, the file is loaded back and activated, and what a host
# reads of the parameters is what the file holds. A/B, copy and reset then change the parameters as the main
# panel's buttons ask the engine to, and a preset set as the default is what reset brings back.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/files")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

# "Manage" (at 410, 23 of the main window) opens the manager below itself: the Session Bank and the Factory
# ROM, the Session Bank's eight programs.
set(opened "ui.main-window.panel.title.preset-manager.popup-1")
file(WRITE "${WORK}/manage.txt" "click 410 23
attr ${opened} title
list ${opened}.c.banks.frame.values
list ${opened}.c.presets.frame.values
")
ember(0 "" ui render --input "${WORK}/manage.txt" main-window "${WORK}/manage.png")
expect("${OUT}" "^attr ${opened} title=Preset Manager
list ${opened}.c.banks.frame.values 0 Session Bank
list ${opened}.c.banks.frame.values 1 Factory ROM
list ${opened}.c.presets.frame.values 0 Default
")
expect("${OUT}" "\nlist ${opened}.c.presets.frame.values 7 [^\n]+\nwindow main-window")

# The same window opened on its own; its buttons are clicked where `ember ui layout` puts them. A new bank or
# preset opens its name's edit box at once: Return keeps the proposed name, typed letters replace it.
set(pm "ui.main-window.popup")
ember(0 "" ui layout --window ui:win-preset-manager)
set(layout "${OUT}")
# at(VAR VIEW): VAR becomes "X Y", the view's centre.
function(at var view)
  if(NOT layout MATCHES "\n${pm}\\.c\\.${view} [^\n]* click=([0-9]+),([0-9]+)\n")
    message(FATAL_ERROR "no click position of ${view}:\n${layout}")
  endif()
  set(${var} "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
at(bankAdd banks.buttons.add)
at(presetAdd presets.buttons.add)
at(presetLoad presets.buttons.load)
at(presetSave presets.buttons.save)
at(presetActivate presets.buttons.activate)
file(WRITE "${WORK}/flow.txt" "# V Param and the output gain moved before the presets are made
param VParam 0.8
param OutGain 0.3
click ${bankAdd}
key m
key y
key Return
click ${presetAdd}
key Return
dialog ${WORK}/files/preset.cpf
click ${presetSave}
click ${presetAdd}
key w
key a
key r
key m
key Return
list ${pm}.c.banks.frame.values
list ${pm}.c.presets.frame.values
dialog ${WORK}/files/warm.cpf
click ${presetSave}
# changed again, then the file loaded back below the selected preset and activated
param VParam 0.1
param OutGain 0.9
params
dialog ${WORK}/files/warm.cpf
click ${presetLoad}
list ${pm}.c.presets.frame.values
click ${presetActivate}
params
# copy into the other A/B state, a change, A/B twice, reset
event ui.plugin-control on-copy
param VParam 0.2
event ui.plugin-control on-ab
params
event ui.plugin-control on-ab
params
event ui.plugin-control on-reset
params
# the loaded preset, still selected, confirmed as the default: a reset now brings its values back
event ${pm}.c.presets.buttons.set-default popup-result
move 1 1
event ui.plugin-control on-reset
params
")
ember(0 "" ui render --input "${WORK}/flow.txt" ui:win-preset-manager "${WORK}/flow.png")
expect("${OUT}" "list ${pm}.c.banks.frame.values 2 my
list ${pm}.c.presets.frame.values 0 Preset
list ${pm}.c.presets.frame.values 1 warm
")
expect("${OUT}" "list ${pm}.c.presets.frame.values 0 Preset
list ${pm}.c.presets.frame.values 1 warm
list ${pm}.c.presets.frame.values 2 warm
")
# The host's reads of the two parameters at each "params": changed; the file's values after the activation
# (the engine automates the host with them); the copy back by A/B, the change again, the defaults after reset;
# after reset again the file's values, now the default preset.
string(REGEX MATCHALL "param (VParam|OutGain) [^\n]+" reads "${OUT}")
set(expected "param VParam 0.1 -10.8;param OutGain 0.9 9.6;param VParam 0.8 -2.4;param OutGain 0.3 -4.8;\
param VParam 0.8 -2.4;param OutGain 0.3 -4.8;param VParam 0.2 -9.6;param OutGain 0.3 -4.8;\
param VParam 0.5 -6.0;param OutGain 0.5 0.0;param VParam 0.8 -2.4;param OutGain 0.3 -4.8")
if(NOT reads STREQUAL expected)
  message(FATAL_ERROR "the host reads\n${reads}\nexpected\n${expected}\n${OUT}")
endif()
expect("${OUT}" "\nlist ${pm}.c.presets.frame.values 2 warm\nhost automate 4 0.8\nhost automate 10 0.3\n")

# Both files are presets of this product's registry ("818w:" before the name) with every stored setting, the
# same in both: V Param 0.8 is a grid voltage factor of 0.7586, the output gain 0.3 a factor of 0.5754.
foreach(file preset warm)
  ember(0 "" preset dump "${WORK}/files/${file}.cpf")
  set(dump${file} "${OUT}")
endforeach()
expect("${dumppreset}" "\npreset \"818w:Preset\": 11 entries\n")
expect("${dumpwarm}" "\npreset \"818w:warm\": 11 entries\n")
expect("${dumpwarm}" "\n  modEmberline.voltage \\[audio.modMain.modEmberline.voltage\\]: 0.7585775750291838\n")
expect("${dumpwarm}" "\n  modOutGain.gain \\[audio.modMain.modOutGain.gain\\]: 0.5754399373371569\n")
# Beyond the name (and so the block's size) the two files hold the same.
string(REPLACE "818w:Preset" "818w:warm" renamed "${dumppreset}")
string(REGEX REPLACE "^block aprs: [0-9]+ bytes inflated\n" "" renamed "${renamed}")
string(REGEX REPLACE "^block aprs: [0-9]+ bytes inflated\n" "" entries "${dumpwarm}")
if(NOT renamed STREQUAL entries)
  message(FATAL_ERROR "the two files differ beyond the name:\n${dumppreset}\n${dumpwarm}")
endif()

# The script's lines for hosts and dialogs refuse what does not read.
file(WRITE "${WORK}/bad-param.txt" "param NoSuch 0.5\n")
ember(1 "no host parameter 'NoSuch'" ui render --input "${WORK}/bad-param.txt" ui:win-preset-manager "${WORK}/x.png")
file(WRITE "${WORK}/bad-range.txt" "param VParam 2\n")
ember(1 "between 0 and 1" ui render --input "${WORK}/bad-range.txt" ui:win-preset-manager "${WORK}/x.png")
file(WRITE "${WORK}/bad-dialog.txt" "dialog\n")
ember(1 "Input line 1 does not read: 'dialog'" ui render --input "${WORK}/bad-dialog.txt" ui:win-preset-manager
      "${WORK}/x.png")

# A click on the selected name renames it half a second later; right after a name was confirmed with Return the
# first such click only ends the edit's pointer sequence (its release starts no rename), so the name is kept, and
# the next click renames (the first row stands 9 px below the list's top).
file(REMOVE_RECURSE "${WORK}/config")
if(NOT layout MATCHES "\n${pm}\\.c\\.presets\\.frame\\.list [^\n]* rect=([0-9]+),([0-9]+),")
  message(FATAL_ERROR "no preset list in:\n${layout}")
endif()
math(EXPR rowY "${CMAKE_MATCH_2} + 9")
math(EXPR rowX "${CMAKE_MATCH_1} + 40")
# Sixteen frames of 1/30 s: past the rename's half second and past a double click.
set(wait "")
foreach(frame RANGE 16)
  string(APPEND wait "move ${rowX} 200\n")
endforeach()
foreach(clicks 1 2)
  set(rename "click ${bankAdd}\nkey Return\nclick ${presetAdd}\nkey Return\n")
  foreach(click RANGE 1 ${clicks})
    string(APPEND rename "click ${rowX} ${rowY}\n${wait}")
  endforeach()
  string(APPEND rename "key h\nkey i\nkey Return\nlist ${pm}.c.presets.frame.values\n")
  file(REMOVE_RECURSE "${WORK}/config")
  file(WRITE "${WORK}/rename.txt" "${rename}")
  ember(0 "" ui render --input "${WORK}/rename.txt" ui:win-preset-manager "${WORK}/rename.png")
  if(clicks EQUAL 1)
    expect("${OUT}" "^list ${pm}.c.presets.frame.values 0 Preset\nwindow")
  else()
    expect("${OUT}" "^list ${pm}.c.presets.frame.values 0 hi\nwindow")
  endif()
endforeach()
