# The tool as a VST 2 host, on the test effect (tests/modules/TestEffect.cpp): the test host's checks,
# plugin-info, and (where the build reads and writes WAV files) render with its latency, programs,
# parameters by display text and the state round trip.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

# The test host: audio in both precisions, automation, programs, state blobs, damaged blobs.
ember(0 "" host-test "${TEST_EFFECT}")
expect("${OUT}${ERR}" "passed: 0 check\\(s\\) failed")
expect("${OUT}${ERR}" "ok   the fresh instance renders bit-identical output")
expect("${OUT}${ERR}" "ok   a blob cut in half is refused and changes nothing")
ember(1 "" host-test "${WORK}/missing-library")
expect("${OUT}${ERR}" "FAIL library loads")

ember(0 "" plugin-info "${TEST_EFFECT}")
expect("${OUT}${ERR}" "effect name    TestEffect")
expect("${OUT}${ERR}" "unique id      0x74467831 'tFx1'")
expect("${OUT}${ERR}" "numParams      3\n")
expect("${OUT}${ERR}" "numInputs      2\n")
expect("${OUT}${ERR}" "flags          0x1030 \\(can-replacing program-chunks can-double-replacing\\)")
expect("${OUT}${ERR}" "  0   Gain     dB     0.0 ")
expect("${OUT}${ERR}" "  1   Delay    smp    0 ")
expect("${OUT}${ERR}" "programs \\(current 0\\)\n  0   Unity\n  1   Quiet\n  2   Late\n")

ember(2 "" render --plugin "${TEST_EFFECT}" --block 0)
ember(1 "" render --plugin "${TEST_EFFECT}" --param Volume=1 --out-dir "${WORK}/x")
expect("${OUT}${ERR}" "no parameter 'Volume'")

# Render needs WAV files: the cross build has no libsndfile and says so.
ember(1 "" render --plugin "${TEST_EFFECT}" --in "${WORK}/none.wav")
if("${OUT}${ERR}" MATCHES "built without libsndfile")
  return()
endif()

# No input: the test signal through every program, with odd blocks, latency compensated, state checked.
ember(0 "" render --plugin "${TEST_EFFECT}" --out-dir "${WORK}/all" --block 1100 --check-state)
expect("${OUT}${ERR}" "TestEffect by Tarnwell Tests: 2 in, 2 out, 3 parameters, 3 programs")
expect("${OUT}${ERR}" "program 0 'Unity': latency 0 samples")
expect("${OUT}${ERR}" "program 2 'Late': latency 100 samples \\(2.08 ms\\), compensated")
expect("${OUT}${ERR}" "measured lag of the output behind the input: 0 samples [^\n]*\n[^\n]*\n[^\n]*program 1")
expect("${OUT}${ERR}" "state round trip: [0-9]+ bytes, fresh instance renders bit-identical output")
# Without compensation the output lags by exactly the reported delay.
ember(0 "" render --plugin "${TEST_EFFECT}" --out-dir "${WORK}/raw" --program Late --raw --double)
expect("${OUT}${ERR}" "program 2 'Late': latency 100 samples \\(2.08 ms\\);")
expect("${OUT}${ERR}" "measured lag of the output behind the input: 100 samples")
# A WAV file in, a parameter by its display text.
ember(0 "" render --plugin "${TEST_EFFECT}" --in "${WORK}/all/input.wav" --out "${WORK}/quiet.wav"
      --param "Gain=-6 dB" --param Invert=On)
expect("${OUT}${ERR}" "peak in -4.44 dBFS, out -10.4[0-9] dBFS")
ember(1 "" render --plugin "${TEST_EFFECT}" --in "${WORK}/all/input.wav" --out "${WORK}/bad.wav"
      --param "Gain=loud")
expect("${OUT}${ERR}" "'Gain=loud'|'loud' is not a value of Gain")

# The samples: compensated outputs of the unity programs equal the input exactly; the raw one is the input
# delayed by 100 samples; the inverted one is the input at -6 dB, negated.
file(WRITE "${WORK}/wav.py" [=[
import struct, sys
def read(path):
    data = open(path, 'rb').read()
    assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', path
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if cid == b'fmt ':
            fmt = struct.unpack('<HHIIHH', data[pos + 8:pos + 24])
        elif cid == b'data':
            samples = struct.unpack('<%df' % (size // 4), data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    assert fmt[0] == 3 and fmt[5] == 32, 'float samples expected in %s' % path
    return fmt[1], samples
ch, x = read(sys.argv[1] + '/all/input.wav')
for name in ('00-Unity', '02-Late'):
    c, y = read(sys.argv[1] + '/all/' + name + '.wav')
    assert c == ch and y == x, name + ' differs from the input'
c, y = read(sys.argv[1] + '/raw/02-Late.wav')
assert len(y) == len(x) and all(v == 0 for v in y[:200]) and y[200:] == x[:-200], 'raw output is not delayed by 100'
c, y = read(sys.argv[1] + '/quiet.wav')
g = 10 ** (-6 / 20)
assert max(abs(b + a * g) for a, b in zip(x, y)) < 1e-6, 'inverted gain'
print('samples ok')
]=])
execute_process(COMMAND ${PYTHON3} "${WORK}/wav.py" "${WORK}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "WAV check failed:\n${out}\n${err}")
endif()
