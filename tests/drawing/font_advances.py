# Prints the font's units per em and the sum of the advance widths of the text's characters,
# read with fontTools from the font file itself (an independent check of our text widths).
# Usage: font_advances.py <font file> <text>
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], fontNumber=0)
cmap = font.getBestCmap()
hmtx = font["hmtx"]
total = 0
for ch in sys.argv[2]:
    glyph = cmap.get(ord(ch))
    if glyph is not None:
        total += hmtx[glyph][0]
print(font["head"].unitsPerEm, total)
