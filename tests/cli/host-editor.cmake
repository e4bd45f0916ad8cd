# ember host-test --editor on the plug-in built beside the tool: its editor opens through the VST 2 entry
# point, is idled for a while and closes. On Linux the editor opens headless (no window to give it); the
# Windows build's window on a screen is checked by test-all.sh under Xvfb.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()

set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(2 "usage: ember host-test" host-test --editor --seconds)
ember(2 "usage: ember host-test" host-test --editor --seconds -1 x.so)
ember(2 "usage: ember host-test" host-test --editor a.so b.so)
ember(1 "" host-test --editor --seconds 0 "${WORK}/missing-library")
if(EMULATOR)
  # Windows need a display, which the emulated tests do not have.
  return()
endif()

ember(0 "" host-test --editor --seconds 0.3 "${PLUGIN}")
# The host's reads of the eleven parameters follow at once; nothing changes them here, so they come once.
string(REPEAT " [01]\\.[0-9]+" 11 values)
expect("${OUT}" "^editor size 594x215\neditor origin headless\nhost params${values}\n")
string(REGEX MATCHALL "host params" reads "${OUT}")
list(LENGTH reads count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the parameters read ${count} times:\n${OUT}")
endif()
expect("${OUT}" "\neditor closed\n$")
