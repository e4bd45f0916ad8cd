# ember preset dump: the embedded factory bank and tube-model list list as their sources say; python reads the
# generated blobs on its own and writes preset data that ember reads; damaged data fails with a message.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/presets.py")
find_program(PYTHON3 python3 REQUIRED)
set(DATA "${CMAKE_CURRENT_LIST_DIR}/preset")
# The blobs the build generated before embedding them (WORK is <build tree>/tests/cli-preset).
get_filename_component(GENERATED "${WORK}/../../generated" ABSOLUTE)
fresh_work()

file(WRITE "${WORK}/presets.py" [=[
import struct, sys, zlib

def block(ident, data):
    s = struct.pack('<I', len(data))
    return ident + s + struct.pack('<I', zlib.adler32(s)) + zlib.compress(data)

def inflate(path, ident):
    b = open(path, 'rb').read()
    assert b[:4] == ident, 'identifier %r' % b[:4]
    assert struct.unpack('<I', b[8:12])[0] == zlib.adler32(b[4:8]), 'size check'
    data = zlib.decompress(b[12:])
    assert len(data) == struct.unpack('<I', b[4:8])[0], 'size'
    return data

def text(s):
    b = s.encode()
    return struct.pack('<I', len(b)) + b

def u32(n):
    return struct.pack('<I', n)

def numbers(definition, groups):
    out = text(definition) + u32(1) + u32(1) + u32(0) + u32(len(groups))
    for g in groups:
        out += u32(len(g)) + b''.join(struct.pack('<d', v) for v in g)
    return out

def strings(definition, values):
    items = u32(len(values)) + b''.join(u32(i + 1) + u32(1) + text(v) for i, v in enumerate(values))
    return text(definition) + u32(1) + u32(1) + u32(1) + u32(1) + items + u32(len(values)) + \
        b''.join(u32(i + 1) for i in range(len(values)))

def preset(name, entries):
    out = text(name) + u32(len(entries))
    for key, value in entries:
        out += text(key) + u32(len(value)) + value
    return out

def bank(name, presets):
    return text(name) + u32(len(presets)) + b''.join(presets)

class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0
    def take(self, n):
        assert self.pos + n <= len(self.data), 'short data'
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b
    def u32(self):
        return struct.unpack('<I', self.take(4))[0]
    def text(self):
        return self.take(self.u32()).decode()

# Lists a bank stream's names and entry counts; every value block must hold the definition prefix + its key
# and a storage block of version 1, element size 1 and one group.
def list_bank(r, prefix, out):
    out.append('bank "%s"' % r.text())
    for _ in range(r.u32()):
        name, count = r.text(), r.u32()
        out.append('preset "%s" %d' % (name, count))
        for _ in range(count):
            key = r.text()
            v = Reader(r.take(r.u32()))
            definition = v.text()
            assert definition == prefix + key, (name, key, definition)
            version, size, kind, groups = v.u32(), v.u32(), v.u32(), v.u32()
            assert (version, size, groups) == (1, 1, 1) and kind in (0, 1), (name, key)

op, args = sys.argv[1], sys.argv[2:]
if op == 'list':
    data = inflate(args[0], args[1].encode())
    r, out = Reader(data), ['%d bytes' % len(data)]
    if args[1] == 'alst':
        for _ in range(r.u32()):
            list_bank(r, args[2], out)
    else:
        list_bank(r, args[2], out)
    assert r.pos == len(data), 'bytes after the stream'
    open(args[3], 'w').write('|'.join(out))
elif op == 'write':
    w = args[0]
    a = preset('818w:Two groups', [('gain', numbers('audio.gain', [[0.5, 2.0], [], [-1e-300]])),
                                   ('names', strings('audio.names', ['Wärme', '']))])
    b = preset('818w:Empty', [])
    open(w + '/bank.cbf', 'wb').write(block(b'abnk', bank('Mine', [a, b])))
    open(w + '/preset.cpf', 'wb').write(block(b'aprs', a))
    open(w + '/list.alst', 'wb').write(block(b'alst', u32(2) + bank('', [b]) + bank('Second', [])))
    open(w + '/text.blk', 'wb').write(block(b'dstr', text('not a preset')))
    # Damage inside well-formed blocks.
    good = bank('Mine', [a, b])
    open(w + '/cut.cbf', 'wb').write(block(b'abnk', good[:-3]))
    open(w + '/many-presets.cbf', 'wb').write(block(b'abnk', text('Mine') + u32(0x10000000) + a))
    open(w + '/many-entries.cpf', 'wb').write(block(b'aprs', text('x') + u32(0x01000000) + bytes(64)))
    open(w + '/huge-value.cpf', 'wb').write(block(b'aprs', text('x') + u32(1) + text('k') + u32(0x7FFFFFF0) + bytes(8)))
    open(w + '/negative.cbf', 'wb').write(block(b'abnk', text('Mine') + u32(0xFFFFFFFE)))
else:
    sys.exit('unknown operation ' + op)
]=])

