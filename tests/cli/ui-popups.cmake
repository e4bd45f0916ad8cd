# ember ui render of the editor's own popup list: the shipped description with a menu list added under "ui",
# the window made from its template as the window opener makes it, at the three UI scales. The list is as high
# as its items and marks the chosen row in the selection colour.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

file(READ "${CMAKE_CURRENT_LIST_DIR}/../../Gfx/UserInterface.xml" editor)
set(menu [[<ui:value-list-manual name="menu" add-empty-value="false" is-add-manual-items="false" separator-char="">
      <ui:textview-p content="Warm Glow"/>
      <ui:textview-p content="Crisp Drive"/>
      <ui:textview-p content="[N/A]Missing Bank"/>
      <ui:textview-p content="Tape Saturation"/>
    </ui:value-list-manual>
    <ui:window-shared-data name="window-shared-data"]])
string(REPLACE [[<ui:window-shared-data name="window-shared-data"]] "${menu}" editor "${editor}")
file(WRITE "${WORK}/editor.xml" "${editor}")
ember(0 "" desc compile "${WORK}/editor.xml" "${WORK}/editor.desc")

# Four rows of the base font (17 units) with 3 units between them, the list's and the window's borders of 4
# units; row 1 chosen.
ember(0 "" ui layout --editor "${WORK}/editor.desc" --attr popup-text-source=ui.menu --attr selected-item=1
      --window ui:window-app-popup-list)
expect("${OUT}" "ui.main-window.popup.list class=ui:textview rect=4,4,[0-9]+,77 ")
ember(0 "" ui render --editor "${WORK}/editor.desc" --attr popup-text-source=ui.menu --attr selected-item=1
      ui:window-app-popup-list "${WORK}/popup.png")
# The chosen row's band (Selection over the window's fill) at both ends of the row; the first row without.
probe("${WORK}/popup.png" 134 85 6,30=866222 126,30=866222 6,12=353723 126,12=353723)
foreach(scale 0.8 1.25)
  ember(0 "" ui render --scale ${scale} --editor "${WORK}/editor.desc" --attr popup-text-source=ui.menu
        --attr selected-item=1 ui:window-app-popup-list "${WORK}/popup-${scale}.png")
endforeach()

