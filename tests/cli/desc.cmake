# ember desc: compiling an XML source, dumping the result, compiling again; refused sources, damaged compiled
# descriptions. The Windows build has no XML library: there compile must say so.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/desc.py")
find_program(PYTHON3 python3 REQUIRED)
set(DATA "${CMAKE_CURRENT_LIST_DIR}/desc")
fresh_work()

file(WRITE "${WORK}/desc.py" [=[
import struct, sys
op, args = sys.argv[1], sys.argv[2:]
if op == 'damage':
    # Damaged variants of one compiled description, named after the damage.
    data = open(args[0], 'rb').read()
    out = args[1]
    def put(name, bytes_):
        open(out + '-' + name + '.desc', 'wb').write(bytes_)
    put('half', data[:len(data) // 2])
    put('lastbyte', data[:-1])
    put('extra', data + b'\0')
    put('count', struct.pack('<I', 0xFFFFFFFF) + data[4:])
    bad = bytearray(data)
    bad[8 + 4 * 2:12 + 4 * 2] = struct.pack('<i', -5)
    put('offset', bytes(bad))
else:
    sys.exit('unknown operation ' + op)
]=])

# --- usage ---
ember(2 "usage: ember desc compile" desc)
ember(2 "usage: ember desc compile" desc compile only-one)
ember(2 "usage: ember desc compile" desc unpack x)

# --- dump: the compiled sample has the shape of its source ---
ember(0 "" desc dump "${DATA}/sample.desc")
file(READ "${DATA}/sample.dump" expected)
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "dump of sample.desc differs:\n${OUT}\nexpected:\n${expected}")
endif()

# --- dump: damaged descriptions fail with a message and exit 1 ---
python(damage "${DATA}/sample.desc" "${WORK}/damaged")
ember(1 "String block of 444 bytes does not fit a description of 314 bytes" desc dump "${WORK}/damaged-half.desc")
ember(1 "ends early" desc dump "${WORK}/damaged-lastbyte.desc")
ember(1 "1 bytes follow the root node" desc dump "${WORK}/damaged-extra.desc")
ember(1 "4294967295 strings do not fit" desc dump "${WORK}/damaged-count.desc")
ember(1 "Offset -5 of string 2 lies outside the texts" desc dump "${WORK}/damaged-offset.desc")
ember(1 "does not fit a description" desc dump "${DATA}/sample.xml")
ember(1 "Unable to open file" desc dump "${WORK}/missing.desc")

if(NOT EMULATOR STREQUAL "")
  ember(1 "not available in this build" desc compile "${DATA}/sample.xml" "${WORK}/sample.desc")
  if(EXISTS "${WORK}/sample.desc")
    message(FATAL_ERROR "compile wrote a file although it cannot compile")
  endif()
  return()
endif()

# --- compile: the sample compiles to exactly the committed bytes, and again to the same ---
ember(0 "" desc compile "${DATA}/sample.xml" "${WORK}/sample.desc")
ember(0 "" desc compile "${DATA}/sample.xml" "${WORK}/again.desc")
foreach(other "${DATA}/sample.desc" "${WORK}/again.desc")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/sample.desc" "${other}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiled sample differs from ${other}")
  endif()
endforeach()

# --- compile: an element whose tag names a run-time template of another type is written as that type, the
# template's attributes and children first, its own replacing those of the same name; a template of its own
# type ("ui:ui-param") and the template itself stay as written ---
file(WRITE "${WORK}/expand.xml" [=[<d>
  <template name="ui:button" type="ui:button-base" color="Button" title="" inner-border="R1 B1">
    <ui:textview name="label" title="{*/^ title}"/>
    <ui:view-state name="hover" color-state="Hover"/>
  </template>
  <template name="ui:ui-param" type="ui:ui-param"/>
  <template name="ui:row"><ui:view><ui:button name="first" title="A"/></ui:view></template>
  <ui:view name="panel">
    <ui:button name="reset" title="Reset" hint="Resets.">
      <ui:view-command name="run"/>
    </ui:button>
    <ui:button name="undo" color="ButtonText" inner-border="">
      <ui:view-state name="hover" draw-opacity="1"/>
    </ui:button>
    <ui:ui-param name="p"/>
  </ui:view>
</d>
]=])
ember(0 "" desc compile "${WORK}/expand.xml" "${WORK}/expand.desc")
ember(0 "" desc dump "${WORK}/expand.desc")
set(expected [=[(root)
  template "ui:button" (ui:button-base) color="Button" title="" inner-border="R1 B1"
    ui:textview "label" title="{*/^ title}"
    ui:view-state "hover" color-state="Hover"
  template "ui:ui-param" (ui:ui-param)
  template "ui:row" (ui:view)
    ui:button-base "first" color="Button" title="A" inner-border="R1 B1"
      ui:textview "label" title="{*/^ title}"
      ui:view-state "hover" color-state="Hover"
  ui:view "panel"
    ui:button-base "reset" color="Button" title="Reset" inner-border="R1 B1" hint="Resets."
      ui:textview "label" title="{*/^ title}"
      ui:view-state "hover" color-state="Hover"
      ui:view-command "run"
    ui:button-base "undo" color="ButtonText" title="" inner-border=""
      ui:textview "label" title="{*/^ title}"
      ui:view-state "hover" draw-opacity="1"
    ui:ui-param "p"
]=])
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "dump of the expanded description differs:\n${OUT}\nexpected:\n${expected}")
endif()
# A template that holds an element of its own name would expand without end: refused.
file(WRITE "${WORK}/loop.xml" "<d>\n<template name=\"ui:a\" type=\"ui:b\"><ui:a name=\"x\"/></template>\n<ui:a name=\"y\"/></d>")
ember(1 "expands templates more than 16 levels deep" desc compile "${WORK}/loop.xml" "${WORK}/loop.desc")
if(EXISTS "${WORK}/loop.desc")
  message(FATAL_ERROR "a refused source (loop) left an output file")
endif()
