# ember ui render --editor with a description of one control surface per mode (tests/data/ui/control-surfaces.xml):
# the x-y editor, the simple-xy curve, the zoomable surface in a scrolled view, vertical sliders with their
# hairline rulers and a horizontal slider, drawn in their colours, before and after a click that selects a
# point and a selection area over the curve.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")
find_program(PYTHON3 python3 REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()

ember(0 "" desc compile "${DATA}/control-surfaces.xml" "${WORK}/cs.desc")
ember(0 "" ui render --editor "${WORK}/cs.desc" main-window "${WORK}/before.png")
# The graph background, a band point in its amber, the slider thumbs in theirs; no ring beside the point.
probe("${WORK}/before.png" 640 420 100,100=242617 147,55!=242617 152,55=242617 342,100=242617 370,290=E8A33A
      557,362=E8A33A)

# A click on the middle band selects it (its current-point ring); an area dragged over the curve's first two
# points selects them (their rings).
file(WRITE "${WORK}/gestures.txt" "click 147 55\ndrag 340 20 140 110\n")
ember(0 "" ui render --editor "${WORK}/cs.desc" --input "${WORK}/gestures.txt" main-window "${WORK}/after.png")
probe("${WORK}/after.png" 640 420 100,100=242617 152,55!=242617 342,100!=242617 557,362=E8A33A)
