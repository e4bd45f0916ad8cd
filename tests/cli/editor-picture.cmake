# docs/editor.png, the editor the README shows, is what `ember ui render main-window` draws at scale 1 with the
# default settings: the picture is made again whenever the main window changes (the same command, with an empty
# settings folder, writes it).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(EMULATOR)
  # The cross build has neither the PNG writer nor headless windows.
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(0 "" ui render main-window "${WORK}/editor.png")
same_pixels("${CMAKE_CURRENT_LIST_DIR}/../../docs/editor.png" "${WORK}/editor.png"
            "docs/editor.png differs from a fresh render (remake it: XDG_CONFIG_HOME=EMPTY-FOLDER ember ui render main-window docs/editor.png)")
