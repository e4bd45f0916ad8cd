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
