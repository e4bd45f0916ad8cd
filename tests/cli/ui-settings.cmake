# The settings windows of the editor description, opened as the main window's buttons open them: the selector
# rows store what the user clicks in the settings items (read back from the settings folder as blocks), the
# stored colour scheme recolours the main window, and a precision setting given on the command line moves its
# slider's thumb.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
# The editor stores its settings in the folder given (without one, in a scratch folder of its own).
set(SETTINGS --settings "${WORK}/config")
set(STORE "${WORK}/config/Tarnwell/Audio Plug-Ins")
if(EMULATOR)
  ember(2 "not available in this build" ui render ${SETTINGS} ui:win-settings "${WORK}/x.png")
  return()
endif()

# stored(ITEM TEXT): the item of the settings folder is one text block holding TEXT.
function(stored item text)
  ember(0 "" block unpack --expect dstr "${STORE}/${item}" "${WORK}/item")
  file(READ "${WORK}/item" content OFFSET 4)
  if(NOT content STREQUAL "${text}")
    message(FATAL_ERROR "item ${item} holds '${content}', expected '${text}'")
  endif()
endfunction()

ember(1 "No setting 'ui.global-data.no-such'" ui render ${SETTINGS} --state ui.global-data.no-such=1 ui:win-global-settings
      "${WORK}/x.png")

# Both windows at the three UI scales, and where their buttons stand.
foreach(scale 0.8 1 1.25)
  ember(0 "" ui render ${SETTINGS} --scale ${scale} ui:win-settings "${WORK}/settings-${scale}.png")
  ember(0 "" ui render ${SETTINGS} --scale ${scale} ui:win-global-settings "${WORK}/global-${scale}.png")
endforeach()
probe("${WORK}/settings-1.png" 420 344)
probe("${WORK}/global-1.png" 440 362)
probe("${WORK}/settings-1.25.png" 525 430)
ember(0 "" ui layout ${SETTINGS} --window ui:win-settings)
expect("${OUT}" "\\.color-scheme\\.selector\\.button3 class=ui:button-base rect=[0-9,]+ click=270,64\n")
expect("${OUT}" "\\.ui-scale\\.ui-scale-selector\\.button2 class=ui:button-base rect=[0-9,]+ click=311,95\n")
ember(0 "" ui layout ${SETTINGS} --window ui:win-global-settings)
expect("${OUT}" "\\.selector-oversampling\\.button1 class=ui:button-base rect=[0-9,]+ click=268,61\n")
expect("${OUT}" "\\.drag\\.slider class=ui:control-surface rect=206,108,216,25 ")

# Nothing is stored until the user clicks.
if(EXISTS "${STORE}")
  message(FATAL_ERROR "opening the settings windows stored settings")
endif()

# "125%" and "Blue" in the settings window, "2X" in the global settings window.
ember(0 "" ui render ${SETTINGS} main-window "${WORK}/main-before.png")
file(WRITE "${WORK}/settings.in" "click 311 95\nclick 270 64\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/settings.in" ui:win-settings "${WORK}/clicked.png")
file(WRITE "${WORK}/global.in" "click 268 61\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/global.in" ui:win-global-settings "${WORK}/clicked-global.png")
stored("Emberline/ui-scale" "1.2500")
stored("Emberline/ui-color-scheme" "Blue")
stored("oversampling-level" "0")

# The on/off settings: a click on a box (or its text) stores the other value, a second click the first again.
file(WRITE "${WORK}/toggle.in" "click 120 228\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/toggle.in" ui:win-global-settings "${WORK}/toggled.png")
stored("tablet-mode" "true")
file(WRITE "${WORK}/toggle.in" "click 170 228\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/toggle.in" ui:win-global-settings "${WORK}/toggled.png")
stored("tablet-mode" "false")
file(WRITE "${WORK}/toggle.in" "click 170 282\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/toggle.in" ui:win-settings "${WORK}/toggled.png")
stored("Emberline/ui-show-hints" "false")

# The next editor opens in the stored scheme: the main window is recoloured.
ember(0 "" ui render ${SETTINGS} main-window "${WORK}/main-after.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/main-before.png" "${WORK}/main-after.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the stored colour scheme did not recolour the main window")
endif()

# A precision setting given on the command line is stored and moves its slider's thumb; the default leaves
# the window as it was.
ember(0 "" ui render ${SETTINGS} ui:win-global-settings "${WORK}/precision-default.png")
ember(0 "" ui render ${SETTINGS} --state ui.global-data.drag-precision=0.8 ui:win-global-settings "${WORK}/precision-0.8.png")
stored("drag-precision" "0.8")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/precision-default.png" "${WORK}/precision-0.8.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "storing the default precision changed the window")
endif()
ember(0 "" ui render ${SETTINGS} --state ui.global-data.drag-precision=0.2 ui:win-global-settings "${WORK}/precision-0.2.png")
stored("drag-precision" "0.2")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/precision-default.png" "${WORK}/precision-0.2.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the drag precision 0.2 left the thumb where 0.8 puts it")
endif()

# The drag precision slider: 216 px wide, its thumb 20 px in from either end, so that the setting runs over
# 176 px; the default 0.8 puts the thumb's centre at x 366. A drag by +20 px adds 20 / 176, a Shift drag
# 0.2581989 times that (the default Shift precision), a wheel notch 0.0316228 (the default wheel precision),
# and a double-click on the thumb stores the default again. Stored settings keep four decimals.
# precision(SCRIPT EXPECTED): from the default, the script's input leaves the drag precision at EXPECTED.
function(precision script expected)
  file(REMOVE_RECURSE "${WORK}/config")
  file(WRITE "${WORK}/slider.in" "${script}")
  ember(0 "" ui render ${SETTINGS} --input "${WORK}/slider.in" ui:win-global-settings "${WORK}/slider.png")
  stored("drag-precision" "${expected}")
endfunction()
precision("drag 366 120 20 0\n" "0.9136")
precision("drag 366 120 20 0 shift\n" "0.8293")
precision("wheel 366 120 1\n" "0.8316")
precision("wheel 366 120 1 shift\n" "0.8082")
precision("drag 366 120 20 0\ndblclick 386 120\n" "0.8")
# The thumb stands where the stored setting puts it: after the drag the window equals one opened with that
# setting and the pointer moved onto the thumb, where the drag left it.
file(REMOVE_RECURSE "${WORK}/config")
file(WRITE "${WORK}/slider.in" "drag 366 120 20 0\n")
ember(0 "" ui render ${SETTINGS} --input "${WORK}/slider.in" ui:win-global-settings "${WORK}/dragged.png")
file(REMOVE_RECURSE "${WORK}/config")
file(WRITE "${WORK}/hover.in" "move 386 120\n")
ember(0 "" ui render ${SETTINGS} --state ui.global-data.drag-precision=0.9136 --input "${WORK}/hover.in" ui:win-global-settings
      "${WORK}/opened.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/dragged.png" "${WORK}/opened.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the dragged thumb stands elsewhere than the stored setting puts it")
endif()
