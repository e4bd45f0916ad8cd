# The release notes window of the editor description: opened by the settings window's "What's New..." button,
# drawn at the three UI scales, its place stored as "winpos-plugin-whatsnew" after a move, and scrolled: a thumb
# drag and a wheel notch over the text each leave the window as the scroll bar's "scroll" event leaves it at the
# same offset (the held press on the track, whose pages repeat in time, is the end-to-end check's).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  ember(2 "not available in this build" ui render ui:win-whatsnew "${WORK}/x.png")
  return()
endif()

foreach(scale 0.8 1 1.25)
  ember(0 "" ui render --scale ${scale} ui:win-whatsnew "${WORK}/notes-${scale}.png")
endforeach()
probe("${WORK}/notes-0.8.png" 368 264)
probe("${WORK}/notes-1.png" 460 330)
probe("${WORK}/notes-1.25.png" 575 413)

# The button of the settings window opens it.
ember(0 "" ui layout --window ui:win-settings)
expect("${OUT}" "\\.links\\.whats-new class=ui:button-base rect=[0-9,]+ click=88,241\n")
file(MAKE_DIRECTORY "${WORK}/popups")
file(WRITE "${WORK}/open.in" "click 88 241\n")
ember(0 "" ui render --popups "${WORK}/popups" --input "${WORK}/open.in" ui:win-settings "${WORK}/settings.png")
expect("${OUT}" "\npopup [^ ]*\\.whats-new\\.popup-[0-9]+ [^ ]*-ui_win-whatsnew\\.png ")

# Its title bar moves it, and the place is stored under its own name (in the settings folder given).
file(WRITE "${WORK}/move.in" "drag 100 18 30 20\n")
ember(0 "" ui render --settings "${WORK}/config" --input "${WORK}/move.in" ui:win-whatsnew "${WORK}/moved.png")
expect("${OUT}" "window ui:win-whatsnew origin=30,20\n")
file(GLOB_RECURSE stored "${WORK}/config/*/winpos-plugin-whatsnew")
list(LENGTH stored count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no stored position of the release notes window: ${stored}")
endif()

# The notes need scrolling; the list fills less than a 40 px thumb's share of the bar, so the thumb has its
# minimum size. The bar lies between the two 22 px arrows of its 266 px holder and reaches 3 px under each:
# 228 px.
set(LIST ui.main-window.popup.panel.notes.list)
ember(0 "" ui layout --window ui:win-whatsnew)
expect("${OUT}" "\\.notes\\.list\\.scroller-v\\.bar class=ui:scroller-bar rect=422,67,22,228 ")
file(WRITE "${WORK}/ratio.in" "attr ${LIST} ratio-y\n")
ember(0 "" ui render --input "${WORK}/ratio.in" ui:win-whatsnew "${WORK}/ratio.png")
if(NOT OUT MATCHES "ratio-y=(0\\.[0-9]+)\n")
  message(FATAL_ERROR "no ratio of the notes: ${OUT}")
endif()
if(CMAKE_MATCH_1 GREATER_EQUAL 0.147 OR CMAKE_MATCH_1 LESS 0.05)
  message(FATAL_ERROR "the notes show ${CMAKE_MATCH_1} of themselves at once")
endif()

# scrolled(NAME INPUT OFFSET): INPUT leaves the window as the scroll event to OFFSET does, the pointer resting
# on the text in both (two moves: the first after a drag ends the drag's handling of the pointer).
function(scrolled name input offset)
  set(rest "move 220 181\nmove 219 181\n")
  file(WRITE "${WORK}/${name}.in" "${input}${rest}attr ${LIST} offset-y\n")
  ember(0 "" ui render --input "${WORK}/${name}.in" ui:win-whatsnew "${WORK}/${name}.png")
  set(reached "${OUT}")
  file(WRITE "${WORK}/${name}-event.in" "event ${LIST}.scroller-v.bar scroll offset=${offset}\n${rest}")
  ember(0 "" ui render --input "${WORK}/${name}-event.in" ui:win-whatsnew "${WORK}/${name}-event.png")
  same_pixels("${WORK}/${name}.png" "${WORK}/${name}-event.png" "${name}: the window is not scrolled to ${offset}")
  set(REACHED "${reached}" PARENT_SCOPE)
endfunction()

# A 60 px drag of the thumb: 60 / 228 of the content.
scrolled(drag "drag 433 80 0 60\n" 0.263157894737)
expect("${REACHED}" "offset-y=0\\.2632\n")
# The drag and then a notch towards the user over the text: a tenth further.
scrolled(notch "drag 433 80 0 60\nwheel 219 181 -1\n" 0.363157894737)
expect("${REACHED}" "offset-y=0\\.3632\n")
