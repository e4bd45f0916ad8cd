# Legibility of the shipped colour schemes: every text colour against the colours it is drawn on, in every
# state, read from the palette sources, and the rows of the description's lists as they are drawn (text on the
# hover band, selected text on the selection band over the list's surface, the bands apart from each other);
# tools/gfxc/palette_contrast.py prints each scheme's lowest ratio.
find_program(PYTHON3 python3 REQUIRED)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
execute_process(COMMAND "${PYTHON3}" "${root}/tools/gfxc/palette_contrast.py" "${root}/Gfx/Palettes"
                        "${root}/Gfx/UserInterface.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "text colours below 4.5:1, list bands alike, or text colours unpaired:\n${err}")
endif()
