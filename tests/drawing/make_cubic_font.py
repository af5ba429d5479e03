# Writes a small font with PostScript (cubic) outlines: "O" is a ring of four cubic arcs on
# each side, "I" a bar, both on coordinates that scale exactly to the font engine's units.
# Usage: make_cubic_font.py <output .otf>
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen


def ring(pen, cx, cy, r, k, clockwise):
    # Four cubic quarters; PostScript outer contours run counter-clockwise.
    pts = [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]
    if clockwise:
        pts = [pts[0], pts[3], pts[2], pts[1]]
    pen.moveTo(pts[0])
    for i in range(4):
        a = pts[i]
        b = pts[(i + 1) % 4]
        ta = (a[0] - cx, a[1] - cy)
        tb = (b[0] - cx, b[1] - cy)
        sign = -1 if clockwise else 1
        c1 = (a[0] - sign * ta[1] * k // r, a[1] + sign * ta[0] * k // r)
        c2 = (b[0] + sign * tb[1] * k // r, b[1] - sign * tb[0] * k // r)
        pen.curveTo(c1, c2, b)
    pen.closePath()


def glyph_o(pen):
    ring(pen, 350, 350, 350, 195, False)
    ring(pen, 350, 350, 200, 110, True)


def glyph_i(pen):
    pen.moveTo((50, 0))
    pen.lineTo((200, 0))
    pen.lineTo((200, 700))
    pen.lineTo((50, 700))
    pen.closePath()


def empty(pen):
    pass


def main(path):
    fb = FontBuilder(1000, isTTF=False)
    order = [".notdef", "space", "O", "I"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({32: "space", 79: "O", 73: "I"})
    widths = {".notdef": 500, "space": 250, "O": 750, "I": 250}
    drawings = {".notdef": empty, "space": empty, "O": glyph_o, "I": glyph_i}
    charstrings = {}
    for name in order:
        pen = T2CharStringPen(widths[name], None)
        drawings[name](pen)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("TessCubicTest-Regular", {"FullName": "Tess Cubic Test"}, charstrings, {})
    fb.setupHorizontalMetrics({name: (widths[name], 0) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Tess Cubic Test", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(path)


main(sys.argv[1])
