# ember ui render --editor with a description of one control surface per mode (tests/data/ui/control-surfaces.xml):
# the x-y editor, the simple-xy curve, the zoomable surface in a scrolled view, vertical sliders with their
# hairline rulers and a horizontal slider, drawn in their colours, before and after a click that selects a
# point and a selection area over the curve, and after drags of two slider thumbs.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()

ember(0 "" desc compile "${DATA}/control-surfaces.xml" "${WORK}/cs.desc")
ember(0 "" ui render --editor "${WORK}/cs.desc" main-window "${WORK}/before.png")
# The graph background (clear of the segments, stroked three pixels wide), a band point in its amber, the
# slider thumbs in theirs; no ring beside the point; the first vertical slider's ruler ticks the top of its
# track beside it.
probe("${WORK}/before.png" 640 420 100,160=242617 147,55!=242617 152,55=242617 342,100=242617 370,290=E8A33A
      557,362=E8A33A 360,230!=363723 360,226=363723)

# A click on the middle band selects it (its current-point ring); an area dragged over the curve's first two
# points selects them (their rings).
file(WRITE "${WORK}/gestures.txt" "click 147 55\ndrag 340 20 140 110\n")
ember(0 "" ui render --editor "${WORK}/cs.desc" --input "${WORK}/gestures.txt" main-window "${WORK}/after.png")
probe("${WORK}/after.png" 640 420 100,160=242617 152,55!=242617 342,100!=242617 557,362=E8A33A)

# The thumbs follow the pointer through their hairline views: the horizontal one 100 pixels to the left (0.8 less
# 100 of the track's 260 pixels), the first vertical one 40 pixels up.
file(WRITE "${WORK}/sliders.txt" "drag 557 362 -100 0\ndrag 370 290 0 -40\nattr ui.main-window.horizontal.group.ui-param-x shared-attribute-value\n")
ember(0 "" ui render --editor "${WORK}/cs.desc" --input "${WORK}/sliders.txt" main-window "${WORK}/sliders.png")
expect("${OUT}" "shared-attribute-value=0\\.4154")
probe("${WORK}/sliders.png" 640 420 458,362=E8A33A 557,362!=E8A33A 370,246=E1A347 370,290!=E8A33A)
