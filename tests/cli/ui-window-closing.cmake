# ember ui render --input SCRIPT: a script that closes the rendered window (a popup list losing activation, the
# close button of a settings window, the main window's close event) ends the render cleanly: exit 0, a line
# naming the script line, the rest of the script left, and the picture of the window's last painted frame.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
if(EMULATOR)
  return()
endif()

# The popup list closes when it loses activation: the picture is the frame it showed when it opened.
ember(0 "" ui render ui:window-app-popup-list "${WORK}/list-open.png")
file(WRITE "${WORK}/deactivate.in" "event ui.main-window.popup.window-renderer deactivate-window\nmove 10 10\n")
ember(0 "" ui render --input "${WORK}/deactivate.in" ui:window-app-popup-list "${WORK}/list-closed.png")
expect("${OUT}" "^window ui:window-app-popup-list closed at line 1 of the input; the picture is its last frame\n$")
same_pixels("${WORK}/list-open.png" "${WORK}/list-closed.png" "the closed popup list's picture is not its last frame")

# A click on the settings window's close button closes it while the click is handled; the line after it is not
# run, and the picture shows the hint the button gave while hovered.
file(WRITE "${WORK}/close.in" "move 100 100\nclick 394 24\nno-such-line\n")
ember(0 "" ui render --input "${WORK}/close.in" ui:win-settings "${WORK}/settings-closed.png")
expect("${OUT}" "^window ui:win-settings closed at line 2 of the input")
ember(0 "" ui render ui:win-settings "${WORK}/settings-open.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/settings-open.png" "${WORK}/settings-closed.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the closed settings window's picture lacks the hover of its close button")
endif()
probe("${WORK}/settings-closed.png" 420 344)

# The main window's own close event, with popups asked for: none is open, none is written.
file(MAKE_DIRECTORY "${WORK}/popups")
file(WRITE "${WORK}/main.in" "event ui.main-window close-window\n")
ember(0 "" ui render --popups "${WORK}/popups" --input "${WORK}/main.in" main-window "${WORK}/main.png")
expect("${OUT}" "^window main-window closed at line 1 of the input")
probe("${WORK}/main.png" 594 215)
