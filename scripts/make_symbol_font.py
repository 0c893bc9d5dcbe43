#!/usr/bin/python3
"""Writes assets/Kavrolin/Fonts/KavrolinSymbols.ttf (run from the repo root; needs python3-fonttools).

The signs the client writes that the theme's Noto families lack, drawn as plain outlines on the
metrics of Noto Sans (1000 units to the em, the maths axis at 353), so they sit on its lines."""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

OUT = 'assets/Kavrolin/Fonts/KavrolinSymbols.ttf'
FAMILY = 'Kavrolin Symbols'
AXIS = 353  # middle of Noto Sans's "+" and "="
STROKE = 68


def bar(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def slanted(a, b, half):
    """A bar of width 2 * half from point a to point b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * half, dx / length * half
    return [(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]


def clockwise(points):
    """TrueType fills outer contours drawn clockwise (y up); overlapping ones then add up."""
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    return points if area < 0 else list(reversed(points))


def plus(width, arm):
    half, mid = STROKE // 2, width // 2
    return [bar(mid - arm, AXIS - half, mid + arm, AXIS + half),
            bar(mid - half, AXIS - arm, mid + half, AXIS + arm)]


def minus(width, arm):
    half, mid = STROKE // 2, width // 2
    return [bar(mid - arm, AXIS - half, mid + arm, AXIS + half)]


def left_arrow():
    half = STROKE // 2
    return [[(90, AXIS), (370, AXIS + 250), (370, AXIS - 250)],
            bar(330, AXIS - half, 910, AXIS + half)]


def left_double_arrow():
    # An open head of two strokes and two shafts from its inner edge.
    head = [(90, AXIS), (390, AXIS + 300), (440, AXIS + 250), (190, AXIS),
            (440, AXIS - 250), (390, AXIS - 300)]
    gap = 80
    return [head,
            bar(260, AXIS + gap - half2(), 910, AXIS + gap + half2()),
            bar(260, AXIS - gap - half2(), 910, AXIS - gap + half2())]


def half2():
    return STROKE * 3 // 8


def diamond():
    c, r = 400, 300
    return [[(c - r, AXIS), (c, AXIS + r), (c + r, AXIS), (c, AXIS - r)]]


def check():
    return [[(70, 380), (150, 460), (360, 250), (840, 730), (920, 650), (360, 90)]]


def ballot_x():
    return [slanted((170, 60), (830, 680), 52), slanted((170, 680), (830, 60), 52)]


# code point -> (glyph name, advance, contours)
GLYPHS = {
    0x2190: ('arrowleft', 1000, left_arrow()),
    0x21D0: ('arrowdblleft', 1000, left_double_arrow()),
    0x2212: ('minus', 572, minus(572, 235)),
    0x25C6: ('blackdiamond', 800, diamond()),
    0x2713: ('checkmark', 1000, check()),
    0x2717: ('ballotx', 1000, ballot_x()),
    0xFF0B: ('plusfullwidth', 1000, plus(1000, 330)),
    0xFF0D: ('hyphenfullwidth', 1000, minus(1000, 330)),
}


def outline(contours):
    pen = TTGlyphPen(None)
    for points in contours:
        points = clockwise([(round(x), round(y)) for x, y in points])
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def main():
    names = ['.notdef', 'space'] + [name for name, _, _ in GLYPHS.values()]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: 'space', **{cp: name for cp, (name, _, _) in GLYPHS.items()}})
    notdef = outline([bar(50, 0, 450, 700), list(reversed(bar(100, 50, 400, 650)))])
    glyphs = {'.notdef': notdef, 'space': TTGlyphPen(None).glyph()}
    metrics = {'.notdef': (500, 50), 'space': (260, 0)}
    for name, advance, contours in GLYPHS.values():
        glyphs[name] = outline(contours)
        glyphs[name].recalcBounds(None)
        metrics[name] = (advance, glyphs[name].xMin)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=1069, descent=-293)
    fb.setupNameTable({'familyName': FAMILY, 'styleName': 'Regular',
                       'copyright': 'Drawn for the Kavrolin client',
                       'licenseDescription': 'Same licence as the Kavrolin client'})
    fb.setupOS2(sTypoAscender=1069, sTypoDescender=-293, sTypoLineGap=0, usWinAscent=1069,
                usWinDescent=293, sxHeight=536, sCapHeight=714, achVendID='KVRL', fsType=0)
    fb.setupPost()
    fb.font['head'].created = fb.font['head'].modified = 0
    fb.save(OUT)


if __name__ == '__main__':
    main()
