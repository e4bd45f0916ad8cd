# ember ui render on the shipped editor: the list buttons of the main panel open a popup list of their own
# list (written with --popups), a pick reaches the engine as one edit; title bars drag their windows even when
# the pointer outruns them; the look and the hints follow the shared settings.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  return()
endif()
ember(2 "usage: ember ui layout" ui layout --popups "${WORK}" --window main-window)

set(panel "ui.main-window.panel")
set(model "${panel}.model.object0.button")
set(os "${panel}.title.oversampling.object0.button")
set(preset "${panel}.title.preset")
set(history "${panel}.history.button-select")

# Each button's popup: the list it shows, the row marked, one PNG named after the window template.
foreach(case "model|131 52|${model}|${panel}.model.dynlist-value-list|0"
             "os|490 23|${os}|${panel}.title.oversampling.dynlist-value-list|2"
             "preset|301 23|${preset}|${panel}.title.preset.dynlist-presets|-1"
             "history|551 52|${history}|${panel}.history.history-list|0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 point)
  list(GET case 2 opener)
  list(GET case 3 source)
  list(GET case 4 selected)
  file(MAKE_DIRECTORY "${WORK}/${name}")
  file(WRITE "${WORK}/${name}.txt" "click ${point}
attr ${opener}.popup-1 popup-text-source
attr ${opener}.popup-1 selected-item
attr ${opener}.popup-1 popup-max-item-count
")
  ember(0 "" ui render --input "${WORK}/${name}.txt" --popups "${WORK}/${name}" main-window "${WORK}/${name}.png")
  string(REPLACE "." "\\." source_re "${source}")
  string(REPLACE "." "\\." opener_re "${opener}")
  expect("${OUT}" "attr ${opener_re}\\.popup-1 popup-text-source=${source_re}\n")
  expect("${OUT}" "attr ${opener_re}\\.popup-1 selected-item=${selected}\n")
  expect("${OUT}" "attr ${opener_re}\\.popup-1 popup-max-item-count=1[026]\n")
  expect("${OUT}" "\npopup ${opener_re}\\.popup-1 [^\n]*/01-ui_window-app-popup-list\\.png origin=")
  if(NOT EXISTS "${WORK}/${name}/01-ui_window-app-popup-list.png")
    message(FATAL_ERROR "no popup picture for ${name}")
  endif()
endforeach()

# The model list holds the seven tubes; a click on a row of its popup is one edit and one undo entry.
file(WRITE "${WORK}/pick.txt" "list ${panel}.model.dynlist-value-list
click 131 52
click 131 118
attr ${model} title
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/pick.txt" main-window "${WORK}/pick.png")
expect("${OUT}" "dynlist-value-list 6 7250 value=6\n")
expect("${OUT}" "\nhost begin-edit 2\nhost automate 2 0\\.1666667\nhost end-edit 2\nattr ${model} title=6DJ8\nhistory 0 Undo history start\nhistory 1 \\* Model change\nwindow")

# The oversampling popup: the fourth row.
file(WRITE "${WORK}/os-pick.txt" "click 490 23\nclick 490 102\nattr ${os} title\n")
ember(0 "" ui render --input "${WORK}/os-pick.txt" main-window "${WORK}/os-pick.png")
expect("${OUT}" "host automate 1 0\\.75\nhost end-edit 1\nattr ${os} title=4x\n")

# The preset list: the factory bank opens its presets beside it; a pick loads the program as one undo entry.
file(WRITE "${WORK}/preset-pick.txt" "click 301 23
click 301 64
click 440 100
attr ${preset}.name title
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/preset-pick.txt" main-window "${WORK}/preset-pick.png")
if(ERR MATCHES "Infinite loop")
  message(FATAL_ERROR "the preset pick went round a loop of result targets:\n${ERR}")
endif()
expect("${OUT}" "attr ${preset}\\.name title=Vintage Brightness\nhistory 0 Undo history start\nhistory 1 \\* ROM preset activate\n")

# The history list (the current position marked): its first row goes back to the start.
file(WRITE "${WORK}/history-pick.txt" "click 131 52
click 131 118
click 551 52
click 440 75
attr ${model} title
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/history-pick.txt" main-window "${WORK}/history-pick.png")
expect("${OUT}" "host automate 2 0\nattr ${model} title=5842\nhistory 0 \\* Undo history start\nhistory 1 Model change\n")

# A fast drag of the title bar (the pointer leaves the bar between frames) moves the window all the way.
file(WRITE "${WORK}/drag.txt" "drag 100 18 150 120\n")
foreach(window ui:win-settings ui:win-global-settings ui:win-preset-manager)
  ember(0 "" ui render --input "${WORK}/drag.txt" ${window} "${WORK}/drag.png")
  expect("${OUT}" "window ${window} origin=150,120\n")
endforeach()

# Shadows and textures off change the main window's pixels.
ember(0 "" ui render main-window "${WORK}/look.png")
file(MD5 "${WORK}/look.png" look)
foreach(setting ui-shadows ui-textures)
  ember(0 "" ui render --state ui.global-data.${setting}=false main-window "${WORK}/${setting}.png")
  file(MD5 "${WORK}/${setting}.png" changed)
  if(changed STREQUAL look)
    message(FATAL_ERROR "${setting} off leaves the main window as it was")
  endif()
endforeach()

# With hints off the status line stays empty over a knob.
file(WRITE "${WORK}/hint.txt" "move 51 123\nmove 52 124\nattr ui.main-window.window-status title\n")
ember(0 "" ui render --input "${WORK}/hint.txt" main-window "${WORK}/hint.png")
expect("${OUT}" "window-status title=Tube stage voltage\\.\n")
ember(0 "" ui render --state ui.local-data.ui-show-hints=false --input "${WORK}/hint.txt" main-window "${WORK}/hint.png")
expect("${OUT}" "window-status title=\n")
