#!/usr/bin/env python3
"""The stored reference renders of every factory program at 1x and 8x oversampling.

  compare.py input OUT.wav          writes the input signal: 0.15 s of stereo 44.1 kHz float audio
  compare.py check REF RENDER_DIR   every render in RENDER_DIR (p<program>-<setting>.wav) within 1e-6 of full
                                    scale of its reference in REF
  compare.py store REF RENDER_DIR   writes REF from the renders in RENDER_DIR

A reference keeps each channel as whole multiples of 2^-23 (the step of the 32-bit output near full scale),
as second differences of those integers, compressed with LZMA; the check allows for its rounding, so a render
passes only when it is within 1e-6 of the unrounded reference.
"""
import io
import lzma
import math
import os
import struct
import sys

import numpy as np

RATE = 44100
FRAMES = RATE * 3 // 20
QUANTUM = 2.0 ** -23
TOLERANCE = 1e-6
PROGRAMS = range(8)
SETTINGS = ("1x", "8x")


def input_signal():
    """A rising sweep with a loud chord over it, different in the two channels: it drives the tube from its
    rest point into the strongly nonlinear region and back."""
    t = np.arange(FRAMES) / RATE
    length = FRAMES / RATE
    sweep = 0.5 * np.sin(2 * math.pi * (40.0 * t + 0.5 * (4000.0 / length) * t * t))
    envelope = np.minimum(1.0, t / 0.03) * np.minimum(1.0, (length - t) / 0.03)
    chord = sum(0.15 * np.sin(2 * math.pi * f * t) for f in (110.0, 138.6, 164.8, 220.0))
    left = sweep + chord * envelope
    right = 0.7 * sweep[::-1] + 1.4 * chord * envelope
    return np.stack([left, right]).astype(np.float32)


def write_wav(path, channels):
    data = np.ascontiguousarray(channels.T.astype("<f4")).tobytes()
    count = channels.shape[0]
    fmt = struct.pack("<HHIIHH", 3, count, RATE, RATE * 4 * count, 4 * count, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """The float samples of a WAV file of 32-bit floats, channels first."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, count, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            form, count = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if bits != 32 or form not in (3, 0xFFFE):
                raise ValueError(f"{path}: not 32-bit float samples")
        elif tag == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if count is None or data is None:
        raise ValueError(f"{path}: no format or no data")
    return np.frombuffer(data, dtype="<f4").reshape(-1, count).T.astype(np.float64)


def render_names():
    return [f"p{p}-{s}" for p in PROGRAMS for s in SETTINGS]


def store(ref_path, render_dir):
    out = io.BytesIO()
    names = render_names()
    out.write(struct.pack("<I", len(names)))
    for name in names:
        samples = read_wav(os.path.join(render_dir, name + ".wav"))
        q = np.rint(samples / QUANTUM).astype(np.int64)
        d = np.diff(np.diff(q, axis=1, prepend=0), axis=1, prepend=0)
        encoded = name.encode()
        out.write(struct.pack("<H", len(encoded)) + encoded)
        out.write(struct.pack("<II", *q.shape))
        out.write(d.astype("<i4").tobytes())
    with open(ref_path, "wb") as f:
        f.write(lzma.compress(out.getvalue(), preset=9 | lzma.PRESET_EXTREME))


def load(ref_path):
    with open(ref_path, "rb") as f:
        blob = lzma.decompress(f.read())
    pos = 0

    def take(n):
        nonlocal pos
        pos += n
        if pos > len(blob):
            raise ValueError(f"{ref_path}: damaged")
        return blob[pos - n:pos]

    refs = {}
    for _ in range(struct.unpack("<I", take(4))[0]):
        name = take(struct.unpack("<H", take(2))[0]).decode()
        channels, frames = struct.unpack("<II", take(8))
        d = np.frombuffer(take(4 * channels * frames), dtype="<i4").astype(np.int64).reshape(channels, frames)
        q = d.cumsum(axis=1).cumsum(axis=1)
        refs[name] = q.astype(np.float64) * QUANTUM
    return refs


def check(ref_path, render_dir):
    refs = load(ref_path)
    failed = []
    for name in render_names():
        samples = read_wav(os.path.join(render_dir, name + ".wav"))
        ref = refs.get(name)
        if ref is None or ref.shape != samples.shape:
            failed.append(f"{name}: shape {samples.shape}, reference {None if ref is None else ref.shape}")
            continue
        worst = float(np.max(np.abs(samples - ref)))
        peak = float(np.max(np.abs(ref)))
        print(f"{name}: largest difference {worst:.3g} (peak {peak:.3f})")
        if not worst <= TOLERANCE - QUANTUM / 2:
            failed.append(f"{name}: largest difference {worst:.3g} exceeds {TOLERANCE:g}")
    if failed:
        print("\n".join(failed), file=sys.stderr)
        return 1
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "input":
        write_wav(argv[2], input_signal())
        return 0
    if len(argv) == 4 and argv[1] == "store":
        store(argv[2], argv[3])
        return 0
    if len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
