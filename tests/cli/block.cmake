# ember block: round trips, blocks exchanged with python's zlib, and damaged blocks.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/blocks.py")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

# Byte-level helpers: python's zlib writes and reads blocks independently of ours.
file(WRITE "${WORK}/blocks.py" [=[
import random, struct, sys, zlib

def header(ident, size):
    s = struct.pack('<I', size)
    return ident + s + struct.pack('<I', zlib.adler32(s))

op, args = sys.argv[1], sys.argv[2:]
if op == 'noise':
    rnd = random.Random(7)
    data = bytes(rnd.getrandbits(8) for _ in range(int(args[1]) // 2)) + b'\0' * (int(args[1]) // 2)
    open(args[0], 'wb').write(data)
elif op == 'zblock':
    data = open(args[1], 'rb').read()
    open(args[2], 'wb').write(header(args[0].encode(), len(data)) + zlib.compress(data))
elif op == 'inflate':
    block = open(args[0], 'rb').read()
    size = struct.unpack('<I', block[4:8])[0]
    assert struct.unpack('<I', block[8:12])[0] == zlib.adler32(block[4:8]), 'size check'
    data = zlib.decompress(block[12:])
    assert len(data) == size, 'size %d, inflated %d' % (size, len(data))
    open(args[1], 'wb').write(data)
elif op == 'damage':
    # Every damaged variant of one block, named after the damage, beside it.
    block = open(args[0], 'rb').read()
    size = struct.unpack('<I', block[4:8])[0]
    out = args[0][:-4]
    def put(name, data):
        open(out + '-' + name + '.blk', 'wb').write(data)
    def flip(offset):
        b = bytearray(block)
        b[offset] ^= 0x01
        return bytes(b)
    put('truncated', block[:len(block) // 2])
    put('header', block[:6])
    put('badcheck', flip(9))
    put('baddata', flip(40))
    put('huge', header(block[:4], 0xFFFFFFFF) + block[12:])
    put('ratio', header(block[:4], 200000000) + block[12:])
    put('longer', header(block[:4], size + 1) + block[12:])
    put('shorter', header(block[:4], size - 1) + block[12:])
else:
    sys.exit('unknown operation ' + op)
]=])

function(same a b)
  file(SHA256 "${a}" ha)
  file(SHA256 "${b}" hb)
  if(NOT ha STREQUAL hb)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

set(W "${WORK}")
python(noise "${W}/in.bin" 100000)

# Round trip through our own packer and unpacker, with and without the expected identifier.
ember(0 "" block pack --id adat "${W}/in.bin" "${W}/ours.blk")
ember(0 "" block unpack "${W}/ours.blk" "${W}/back.bin")
same("${W}/in.bin" "${W}/back.bin")
ember(0 "" block unpack --expect adat "${W}/ours.blk" "${W}/back2.bin")
same("${W}/in.bin" "${W}/back2.bin")

# The empty text block has the bytes every writer of this format produces.
file(WRITE "${W}/empty.txt" "")
ember(0 "" block pack --id dstr "${W}/empty.txt" "${W}/empty.blk")
file(READ "${W}/empty.blk" hex HEX)
if(NOT hex STREQUAL "647374720000000001000400789c030000000001")
  message(FATAL_ERROR "the empty dstr block is ${hex}")
endif()

# Python's zlib reads our blocks and writes blocks we read.
python(inflate "${W}/ours.blk" "${W}/py-back.bin")
same("${W}/in.bin" "${W}/py-back.bin")
python(zblock dstr "${W}/in.bin" "${W}/py.blk")
ember(0 "" block unpack --expect dstr "${W}/py.blk" "${W}/from-py.bin")
same("${W}/in.bin" "${W}/from-py.bin")

# Damaged blocks fail with the runtime's message and exit code 1.
python(damage "${W}/ours.blk")
ember(1 "Premature end of file\\." block unpack "${W}/ours-truncated.blk" "${W}/x.bin")
ember(1 "Unable to read from file '[^']*ours-header\\.blk' \\(required 4 bytes, read 2 bytes\\)\\." block unpack
      --expect adat "${W}/ours-header.blk" "${W}/x.bin")
ember(1 "Invalid ID encountered when reading compressed data \\(expected 1936879713, read 1952539745\\)\\." block
      unpack --expect aprs "${W}/ours.blk" "${W}/x.bin")
ember(1 "Invalid CRC encountered when reading compressed data \\(expected [0-9-]+, read [0-9-]+\\)\\." block unpack
      "${W}/ours-badcheck.blk" "${W}/x.bin")
ember(1 "zlib inflate error -3 \\(" block unpack "${W}/ours-baddata.blk" "${W}/x.bin")
ember(1 "Uncompressed size 4294967295 of compressed data exceeds the limit of 268435456 bytes\\." block unpack
      "${W}/ours-huge.blk" "${W}/x.bin")
ember(1 "Uncompressed size 200000000 cannot come from the [0-9]+ bytes of compressed data left\\." block unpack
      "${W}/ours-ratio.blk" "${W}/x.bin")
ember(1 "Premature end of file\\." block unpack "${W}/ours-longer.blk" "${W}/x.bin")
ember(1 "Compressed data holds more than its declared size\\." block unpack "${W}/ours-shorter.blk" "${W}/x.bin")
ember(1 "Unable to open file '[^']*missing\\.blk' for reading \\(error 2, flags 0\\)\\." block unpack
      "${W}/missing.blk" "${W}/x.bin")

# Wrong usage exits with 2.
ember(2 "" block pack "${W}/in.bin" "${W}/x.blk")
ember(2 "" block pack --id toolong "${W}/in.bin" "${W}/x.blk")
ember(2 "" block unpack "${W}/ours.blk")
ember(2 "" block frobnicate)
