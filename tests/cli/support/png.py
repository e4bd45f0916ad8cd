# Reads 8-bit RGB PNGs for the command-line checks: probe PNG WIDTH HEIGHT [X,Y=RRGGBB | X,Y!=RRGGBB]... checks
# pixels; same A B checks that two pictures have the same size and pixels, however each was compressed; differ A B
# X,Y,W,H [...] prints how many pixels of that rectangle differ between two pictures of one size (one line per
# triple); peak A X,Y,W,H prints the brightness (mean of the three channels) of the rectangle's brightest pixel;
# regions A B X,Y,W,H=same|differ... checks rectangles of two pictures of one size against each other.
import struct, sys, zlib

# Decodes an 8-bit RGB PNG (every filter type) into rows of (r, g, b); with a limit only the first rows.
def decode(path, limit=None):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
    pos, idat, size = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        assert struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0] == zlib.crc32(kind + body), 'crc'
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert (depth, colour) == (8, 2), 'not 8-bit RGB'
            size = (width, height)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height = size
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height if limit is None else min(height, limit)):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows

op, args = sys.argv[1], sys.argv[2:]
if op == 'probe':
    # probe PNG WIDTH HEIGHT [X,Y=RRGGBB | X,Y!=RRGGBB]...
    width, height, rows = decode(args[0])
    assert (width, height) == (int(args[1]), int(args[2])), 'size %dx%d' % (width, height)
    for check in args[3:]:
        where, want = check.replace('!=', '=').split('=')
        x, y = map(int, where.split(','))
        got = '%02X%02X%02X' % tuple(rows[y][x * 3:x * 3 + 3])
        if '!=' in check:
            assert got != want.upper(), '%s: %s' % (where, got)
        else:
            assert got == want.upper(), '%s: %s, expected %s' % (where, got, want)
elif op == 'same':
    # same A B
    (wa, ha, a), (wb, hb, b) = decode(args[0]), decode(args[1])
    assert (wa, ha) == (wb, hb), 'size %dx%d against %dx%d' % (wa, ha, wb, hb)
    differing = [(x, y) for y in range(ha) if a[y] != b[y] for x in range(wa) if a[y][x * 3:x * 3 + 3] != b[y][x * 3:x * 3 + 3]]
    if differing:
        x, y = differing[0]
        sys.exit('%d pixels differ, the first at %d,%d: %s against %s' % (len(differing), x, y,
                 bytes(a[y][x * 3:x * 3 + 3]).hex().upper(), bytes(b[y][x * 3:x * 3 + 3]).hex().upper()))
elif op == 'differ':
    # differ A B X,Y,W,H [A B X,Y,W,H]...: one count a line; each picture is decoded once
    pictures = {}
    bottom = max(sum(map(int, args[i + 2].split(',')[1::2])) for i in range(0, len(args) - 2, 3))
    def picture(path):
        if path not in pictures:
            pictures[path] = decode(path, bottom)
        return pictures[path]
    for i in range(0, len(args) - 2, 3):
        (wa, ha, a), (wb, hb, b) = picture(args[i]), picture(args[i + 1])
        assert (wa, ha) == (wb, hb), 'size %dx%d against %dx%d' % (wa, ha, wb, hb)
        x0, y0, w, h = map(int, args[i + 2].split(','))
        ha = min(ha, len(a))
        print(sum(1 for y in range(max(0, y0), min(ha, y0 + h)) for x in range(max(0, x0), min(wa, x0 + w))
                  if a[y][x * 3:x * 3 + 3] != b[y][x * 3:x * 3 + 3]))
elif op == 'peak':
    # peak A X,Y,W,H
    width, height, rows = decode(args[0])
    x0, y0, w, h = map(int, args[1].split(','))
    print(max(sum(rows[y][x * 3:x * 3 + 3]) // 3 for y in range(max(0, y0), min(height, y0 + h))
              for x in range(max(0, x0), min(width, x0 + w))))
elif op == 'regions':
    # regions A B X,Y,W,H=same|differ...
    (wa, ha, a), (wb, hb, b) = decode(args[0]), decode(args[1])
    assert (wa, ha) == (wb, hb), 'size %dx%d against %dx%d' % (wa, ha, wb, hb)
    for check in args[2:]:
        rect, want = check.split('=')
        x, y, w, h = map(int, rect.split(','))
        differ = sum(a[r][x * 3:(x + w) * 3] != b[r][x * 3:(x + w) * 3] for r in range(y, y + h))
        if (differ > 0) != (want == 'differ'):
            sys.exit('%s: %d rows differ, expected %s' % (rect, differ, want))
