# ember ui render WINDOW and ember ui layout --window WINDOW: the editor description opened as the plug-in
# opens it, joined to an engine instance of the tool, its main window drawn into a headless window. The
# host-state readings switch the notices; scripted input reaches the views through the system input.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
# A settings folder of its own: the colour scheme and window positions the editor reads are the defaults.
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(2 "usage: ember ui render" ui render --scale 0 main-window "${WORK}/x.png")
ember(2 "usage: ember ui render" ui render --state host-offline main-window "${WORK}/x.png")
ember(2 "usage: ember ui render" ui render --input)
ember(2 "usage: ember ui layout" ui layout --window)
ember(2 "usage: ember ui layout" ui layout --window main-window a b)
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  ember(2 "not available in this build" ui render main-window "${WORK}/x.png")
  return()
endif()

ember(1 "No window 'nowhere' in the editor description" ui render nowhere "${WORK}/x.png")
ember(1 "no engine reading 'no-such-reading'" ui render --state no-such-reading=1 main-window "${WORK}/x.png")

# The main window at scale 1: 594 x 215, the notices hidden while the host renders in real time.
ember(0 "" ui render main-window "${WORK}/plain.png")
ember(0 "" ui render --state host-offline=0 main-window "${WORK}/online.png")
ember(0 "" ui render --state host-offline=1 main-window "${WORK}/offline.png")
ember(0 "" ui render --state host-latency-change=1 main-window "${WORK}/latency.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/plain.png" "${WORK}/online.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "a reading of 0 changed the main window")
endif()
foreach(changed offline latency)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/plain.png" "${WORK}/${changed}.png"
                  RESULT_VARIABLE differs)
  if(NOT differs)
    message(FATAL_ERROR "the ${changed} notice did not show")
  endif()
endforeach()
# "Off-Line Render" stands at the right end of the status line, "Latency Changed" left of it; the panel around
# them stays as it was.
probe("${WORK}/plain.png" 594 215 445,188=2C2E1C 297,188=2C2E1C 100,100=363723)
probe("${WORK}/offline.png" 594 215 445,188!=2C2E1C 297,188=2C2E1C 100,100=363723)
probe("${WORK}/latency.png" 594 215 445,188=2C2E1C 297,188!=2C2E1C 100,100=363723)
ember(0 "" ui render --scale 1.25 main-window "${WORK}/scaled.png")
probe("${WORK}/scaled.png" 743 269)

# Click positions: every view with its rectangle in client pixels, the hidden notice without one.
ember(0 "" ui layout --window main-window)
expect("${OUT}" "^window main-window origin=663,432\nui.main-window class=ui:window-drag rect=0,0,594,215 click=297,107\n")
expect("${OUT}" "\nui.main-window.panel.title.settings class=ui:button-base rect=518,13,63,20 click=549,23\n")
expect("${OUT}" "\nui.main-window.panel.offline-render class=ui:frame rect=0,0,0,0 hidden\n")
ember(0 "" ui layout --window main-window --state host-offline=1 ui.main-window.panel.offline-render)
expect("${OUT}" "\nui.main-window.panel.offline-render class=ui:frame rect=438,184,144,20 click=510,194\n")

# The pointer over the settings button puts its hint on the status line; away from it the line is empty
# again. A click runs its command, which asks the window opener for the settings window (a window of its
# own: the main window's picture is not checked).
file(WRITE "${WORK}/hover.txt" "# over the button\nmove 546 23\n")
file(WRITE "${WORK}/away.txt" "move 546 23\nmove 334 120\n")
file(WRITE "${WORK}/click.txt" "click 546 23\n")
file(WRITE "${WORK}/bad.txt" "move 1 1\nclick 546\n")
ember(0 "" ui render --input "${WORK}/hover.txt" main-window "${WORK}/hover.png")
ember(0 "" ui render --input "${WORK}/away.txt" main-window "${WORK}/away.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/plain.png" "${WORK}/hover.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "hovering the settings button showed no hint")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/plain.png" "${WORK}/away.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the hint stayed after the pointer left the button")
endif()
ember(0 "" ui render --input "${WORK}/click.txt" main-window "${WORK}/click.png")
ember(1 "Input line 2 does not read: 'click 546'" ui render --input "${WORK}/bad.txt" main-window "${WORK}/x.png")
ember(1 "Unable to read the input script" ui render --input "${WORK}/none.txt" main-window "${WORK}/x.png")

# The window templates open below the main window as the window opener makes them.
ember(0 "" ui render ui:win-settings "${WORK}/settings.png")
probe("${WORK}/settings.png" 420 344)
ember(0 "" ui render ui:win-error-message "${WORK}/error.png")
probe("${WORK}/error.png" 420 180)

# The settings window's title bar moves it; the move is stored as "winpos-plugin-settings" (the offset from
# the main window, which stands centred on the 1920 x 1080 desktop at 663, 432) and the next opening stands
# where the last one was left, in the settings folder given.
file(WRITE "${WORK}/drag.txt" "drag 100 20 20 5\n")
ember(0 "" ui render --settings "${WORK}/config" ui:win-settings "${WORK}/settings-first.png")
expect("${OUT}" "^window ui:win-settings origin=0,0\n")
ember(0 "" ui render --settings "${WORK}/config" --input "${WORK}/drag.txt" ui:win-settings "${WORK}/settings-dragged.png")
expect("${OUT}" "^window ui:win-settings origin=20,5\n")
file(GLOB_RECURSE stored "${WORK}/config/*/winpos-plugin-settings")
list(LENGTH stored count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no stored position of the settings window: ${stored}")
endif()
ember(0 "" block unpack --expect dstr "${stored}" "${WORK}/winpos.txt")
# The item's text after its length: "-643 -427".
file(READ "${WORK}/winpos.txt" text HEX)
expect("${text}" "2d363433202d343237$")
ember(0 "" ui render --settings "${WORK}/config" ui:win-settings "${WORK}/settings-again.png")
expect("${OUT}" "^window ui:win-settings origin=20,5\n")
