#!/usr/bin/env python3
"""Helpers of the Auto oversampling check (standard library only).

  signals.py input RATE OUT.wav     writes 0.04 s of a stereo 32-bit float sweep at RATE Hz, rising to near the
                                    top of the band, with a chord under it
  signals.py item TEXT OUT          writes the payload of a text settings item: u32 length, then the bytes
  signals.py diff A.wav B.wav TOL   fails, naming the largest sample difference, when two float WAV files differ
                                    by more than TOL anywhere or do not match in length
"""
import math
import struct
import sys


def write_input(rate, path):
    frames = int(rate * 0.04)
    top = 0.4 * rate
    length = frames / rate
    samples = []
    for i in range(frames):
        t = i / rate
        sweep = 0.5 * math.sin(2 * math.pi * (200.0 * t + 0.5 * (top - 200.0) / length * t * t))
        chord = sum(0.1 * math.sin(2 * math.pi * f * t) for f in (110.0, 164.8, 220.0))
        samples.append((sweep + chord, 0.7 * sweep - chord))
    data = b"".join(struct.pack("<ff", a, b) for a, b in samples)
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_floats(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos = 12
    while pos + 8 <= len(blob):
        chunk, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if chunk == b"data":
            body = blob[pos + 8:pos + 8 + size]
            return struct.unpack(f"<{len(body) // 4}f", body[:len(body) // 4 * 4])
        pos += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


def main(argv):
    if len(argv) == 4 and argv[1] == "input":
        write_input(int(argv[2]), argv[3])
    elif len(argv) == 4 and argv[1] == "item":
        text = argv[2].encode()
        with open(argv[3], "wb") as f:
            f.write(struct.pack("<I", len(text)) + text)
    elif len(argv) == 5 and argv[1] == "diff":
        a, b = read_floats(argv[2]), read_floats(argv[3])
        if len(a) != len(b) or not a:
            sys.exit(f"{argv[2]} and {argv[3]} differ in length ({len(a)} and {len(b)} samples)")
        largest = max(abs(x - y) for x, y in zip(a, b))
        if not largest <= float(argv[4]):
            sys.exit(f"{argv[2]} differs from {argv[3]} by {largest}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
