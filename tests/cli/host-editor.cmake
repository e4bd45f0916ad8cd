# ember host-test --editor on the plug-in built beside the tool: its editor opens through the VST 2 entry
# point, is idled for a while and closes. On Linux the editor opens headless (no window to give it); the
# Windows build's window on a screen is checked by test-all.sh under Xvfb.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()

get_filename_component(tools_dir "${EMBER}" DIRECTORY)
get_filename_component(build_dir "${tools_dir}" DIRECTORY)
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(2 "usage: ember host-test" host-test --editor --seconds)
ember(2 "usage: ember host-test" host-test --editor --seconds -1 x.so)
ember(2 "usage: ember host-test" host-test --editor a.so b.so)
ember(1 "" host-test --editor --seconds 0 "${WORK}/missing-library")
if(EMULATOR)
  # Windows need a display, which the emulated tests do not have.
  return()
endif()

ember(0 "" host-test --editor --seconds 0.3 "${build_dir}/Emberline.so")
expect("${OUT}" "^editor size 594x215\neditor origin headless\n")
expect("${OUT}" "\neditor closed\n$")
