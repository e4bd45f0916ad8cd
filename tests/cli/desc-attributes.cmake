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

# A source of n children (named n0, n1, ... or unnamed), or of one element with n attributes, and the dump
# it must give.
file(WRITE "${WORK}/limits.py" [=[
import sys
op, base, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
if op == 'children':
    names = ['n%d' % i if sys.argv[4] == 'named' else '' for i in range(n)]
    open(base + '.xml', 'w').write('<description>\n%s</description>\n' % ''.join(
        '<a name="%s"/>\n' % name if name else '<a/>\n' for name in names))
    open(base + '.dump', 'w').write('(root)\n%s' % ''.join(
        '  a "%s"\n' % name if name else '  a\n' for name in names))
else:
    pairs = ' '.join('a%d=""' % i for i in range(n))
    open(base + '.xml', 'w').write('<description %s/>\n' % pairs)
    open(base + '.dump', 'w').write('(root) %s\n' % pairs)
]=])

function(python)
  execute_process(COMMAND "${PYTHON3}" "${WORK}/limits.py" ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "python ${ARGN} failed: ${err}")
  endif()
endfunction()

# Compiles WORK/name.xml, expecting exit code rc and stderr matching pattern; a compiled one must dump to
# exactly WORK/name.dump.
function(compiled name rc pattern)
  ember(${rc} "${pattern}" desc compile "${WORK}/${name}.xml" "${WORK}/${name}.desc")
  if(rc EQUAL 0)
    ember(0 "" desc dump "${WORK}/${name}.desc")
    file(READ "${WORK}/${name}.dump" expected)
    if(NOT OUT STREQUAL expected)
      message(FATAL_ERROR "dump of ${name}.desc differs from its source")
    endif()
  endif()
endfunction()

python(attributes "${WORK}/attributes-max" 65535)
compiled(attributes-max 0 "")
python(attributes "${WORK}/attributes-over" 65536)
compiled(attributes-over 1 "has more than 65535 attributes")
