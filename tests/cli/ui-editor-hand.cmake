# ember ui render on the shipped editor, used as a hand uses it: every knob, selector and button of the main
# window reaches exactly its own host parameter (drag, wheel, double-click, typed text, a pick, Reset) and every
# host change exactly its own readout and knob; each knob follows a long drag in small moves, far outside the
# window included; edits that end where they began leave the history and the host alone.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  return()
endif()
set(PYTHON_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/support/hand.py")
set(panel "ui.main-window.panel")

# The seven knobs: host parameter, name, knob centre x (y 123, the readout at y 172), readout and knob rectangle.
set(knobs "4|VParam|51|tube.vparam|16,90,70,74"
          "5|IParam|125|tube.iparam|90,90,70,74"
          "6|EmphLo|215|emphasis.emph-lo|180,90,70,74"
          "7|EmphHi|289|emphasis.emph-hi|254,90,70,74"
          "8|EQLo|379|eq.eq-lo|344,90,70,74"
          "9|EQHi|453|eq.eq-hi|418,90,70,74"
          "10|OutGain|543|output.out-gain|508,90,70,74")
set(readouts "")
foreach(knob IN LISTS knobs)
  string(REPLACE "|" ";" knob "${knob}")
  list(GET knob 3 path)
  string(APPEND readouts "attr ${panel}.${path}.readout title\n")
endforeach()

# The host's calls of a run name no host parameter but the one given.
function(only_index index)
  string(REGEX MATCHALL "host [a-z-]+ [0-9]+" calls "${OUT}")
  foreach(call IN LISTS calls)
    if(NOT call MATCHES " ${index}$")
      message(FATAL_ERROR "a control of host parameter ${index} reached another one: ${call}\n${OUT}")
    endif()
  endforeach()
endfunction()

file(WRITE "${WORK}/readouts.txt" "${readouts}")
ember(0 "" ui render main-window "${WORK}/plain.png")
foreach(knob IN LISTS knobs)
  string(REPLACE "|" ";" knob "${knob}")
  list(GET knob 0 index)
  list(GET knob 1 name)
  list(GET knob 2 x)
  list(GET knob 3 path)
  list(GET knob 4 rect)

  # Drag 4 px up at drag precision 0 (0.2 of the range), one wheel notch, a double-click back to the default,
  # "-3" typed into the readout: each one edit of this knob's host parameter alone. Then, from the host's 0.5
  # at the default precision, 150 px up and 300 px down in moves of 1 to 3 px, flicks far outside the window on
  # the way: one edit whose automation follows every pixel; the readout and the knob show the value.
  python(script "${WORK}/${name}-hand.txt" ${x} 123)
  file(READ "${WORK}/${name}-hand.txt" hand)
  file(WRITE "${WORK}/${name}.txt" "setting drag-precision 0
drag ${x} 123 0 -4
wheel ${x} 123 1
dblclick ${x} 123
click ${x} 172
key Back
key Back
key Back
key Back
key 0xBD
key 3
key Return
params
setting drag-precision 0.8
param ${name} 0.5
attr ${panel} title
${hand}")
  ember(0 "" ui render --input "${WORK}/${name}.txt" main-window "${WORK}/${name}.png")
  only_index(${index})
  string(FIND "${OUT}" "attr ${panel} title=" split)
  string(SUBSTRING "${OUT}" 0 ${split} table)
  string(SUBSTRING "${OUT}" ${split} -1 dragged)
  expect("${table}" "^host begin-edit ${index}\n(host automate ${index} 0\\.[56][0-9]*\n)*host automate ${index} 0\\.7\nhost end-edit ${index}\nhost begin-edit ${index}\nhost automate ${index} 0\\.7316228\nhost end-edit ${index}\nhost automate ${index} 0\\.5\nhost begin-edit ${index}\nhost automate ${index} 0\\.[0-9]+\nhost end-edit ${index}\n")
  expect("${table}" "\nparam ${name} 0\\.[0-9]+ -3\\.0\n")
  file(WRITE "${WORK}/${name}-hand.log" "${dragged}")
  execute_process(COMMAND "${PYTHON3}" "${PYTHON_SCRIPT}" check "${WORK}/${name}-hand.log" ${index} ${name}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE value ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} dragged by hand: ${err}")
  endif()
  string(REGEX MATCH "\nparam ${name} [^ ]+ ([^\n]+)\n" shown "${dragged}")
  set(shown "${CMAKE_MATCH_1}")

  # The host sets that value: its readout and its knob show what the drag showed, no other readout or knob
  # changes.
  ember(0 "" ui render --param ${name}=${value} --input "${WORK}/readouts.txt" main-window "${WORK}/${name}-host.png")
  regions("${WORK}/${name}.png" "${WORK}/${name}-host.png" ${rect}=same)
  set(against_plain "")
  foreach(other IN LISTS knobs)
    string(REPLACE "|" ";" other "${other}")
    list(GET other 1 other_name)
    list(GET other 3 other_path)
    list(GET other 4 other_rect)
    string(REPLACE "." "\\." other_re "${panel}.${other_path}")
    if(other_name STREQUAL name)
      expect("${OUT}" "attr ${other_re}\\.readout title=${shown}\n")
      list(APPEND against_plain ${other_rect}=differ)
    else()
      expect("${OUT}" "attr ${other_re}\\.readout title=(-6\\.0|0\\.0)\n")
      list(APPEND against_plain ${other_rect}=same)
    endif()
  endforeach()
  regions("${WORK}/plain.png" "${WORK}/${name}-host.png" ${against_plain})
endforeach()

# The selectors: a pick from the model and the oversampling lists, a click on the mode; each one edit of its
# own host parameter.
foreach(case "2|click 131 52\nclick 131 118" "1|click 490 23\nclick 490 102" "3|click 294 52")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 index)
  list(GET case 1 lines)
  file(WRITE "${WORK}/selector-${index}.txt" "${lines}\n")
  ember(0 "" ui render --input "${WORK}/selector-${index}.txt" main-window "${WORK}/selector-${index}.png")
  only_index(${index})
  expect("${OUT}" "^host begin-edit ${index}\nhost automate ${index} [0-9.]+\nhost end-edit ${index}\nwindow")
endforeach()

# Reset from a state where every parameter differs from its default: each of the ten the presets hold comes
# back in one automation (the host's bypass switch is no part of them); a second Reset changes nothing.
file(WRITE "${WORK}/reset.txt" "param Bypass 1
param Oversmp 1
param Model 0.5
param Mode 1
param VParam 0.1
param IParam 0.2
param EmphLo 0.3
param EmphHi 0.6
param EQLo 0.8
param EQHi 0.9
param OutGain 0.3
click 489 52
params
history ${panel}.history
click 489 52
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/reset.txt" main-window "${WORK}/reset.png")
string(REGEX MATCHALL "host automate [0-9]+" calls "${OUT}")
list(SORT calls COMPARE NATURAL)
expect("${calls}" "^host automate 1;host automate 2;host automate 3;host automate 4;host automate 5;host automate 6;host automate 7;host automate 8;host automate 9;host automate 10$")
expect("${OUT}" "\nparam Bypass 1 On\nparam Oversmp 0\\.5 2x\nparam Model 0 5842\nparam Mode 0 Omni\nparam VParam 0\\.5 -6\\.0\nparam IParam 0\\.5 -6\\.0\nparam EmphLo 0\\.5 0\\.0\nparam EmphHi 0\\.5 0\\.0\nparam EQLo 0\\.5 0\\.0\nparam EQHi 0\\.5 0\\.0\nparam OutGain 0\\.5 0\\.0\n")
expect("${OUT}" "\nhistory 0 Undo history start\nhistory 1 \\* Master reset\nhistory 0 Undo history start\nhistory 1 \\* Master reset\nwindow")

# Edits that end where they began: a double-click at the default, Reset at the defaults, a press and release
# without a move, a sideways drag, the group reset and a copy into an empty group. The history and the host
# see none of them.
file(WRITE "${WORK}/no-op.txt" "dblclick 51 123
click 489 52
drag 289 123 0 0
drag 453 123 60 0
event ui.param-group-controller reset-group
event ui.param-group-controller copy-group text=B;2
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/no-op.txt" main-window "${WORK}/no-op.png")
expect("${OUT}" "^history 0 \\* Undo history start\nwindow")
# A drag away and back, and a wheel turned there and back: the host follows the gesture, the history keeps
# nothing.
file(WRITE "${WORK}/back.txt" "press 51 123
moveby 0 -10 5
moveby 0 10 5
release
wheel 125 123 2
wheel 125 123 -2
history ${panel}.history
")
ember(0 "" ui render --input "${WORK}/back.txt" main-window "${WORK}/back.png")
expect("${OUT}" "^host begin-edit 4\n(host automate 4 0\\.5[0-9]+\n)+host automate 4 0\\.5\nhost end-edit 4\n")
expect("${OUT}" "\nhistory 0 \\* Undo history start\nwindow")

# At every ui-scale each knob follows a 300 px drag up to its top and a longer one down to its bottom, in a
# window that the knob's own size would have stopped.
foreach(scale 0.8 1 1.25)
  ember(0 "" ui layout --scale ${scale} --window main-window)
  string(REGEX MATCHALL "knob-base class=ui:knob rect=[^ ]+ click=[0-9]+,[0-9]+" found "${OUT}")
  list(LENGTH found count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "${count} knobs at scale ${scale}")
  endif()
  set(script "")
  foreach(knob IN LISTS found)
    string(REGEX MATCH "click=([0-9]+),([0-9]+)" point "${knob}")
    string(APPEND script "drag ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} 0 -300\ndrag ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} 0 700\n")
  endforeach()
  file(WRITE "${WORK}/ends-${scale}.txt" "${script}params\n")
  ember(0 "" ui render --scale ${scale} --input "${WORK}/ends-${scale}.txt" main-window "${WORK}/ends-${scale}.png")
  foreach(index RANGE 4 10)
    expect("${OUT}" "\nhost automate ${index} 1\n(host automate ${index} [0-9.]+\n)*host end-edit ${index}\nhost begin-edit ${index}\n(host automate ${index} [0-9.]+\n)*host automate ${index} 0\nhost end-edit ${index}\n")
  endforeach()
  expect("${OUT}" "\nparam VParam 0 -12\\.0\nparam IParam 0 -12\\.0\nparam EmphLo 0 [^\n]+\nparam EmphHi 0 [^\n]+\nparam EQLo 0 [^\n]+\nparam EQHi 0 [^\n]+\nparam OutGain 0 ")
endforeach()
