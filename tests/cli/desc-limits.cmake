# ember desc compile at the limits of the compiled form: 65535 children per element and 65536 different texts;
# one more of each is refused. 20000 attributes on one element come back too (the limit of 65535 attributes
# is not reached here: the XML parser takes time quadratic in the attributes of one element). Native builds
# only: the Windows build has no XML library.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/limits.py")
if(NOT EMULATOR STREQUAL "")
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

# Sources at the limits and one past them, and the dump the one at the limits must give: 65535 children, the
# first unnamed and the others named n1 to n65534, make the empty text, "a" and 65534 names: 65536 texts,
# the most that u16 indexes reach.
file(WRITE "${WORK}/limits.py" [=[
import sys
base = sys.argv[1]
def children(name, names):
    open(base + name + '.xml', 'w').write('<description>\n%s</description>\n' % ''.join(
        '<a name="%s"/>\n' % n if n else '<a/>\n' for n in names))
    open(base + name + '.dump', 'w').write('(root)\n%s' % ''.join(
        '  a "%s"\n' % n if n else '  a\n' for n in names))
children('max', [''] + ['n%d' % i for i in range(1, 65535)])
children('children-over', [''] * 65536)
children('strings-over', ['n%d' % i for i in range(65535)])
pairs = ' '.join('a%d=""' % i for i in range(20000))
open(base + 'attributes.xml', 'w').write('<description %s/>\n' % pairs)
open(base + 'attributes.dump', 'w').write('(root) %s\n' % pairs)
]=])
python("${WORK}/")

foreach(name max attributes)
  ember(0 "" desc compile "${WORK}/${name}.xml" "${WORK}/${name}.desc")
  ember(0 "" desc dump "${WORK}/${name}.desc")
  file(READ "${WORK}/${name}.dump" expected)
  if(NOT OUT STREQUAL expected)
    message(FATAL_ERROR "dump of ${name}.desc differs from its source")
  endif()
endforeach()
ember(1 "has more than 65535 children" desc compile "${WORK}/children-over.xml" "${WORK}/children-over.desc")
ember(1 "uses more than 65536 different texts" desc compile "${WORK}/strings-over.xml" "${WORK}/strings-over.desc")
