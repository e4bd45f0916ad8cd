# Text pictures for the command-line checks:
#   xor PLAIN.png MARKED.png RECT...   (RECT = X,Y,W,H in pixels, as "ember ui text --png --keys" prints them)
#     Every pixel that a rectangle covers an odd number of times must be the plain pixel with red and green
#     inverted and blue XOR 64; every other pixel must be unchanged. Rectangle edges that fall inside a pixel
#     count either way.
#   ink PNG X0 Y0 X1 Y1 RRGGBB
#     Prints "ink LEFT RIGHT": the first and last column in the box whose pixels differ from the background.
import math, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png import decode

op, args = sys.argv[1], sys.argv[2:]
if op == 'ink':
    width, height, rows = decode(args[0])
    x0, y0, x1, y1 = map(int, args[1:5])
    bg = tuple(int(args[5][i:i + 2], 16) for i in (0, 2, 4))
    xs = [x for y in range(y0, y1) for x in range(x0, x1) if tuple(rows[y][x * 3:x * 3 + 3]) != bg]
    assert xs, 'no ink'
    print('ink %d %d' % (min(xs), max(xs)))
    sys.exit(0)
assert op == 'xor', op
w1, h1, plain = decode(args[0])
w2, h2, marked = decode(args[1])
assert (w1, h1) == (w2, h2), 'sizes differ'
rects = [tuple(map(float, r.split(','))) for r in args[2:]]
assert rects, 'no marks'

def cover(x, y, strict):
    n = 0
    for rx, ry, rw, rh in rects:
        if strict:
            inside = math.ceil(rx) <= x < math.floor(rx + rw) and math.ceil(ry) <= y < math.floor(ry + rh)
        else:
            inside = math.floor(rx) <= x < math.ceil(rx + rw) and math.floor(ry) <= y < math.ceil(ry + rh)
        n += inside
    return n

inverted = 0
for y in range(h1):
    for x in range(w1):
        p = tuple(plain[y][x * 3:x * 3 + 3])
        m = tuple(marked[y][x * 3:x * 3 + 3])
        flipped = (p[0] ^ 255, p[1] ^ 255, p[2] ^ 64)
        strict, loose = cover(x, y, True), cover(x, y, False)
        if strict == loose:
            want = flipped if strict % 2 else p
            assert m == want, '%d,%d: %02X%02X%02X, expected %02X%02X%02X' % ((x, y) + m + want)
            inverted += strict % 2
        else:
            assert m in (p, flipped), '%d,%d: %02X%02X%02X at a mark edge' % ((x, y) + m)
assert inverted > 0, 'nothing inverted'
print('inverted %d' % inverted)
