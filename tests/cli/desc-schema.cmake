# ember desc compile checks every attribute against the class record of its element's type: the shipped
# descriptions and every description source of the tests pass; an attribute that a registry type does not
# declare is refused with the element's full name, its type and the source line, and leaves no output. Native
# builds only: the Windows build has no XML library.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(NOT EMULATOR STREQUAL "")
  return()
endif()
fresh_work()

get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(GLOB shipped "${root}/Gfx/*.xml")
file(GLOB_RECURSE fixtures "${root}/tests/*.xml")
list(LENGTH shipped shipped_count)
if(shipped_count LESS 2)
  message(FATAL_ERROR "the shipped descriptions were not found under ${root}/Gfx")
endif()
set(index 0)
foreach(source IN LISTS shipped fixtures)
  math(EXPR index "${index} + 1")
  ember(0 "" desc compile "${source}" "${WORK}/pass-${index}.desc")
endforeach()

function(refused name source pattern)
  file(WRITE "${WORK}/${name}.xml" "${source}")
  ember(1 "${pattern}" desc compile "${WORK}/${name}.xml" "${WORK}/${name}.desc")
  if(EXISTS "${WORK}/${name}.desc")
    message(FATAL_ERROR "a refused source (${name}) left an output file")
  endif()
endfunction()
function(accepted name source)
  file(WRITE "${WORK}/${name}.xml" "${source}")
  ember(0 "" desc compile "${WORK}/${name}.xml" "${WORK}/${name}.desc")
endfunction()

# A name no class reads, a misspelt handler attribute, one read at initialisation on the wrong type.
refused(unknown
        "<d>\n  <ui:view name=\"main\" is-root-view=\"true\" width=\"100\" height=\"50\" no-such-attribute=\"1\"/>\n</d>\n"
        "1 attribute\\(s\\) that their element's type does not declare:\n  'no-such-attribute' on 'main' \\(ui:view, line 2\\)")
refused(misspelt "<d>\n<ui:view name=\"a\">\n  <ui:view name=\"b\"\n           widht=\"10\"/>\n</ui:view></d>"
        "'widht' on 'a.b' \\(ui:view, line 4\\)")
refused(wrongtype "<d><audio:param name=\"p\" param-name=\"x\"/></d>" "'param-name' on 'p' \\(audio:param, line 1\\)")
# Run-time templates are checked against their type, unnamed elements are shown by their tag, and every
# refused attribute is listed.
refused(template "<d>\n<template name=\"t\" type=\"ui:knob\" knob-size=\"3\">\n<ui:button-base bogus=\"1\" hint=\"\"/>\n</template></d>"
        "2 attribute\\(s\\).*'knob-size' on 't' \\(ui:knob, line 2\\)\n  'bogus' on 't.<ui:button-base>' \\(ui:button-base, line 3\\)")
# A reference to the attribute's own name reads it from another object: it does not vouch for the name.
refused(ownref "<d><ui:view name=\"v\" is-export-draw-load=\"{/^?false}\"/></d>" "'is-export-draw-load' on 'v'")

# Attributes the class reads at initialisation, in the handler table, or by a base class; plain objects and
# data carriers take any name; a name that a value of the description reads by reference is declared for all.
accepted(declared "<d><ui:view name=\"v\" placement=\"overlay\" hint=\"h\" is-click-through=\"true\" width=\"3\"/>
  <ui:window-renderer name=\"r\" is-main-window=\"false\" timer-tag=\"core:timer\" cursor-fps=\"3\"/>
  <audio:param name=\"p\" converter=\"^c\" min-values=\"0\" max-values=\"1\" def-values=\"0\"/></d>")
accepted(plain "<d><content anything=\"1\"/><core:object x=\"1\"/><ui:param-data attr=\"a\" value=\"b\" extra=\"c\"/></d>")
accepted(reference "<d><ui:view name=\"outer\" my-size=\"7\"><ui:view name=\"inner\" hint=\"{my-size}\"/></ui:view></d>")