function(expect_dump what golden)
  ember(0 "" preset dump "${what}")
  file(READ "${golden}" expected)
  if(NOT OUT STREQUAL expected)
    message(FATAL_ERROR "dump of ${what} differs:\n${OUT}\nexpected:\n${expected}")
  endif()
endfunction()

ember(2 "usage: ember preset" preset)
ember(2 "usage: ember preset" preset dump)
ember(2 "usage: ember preset" preset dump a b)
ember(2 "usage: ember preset" preset frobnicate x)

# The embedded blobs, by resource name.
expect_dump(FactoryROM.cbf "${DATA}/FactoryROM.dump")
expect_dump(AppDataLocal_dedoz-presets "${DATA}/dedoz-presets.dump")

# The generated files, read by python alone: sizes, names and the shape of every value block.
if(NOT EXISTS "${GENERATED}/FactoryROM.cbf" OR NOT EXISTS "${GENERATED}/AppDataLocal_dedoz-presets")
  message(FATAL_ERROR "no generated blobs in ${GENERATED}")
endif()
python(list "${GENERATED}/FactoryROM.cbf" abnk audio.modMain. "${WORK}/factory.txt")
python(list "${GENERATED}/AppDataLocal_dedoz-presets" alst audio.modMain.modEmberline.dedoz-params. "${WORK}/dedoz.txt")
file(READ "${WORK}/factory.txt" factory)
file(READ "${WORK}/dedoz.txt" dedoz)
if(NOT factory STREQUAL [[8478 bytes|bank "Bank"|preset "818w:Default" 11|preset "818w:Dense Lows" 11|preset "818w:Vintage Brightness" 11|preset "818w:Pleasant Grittyness" 11|preset "818w:Swishy Saturation" 11|preset "818w:Solidify" 11|preset "818w:Warm Round Bass" 11|preset "818w:Crispy Highs" 11]])
  message(FATAL_ERROR "factory bank: ${factory}")
endif()
if(NOT dedoz STREQUAL [[7010 bytes|bank ""|preset "TWKR:5842" 11|preset "TWKR:12AT7" 11|preset "TWKR:6DJ8" 11|preset "TWKR:12AX7" 11|preset "TWKR:12AX7A" 11|preset "TWKR:6550" 11|preset "TWKR:7250" 11]])
  message(FATAL_ERROR "tube models: ${dedoz}")
endif()

# Data that python wrote: groups, texts, an empty preset, a list of two banks.
python(write "${WORK}")
ember(0 "" preset dump "${WORK}/bank.cbf")
set(expected [[block abnk: 221 bytes inflated
bank "Mine": 2 presets
  preset "818w:Two groups": 2 entries
    gain [audio.gain]: [0] 0.5 2 [1] <empty> [2] -1e-300
    names [audio.names]: "Wärme" ""
  preset "818w:Empty": 0 entries
]])
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "dump of bank.cbf:\n${OUT}")
endif()
ember(0 "" preset dump "${WORK}/preset.cpf")
if(NOT OUT MATCHES "^block aprs: [0-9]+ bytes inflated\npreset \"818w:Two groups\": 2 entries\n")
  message(FATAL_ERROR "dump of preset.cpf:\n${OUT}")
endif()
ember(0 "" preset dump "${WORK}/list.alst")
if(NOT OUT MATCHES "list: 2 banks\n  bank \"\": 1 preset\n    preset \"818w:Empty\": 0 entries\n  bank \"Second\": 0 presets\n$")
  message(FATAL_ERROR "dump of list.alst:\n${OUT}")
endif()

# Damaged data and other blocks.
ember(1 "is a 'dstr' block, not a preset, bank or preset list" preset dump "${WORK}/text.blk")
ember(1 "Premature end of memory resource" preset dump "${WORK}/cut.cbf")
ember(1 "'Mine' declares 268435456 presets, more than the [0-9]+ bytes left can hold\\." preset dump
      "${WORK}/many-presets.cbf")
ember(1 "Preset 'x' declares 16777216 entries, more than the 64 bytes left can hold\\." preset dump
      "${WORK}/many-entries.cpf")
ember(1 "Premature end of memory resource" preset dump "${WORK}/huge-value.cpf")
ember(1 "Invalid preset count 4294967294 in 'Mine'\\." preset dump "${WORK}/negative.cbf")
ember(1 "Unable to open file" preset dump "${WORK}/missing.cbf")
