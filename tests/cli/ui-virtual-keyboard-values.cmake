# ember ui render of the digit keyboard under a knob's value readout, every key clicked where it is shown: a key
# press leaves the edit box its key focus (the keyboard is a helper window); OK commits what the keys typed as one
# edit of the host parameter and Cancel throws it away, the host hearing nothing of it; Bkspace deletes, Tab
# changes nothing where there is no tab group. After Cancel no keyboard is left open.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/support/Keyboard.cmake")
if(EMULATOR)
  return()
endif()
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

keyboard_layout(digital ui:virtual-keyboard-digital)
# Digits, point and minus, and the four editing keys.
if(NOT digital_count EQUAL 16)
  message(FATAL_ERROR "a digit keyboard of ${digital_count} keys, not 16")
endif()

# The digit keyboard of the EQ Low readout (-12 to 12 dB, shown with one decimal; host parameter 8). A case that
# commits is one edit of the host parameter; Cancel reaches the host not at all.
set(open_eq "click 379 172")
file(WRITE "${WORK}/open-eq.txt" "${open_eq}\nwait 0.5\n")
keyboard_origin(main-window "${WORK}/open-eq.txt" "${WORK}/origin-settings")
set(digit_cases
    "7 ok" 7.0
    "8 ok" 8.0
    "9 ok" 9.0
    "4 ok" 4.0
    "5 ok" 5.0
    "6 ok" 6.0
    "1 ok" 1.0
    "2 ok" 2.0
    "3 ok" 3.0
    "0 ok" 0.0
    "minus 4 point 5 ok" -4.5
    "1 backspace 2 ok" 2.0
    "1 tab 1 ok" 11.0
    "5 cancel" 11.0)
run_cases(main-window "${open_eq}" digital "attr ui.main-window.panel.eq.eq-lo.readout title" ${digit_cases})
list(LENGTH digit_cases length)
set(i 0)
while(i LESS length)
  list(GET digit_cases ${i} keys)
  math(EXPR next "${i} + 1")
  list(GET digit_cases ${next} value)
  math(EXPR c "${i} / 2")
  set(case "${CASE_${c}}")
  string(REPLACE "." "\\." pattern "${value}")
  if(NOT case MATCHES "\nparam EQLo [-0-9.e]+ ${pattern}\n" OR NOT case MATCHES "title=${pattern}$")
    message(FATAL_ERROR "the keys '${keys}' on the EQ Low readout do not give ${value}:\n${case}")
  endif()
  if(keys MATCHES "cancel")
    if(case MATCHES "host [a-z-]+ 8[ \n]")
      message(FATAL_ERROR "Cancel on the EQ Low readout reached the host:\n${case}")
    endif()
  elseif(NOT case MATCHES "host begin-edit 8\nhost automate 8 [-0-9.e]+\nhost end-edit 8\n")
    message(FATAL_ERROR "the keys '${keys}' on the EQ Low readout are not one edit of the host parameter:\n${case}")
  endif()
  math(EXPR i "${i} + 2")
endwhile()
