# ember ui desc-layout: a compiled description's views laid out headless. Docking in a 300 x 200 panel, one
# inline row in a content box at (10, 20) of 200 x 100, a child clipped by its parent's inner border, the view
# columns, the sector pieces, the ui-scale and size options, and the usage errors.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/ui")
fresh_work()

ember(2 "usage: ember ui layout" ui)
ember(2 "usage: ember ui desc-layout" ui desc-layout)
ember(2 "usage: ember ui desc-layout" ui desc-layout --scale 0 "${DATA}/layout.desc")
ember(2 "usage: ember ui desc-layout" ui desc-layout --size 300 "${DATA}/layout.desc")
ember(2 "usage: ember ui desc-layout" ui desc-layout --state main "${DATA}/layout.desc")
ember(1 "no view 'nowhere'" ui desc-layout "${DATA}/layout.desc" nowhere)
# ui layout lays out the editor's windows (--window); a description of its own is desc-layout's.
ember(2 "missing --window WINDOW\n.*ember ui desc-layout" ui layout "${DATA}/layout.desc")

function(expect_line path pattern)
  string(REGEX MATCH "(^|\n)${path} [^\n]*" line "${OUT}")
  if(NOT line MATCHES "${pattern}")
    message(FATAL_ERROR "${path}: expected '${pattern}' in '${line}'\nwhole listing:\n${OUT}")
  endif()
endfunction()

function(check_listing compiled)
  ember(0 "" ui desc-layout "${compiled}")
  # Docking: top at y 0 leaves 40 to 200; left at (0, 40); bottom at y 170; right of 20.4 at x 280.
  expect_line("main\\.dock\\.t" "total=\\(0\\.00 0\\.00; 300\\.00 x 40\\.00\\)")
  expect_line("main\\.dock\\.l" "total=\\(0\\.00 40\\.00; 50\\.00 x 60\\.00\\)")
  expect_line("main\\.dock\\.b" "total=\\(50\\.00 170\\.00; 250\\.00 x 30\\.00\\)")
  expect_line("main\\.dock\\.r" "total=\\(280\\.00 40\\.00; 20\\.00 x 130\\.00\\) .* slots=Text\\|\\|Frame_Hover")
  # The row: 80 wide, centred in 200 from x 10; a aligned to the bottom of the row's 20.
  expect_line("main\\.rows\\.a" "total=\\(70\\.00 30\\.00; 30\\.00 x 10\\.00\\) .* dynamic")
  expect_line("main\\.rows\\.b" "total=\\(100\\.00 20\\.00; 50\\.00 x 20\\.00\\) .* opacity=0\\.5000/0\\.5000")
  # Clipped by the parent's inner border of 5; the third child of the root with z-index 7 on its band.
  expect_line("main\\.clip\\.c" "total=\\(180\\.00 240\\.00; 80\\.00 x 60\\.00\\) clip=\\(205\\.00 240\\.00; 55\\.00 x 5\\.00\\) z=302011 decorative")
  expect_line("main\\.clip" "z=301010 opacity")
endfunction()

check_listing("${DATA}/layout.desc")
execute_process(COMMAND ${EMULATOR} "${EMBER}" desc compile "${DATA}/layout.xml" "${WORK}/layout.desc"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  check_listing("${WORK}/layout.desc")
endif()

# One subtree; the clip slot's pieces per sector, in each sector's own pixels.
ember(0 "" ui desc-layout --sectors "${DATA}/layout.desc" main.rows)
if(OUT MATCHES "main\\.dock")
  message(FATAL_ERROR "the listing leaves the named view:\n${OUT}")
endif()
expect_line("main\\.rows\\.b" "sectors=\\[0,0:100 20 28x20\\]\\[1,0:0 20 22x20\\]")

# At ui-scale 1.25 lengths grow and borders round: 10 and 20 become 13 and 25.
ember(0 "" ui desc-layout --scale 1.25 --size 640x480 --state main.rows.a=hover --time 0.1 "${DATA}/layout.desc" main.rows)
expect_line("main\\.rows" "total=\\(13\\.00 25\\.00; 250\\.00 x 125\\.00\\)")

# A state's opacity morph from 0 to 1 over 0.1 s, driven by frames of the render clock: half way at 0.05 s.
ember(0 "" ui desc-layout --state main.rows.h=shown --time 0.05 "${DATA}/layout.desc" main.rows.h)
expect_line("main\\.rows\\.h" "opacity=0\\.5000/0\\.5000")
ember(0 "" ui desc-layout --state main.rows.h=shown --time 0.2 "${DATA}/layout.desc" main.rows.h)
expect_line("main\\.rows\\.h" "opacity=1\\.0000/1\\.0000")
