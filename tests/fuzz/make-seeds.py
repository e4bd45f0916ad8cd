#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus) from the real files a build makes.

    tests/fuzz/make-seeds.py BUILD_DIR

BUILD_DIR is a native build tree that holds the embedded resources (generated/) and the ember tool
(tools/ember, for the demonstration data sets). Targets whose reader takes a selector byte get one seed per
choice, the byte in front of the real data. Run it again when a format changes; the seeds are small by intent.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')


def block(tag, payload):
    """One compressed block: identifier, uncompressed size, Adler-32 of the size bytes, zlib stream."""
    size = struct.pack('<I', len(payload))
    return tag.encode() + size + struct.pack('<I', zlib.adler32(size)) + zlib.compress(payload, 9)


def inflate(data):
    return zlib.decompress(data[12:])


def text(value):
    raw = value.encode()
    return struct.pack('<I', len(raw)) + raw


def first_preset(bank):
    """The bytes of the first preset of a bank stream: name, entry count, entries {key, size, value}."""
    pos = 4 + struct.unpack_from('<I', bank, 0)[0] + 4  # bank name, preset count
    start = pos
    pos += 4 + struct.unpack_from('<I', bank, pos)[0]
    count = struct.unpack_from('<I', bank, pos)[0]
    pos += 4
    for _ in range(count):
        pos += 4 + struct.unpack_from('<I', bank, pos)[0]
        pos += 4 + struct.unpack_from('<I', bank, pos)[0]
    return bank[start:pos]


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    generated = os.path.join(build, 'generated')
    read = lambda name: open(os.path.join(generated, name), 'rb').read()
    factory = read('FactoryROM.cbf')
    lists = read('AppDataLocal_dedoz-presets')
    shared = read('SharedData.xml')
    bank = inflate(factory)
    preset_list = inflate(lists)
    preset = first_preset(bank)
    chunk_header = bytes(16)

    write('block', 'factory-bank', factory)
    write('block', 'preset-list', lists)
    write('block', 'text-item', block('dstr', text('1.25')))

    write('description', 'shared-data', shared)
    for name in ('desc/sample.desc', 'tree/sample.desc'):
        path = os.path.join(HERE, '..', 'cli', name)
        write('description', name.replace('/', '-'), open(path, 'rb').read())

    write('preset', 'preset', b'\x00' + preset)
    write('preset', 'bank', b'\x01' + bank)
    write('preset', 'list', b'\x02' + preset_list)
    write('preset', 'first-of-list', b'\x03' + preset_list)

    # The host's state blobs: the bank (selector 0) and a program (1), 16 header bytes before the block.
    write('state', 'bank-chunk', b'\x00' + chunk_header + factory)
    write('state', 'program-chunk', b'\x01' + chunk_header + block('aprs', preset))

    write('settings', 'ui-scale', b'\x00' + block('dstr', text('1.25')))
    write('settings', 'default-preset', b'\x01' + block('aprs', preset))
    write('settings', 'product-list', b'\x02' + lists)
    write('settings', 'maker-list', b'\x03' + lists)

    ember = os.path.join(build, 'tools', 'ember')
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([ember, 'gfx', 'demo', folder], check=True, stdout=subprocess.DEVNULL)
        for selector, name in enumerate(('demo.pal', 'demo.bs', 'demo.is', 'demo.fnt')):
            write('dataset', name.replace('.', '-'), bytes([selector]) + open(os.path.join(folder, name), 'rb').read())


if __name__ == '__main__':
    main()
