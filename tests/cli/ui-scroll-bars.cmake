# Scroll bars and rulers as a user meets them, headless: the preset manager's preset list with a bank of 30
# presets scrolls under the wheel over the list, its arrows step once per click and repeat while held (and stop
# when the button is let go outside them), its thumb follows a drag, also one that leaves the window, and with
# 3 presets the bar is not there at all; a wheel over a list leaves the thumb unlit unless the pointer is on it;
# at 80 % and 125 % a thumb drag out of the window puts the pointer back on the thumb; a message longer than the
# error window's box scrolls; the precision sliders of the global settings show their rulers' hairlines at the
# track's edges.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()

set(pm ui.main-window.popup)
set(LIST ${pm}.c.presets.frame.list)
ember(0 "" ui layout --window ui:win-preset-manager)
foreach(view banks.buttons.add presets.buttons.add)
  if(NOT OUT MATCHES "\n${pm}\\.c\\.${view} [^\n]* click=([0-9]+),([0-9]+)\n")
    message(FATAL_ERROR "no click position of ${view}:\n${OUT}")
  endif()
  string(REPLACE "." "_" var "${view}")
  set(${var} "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()
# The list holds its bar at its right edge, the arrows at the bar's ends; the bar reaches 3 px under each arrow.
expect("${OUT}" "\n${LIST} class=ui:textview rect=264,66,428,166 ")
set(barX 681)
set(prev "${barX} 77")
set(next "${barX} 221")

# A new bank and its first three presets: the list fits, the bar takes no room and shows nothing.
set(script "click ${banks_buttons_add}\nkey Return\n")
foreach(i RANGE 1 3)
  string(APPEND script "click ${presets_buttons_add}\nkey Return\n")
endforeach()
string(APPEND script "attr ${LIST} scroller-width\nattr ${LIST} ratio-y\n")
file(WRITE "${WORK}/three.in" "${script}")
# Each run starts from settings of its own: the banks a run makes are stored.
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-three")
ember(0 "" ui render --input "${WORK}/three.in" ui:win-preset-manager "${WORK}/three.png")
expect("${OUT}" "attr ${LIST} scroller-width=0(\\.0+)?\nattr ${LIST} ratio-y=1\\.0000\n")

# 27 more: the bar is there, and the list shows the selected last preset at its end.
foreach(i RANGE 4 30)
  string(APPEND script "click ${presets_buttons_add}\nkey Return\n")
endforeach()
string(APPEND script "attr ${LIST} scroller-width\nattr ${LIST} ratio-y\nattr ${LIST} offset-y\n")
file(WRITE "${WORK}/thirty.in" "${script}")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-thirty")
ember(0 "" ui render --input "${WORK}/thirty.in" ui:win-preset-manager "${WORK}/thirty.png")
expect("${OUT}" "attr ${LIST} scroller-width=22(\\.0+)?\nattr ${LIST} ratio-y=0\\.2757\nattr ${LIST} offset-y=0\\.7243\n")

# Each gesture from the top of the list, the offsets read after it; all in one run.
set(at "attr ${LIST} offset-y\n")
set(gestures "")
set(expected "")
function(gesture name lines offsets)
  set(gestures "${gestures}# ${name}\nevent ${LIST}.scroller-v.bar scroll offset=0\n${lines}" PARENT_SCOPE)
  list(APPEND expected ${offsets})
  set(expected "${expected}" PARENT_SCOPE)
endfunction()
# The wheel over the text: a notch towards the user moves down a tenth of the list, one away moves back.
gesture(wheel "wheel 400 150 -1\n${at}wheel 400 150 -2\n${at}wheel 400 150 1\n${at}" "0.1000;0.3000;0.2000")
# A click on an arrow steps a tenth of the list; the up arrow at the top does nothing.
gesture(arrows "click ${next}\n${at}click ${next}\n${at}click ${prev}\n${at}click ${prev}\n${at}click ${prev}\n${at}"
        "0.1000;0.2000;0.1000;0.0000;0.0000")
# Held, the arrow steps at once, waits about a quarter of a second and then repeats about 16 times a second
# until the release; the list stops at its end.
gesture(hold "press ${next}\n${at}wait 0.2\n${at}wait 0.3\n${at}release ${next}\n${at}wait 0.5\n${at}press ${next}\nwait 2\nrelease ${next}\n${at}"
        "0.1000;0.1000;0.5000;0.5000;0.5000;0.7243")
# Let go outside the arrow, the repetition ends as well.
gesture(cancel "press ${next}\nwait 0.4\nmove 400 150\nrelease 400 150\n${at}wait 0.5\n${at}" "0.4000;0.4000")
# The thumb follows a drag: 40 px of the bar's 128 (its 122 px between the arrows and 3 px under each). A long
# drag leaves the window and stops at the end; back up and out of the window again it stops at the top; a drag
# that wanders sideways out of the window still moves the thumb along the bar only.
gesture(drag "drag ${barX} 100 0 40\n${at}" "0.3125")
gesture(long "drag ${barX} 100 0 400\n${at}drag ${barX} 190 0 -600\n${at}drag ${barX} 100 -300 40\n${at}"
        "0.7243;0.0000;0.3125")
# (The pointer comes to rest on the title in the end, so that the pictures compare.)
set(rest "move 300 20\nmove 301 20\n")
file(WRITE "${WORK}/gestures.in" "${script}${gestures}${rest}")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-gestures")
ember(0 "" ui render --input "${WORK}/gestures.in" ui:win-preset-manager "${WORK}/gestures.png")
string(REGEX MATCHALL "attr ${LIST} offset-y=[0-9.]*" got "${OUT}")
string(REPLACE "attr ${LIST} offset-y=" "" got "${got}")
# (The first is the one the 30 presets leave.)
list(SUBLIST got 1 -1 got)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "the list's offsets after the gestures are\n  ${got}\nexpected\n  ${expected}")
endif()
# The thumb stands where a plain drag to the same offset puts it.
file(WRITE "${WORK}/drag.in" "${script}event ${LIST}.scroller-v.bar scroll offset=0\ndrag ${barX} 100 0 40\n${rest}")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-drag")
ember(0 "" ui render --input "${WORK}/drag.in" ui:win-preset-manager "${WORK}/drag.png")
same_pixels("${WORK}/drag.png" "${WORK}/gestures.png" "the thumb is not where a short drag to the same offset puts it")

