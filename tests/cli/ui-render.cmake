# ember ui desc-render: a description with pictures from the shipped image sets under the shipped palette,
# rendered headless at UI scales 1 and 1.25: the sector grid, a redraw restored from the cache after an
# invalidation of the dynamic knob, and pixels read back from the PNG.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()


ember(2 "usage: ember ui render" ui render)
ember(2 "usage: ember ui render" ui render --scale 0 main "${WORK}/x.png")
ember(2 "usage: ember ui desc-render" ui desc-render d.desc --invalidate main:1,2 main "${WORK}/x.png")
ember(2 "usage: ember ui desc-render" ui desc-render d.desc --report --window main "${WORK}/x.png")
# The form that took the description as --desc is desc-render's; ui render says so.
ember(2 "ember ui desc-render \\[options\\] DESC VIEW OUT.png" ui render --desc d.desc main "${WORK}/x.png")
if(EMULATOR)
  # The cross build has no PNG writer.
  ember(2 "not available in this build" ui desc-render "${WORK}/none.desc" main "${WORK}/x.png")
  return()
endif()

ember(0 "" desc compile "${DATA}/render.xml" "${WORK}/render.desc")
ember(1 "No root view 'main.knob'" ui desc-render "${WORK}/render.desc" main.knob "${WORK}/x.png")

# Scale 1: 300 x 160 in 3 x 2 sectors; the invalidated knob part comes back from sector (1, 0)'s cache.
ember(0 "" ui desc-render "${WORK}/render.desc" --invalidate main.hot:2,3,10,10 --report main "${WORK}/r1.png")
expect("${OUT}" "^grid 3x2 for 300.0000 x 160.0000\nframe 1: 6 redrawn\n")
expect("${OUT}" "  sector 0,0 full views main main.panel main.strip main.shade main.title main.knobshade main.knob\n")
expect("${OUT}" "frame 2: 1 redrawn\n  sector 1,0 restore 14,53,11,11 views main.hot\n")
# The borderless panel frame in the palette's panel colour at the bottom left; the knobs and the title frame
# drawn over it.
probe("${WORK}/r1.png" 300 160 5,150=363723 295,150=363723 50,80!=363723 170,80!=363723 150,20!=363723)

# Through a window renderer into a headless window: the window's client pixels are the sectors' pixels.
ember(0 "" ui desc-render "${WORK}/render.desc" --invalidate main.hot:2,3,10,10 --window main "${WORK}/r1w.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/r1.png" "${WORK}/r1w.png" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the picture through the window differs from the direct one")
endif()

# Scale 1.25: 375 x 200 in 3 x 2 sectors, the knobs a quarter larger.
ember(0 "" ui desc-render "${WORK}/render.desc" --scale 1.25 --invalidate main.hot:2,3,10,10 --report main "${WORK}/r125.png")
expect("${OUT}" "^grid 3x2 for 375.0000 x 200.0000\n")
expect("${OUT}" "frame 2: 1 redrawn\n  sector 1,0 restore 49,66,11,11 views main.hot\n")
probe("${WORK}/r125.png" 375 200 5,190=363723 62,100!=363723 212,100!=363723 170,80=363723)
