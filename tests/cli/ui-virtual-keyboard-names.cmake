# ember ui render of the letter keyboard, every key clicked where it is shown: the instance name typed with letters
# (lower case unless CAPS is on), digits, point, minus and the space bar, Bkspace deleting, Tab changing nothing
# where there is no tab group, OK committing and Cancel keeping the name. A key press leaves the edit box its key
# focus (the keyboard is a helper window).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/support/Keyboard.cmake")
if(EMULATOR)
  return()
endif()
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

keyboard_layout(letters ui:virtual-keyboard)
# 26 letters, CAPS, the space bar, the ten digits, point and minus, and the four editing keys.
if(NOT letters_count EQUAL 44)
  message(FATAL_ERROR "a letter keyboard of ${letters_count} keys, not 44")
endif()

# The letter keyboard of the instance name (up to 31 characters of any kind): letters lower case unless CAPS is
# on, the digit keys and the space bar type themselves. The keyboard opens centred under the edit box, which is as
# wide as the name: each case starts from the name "n", typed on the real keyboard.
set(open_name "click 174 23\nwait 0.5\nkey N\nkey Return\nwait 0.5\nclick 174 23")
file(WRITE "${WORK}/open-name.txt" "${open_name}\nwait 0.5\n")
keyboard_origin(main-window "${WORK}/open-name.txt" "${WORK}/origin-settings")
set(letter_cases
    "Q W E R T Y U I O P A S D F G H J K L Z X C V B N M ok" "qwertyuiopasdfghjklzxcvbnm"
    "caps Q W caps E ok" "QWe"
    "7 8 9 4 5 6 1 2 3 point 0 minus ok" "789456123.0-"
    "A space B ok" "a b"
    "X backspace Y ok" "y"
    "X tab Y ok" "xy"
    "Z cancel" "n")
run_cases(main-window "${open_name}" letters "attr ui.main-window.panel.title.instance-name title" ${letter_cases})
list(LENGTH letter_cases length)
set(i 0)
while(i LESS length)
  list(GET letter_cases ${i} keys)
  math(EXPR next "${i} + 1")
  list(GET letter_cases ${next} name)
  math(EXPR c "${i} / 2")
  string(REPLACE "." "\\." pattern "${name}")
  if(NOT CASE_${c} MATCHES "title=${pattern}$")
    message(FATAL_ERROR "the keys '${keys}' on the instance name do not give '${name}':\n${CASE_${c}}")
  endif()
  math(EXPR i "${i} + 2")
endwhile()