# A wheel over a list hands the bar the pointer as the bar sees it: near the list's left edge, where the list's
# own point would lie on the bar's thumb, the thumb is left as a wheel elsewhere leaves it.
foreach(case "whatsnew|ui:win-whatsnew|# the release notes\n|26 80|200 80"
             "presets|ui:win-preset-manager|${script}event ${LIST}.scroller-v.bar scroll offset=0\n|270 96|400 96")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 window)
  list(GET case 2 before)
  foreach(side 3 4)
    list(GET case ${side} point)
    file(WRITE "${WORK}/${name}-${side}.in"
         "${before}move ${point}\nwheel ${point} -1\nmove 200 200\n")
    set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-${name}-${side}")
    ember(0 "" ui render --input "${WORK}/${name}-${side}.in" ${window} "${WORK}/${name}-${side}.png")
  endforeach()
  same_pixels("${WORK}/${name}-3.png" "${WORK}/${name}-4.png" "a wheel near the left edge of ${window}'s list lights the thumb")
endforeach()

# At every scale (the thumb's 40 px minimum is not scaled, so the thumb is drawn longer than the range at 80 %
# and 100 % and not at 125 %) a drag of the thumb far out of the window puts the pointer back on the thumb: the
# window looks as with the pointer moved onto the thumb.
foreach(scale 0.8 1.25)
  ember(0 "" ui layout --scale ${scale} --window ui:win-preset-manager)
  foreach(view banks.buttons.add presets.buttons.add presets.frame.list)
    if(NOT OUT MATCHES "\n${pm}\\.c\\.${view} [^\n]* rect=([0-9.]+),([0-9.]+),([0-9.]+),([0-9.]+) click=([0-9]+),([0-9]+)\n")
      message(FATAL_ERROR "no place of ${view} at ${scale}:\n${OUT}")
    endif()
    string(REPLACE "." "_" var "${view}")
    set(${var} "${CMAKE_MATCH_5} ${CMAKE_MATCH_6}")
    set(${var}_rect ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  endforeach()
  list(GET presets_frame_list_rect 0 lx)
  list(GET presets_frame_list_rect 1 ly)
  list(GET presets_frame_list_rect 2 lw)
  list(GET presets_frame_list_rect 3 lh)
  math(EXPR x "${lx} + ${lw} - 8")
  math(EXPR from "${ly} + ${lh} - 40")
  math(EXPR on "${ly} + 40")
  set(bank "click ${banks_buttons_add}\nkey Return\n")
  foreach(i RANGE 1 30)
    string(APPEND bank "click ${presets_buttons_add}\nkey Return\n")
  endforeach()
  foreach(case "out|# the pointer where the drag left it\n" "on|move ${x} ${on}\n")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 after)
    file(WRITE "${WORK}/thumb-${name}.in" "${bank}drag ${x} ${from} 0 -600\n${after}attr ${LIST} offset-y\n")
    set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config-thumb-${scale}-${name}")
    ember(0 "" ui render --scale ${scale} --input "${WORK}/thumb-${name}.in" ui:win-preset-manager
          "${WORK}/thumb-${scale}-${name}.png")
    expect("${OUT}" "attr ${LIST} offset-y=0\\.0000\n")
  endforeach()
  same_pixels("${WORK}/thumb-${scale}-out.png" "${WORK}/thumb-${scale}-on.png"
              "at ${scale} the thumb's drag does not put the pointer back on the thumb")
