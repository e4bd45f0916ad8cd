# ember ui render of the editor's own popup list and keyboards: the shipped description with a menu list added
# under "ui", each window made from its template as the window opener makes it, at the three UI scales. The
# list is as high as its items, marks the chosen row in the selection colour and dims an unavailable row; the
# keyboards hold their keys.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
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

foreach(keyboard virtual-keyboard virtual-keyboard-digital)
  ember(0 "" ui layout --editor "${WORK}/editor.desc" --window ui:${keyboard})
  set(${keyboard} "${OUT}")
  ember(0 "" ui render --editor "${WORK}/editor.desc" ui:${keyboard} "${WORK}/${keyboard}.png")
endforeach()
# Keys of 26 x 24, the editing keys 75 wide, the space 140; the digital keyboard has no letters.
expect("${virtual-keyboard}" "popup.main.alpha.key-Q class=ui:button-base rect=[0-9]+,[0-9]+,26,24 ")
expect("${virtual-keyboard}" "popup.main.alpha.space class=ui:button-base rect=[0-9]+,[0-9]+,140,24 ")
expect("${virtual-keyboard}" "popup.main.alpha.caps class=ui:button-base rect=[0-9]+,[0-9]+,52,24 ")
expect("${virtual-keyboard}" "popup.main.special.ok class=ui:button-base rect=[0-9]+,[0-9]+,75,24 ")
expect("${virtual-keyboard-digital}" "popup.main.digits.key-minus class=ui:button-base rect=[0-9]+,[0-9]+,26,24 ")
if("${virtual-keyboard-digital}" MATCHES "alpha")
  message(FATAL_ERROR "the digital keyboard has letters:\n${virtual-keyboard-digital}")
endif()
