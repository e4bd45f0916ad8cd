# ember tree: compiled descriptions load into object trees that have the shape of their XML source; run-time
# templates make objects; a type without a class, a missing template and damaged bytes fail with a message.
# The XML is compiled afresh where the build has the XML library; everywhere the checked-in compiled copy is
# loaded too.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/cut.py")
find_program(PYTHON3 python3 REQUIRED)
set(DATA "${CMAKE_CURRENT_LIST_DIR}/tree")
fresh_work()

function(expect_listing compiled)
  ember(0 "" tree "${compiled}" --make plugin plugin)
  file(READ "${DATA}/sample.tree" expected)
  if(NOT OUT STREQUAL expected)
    message(FATAL_ERROR "tree of ${compiled} differs:\n${OUT}\nexpected:\n${expected}")
  endif()
endfunction()

ember(2 "usage: ember tree" tree)
ember(2 "usage: ember tree" tree "${DATA}/sample.desc" --make plugin)
ember(2 "usage: ember tree" tree "${DATA}/sample.desc" --other a b)

expect_listing("${DATA}/sample.desc")

execute_process(COMMAND ${EMULATOR} "${EMBER}" desc compile "${DATA}/sample.xml" "${WORK}/sample.desc"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  expect_listing("${WORK}/sample.desc")
  # Quotes, backslashes and control characters are escaped as in the dump of the description.
  file(WRITE "${WORK}/escapes.xml"
       "<description>\n<core:object name=\"n&#9;x\" v=\"a&#10;b&#9;c&quot;d\\e&#13;&#233;\"/>\n</description>\n")
  ember(0 "" desc compile "${WORK}/escapes.xml" "${WORK}/escapes.desc")
  ember(0 "" desc dump "${WORK}/escapes.desc")
  string(REPLACE "\"n\\tx\"" "n\\tx" dumped "${OUT}")
  ember(0 "" tree "${WORK}/escapes.desc")
  if(NOT OUT STREQUAL [[(root)
  core:object n\tx v="a\nb\tc\"d\\e\ré"
]] OR NOT OUT STREQUAL dumped)
    message(FATAL_ERROR "escapes in the tree:\n${OUT}\nin the dump:\n${dumped}")
  endif()
elseif(NOT err MATCHES "not available|unknown command")
  message(FATAL_ERROR "ember desc compile sample.xml: exit ${rc}\n${err}")
endif()

ember(1 "Registry type 'ui:preset-manager' of object 'gain' has no class\\." tree "${DATA}/broken.desc"
      --without-class ui:preset-manager)
ember(1 "Run-time template 'nope' does not exist\\." tree "${DATA}/sample.desc" --make nope x)
ember(1 "." tree "${WORK}/no-such-file.desc")

# Every cut of the compiled sample fails with a message and lists nothing.
file(WRITE "${WORK}/cut.py" [=[
import sys
data = open(sys.argv[1], 'rb').read()
for n in range(0, len(data), int(sys.argv[3])):
    open('%s-%04d.desc' % (sys.argv[2], n), 'wb').write(data[:n])
]=])
python("${DATA}/sample.desc" "${WORK}/cut" 37)
file(GLOB cuts "${WORK}/cut-*.desc")
foreach(cut IN LISTS cuts)
  ember(1 "ember tree: " tree "${cut}")
  if(NOT OUT STREQUAL "")
    message(FATAL_ERROR "ember tree ${cut} listed a tree:\n${OUT}")
  endif()
endforeach()
