#!/usr/bin/env python3
# Authoring aid, not part of the build: writes the five colour schemes Gfx/Palettes/*.palette from a few tones
# per scheme (panel hue and strength) and one set of rules for the roles of the 849 colour names. The checked-in
# .palette files are what the build reads; run this only to re-derive them after changing a rule or a tone,
# then review the diff and run tools/gfxc/palette_contrast.py.
#
#     python3 tools/gfxc/palette_author.py [OUT_DIR]        (default Gfx/Palettes)
import math
import os
import sys

# ---- colour arithmetic (sRGB <-> CIELAB, D65) ----


def _lin(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _gam(c):
    c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return max(0, min(255, int(math.floor(c * 255 + 0.5))))


def hex_rgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def rgb_hex(rgb):
    return '#%02X%02X%02X' % rgb


_W = (0.95047, 1.0, 1.08883)


def _f(t):
    return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116


def _finv(t):
    return t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) / (24389 / 27)


def to_lab(h):
    r, g, b = (_lin(c) for c in hex_rgb(h))
    x = 0.4124 * r + 0.3576 * g + 0.1805 * b
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = 0.0193 * r + 0.1192 * g + 0.9505 * b
    fx, fy, fz = _f(x / _W[0]), _f(y / _W[1]), _f(z / _W[2])
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def from_lab(L, a, b):
    fy = (L + 16) / 116
    x, y, z = _W[0] * _finv(fy + a / 500), _W[1] * _finv(fy), _W[2] * _finv(fy - b / 200)
    r = 3.2406 * x - 1.5372 * y - 0.4986 * z
    g = -0.9689 * x + 1.8758 * y + 0.0415 * z
    bl = 0.0557 * x - 0.2040 * y + 1.0570 * z
    return rgb_hex((_gam(max(0, r)), _gam(max(0, g)), _gam(max(0, bl))))


def lch(L, C, H):
    return from_lab(L, C * math.cos(math.radians(H)), C * math.sin(math.radians(H)))


def lift(h, dl=8):
    L, a, b = to_lab(h)
    return from_lab(min(100, L + dl), a, b)


def desat(h, k):
    L, a, b = to_lab(h)
    return from_lab(L, a * k, b * k)


def mix(h1, h2, t):
    a, b = hex_rgb(h1), hex_rgb(h2)
    return rgb_hex(tuple(int(math.floor(x + (y - x) * t + 0.5)) for x, y in zip(a, b)))


def luminance(h):
    r, g, b = (_lin(c) for c in hex_rgb(h))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def legible(fg, bg, target=4.7):
    """fg, moved away from bg in lightness until it reads at the target contrast."""
    L, a, b = to_lab(fg)
    up = luminance(fg) >= luminance(bg)
    while contrast(fg, bg) < target and 0 < L < 100:
        L += 1 if up else -1
        fg = from_lab(max(0, min(100, L)), a, b)
    return fg

def legible_band(band, fg, target=4.7):
    """band, darkened until fg reads on it at the target contrast."""
    L, a, b = to_lab(band)
    while contrast(fg, band) < target and L > 0:
        L -= 1
        band = from_lab(L, a, b)
    return band

# ---- the schemes ----


def tones(hue, chroma, panel_l=26):
    """The surfaces of one scheme: a panel hue at fixed lightness steps."""
    return {
        'bg': lch(panel_l - 13, chroma * 0.7, hue),
        'panel': lch(panel_l, chroma, hue),
        'realistic': lch(panel_l + 3, chroma * 1.05, hue + 4),
        'raised': lch(panel_l + 7, chroma * 0.95, hue),
        'inset': lch(panel_l - 9, chroma * 0.8, hue),
        'border': lch(panel_l + 16, chroma * 0.8, hue),
        'knob': lch(panel_l - 2, chroma * 0.75, hue),
        'title': lch(panel_l - 5, chroma * 0.9, hue),
    }


ACCENT = '#E8A33A'        # filament amber: values, indicators, active states
ON_ACCENT = '#21170A'     # text on amber
RED = '#C8352C'           # alarms only
GREEN = '#55A84A'         # level meters

# Red, Blue and Green are Default with the panel hue shifted; text and alarm colours stay put.
SCHEMES = {
    # name: panel tones from hue (CIELAB) and chroma, text, secondary text
    'Military': dict(t=tones(112, 15), text='#EFE7D2', dim='#CBC1A3'),
    'Default': dict(t=tones(255, 2.5), text='#ECEAE5', dim='#C0BDB5'),
    'Red': dict(t=tones(18, 18), text='#ECEAE5', dim='#C0BDB5'),
    'Blue': dict(t=tones(262, 14), text='#ECEAE5', dim='#C0BDB5'),
    'Green': dict(t=tones(158, 17), text='#ECEAE5', dim='#C0BDB5'),
}
ORDER = ['Blue', 'Default', 'Green', 'Military', 'Red']

