# ember ui render with pointer input on every button of the main window, as a hand uses them: the pointer over
# a button changes its look, a held button looks pressed in (and unlike the hovered one), and a press released
# away from the button does nothing. The undo and redo buttons look plainly off while there is nothing to undo
# or redo.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
cmake_policy(SET CMP0007 NEW) # a case with nothing to set up ends in an empty item
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

# render(NAME SCRIPT): the main window after the script, as NAME.png; what the host saw stays in OUT.
function(render name script)
  file(WRITE "${WORK}/${name}.txt" "${script}")
  ember(0 "" ui render --input "${WORK}/${name}.txt" main-window "${WORK}/${name}.png")
  set(OUT "${OUT}" PARENT_SCOPE)
endfunction()

# Where the pointer rests between gestures: the panel's bottom edge, over no control.
set(away "590 210")
# NAME|X Y|RECT|SETUP: the button's centre and rectangle, and what makes it usable (undo needs an edit, redo
# an undone one).
set(edit "drag 51 123 0 -20\n")
set(cases "preset|305 23|224,13,162,20|"
          "manage|422 23|390,13,64,20|"
          "oversampling|494 23|474,13,40,20|"
          "settings|549 23|518,13,63,20|"
          "model|131 52|56,42,150,20|"
          "mode|294 52|252,42,84,20|"
          "ab|378 52|352,42,52,20|"
          "copy|434 52|408,42,52,20|"
          "reset|489 52|464,42,50,20|"
          "undo|529 52|518,42,22,20|${edit}"
          "history|551 52|540,42,22,20|"
          "redo|573 52|562,42,22,20|${edit}click 529 52\n")
# Triples for one run of the pixel counter: picture, picture, rectangle.
set(pairs "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 point)
  list(GET case 2 rect)
  list(GET case 3 setup)
  # The pointer rests away first: the first move after a drag's release only ends the drag.
  string(APPEND setup "move ${away}\n")
  render(${name}-plain "${setup}params\n")
  set(before "${OUT}")
  render(${name}-hover "${setup}move ${point}\n")
  render(${name}-held "${setup}press ${point}\n")
  # Pressed, then let go away from the button: the host sees nothing more.
  render(${name}-outside "${setup}press ${point}\nrelease ${away}\nparams\n")
  if(NOT OUT STREQUAL before)
    message(FATAL_ERROR "${name}: a press let go away from the button acted:\n${OUT}\nwithout the press:\n${before}")
  endif()
  foreach(pair plain|hover hover|held plain|held plain|outside)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 a)
    list(GET pair 1 b)
    list(APPEND pairs "${WORK}/${name}-${a}.png" "${WORK}/${name}-${b}.png" ${rect})
  endforeach()
endforeach()

# The A/B button held in state B is pressed in too.
render(ab-b "click 378 52\nmove ${away}\n")
render(ab-b-held "click 378 52\nmove ${away}\npress 378 52\n")
list(APPEND pairs "${WORK}/ab-b.png" "${WORK}/ab-b-held.png" 352,42,52,20)

execute_process(COMMAND "${PYTHON3}" "${TARN_PNG_READER}" differ ${pairs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE counts ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "differ: ${err}")
endif()
string(REGEX REPLACE "\n$" "" counts "${counts}")
string(REPLACE "\n" ";" counts "${counts}")
set(i 0)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^[^|]*" name "${case}")
  list(SUBLIST counts ${i} 4 four)
  math(EXPR i "${i} + 4")
  list(GET four 0 hover)
  list(GET four 1 heldOverHover)
  list(GET four 2 held)
  list(GET four 3 outside)
  if(hover LESS 40 OR held LESS 40 OR heldOverHover LESS 40)
    message(FATAL_ERROR "${name}: of its pixels hover changes ${hover}, holding ${held}, holding against hover "
                        "${heldOverHover} (each at least 40)")
  endif()
  # A button whose release acts, let go outside, looks as if never touched; one whose press opens a list shows
  # it open.
  if(NOT name MATCHES "^(preset|oversampling|model|mode|history)$" AND NOT outside EQUAL 0)
    message(FATAL_ERROR "${name}: a press let go away from the button left ${outside} of its pixels changed")
  endif()
endforeach()
list(GET counts ${i} heldB)
if(heldB LESS 40)
  message(FATAL_ERROR "A/B held in state B changes only ${heldB} of its pixels")
endif()

# Undo and redo: off (nothing to do) against on, at a glance: the icon's brightest pixel.
render(none "move ${away}\n")
foreach(case "undo|518,42,22,20" "redo|562,42,22,20")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 rect)
  foreach(look none ${name}-plain)
    execute_process(COMMAND "${PYTHON3}" "${TARN_PNG_READER}" peak "${WORK}/${look}.png" ${rect}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE value ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "peak ${look}: ${err}")
    endif()
    string(STRIP "${value}" value)
    list(APPEND peaks ${value})
  endforeach()
  list(GET peaks -2 off)
  list(GET peaks -1 on)
  math(EXPR gap "${on} - ${off}")
  if(gap LESS 80)
    message(FATAL_ERROR "${name}: brightest pixel ${on} when usable, ${off} when not (want 80 apart)")
  endif()
endforeach()
