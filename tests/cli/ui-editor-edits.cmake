# ember ui render's script on the editor with its engine in the same process: edits of the main panel reach the
# host as begin-edit, automate and end-edit calls, undo and redo go through the engine's history, and the
# script reads attributes, lists and the undo history. Host parameters are set as a host sets them.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(2 "usage: ember ui render" ui render --param VParam main-window "${WORK}/x.png")
ember(2 "usage: ember ui render" ui render --param VParam=x main-window "${WORK}/x.png")
if(EMULATOR)
  return()
endif()
ember(1 "no host parameter 'Nothing'" ui render --param Nothing=0.5 main-window "${WORK}/x.png")
ember(1 "lies between 0 and 1" ui render --param VParam=1.5 main-window "${WORK}/x.png")

set(panel "ui.main-window.panel")
set(readout "${panel}.tube.vparam.readout")
# The V Param knob's centre in client pixels; the undo and redo buttons of the history.
set(knob "51 123")
set(undo "529 52")
set(redo "573 52")

# A drag of 4 pixels up with drag precision 0 moves the knob by 0.2 of its range in one edit of host parameter
# 4; undo and redo take it back and forth through the engine, each a single automation.
file(WRITE "${WORK}/drag.txt" "setting drag-precision 0
attr ${readout} title
drag ${knob} 0 -4
attr ${readout} title
history ${panel}.history
click ${undo}
attr ${readout} title
click ${redo}
attr ${readout} title
")
ember(0 "" ui render --input "${WORK}/drag.txt" main-window "${WORK}/drag.png")
string(REGEX REPLACE "\n(host automate 4 0\\.[56][0-9]*\n)+host automate 4 0\\.7\n" "\nhost automate 4 0.7\n" steps "${OUT}")
expect("${steps}" "^attr ${readout} title=-6\\.0
host begin-edit 4
host automate 4 0\\.7
host end-edit 4
attr ${readout} title=-3\\.6
history 0 Undo history start
history 1 \\* V Param change
host automate 4 0\\.5
attr ${readout} title=-6\\.0
host automate 4 0\\.7
attr ${readout} title=-3\\.6
")

# One wheel notch adds the default wheel step; five notches in a row make one undo entry.
file(WRITE "${WORK}/wheel.txt" "wheel ${knob} 1\nhistory ${panel}.history\nwheel ${knob} 4\nhistory ${panel}.history\n")
ember(0 "" ui render --input "${WORK}/wheel.txt" main-window "${WORK}/wheel.png")
expect("${OUT}" "^host begin-edit 4\nhost automate 4 0\\.5316228\nhost end-edit 4\n")
expect("${OUT}" "\nhistory 0 Undo history start\nhistory 1 \\* V Param change\n(host [^\n]*\n)+history 0 Undo history start\nhistory 1 \\* V Param change\nwindow")

# A host's value shows on the panel; a named event runs on the history control like its button.
file(WRITE "${WORK}/host.txt" "attr ${readout} title
event ${panel}.history undo-clicked
attr ${readout} title
")
ember(0 "" ui render --param VParam=0.7 --param 5=0 --input "${WORK}/host.txt" main-window "${WORK}/host.png")
expect("${OUT}" "^attr ${readout} title=-3\\.6\n")
file(WRITE "${WORK}/current.txt" "attr ${panel}.tube.iparam.readout title\n")
ember(0 "" ui render --param 5=0 --input "${WORK}/current.txt" main-window "${WORK}/current.png")
expect("${OUT}" "^attr ${panel}.tube.iparam.readout title=-12\\.0\n")

# Lists: a value list of an enumeration, the preset list's top level, a bank and a list that does not exist.
file(WRITE "${WORK}/lists.txt" "list ${panel}.mode-values
list ${panel}.title.preset.dynlist-presets
list ${panel}.title.preset.dynlist-presets 2
list ${panel}.title.preset.dynlist-presets 9
")
ember(0 "" ui render --input "${WORK}/lists.txt" main-window "${WORK}/lists.png")
expect("${OUT}" "^list ${panel}\\.mode-values 0 Omni\nlist ${panel}\\.mode-values 1 Lvl\\.dep\n")
expect("${OUT}" "\nlist ${panel}\\.title\\.preset\\.dynlist-presets 0 Session Bank\nlist ${panel}\\.title\\.preset\\.dynlist-presets 1 Factory ROM\nlist ${panel}\\.title\\.preset\\.dynlist-presets 0 Default\n")
expect("${OUT}" "\nlist ${panel}\\.title\\.preset\\.dynlist-presets 0 Invalid list identifier 9 \\(unavailable\\)\n")

# Lines that do not read, objects that are not there.
foreach(line "attr ${readout}" "event ${panel}.history undo-clicked index" "list ${panel}.mode-values x"
             "history" "setting drag-precision")
  file(WRITE "${WORK}/bad.txt" "${line}\n")
  ember(1 "Input line 1 does not read" ui render --input "${WORK}/bad.txt" main-window "${WORK}/x.png")
endforeach()
file(WRITE "${WORK}/none.txt" "attr ${panel}.nowhere title\n")
ember(1 "No object 'ui.main-window.panel.nowhere' in the editor" ui render --input "${WORK}/none.txt" main-window "${WORK}/x.png")
file(WRITE "${WORK}/nolist.txt" "list ${panel}.history\n")
ember(1 "is neither a value list nor a dynamic list" ui render --input "${WORK}/nolist.txt" main-window "${WORK}/x.png")
file(WRITE "${WORK}/nohistory.txt" "history ${panel}.mode\n")
ember(1 "is no undo-history control" ui render --input "${WORK}/nohistory.txt" main-window "${WORK}/x.png")

# A click on a knob's readout opens its edit box; the typed value, committed by Return, is one edit of the host
# parameter ("-3" dB of the -12..0 range is 0.75).
file(WRITE "${WORK}/type.txt" "click 51 172\nkey Back\nkey Back\nkey Back\nkey Back\nkey 0xBD\nkey 3\nkey Return
attr ${readout} title\n")
ember(0 "" ui render --input "${WORK}/type.txt" main-window "${WORK}/type.png")
expect("${OUT}" "^host begin-edit 4\nhost automate 4 0\\.75\nhost end-edit 4\nattr ${readout} title=-3\\.0\n")

# While the value is typed, the edit box covers the whole readout (its light field reaches both ends of the
# 60 pixel readout around the click point), not just the typed characters.
find_program(PYTHON3 python3 REQUIRED)
file(WRITE "${WORK}/typing.txt" "click 51 172\nkey 0xBD\nkey 3\n")
ember(0 "" ui render --input "${WORK}/typing.txt" main-window "${WORK}/typing.png")
probe("${WORK}/typing.png" 594 215 24,172=dcd5c1 78,172=dcd5c1 30,168=dcd5c1 75,168=dcd5c1)

# Copy and paste between views of the panel: the "copy" event of a caption puts its whole text on the clipboard,
# mark-up and all, and the "paste" event of the instance name's edit box (a box of one line, its text and the
# empty paragraph the paste adds standing out of it above and below) puts the clipboard in place of the name.
# The V Param caption's one line stands at y -1 in its 12 pixel label, and is copied like any other.
set(box "${panel}.title.instance-name.temp-editbox.readout")
foreach(source tube.caption tube.vparam.caption)
  file(WRITE "${WORK}/paste.txt" "event ${panel}.${source} copy\nclick 174 23\nevent ${box} paste\nkey Return
attr ${panel}.title.instance-name title\n")
  ember(0 "" ui render --input "${WORK}/paste.txt" main-window "${WORK}/paste.png")
  set(paste_${source} "${OUT}")
endforeach()
expect("${paste_tube.caption}" "(^|\n)attr ${panel}\\.title\\.instance-name title=\\[B\\]TUBE\\[/B\\]\n")
expect("${paste_tube.vparam.caption}" "(^|\n)attr ${panel}\\.title\\.instance-name title=V Param\n")
