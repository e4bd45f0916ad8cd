# A knob dragged as a hand drags it, for the command-line checks.
# script PATH X Y: writes an editor input script: a press on the knob at X Y, 150 px up and then 300 px down in
# moves of 1 to 3 px, with flicks far outside the window to either side on the way, the release, the pointer
# taken away, and "params".
# check LOG INDEX NAME: the host calls of the run are one begin-edit of INDEX, then automation of INDEX alone
# following the drag at the default drag precision (0.05 x 0.02^0.8 a pixel), then one end-edit; "params"
# ends with that value for NAME. Prints the value.
import sys

K = 0.05 * 0.02 ** 0.8
UP, DOWN = 150, 300


def moves():
    # (dx, dy) of each move: up, then down, steps of 1, 2, 3 px in turn; sideways flicks of 700 px and back.
    out, pattern = [], [1, 2, 3, 2]
    for total, sign in ((UP, -1), (DOWN, 1)):
        done, i = 0, 0
        while done < total:
            step = min(pattern[i % len(pattern)], total - done)
            out.append((0, sign * step))
            done += step
            i += 1
            if i % 25 == 0:
                out.append((700 if (i // 25) % 2 else -700, sign))
                out.append((-700 if (i // 25) % 2 else 700, 0))
                done += 1
    return out


op, args = sys.argv[1], sys.argv[2:]
if op == 'script':
    path, x, y = args[0], int(args[1]), int(args[2])
    with open(path, 'w') as f:
        f.write('press %d %d\n' % (x, y))
        for dx, dy in moves():
            f.write('moveby %d %d\n' % (dx, dy))
        f.write('release\nmove 5 205\nmoveby 0 0 12\nparams\n')
elif op == 'check':
    log, index, name = open(args[0]).read().splitlines(), args[1], args[2]
    host = [line.split()[1:] for line in log if line.startswith('host ')]
    assert host and host[0] == ['begin-edit', index], 'first host call %s' % (host[:1],)
    assert host[-1] == ['end-edit', index], 'last host call %s' % (host[-1:],)
    values = []
    for call in host[1:-1]:
        assert call[0] == 'automate' and call[1] == index, 'host call %s' % call
        values.append(float(call[2]))
    want, d = [], 0
    for _, dy in moves():
        d += dy
        v = min(1.0, max(0.0, 0.5 - K * d))
        if dy and (not want or v != want[-1]):
            want.append(v)
    assert len(values) == len(want), '%d automation values, %d moves that change the value' % (len(values), len(want))
    for i, (got, expected) in enumerate(zip(values, want)):
        assert abs(got - expected) < 2e-7, 'value %d: %s, expected %.7f' % (i, got, expected)
    final = [line.split() for line in log if line.startswith('param %s ' % name)]
    assert final and abs(float(final[-1][2]) - want[-1]) < 2e-6, 'params: %s' % final
    print('%.7f' % want[-1])
