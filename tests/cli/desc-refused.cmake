# ember desc compile: sources that are refused name the file and the line and leave no output. Native builds
# only: the Windows build has no XML library (desc.cmake checks that it says so).
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
if(NOT EMULATOR STREQUAL "")
  return()
endif()
fresh_work()

function(refused name source pattern)
  file(WRITE "${WORK}/${name}.xml" "${source}")
  ember(1 "${pattern}" desc compile "${WORK}/${name}.xml" "${WORK}/${name}.desc")
  if(EXISTS "${WORK}/${name}.desc")
    message(FATAL_ERROR "a refused source (${name}) left an output file")
  endif()
endfunction()
refused(text "<d>\n  <a>hello</a>\n</d>\n" "Text inside element 'a' in '[^']*text.xml' at line 2")
refused(cdata "<d>\n<a><![CDATA[x]]></a></d>" "Text inside element 'a' in '[^']*cdata.xml' at line 2")
refused(pi "<d>\n\n<?tool x?></d>" "Unexpected XML node \\(type 7\\) inside element 'd' in '[^']*pi.xml' at line 3")
refused(malformed "<d>\n<a></d>" "is not well-formed XML \\(line 2\\)")
refused(empty "" "is not well-formed XML")
refused(rootname "<d name=\"x\"/>" "Element 'd' in '[^']*rootname.xml' at line 1 cannot have a \"name\"")
refused(roottemplate "<template name=\"x\" type=\"t\"/>" "cannot be a run-time template")
refused(nameless "<d>\n<template type=\"t\"/></d>" "Run-time template in '[^']*nameless.xml' at line 2 has no \"name\"")
refused(typeless "<d><template name=\"t\"><a/><b/></template></d>" "needs a \"type\"")
refused(bodyname "<d><template name=\"t\"><a name=\"x\"/></template></d>" "Element 'a' .* cannot have a \"name\"")
refused(emptytype "<d><template name=\"t\" type=\"\"/></d>" "has an empty type")
refused(astral "<d>\n<a v=\"&#x1F600;\"/></d>" "Character U\\+1F600 in '[^']*astral.xml' at line 2 lies above U\\+FFFF")
# The authoring forms refuse what they cannot expand, with the line of the element.
refused(directive "<d>\n<desc:macro/></d>" "Unknown element 'desc:macro' in '[^']*directive.xml' at line 2")
refused(directiveattr "<d>\n<a desc:skip=\"x\"/></d>" "Unknown attribute 'desc:skip' on element 'a' .* at line 2")
refused(defaultstag "<d>\n<desc:defaults a=\"1\"/></d>" "Defaults in '[^']*defaultstag.xml' at line 2 name no \"tag\"")
refused(undefined "<d>\n<desc:use block=\"b\"/></d>"
        "The block 'b' used in '[^']*undefined.xml' at line 2 is not defined")
refused(twice "<d><desc:define name=\"b\"/>\n<desc:define name=\"b\"/></d>"
        "at line 2 needs a \"name\" that no other block")
refused(param "<d><desc:define name=\"b\" p=\"\"/>\n<desc:use block=\"b\" q=\"1\"/></d>"
        "at line 2 has no parameter 'q'")
refused(unknownparam "<d><desc:define name=\"b\">\n<a v=\"$(q)\"/></desc:define><desc:use block=\"b\"/></d>"
        "The block written out in '[^']*unknownparam.xml' at line 2 has no parameter 'q'")
refused(unclosed "<d><desc:define name=\"b\">\n<a v=\"$(q\"/></desc:define><desc:use block=\"b\"/></d>"
        "A block parameter in '[^']*unclosed.xml' at line 2 is not closed")
refused(recursive "<d><desc:define name=\"b\"><desc:use block=\"b\"/></desc:define>\n<desc:use block=\"b\"/></d>"
        "nest more than 32 deep")
refused(attrcontent "<d><a>\n<desc:attr name=\"v\"><b/></desc:attr></a></d>"
        "A long attribute in '[^']*attrcontent.xml' at line 2 holds only text")
refused(attrtwice "<d>\n<a v=\"1\"><desc:attr name=\"v\">2</desc:attr></a></d>"
        "needs a \"name\" that its element does not give")
refused(undefinedlater "<d>\n<desc:use block=\"b\"/><desc:define name=\"b\"/></d>" "is not defined before it")
ember(1 "Unable to read the description source '[^']*missing.xml'" desc compile "${WORK}/missing.xml" "${WORK}/m.desc")

# The build's description compiler refuses a damaged source the same way: the file and the reason on stderr,
# exit code 1, no output file.
if(NOT DESCC STREQUAL "")
  file(WRITE "${WORK}/build-malformed.xml" "<d>\n<a></d>")
  execute_process(COMMAND "${DESCC}" "${WORK}/build-malformed.xml" "${WORK}/build-malformed.desc"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^descc: [^\n]*build-malformed.xml: .*is not well-formed XML \\(line 2\\)")
    message(FATAL_ERROR "descc on a malformed source: exit ${rc}\n${out}${err}")
  endif()
  if(EXISTS "${WORK}/build-malformed.desc")
    message(FATAL_ERROR "descc left an output file for a refused source")
  endif()
endif()