# Sixteen spectrum colours around the wheel, starting at the accent's hue.
SPECTRUM_HUES = [70 + 22.5 * i for i in range(16)]
# Nine custom button tints.
CUSTOM_HUES = [70, 30, 350, 300, 260, 220, 180, 140, 100]


class Palette:
    def __init__(self):
        self.lines = []
        self.names = set()

    def comment(self, text):
        self.lines.append('')
        self.lines.append('# ' + text)

    def color(self, name, value, opacity=1.0, dark=None, flat=False):
        assert name not in self.names, name
        self.names.add(name)
        words = ['color', name, value]
        if flat:
            words.append('flat')
        elif dark is not None:
            words += ['dark', dark]
        if opacity != 1.0:
            words += ['opacity', ('%g' % opacity)]
        self.lines.append(' '.join(words))

    def gradient(self, name, steps, *keys):
        self.lines.append('gradient %s %d %s' % (name, steps, ' '.join(keys)))


def build(scheme):
    s = SCHEMES[scheme]
    t, text, dim = s['t'], s['text'], s['dim']
    accent, accent_hi = ACCENT, lift(ACCENT, 6)
    error = mix(t['raised'], RED, 0.55)
    p = Palette()
    p.lines.append('# %s colour scheme. Written by tools/gfxc/palette_author.py; each colour\'s ramp runs from'
                   % scheme)
    p.lines.append('# its dark shade (entry 0) to the colour (entry 255). _Hover lifts lightness, _Active is the')
    p.lines.append('# amber accent, _Error is red-tinted; red itself is kept for alarms.')

    def hov(name, value, **kw):
        p.color(name, value, **kw)
        p.color(name + '_Hover', lift(value), **kw)

    def txt(name, value, backgrounds):
        """A text colour made legible on every background it is drawn on (with its hover state)."""
        for bg in backgrounds:
            value = legible(value, bg)
        p.color(name, value)
        hover = lift(value, 4) if luminance(value) > 0.2 else value
        for bg in backgrounds:
            hover = legible(hover, lift(bg))
        p.color(name + '_Hover', hover)

    p.comment('Colours with _Hover. Surfaces')
    hov('Background', t['bg'])
    txt('BackgroundText', text, [t['bg']])
    hov('Panel', t['panel'])
    txt('PanelText', text, [t['panel']])
    hov('RealisticPanel', t['realistic'])
    txt('RealisticPanelText', text, [t['realistic']])
    hov('PanelGradient', lch(4, 2, 90), flat=True, opacity=0.6)
    hov('RealisticPanelGradient', lch(6, 3, 90), flat=True, opacity=0.7)
    hov('PanelTexture', lch(6, 2, 90), flat=True, opacity=0.25)
    hov('Border', t['border'])
    hov('Line', t['border'])
    hov('TitleFrame', t['title'])
    txt('TitleFrameText', text, [t['title']])
    hov('WindowTitle', lch(to_lab(t['bg'])[0] + 4, 4, 90) if scheme == 'Default' else mix(t['bg'], t['panel'], 0.35))
    txt('WindowTitleText', text, [mix(t['bg'], t['panel'], 0.35)])
    p.color('WindowBlocker', '#000000', flat=True, opacity=0.6)
    p.color('WindowBlocker_Hover', '#000000', flat=True, opacity=0.65)
    p.color('Shadow', '#000000', flat=True, opacity=0.6)
    p.color('Shadow_Hover', '#000000', flat=True, opacity=0.65)
    hov('ShadowLight', '#FFF0D4', flat=True, opacity=0.5)
    hov('ShadowLightCS', '#FFF0D4', flat=True, opacity=0.4)
    selection = mix(t['bg'], '#B07A24', 0.9)
    p.color('Selection', selection, flat=True, opacity=0.75)
    p.color('Selection_Hover', lift(selection, 4), flat=True, opacity=0.75)
    txt('SelectionText', '#FFF8EA', [selection, lift(selection, 4)])
    p.color('Default', text)
    p.color('Default_Hover', lift(text, 4))
    disabled = desat(lift(t['panel'], 3), 0.35)
    hov('Disabled', disabled)
    txt('DisabledText', desat(mix(dim, disabled, 0.3), 0.4), [disabled])

    p.comment('_Hover: actions and buttons')
    hov('Action', accent)
    txt('ActionText', ON_ACCENT, [accent])
    hov('ActionAlt', t['raised'])
    txt('ActionAltText', text, [t['raised']])
    hov('ActionError', error)
    txt('ActionErrorText', '#FFF4EA', [error])
    hov('ButtonAB', t['raised'])
    txt('ButtonABText', text, [t['raised']])
    txt('ButtonABTextInactive', dim, [t['raised']])
    hov('Bypass', t['raised'])
    hov('OfflineRender', t['raised'])
    hov('ScrollerBarNeutralBG', t['inset'])
    hov('ScrollerButton', t['raised'])
    # The band under the pointer in a list: the border tone warmed toward the accent, kept dark enough for the
    # list's own text, and well apart from the amber selection band.
    band = legible_band(mix(t['border'], accent, 0.2), text)
    p.color('HoveredParagraph', band)
    p.color('HoveredParagraph_Hover', legible_band(lift(band, 4), lift(text, 4)))
    hov('Indicator', accent)
    hov('ListItemMarker', accent)
    hov('HIDIcon', dim)
    hov('HIDIcon[2]', accent)

    p.comment('_Hover: knobs')
    hov('Knob', t['knob'])
    txt('KnobText', text, [t['knob'], t['panel']])
    hov('KnobCaption', legible(dim, t['panel']))
    hov('KnobIndicator', '#F7EFDD')
    hov('KnobLabels', mix(t['panel'], t['inset'], 0.5))
    txt('KnobLabelsText', dim, [mix(t['panel'], t['inset'], 0.5), t['panel']])

    p.comment('_Hover: curve surface')
    hov('CSBackground', t['inset'])
    hov('CSPoint', accent)
    hov('CSPointNum', accent)
    txt('CSPointNumText', ON_ACCENT, [accent])
    hov('CSPointOff', desat(mix(dim, t['panel'], 0.35), 0.5))
    hov('CSPointUnderlay', '#000000', flat=True, opacity=0.5)
    readouts = lift(t['inset'], -3)
    hov('CSReadouts', readouts)
    txt('CSReadoutsText', accent, [readouts])
    hov('CSReadoutsGrey', desat(t['inset'], 0.3))
    txt('CSReadoutsGreyText', desat(dim, 0.4), [desat(t['inset'], 0.3)])
    hov('CSSegment', accent)
    hov('CSSegmentUnderlay', '#000000', flat=True, opacity=0.4)
    p.color('CSSelectBG', accent, flat=True, opacity=0.1)
    p.color('CSSelectBG_Hover', accent, flat=True, opacity=0.25)
    hov('CSSelectLine', accent, flat=True, opacity=0.75)
    hov('CSSliderBar', accent)
    hov('CSSliderBarPit', lch(to_lab(t['inset'])[0] - 6, 3, 90))
    hov('CSSliderBarUnderlay', '#000000', flat=True, opacity=0.4)
    p.color('CrosshairLine', text, flat=True, opacity=0.5)
    p.color('CrosshairLine_Hover', text, flat=True, opacity=0.65)

    p.comment('_Hover: graphs, spectrum and level meters')
    hov('GraphLines', t['border'], flat=True)
    hov('GraphCurrentLines', accent)
    hov('GraphCurrentAltLines', dim)
    hov('GraphSummaryLines', text)
    hov('GraphSummaryAltLines', desat(mix(text, t['panel'], 0.35), 0.6))
    hov('GraphWeightedLines', '#8CBF6A')
    hov('SpectrumMain', dim)
    hov('SpectrumGroup', accent)
    hov('LevelMeter', t['inset'])
    p.color('LevelMeterBGLines', text, flat=True, opacity=0.1)
    p.color('LevelMeterBGLines_Hover', text, flat=True, opacity=0.25)
    hov('LevelMeterGraph', GREEN)
    hov('LevelMeterGraph2', accent)
    hov('LevelMeterPeak', text)
    hov('LevelMeterPeakRed', RED)
    hov('LevelMeterThreshold', accent)
    hov('LevelMeterWaveform', dim)
    hov('LevelMeterWaveform2', desat(accent, 0.6))

    p.comment('_Hover: custom colours')
    hov('Custom10', lch(60, 35, 200))
    for i, hue in enumerate(SPECTRUM_HUES):
        hov('CustomSpec%d' % (i + 1), lch(68, 42, hue))

    # Engaged states pulse between the colour and a slightly brighter shade, there and back. Text on them is
    # made legible on both.
    alarm, alarm_active = '#A02A23', '#AE2E26'
    bypass_active, offline_active = ACCENT, '#D98A2E'
    pulses = {
        'Alarm': alarm, 'Alarm_Hover': lift(alarm, 4),
        'Alarm_Active': alarm_active, 'Alarm_ActiveHover': lift(alarm_active, 4),
        'Bypass_Active': bypass_active, 'Bypass_ActiveHover': lift(bypass_active, 6),
        'OfflineRender_Active': offline_active, 'OfflineRender_ActiveHover': lift(offline_active, 6),
    }

    def pulse_keys(name):
        return [pulses[name], lift(pulses[name], 4), pulses[name]]

    p.comment('Colours with _Active, _ActiveHover and _Hover')
    on_alarm = '#FFF6EC'
    for suffix in ('', '_Active', '_ActiveHover', '_Hover'):
        bgs, v = pulse_keys('Alarm' + suffix), on_alarm
        for bg in bgs:
            v = legible(v, bg)
        p.color('AlarmText' + suffix, v)
    underlay = t['inset']
    for suffix, bg in (('', underlay), ('_Active', accent), ('_ActiveHover', lift(accent, 6)),
                       ('_Hover', lift(underlay))):
        p.color('ButtonUnderlayText' + suffix, legible(ON_ACCENT if 'Active' in suffix else text, bg))
    for suffix, bgs in (('', [t['raised']]), ('_Active', pulse_keys('Bypass_Active')),
                        ('_ActiveHover', pulse_keys('Bypass_ActiveHover')), ('_Hover', [lift(t['raised'])])):
        v = ON_ACCENT if 'Active' in suffix else text
        for bg in bgs:
            v = legible(v, bg)
        p.color('BypassText' + suffix, v)
    box = t['inset']
    p.color('Checkbox', box)
    p.color('Checkbox_Active', mix(box, accent, 0.12))
    p.color('Checkbox_ActiveHover', lift(mix(box, accent, 0.12)))
    p.color('Checkbox_Hover', lift(box))
    p.color('CheckboxTick', accent, opacity=0)
    p.color('CheckboxTick_Active', accent)
    p.color('CheckboxTick_ActiveHover', accent_hi)
    p.color('CheckboxTick_Hover', accent, opacity=0.4)
    for suffix, bgs in (('', [t['raised']]), ('_Active', pulse_keys('OfflineRender_Active')),
                        ('_ActiveHover', pulse_keys('OfflineRender_ActiveHover')), ('_Hover', [lift(t['raised'])])):
        v = ON_ACCENT if 'Active' in suffix else text
        for bg in bgs:
            v = legible(v, bg)
        p.color('OfflineRenderText' + suffix, v)

    p.comment('_Active, _ActiveHover, _Hover: palette chooser icons; each shows its own scheme, alike in every scheme')
    for other in ORDER:
        o = SCHEMES[other]
        ot = o['t']
        base = 'PalIcon' + other
        icon = {'': ot['panel'], 'Inner': ot['knob'], 'Outer': ot['border'], 'Text': o['text']}
        for part in ('', 'Inner', 'Outer', 'Text'):
            v = icon[part]
            act = accent if part in ('Inner', 'Outer') else v
            if part == 'Text':
                v = legible(v, ot['panel'])
                act = v
            states = {'': v, '_Active': act, '_ActiveHover': lift(act, 6 if part != 'Text' else 0),
                      '_Hover': lift(v, 8 if part != 'Text' else 0)}
            if part == 'Text':
                states['_Hover'] = legible(v, lift(ot['panel']))
                states['_ActiveHover'] = legible(v, lift(ot['panel']))
            for suffix in ('', '_Active', '_ActiveHover', '_Hover'):
                p.color(base + part + suffix, states[suffix])

    p.comment('Colours with _Active, _ActiveHover, _Error, _ErrorHover and _Hover: button texts and custom buttons')
    raised = t['raised']
    button = {'': raised, '_Active': accent, '_ActiveHover': lift(accent, 6), '_Error': error,
              '_ErrorHover': lift(error), '_Hover': lift(raised)}
    for suffix in ('', '_Active', '_ActiveHover', '_Error', '_ErrorHover', '_Hover'):
        fg = ON_ACCENT if 'Active' in suffix else ('#FFF4EA' if 'Error' in suffix else text)
        fg = legible(fg, button[suffix])
        if suffix == '_ActiveHover':
            fg = legible(fg, lift(accent, 10))
        p.color('ButtonText' + suffix, fg)
    for k, hue in enumerate(CUSTOM_HUES):
        c = 'Custom%d' % (k + 1)
        base = lch(to_lab(raised)[0] + 2, 16, hue)
        bright = lch(66, 44, hue)
        states = {'': base, '_Active': bright, '_ActiveHover': lift(bright, 6), '_Error': mix(base, RED, 0.55),
                  '_ErrorHover': lift(mix(base, RED, 0.55)), '_Hover': lift(base)}
        for suffix in ('', '_Active', '_ActiveHover', '_Error', '_ErrorHover', '_Hover'):
            p.color(c + suffix, states[suffix])
        for suffix in ('', '_Active', '_ActiveHover', '_Error', '_ErrorHover', '_Hover'):
            fg = ON_ACCENT if 'Active' in suffix else ('#FFF4EA' if 'Error' in suffix else text)
            p.color(c + 'Text' + suffix, legible(fg, states[suffix]))

    p.comment('Colours with _Hilite, _HiliteHover and _Hover: scroll bars')
    for name, base in (('ScrollerBar', lift(t['border'], 4)), ('ScrollerBarEdge', lift(t['border'], 12)),
                       ('ScrollerBarNeutral', t['border']), ('ScrollerBarNeutralEdge', lift(t['border'], 6))):
        hilite = mix(base, accent, 0.7)
        p.color(name, base)
        p.color(name + '_Hilite', hilite)
        p.color(name + '_HiliteHover', lift(hilite, 6))
        p.color(name + '_Hover', lift(base))

    p.comment('Colours with _Active, _ActiveError, _ActiveErrorHover, _ActiveHover, _Error, _ErrorHover and _Hover')
    active_error = '#B4322A'
    cb = {'': raised, '_Active': accent, '_ActiveError': active_error, '_ActiveErrorHover': lift(active_error, 4),
          '_ActiveHover': lift(accent, 6), '_Error': error, '_ErrorHover': lift(error), '_Hover': lift(raised)}
    sfx = ('', '_Active', '_ActiveError', '_ActiveErrorHover', '_ActiveHover', '_Error', '_ErrorHover', '_Hover')
    for suffix in sfx:
        p.color('ComplexButton' + suffix, cb[suffix])
    for suffix in sfx:
        fg = '#FFF4EA' if 'Error' in suffix else (ON_ACCENT if 'Active' in suffix else text)
        p.color('ComplexButtonText' + suffix, legible(fg, cb[suffix]))

    p.comment('Colours with _Active, _ActiveHover, _ActiveHoverHover, _Error, _ErrorHover and _Hover')
    for suffix, v in (('', raised), ('_Active', accent), ('_ActiveHover', lift(accent, 6)),
                      ('_ActiveHoverHover', lift(accent, 10)), ('_Error', error), ('_ErrorHover', lift(error)),
                      ('_Hover', lift(raised))):
        p.color('Button' + suffix, v)
    p.comment('Colours with _Hover and _HoverHover')
    p.color('ButtonABIndicator', accent)
    p.color('ButtonABIndicator_Hover', lift(accent, 6))
    p.color('ButtonABIndicator_HoverHover', lift(accent, 10))
    p.comment('Colours with _Active, _ActiveHover, _ActiveHoverHover and _Hover')
    for suffix, v in (('', underlay), ('_Active', accent), ('_ActiveHover', lift(accent, 6)),
                      ('_ActiveHoverHover', lift(accent, 10)), ('_Hover', lift(underlay))):
        p.color('ButtonUnderlay' + suffix, v)

    p.comment('Gradients: alarms and engaged states pulse between the colour and a slightly brighter shade;')
    p.lines.append('# the level meter runs green, amber, red over its zones.')
    for name in sorted(pulses):
        p.gradient(name, 32, *pulse_keys(name))
    zones = [GREEN, GREEN, GREEN, '#A6B23E', ACCENT, RED]
    p.gradient('LevelMeterZoneGradient', 64, *zones)
    p.gradient('LevelMeterZoneGradient_Hover', 64, *[lift(z, 6) for z in zones])
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'Gfx',
                                                                 'Palettes')
    os.makedirs(out, exist_ok=True)
    for scheme in ORDER:
        p = build(scheme)
        with open(os.path.join(out, scheme + '.palette'), 'w') as f:
            f.write('\n'.join(p.lines).lstrip('\n') + '\n')


if __name__ == '__main__':
    main()
