# ember desc compile at the limit of 65535 attributes per element; one more is refused. A script of its own:
# the XML parser takes time quadratic in the attributes of one element. Native builds only.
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

# One element with 65535 attributes, the dump it must give, and one with 65536.
file(WRITE "${WORK}/attributes.py" [=[
import sys
base = sys.argv[1]
for name, n in (('max', 65535), ('over', 65536)):
    pairs = ' '.join('a%d=""' % i for i in range(n))
    open(base + name + '.xml', 'w').write('<description %s/>\n' % pairs)
    open(base + name + '.dump', 'w').write('(root) %s\n' % pairs)
]=])
execute_process(COMMAND "${PYTHON3}" "${WORK}/attributes.py" "${WORK}/" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "attributes.py failed: ${err}")
endif()

ember(0 "" desc compile "${WORK}/max.xml" "${WORK}/max.desc")
ember(0 "" desc dump "${WORK}/max.desc")
file(READ "${WORK}/max.dump" expected)
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "dump of max.desc differs from its source")
endif()
ember(1 "has more than 65535 attributes" desc compile "${WORK}/over.xml" "${WORK}/over.desc")
