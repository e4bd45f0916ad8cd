#!/usr/bin/env python3
# Legibility check of the colour schemes: reads the palette sources (Gfx/Palettes/*.palette) and checks every
# text colour against the colours it is drawn on, in every state, at a WCAG contrast of at least 4.5:1. A
# background with an opacity below 1 is first laid over the surfaces it covers. The lists of the editor
# description add the pairs they draw: each list with a hover or selection band gives its text on the hover
# band, its selected text on the selection band laid over the list's surface (the colour of the nearest
# enclosing view that names one), and the hover band must stay apart from both the surface and the selection.
# Prints the lowest ratio of each scheme; exits 1 when a pair falls short, two bands look alike, a name of the
# table is missing, or a text colour is in no pair.
#
#     python3 tools/gfxc/palette_contrast.py [PALETTE_DIR [DESCRIPTION.xml]]
import math
import os
import re
import sys
import xml.parsers.expat

MINIMUM = 4.5
SCHEMES = ['Blue', 'Default', 'Green', 'Military', 'Red']

# (text, background, suffixes): text+suffix is drawn on background+suffix for each suffix. A background that
# names a gradient stands for every step of it.
HOVER = ['', '_Hover']
ACTIVE = ['', '_Active', '_ActiveHover', '_Hover']
BUTTON = ['', '_Active', '_ActiveHover', '_Error', '_ErrorHover', '_Hover']
COMPLEX = ['', '_Active', '_ActiveError', '_ActiveErrorHover', '_ActiveHover', '_Error', '_ErrorHover', '_Hover']
PAIRS = [
    ('ActionText', 'Action', HOVER),
    ('ActionAltText', 'ActionAlt', HOVER),
    ('ActionErrorText', 'ActionError', HOVER),
    ('BackgroundText', 'Background', HOVER),
    ('PanelText', 'Panel', HOVER),
    ('RealisticPanelText', 'RealisticPanel', HOVER),
    ('TitleFrameText', 'TitleFrame', HOVER),
    ('WindowTitleText', 'WindowTitle', HOVER),
    ('ButtonABText', 'ButtonAB', HOVER),
    ('ButtonABTextInactive', 'ButtonAB', HOVER),
    ('CSPointNumText', 'CSPointNum', HOVER),
    ('CSReadoutsText', 'CSReadouts', HOVER),
    ('CSReadoutsGreyText', 'CSReadoutsGrey', HOVER),
    ('DisabledText', 'Disabled', HOVER),
    ('KnobText', 'Knob', HOVER),
    ('KnobText', 'Panel', HOVER),
    ('KnobLabelsText', 'KnobLabels', HOVER),
    ('KnobLabelsText', 'Panel', HOVER),
    ('SelectionText', 'Selection', HOVER),
    ('AlarmText', 'Alarm', ACTIVE),
    ('ButtonUnderlayText', 'ButtonUnderlay', ACTIVE),
    ('ButtonUnderlayText_ActiveHover', 'ButtonUnderlay_ActiveHoverHover', ['']),
    ('BypassText', 'Bypass', ['', '_Hover']),
    ('BypassText', 'Bypass', ['_Active', '_ActiveHover']),  # the pulsing gradients
    ('OfflineRenderText', 'OfflineRender', ['', '_Hover']),
    ('OfflineRenderText', 'OfflineRender', ['_Active', '_ActiveHover']),
    ('ButtonText', 'Button', BUTTON),
    ('ButtonText_ActiveHover', 'Button_ActiveHoverHover', ['']),
    ('ComplexButtonText', 'ComplexButton', COMPLEX),
] + [('Custom%dText' % k, 'Custom%d' % k, BUTTON) for k in range(1, 10)] + [
    ('PalIcon%sText' % s, 'PalIcon%s' % s, ACTIVE) for s in SCHEMES]

# Where a translucent background is drawn: the surfaces under it (the check takes each).
UNDERLAYS = {'Selection': ['Background', 'Panel', 'RealisticPanel'],
             'Selection_Hover': ['Background', 'Panel', 'RealisticPanel']}

# How far apart (CIELAB distance) a list's hover band must be from its surface and from its selection band, so
# that the hovered row shows and the hovered and the selected row tell apart.
APART = 15.0

# Text colours that are not text on one background, and why (none so far; kept so that every text name is
# accounted for).
NOT_TEXT_ON_BACKGROUND = {}


