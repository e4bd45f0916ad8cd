# ember desc compile with many attributes on one element: 20000 come back in the dump; 65536, one more than
# the u16 count holds, are refused. A script of its own: the XML parser takes time quadratic in the
# attributes of one element, so only the refused source reaches the limit. Native builds only.
if(NOT EMULATOR STREQUAL "")
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(ember expected_rc pattern)
  execute_process(COMMAND "${EMBER}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "ember ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}${err}")
  endif()
  if(NOT pattern STREQUAL "" AND NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "ember ${ARGN}: stderr does not match '${pattern}':\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

# One element with 20000 attributes and the dump it must give, and one with 65536.
file(WRITE "${WORK}/attributes.py" [=[
import sys
base = sys.argv[1]
for name, n in (('many', 20000), ('over', 65536)):
    pairs = ' '.join('a%d=""' % i for i in range(n))
    open(base + name + '.xml', 'w').write('<description %s/>\n' % pairs)
    open(base + name + '.dump', 'w').write('(root) %s\n' % pairs)
]=])
execute_process(COMMAND "${PYTHON3}" "${WORK}/attributes.py" "${WORK}/" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "attributes.py failed: ${err}")
endif()

ember(0 "" desc compile "${WORK}/many.xml" "${WORK}/many.desc")
ember(0 "" desc dump "${WORK}/many.desc")
file(READ "${WORK}/many.dump" expected)
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "dump of many.desc differs from its source")
endif()
ember(1 "has more than 65535 attributes" desc compile "${WORK}/over.xml" "${WORK}/over.desc")
