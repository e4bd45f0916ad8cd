# ember ui desc-render of text views (tests/data/ui/textview.xml) with the shipped font and palette: the four
# alignments, mark-up with an inline image, the rule of a separator paragraph reaching across sectors, an
# unavailable paragraph at a third of its opacity and the selected paragraph's band; and ember ui text of an
# edited text, whose selection and caret are its plain picture inverted (red and green XOR 255, blue XOR 64).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")

ember(0 "" desc compile "${DATA}/textview.xml" "${WORK}/textview.desc")
ember(0 "" ui desc-render "${WORK}/textview.desc" main "${WORK}/textview.png")
# The panel; the rule past the first sector column (x 200); the selected row's band: Selection (A27122 at 0.75)
# over the panel; the brightest ink of the unavailable row: PanelText at 0.33 over the panel.
probe("${WORK}/textview.png" 320 216 5,5=1D1F12 200,140=AA7B2D 300,164=805C1D 20,170=805C1D 24,148=626051)
set(PYTHON_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/support/textmarks.py")
# Ink columns of the one-line views (10 to 309): left from the left edge, centred on 160, right 2 pixels in
# from the right edge; the justified lines run from 10 to the view's last column (129).
function(ink top bottom expected)
  execute_process(COMMAND "${PYTHON3}" "${PYTHON_SCRIPT}" ink "${WORK}/textview.png" 0 ${top} 320 ${bottom} 1D1F12
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^ink ${expected}\n")
    message(FATAL_ERROR "rows ${top} to ${bottom}: ${out}, expected ink ${expected}")
  endif()
endfunction()
ink(8 26 "11 37")
ink(26 44 "136 182")
ink(44 62 "272 308")
ink(62 80 "10 129")
ink(80 98 "10 128")

# Selection and caret: three characters selected backwards from the end, the caret at the selection's start.
ember(0 "" ui text --attr text-alignment=left --png "${WORK}/plain.png" "Hello world")
ember(0 "" ui text --attr text-alignment=left --keys "{end}{shift-left}{shift-left}{shift-left}"
      --png "${WORK}/marked.png" "Hello world")
string(REGEX MATCHALL "(caret|selection) [0-9.,]+" marks "${OUT}")
list(LENGTH marks count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected a caret and one selection rectangle:\n${OUT}")
endif()
set(rects "")
foreach(mark IN LISTS marks)
  string(REGEX REPLACE "^[a-z]+ " "" rect "${mark}")
  list(APPEND rects "${rect}")
endforeach()
python(xor "${WORK}/plain.png" "${WORK}/marked.png" ${rects})