def is_text(name):
    return re.search(r'(Text|TextInactive)(_[A-Za-z]+)?$', name) is not None


def words(line):
    """The words of a source line: '#' starts a comment unless it begins a colour word #RRGGBB."""
    out = []
    for match in re.finditer(r'\S+', line):
        word = match.group(0)
        if re.fullmatch(r'#[0-9A-Fa-f]{6}', word):
            out.append(word)
            continue
        if '#' in word:
            if word.index('#') > 0:
                out.append(word[:word.index('#')])
            break
        out.append(word)
    return out


def rgb(word):
    return tuple(int(word[i:i + 2], 16) for i in (1, 3, 5))


def mix(a, b, weight):
    return tuple(int(x + (y - x) * weight + 0.5) for x, y in zip(a, b))


def read_palette(path):
    """name -> (rgb, opacity), and gradient name -> list of step names."""
    colours, gradients = {}, {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        w = words(line)
        if not w:
            continue
        if w[0] == 'color':
            opacity = float(w[w.index('opacity') + 1]) if 'opacity' in w else 1.0
            colours[w[1]] = (rgb(w[2]), opacity)
        elif w[0] == 'gradient':
            steps, keys = int(w[2]), [rgb(k) for k in w[3:]]
            names = []
            for step in range(steps):
                at = step * (len(keys) - 1) / (steps - 1) if steps > 1 else 0.0
                k = min(int(at), len(keys) - 1)
                value = mix(keys[k], keys[k + 1], at - k) if k + 1 < len(keys) else keys[k]
                colours['%s|%d' % (w[1], step)] = (value, 1.0)
                names.append('%s|%d' % (w[1], step))
            gradients[w[1]] = names
        else:
            sys.exit('%s:%d: unknown line' % (path, number))
    return colours, gradients


def luminance(c):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def lab(c):
    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116

    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in c)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def read_lists(path):
    """The lists of a description that draw a hover or a selection band: one dict per list with its source line,
    its text, hover band, selected text and selection band colour names, the colour name of its surface and the
    name suffixes of the colour states its looks give it (the plain names first)."""
    lists, stack = [], []
    parser = xml.parsers.expat.ParserCreate()

    def start(tag, attrs):
        # A colour state that a look of the list gives it ("Hover" names ..._Hover) is drawn as well.
        if tag == 'ui:view-state' and stack and stack[-1][1] is not None:
            state = attrs.get('color-state', '')
            if state and state != '/' and '_' + state not in stack[-1][1]['states']:
                stack[-1][1]['states'].append('_' + state)
        entry = None
        hover, select = attrs.get('paragraph-hover-color', ''), attrs.get('paragraph-select-color', '')
        if hover or select:
            surface = next((a['color'] for a, _ in reversed(stack) if a.get('color')), '')
            entry = {'line': parser.CurrentLineNumber, 'text': attrs.get('text-color', ''), 'hover': hover,
                     'select': select, 'select-text': attrs.get('paragraph-select-text-color', ''),
                     'surface': surface, 'states': ['']}
            lists.append(entry)
        stack.append((attrs, entry))

    parser.StartElementHandler = start
    parser.EndElementHandler = lambda tag: stack.pop()
    with open(path, 'rb') as source:
        parser.ParseFile(source)
    return lists


def list_pairs(path, lists):
    """(text, band, surface, role, line, suffixes) of every list, and the failures of names that cannot be read as
    colours."""
    pairs, failures = [], []

    def name(value, line, what):
        if not value or value[0] in '{$':
            failures.append('%s:%d: the list\'s %s "%s" is no colour name' % (path, line, what, value))
            return None
        return value.lstrip('/')

    for entry in lists:
        line = entry['line']
        surface = name(entry['surface'], line, 'surface')
        if surface is None:
            continue
        if entry['hover']:
            text, band = name(entry['text'], line, 'text colour'), name(entry['hover'], line, 'hover band')
            if text and band:
                pairs.append((text, band, surface, 'hover', line, entry['states']))
        if entry['select']:
            text = name(entry['select-text'], line, 'selected text colour')
            band = name(entry['select'], line, 'selection band')
            if text and band:
                pairs.append((text, band, surface, 'select', line, entry['states']))
    return pairs, failures


