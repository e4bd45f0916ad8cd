# The templates of view commands and their parameter objects compile, and carry the defaults the commands
# rely on: events and states on the command's own view, events run at once.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/../data/ui")
fresh_work()

# Compiling needs the XML library, which only native builds have.
if(NOT EMULATOR STREQUAL "")
  return()
endif()

ember(0 "" desc compile "${DATA}/view-commands.xml" "${WORK}/view-commands.desc")
ember(0 "" desc dump "${WORK}/view-commands.desc")
expect("${OUT}" "\n  template \"ui:view-command\" \\(ui:view-command\\) [^\n]*run-event-target=\"\\.\"")
expect("${OUT}" "\n  template \"ui:view-command\" [^\n]*is-run-event-bridged=\"false\"")
expect("${OUT}" "\n  template \"ui:view-command\" [^\n]*state-target=\"\\.\"")
expect("${OUT}" "\n  template \"ui:view-command\" [^\n]*toggle-attr-target=\"\\.\"")
expect("${OUT}" "\n  template \"ui:run-event-params\" \\(core:object\\) popup-tag=\"\"\n")