endforeach()

set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

# The error window: a message longer than its box gets the vertical bar and scrolls under the wheel and the
# arrows; wrapped text needs no horizontal bar.
set(MSG ui.main-window.popup.body.message)
string(REPEAT "A sentence of a long explanation that goes on. " 14 message)
file(WRITE "${WORK}/message.in" "attr ${MSG} scroller-width\nattr ${MSG} scroller-height\nattr ${MSG} offset-y
wheel 200 80 -1\nattr ${MSG} offset-y\nclick 395 53\nattr ${MSG} offset-y\n")
ember(0 "" ui render --attr "title-message=${message}" --input "${WORK}/message.in" ui:win-error-message
      "${WORK}/message.png")
expect("${OUT}" "attr ${MSG} scroller-width=22(\\.0+)?\nattr ${MSG} scroller-height=0(\\.0+)?\nattr ${MSG} offset-y=\n")
expect("${OUT}" "\nattr ${MSG} offset-y=0\\.1000\nattr ${MSG} offset-y=0\\.0000\n")
file(WRITE "${WORK}/short.in" "attr ${MSG} scroller-width\n")
ember(0 "" ui render --attr "title-message=Short." --input "${WORK}/short.in" ui:win-error-message "${WORK}/short.png")
expect("${OUT}" "attr ${MSG} scroller-width=0(\\.0+)?\n")

# The precision sliders: a ruler on either side of the overlay centred on each thumb, its hairlines at the
# top and bottom edge of the track (the edge lines of its range), drawn from the ruled view's edge outward.
ember(0 "" ui layout --window ui:win-global-settings)
expect("${OUT}" "\n${pm}\\.panel\\.wheel\\.slider\\.hairlines\\.ruler1 class=ui:ruler rect=226,142,10,25 ")
expect("${OUT}" "\n${pm}\\.panel\\.wheel\\.slider\\.hairlines\\.ruler2 class=ui:ruler rect=392,142,9\\.5,25 ")
ember(0 "" ui render ui:win-global-settings "${WORK}/rulers.png")
probe("${WORK}/rulers.png" 440 362 235,142=EFE7D2 235,166=EFE7D2 235,143!=EFE7D2 392,142=EFE7D2 392,166=EFE7D2
      287,108=EFE7D2 287,132=EFE7D2)
