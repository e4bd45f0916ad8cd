# Hints measured on a status line, for ui-hints.cmake:
#   hintfit.py OUTPUT STATUS HOVERS WHERE
# OUTPUT is what `ember ui render --input` printed for a script that, after each move of HOVERS (a file with one
# "VIEW X Y" per line), read the status line's title, compact-width and compact-height, and at its end the line's
# width, height and is-text-wrapped. Each hint must fit the line's size, with half a unit of slack as the layout
# rounds; a wrapping line has no width of its own text (its lines fit its width), so only its height tells.
# Prints what it measured, and each hint that does not fit with WHERE (the window and scale) before it; exits 1
# when one does not fit, 2 on output it cannot read.
import sys
from decimal import Decimal

output_path, status, hovers_path, where = sys.argv[1:5]


def fail(message):
    print('%s: %s' % (where, message))
    sys.exit(2)


with open(hovers_path, encoding='utf-8') as f:
    hovers = [line.rstrip('\n').split(' ', 1) for line in f if line.strip()]
with open(output_path, encoding='utf-8', errors='replace') as f:
    prefix = 'attr %s ' % status
    attrs = [line.rstrip('\n')[len(prefix):].split('=', 1) for line in f if line.startswith(prefix)]
if any(len(attr) != 2 for attr in attrs):
    fail('unreadable lines of %s' % status)
size = dict(attrs[-3:])
if sorted(size) != ['height', 'is-text-wrapped', 'width']:
    fail('no size of %s at the end' % status)
measured = attrs[:-3]
if [name for name, _ in measured] != ['title', 'compact-width', 'compact-height'] * len(hovers):
    fail('%d reads of %s for %d hovers' % (len(measured), status, len(hovers)))

width, height = Decimal(size['width']), Decimal(size['height'])
wrapped = size['is-text-wrapped'] in ('1', 'true')
room = '%s x %s' % (size['width'], size['height'])
hints, misfits = [], []
widest = tallest = Decimal(0)
for (view, point), i in zip(hovers, range(0, len(measured), 3)):
    title, w, h = (value for _, value in measured[i:i + 3])
    if title == '':
        continue
    hints.append(title)
    needs = '%s x %s' % (w, h)
    if w == '' and wrapped:
        w, needs = '0', '%s high (wrapped)' % h
    w, h = Decimal(w), Decimal(h)
    widest, tallest = max(widest, w), max(tallest, h)
    if w > width + Decimal('0.5') or h > height + Decimal('0.5'):
        misfits.append('%s, %s (move %s): the hint needs %s, the status line has %s: "%s"' %
                       (where, view, point, needs, room, title))
if not hints:
    fail('no hover showed a hint on %s' % status)
largest = '%d high (wrapped)' % tallest if wrapped else '%d x %d' % (widest, tallest)
print('%s: %d hovers, %d with a hint (%d different), the largest %s in the status line\'s %s' %
      (where, len(hovers), len(hints), len(set(hints)), largest, room))
for misfit in misfits:
    print(misfit)
sys.exit(1 if misfits else 0)