def backgrounds(name, colours, gradients):
    """The opaque colours a background name stands for: its gradient steps, its laid-over underlays."""
    names = gradients.get(name, [name])
    out = []
    for n in names:
        if n not in colours:
            raise KeyError(n)
        value, opacity = colours[n]
        if opacity >= 1.0:
            out.append((n, value))
            continue
        if n not in UNDERLAYS:
            raise ValueError('%s is translucent (%g) and has no underlay in the table' % (n, opacity))
        for under in UNDERLAYS[n]:
            out.append(('%s over %s' % (n, under), mix(colours[under][0], value, opacity)))
    return out


def check_lists(path, colours, pairs, description):
    """The lists' pairs in one scheme: the lowest ratio (or None) and the failures."""
    failures, lowest = [], None

    def laid(name, under):
        value, opacity = colours[name]
        return mix(colours[under][0], value, opacity) if opacity < 1.0 else value

    bands = {}
    for text, band, surface, role, line, suffixes in pairs:
        for suffix in suffixes:
            t, b = text + suffix, band + suffix
            missing = [n for n in (t, b, surface) if n not in colours]
            if missing:
                failures.append('%s: %s:%d: no colour %s' % (path, description, line, ', '.join(missing)))
                continue
            drawn = laid(b, surface)
            bands.setdefault((line, suffix), {})[role] = drawn
            bands[(line, suffix)]['surface'] = colours[surface][0]
            ratio = contrast(colours[t][0], drawn)
            if lowest is None or ratio < lowest[0]:
                lowest = (ratio, t, '%s over %s (list at line %d)' % (b, surface, line))
            if ratio < MINIMUM:
                failures.append('%s: %s:%d: %s on %s over %s: %.2f:1' % (path, description, line, t, b, surface,
                                                                         ratio))
    for (line, suffix), drawn in sorted(bands.items()):
        hover = drawn.get('hover')
        for other in ('surface', 'select'):
            if hover is not None and other in drawn and math.dist(lab(hover), lab(drawn[other])) < APART:
                failures.append('%s: %s:%d: the hover band%s is hard to tell from the %s (%.1f apart, want %g)' %
                                (path, description, line, suffix, 'surface' if other == 'surface' else
                                 'selection band', math.dist(lab(hover), lab(drawn[other])), APART))
    return lowest, failures


def check(path, pairs=(), description=''):
    colours, gradients = read_palette(path)
    failures, lowest, covered = [], None, set()
    for text, background, suffixes in PAIRS:
        for suffix in suffixes:
            t, b = text + suffix, background + suffix
            if t not in colours:
                failures.append('%s: no text colour %s' % (path, t))
                continue
            covered.add(t)
            try:
                under = backgrounds(b, colours, gradients)
            except (KeyError, ValueError) as problem:
                failures.append('%s: background of %s: %s' % (path, t, problem))
                continue
            for name, value in under:
                ratio = contrast(colours[t][0], value)
                if lowest is None or ratio < lowest[0]:
                    lowest = (ratio, t, name)
                if ratio < MINIMUM:
                    failures.append('%s: %s on %s: %.2f:1' % (path, t, name, ratio))
    for name in sorted(colours):
        if is_text(name) and name not in covered and name not in NOT_TEXT_ON_BACKGROUND:
            failures.append('%s: text colour %s is in no pair' % (path, name))
    in_lists, list_failures = check_lists(path, colours, pairs, description)
    if in_lists is not None and (lowest is None or in_lists[0] < lowest[0]):
        lowest = in_lists
    return lowest, failures + list_failures


def main():
    gfx = os.path.join(os.path.dirname(__file__), '..', '..', 'Gfx')
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(gfx, 'Palettes')
    description = sys.argv[2] if len(sys.argv) > 2 else os.path.join(gfx, 'UserInterface.xml')
    pairs, all_failures = list_pairs(description, read_lists(description))
    if not pairs:
        all_failures.append('%s: no list with a hover or selection band' % description)
    for scheme in SCHEMES:
        lowest, failures = check(os.path.join(folder, scheme + '.palette'), pairs, description)
        all_failures += failures
        if lowest is not None:
            print('%-8s lowest contrast %.2f:1 (%s on %s)' % (scheme, lowest[0], lowest[1], lowest[2]))
    for failure in all_failures:
        print(failure, file=sys.stderr)
    return 1 if all_failures else 0


if __name__ == '__main__':
    sys.exit(main())
