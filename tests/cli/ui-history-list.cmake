# ember ui render on the shipped editor: the undo history's list marks where the user is. Three knob edits make
# four entries; the list opened by the button between undo and redo shows the current position on the selection
# band, and after an undo, a redo or a pick from the list the next opening marks the new position. A press on
# the button dragged down into the list lights the row under the pointer besides the marked one, and the
# release there picks exactly that row.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
cmake_policy(SET CMP0007 NEW) # the fresh editor's case has nothing to set up
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

set(panel "ui.main-window.panel")
set(history "${panel}.history")
set(select "${history}.button-select")
# The button's centre, and the undo and redo buttons beside it.
set(button "551 52")
set(undo "click 529 52\n")
set(redo "click 573 52\n")
set(edits "drag 52 120 0 -40\ndrag 125 120 0 -40\ndrag 217 120 0 -40\n")
# The list as the default scheme draws it: 288 px wide, 85 high for four rows (19 px apart inside a 4 px frame)
# and 25 for one, its background and the selection band. A row's band is probed in its top margin, left of the
# text.
set(width 288)
set(background 353723)
set(selection 866222)
function(row_probe row colour)
  math(EXPR y "6 + 19 * ${row}")
  set(PROBE "6,${y}=${colour}" PARENT_SCOPE)
endfunction()

# open(NAME SCRIPT POPUP): the script, then a click on the button, which opens its POPUP-th popup; the list's
# picture is ${WORK}/NAME/list.png and what the script printed stays in OUT.
function(open name script popup)
  file(MAKE_DIRECTORY "${WORK}/${name}")
  file(WRITE "${WORK}/${name}.txt"
       "${script}history ${history}\nclick ${button}\nattr ${select}.popup-${popup} selected-item\n")
  ember(0 "" ui render --input "${WORK}/${name}.txt" --popups "${WORK}/${name}" main-window "${WORK}/${name}.png")
  file(GLOB pictures "${WORK}/${name}/*.png")
  list(LENGTH pictures count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${name}: ${count} popup pictures, expected the list's alone")
  endif()
  file(RENAME "${pictures}" "${WORK}/${name}/list.png")
  set(OUT "${OUT}" PARENT_SCOPE)
endfunction()

# CASE|SCRIPT|POSITION|POPUP|ROWS|HEIGHT: after the script the history stands at the position, and the list (the
# button's POPUP-th, ROWS rows in HEIGHT px) marks that row alone.
foreach(case "edits|${edits}|3|1|4|85" "undo|${edits}${undo}|2|1|4|85" "two-undos|${edits}${undo}${undo}|1|1|4|85"
             "redo|${edits}${undo}${undo}${redo}|2|1|4|85" "pick|${edits}click ${button}\nclick 440 95\n|1|2|4|85"
             "pick-start|${edits}click ${button}\nclick 440 75\n|0|2|4|85" "fresh||0|1|1|25")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 script)
  list(GET case 2 position)
  list(GET case 3 popup)
  list(GET case 4 rows)
  list(GET case 5 height)
  open(${name} "${script}" ${popup})
  expect("${OUT}" "(^|\n)history ${position} \\* ")
  expect("${OUT}" "\nattr ${select}\\.popup-${popup} selected-item=${position}\n")
  set(probes "")
  math(EXPR last "${rows} - 1")
  foreach(row RANGE ${last})
    if(row EQUAL position)
      row_probe(${row} ${selection})
    else()
      row_probe(${row} ${background})
    endif()
    list(APPEND probes "${PROBE}")
  endforeach()
  probe("${WORK}/${name}/list.png" ${width} ${height} ${probes})
endforeach()

# Pressed and dragged down onto the second row with the button held: that row is lit (neither background nor
# selection), the current position stays marked; the release picks the lit row.
file(MAKE_DIRECTORY "${WORK}/held")
file(WRITE "${WORK}/held.txt" "${edits}press ${button}\nmoveby 0 41 4\n")
ember(0 "" ui render --input "${WORK}/held.txt" --popups "${WORK}/held" main-window "${WORK}/held.png")
row_probe(1 ${background})
string(REPLACE "=" "!=" lit "${PROBE}")
row_probe(1 ${selection})
string(REPLACE "=" "!=" lit_not_selected "${PROBE}")
row_probe(3 ${selection})
probe("${WORK}/held/01-ui_window-app-popup-list.png" ${width} 85 ${lit} ${lit_not_selected} ${PROBE})
file(WRITE "${WORK}/picked.txt" "${edits}press ${button}\nmoveby 0 41 4\nrelease\nhistory ${history}\n")
ember(0 "" ui render --input "${WORK}/picked.txt" main-window "${WORK}/picked.png")
expect("${OUT}" "\nhistory 1 \\* V Param change\n")
