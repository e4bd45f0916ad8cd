# ember ui list: the items of a list of the editor tree, one line each (index, unavailable, value, text): value
# lists of the settings windows, reached by opening their window template, and, on a description of its own,
# the quick preset list over the banks stored in a settings folder given on the command line, and the release
# notes.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(DATA "${CMAKE_CURRENT_LIST_DIR}/ui")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
# A settings folder of its own, for the runs that do not name one.
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

ember(2 "usage: ember ui list" ui list)
ember(2 "usage: ember ui list" ui list --list-id x ui.presets)
ember(2 "usage: ember ui list" ui list --list-id 99999999999 ui.presets)
ember(2 "usage: ember ui list" ui list --frobnicate 1 ui.presets)
ember(2 "usage: ember ui list" ui list ui.a ui.b)
ember(1 "no object 'ui.nowhere' in the editor tree" ui list ui.nowhere)
ember(1 "'ui.style' is no list" ui list ui.style)
ember(1 "Run-time template 'ui:no-such-window' does not exist" ui list --window ui:no-such-window ui.style)

# The value lists of the settings windows: titles with their positions as values.
set(SCALE ui.main-window.popup.panel.ui-scale.ui-scale-titles)
ember(0 "" ui list --window ui:win-settings ${SCALE})
expect("${OUT}" "^0 0 0 80%\n1 0 1 100%\n2 0 2 125%\n$")
ember(1 "is a value list, which has only list 0" ui list --window ui:win-settings --list-id 1 ${SCALE})
ember(0 "" ui list --window ui:win-global-settings
      ui.main-window.popup.panel.oversampling.selector-oversampling.oversampling-titles)
expect("${OUT}" "^0 0 0 1X\n1 0 1 2X\n2 0 2 4X\n$")

# The quick preset list: without stored banks the session bank and the factory presets; with the banks "A"
# and "B" of the settings folder (an empty preset list each) four banks. An unknown list id is one
# unavailable line.
# The rest reads a description compiled here: the Windows tool has no XML library to compile one.
if(EMULATOR)
  return()
endif()
ember(0 "" desc compile "${DATA}/lists.xml" "${WORK}/lists.desc")
ember(0 "" ui list --editor "${WORK}/lists.desc" ui.presets)
expect("${OUT}" "^0 0 -1 Session Bank\n1 0 -1 Factory ROM\n$")
ember(0 "" ui list --editor "${WORK}/lists.desc" --list-id 2 ui.presets)
expect("${OUT}" "^0 0 -1 Default\n1 0 -1 [^\n]+\n")
ember(0 "" ui list --editor "${WORK}/lists.desc" --list-id 9 ui.presets)
expect("${OUT}" "^0 1 -1 Invalid list identifier 9\n$")

set(STORE "${WORK}/settings/Tarnwell/Audio Plug-Ins/Emberline")
file(MAKE_DIRECTORY "${STORE}")
execute_process(COMMAND "${PYTHON3}" -c
                "import struct,sys; t=lambda s: struct.pack('<I', len(s)) + s; sys.stdout.buffer.write(struct.pack('<I', 2) + t(b'A') + struct.pack('<I', 0) + t(b'B') + struct.pack('<I', 0))"
                OUTPUT_FILE "${WORK}/banks.raw" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the bank list was not written")
endif()
ember(0 "" block pack --id alst "${WORK}/banks.raw" "${STORE}/shared-banks")
ember(0 "" ui list --editor "${WORK}/lists.desc" --settings "${WORK}/settings" ui.presets)
expect("${OUT}" "^0 0 -1 Session Bank\n1 0 -1 Factory ROM\n2 0 -1 A\n3 0 -1 B\n$")
ember(0 "" ui list --editor "${WORK}/lists.desc" --settings "${WORK}/settings" --list-id 3 ui.presets)
expect("${OUT}" "^$")
# A damaged bank list lists no stored bank and stops nothing.
file(WRITE "${STORE}/shared-banks" "not a block")
ember(0 "" ui list --editor "${WORK}/lists.desc" --settings "${WORK}/settings" ui.presets)
expect("${OUT}" "^0 0 -1 Session Bank\n1 0 -1 Factory ROM\n$")

# The release notes: a bold heading, then one bulleted line per note.
ember(0 "" ui list --editor "${WORK}/lists.desc" ui.whats-new)
expect("${OUT}" "^0 0 -1 \\[B\\]Version [^\n]+\\[/B\\]\n1 0 -1 \\[IMG=is.button#DynListCircle:ListItemMarker\\] ")
