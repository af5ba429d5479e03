// The strings of DXF texts as the drawing shows them: the control codes ("%%d" the degree sign,
// "%%p" plus-minus, "%%c" the diameter sign, "%%nnn" a character by number), the Unicode
// escapes ("\U+00B0") and, in multi-line texts, the formatting codes (fonts, heights, colours,
// stacking, braces) taken out and the paragraph breaks made lines. The result is UTF-8; texts
// of files before R2007 are read in the Windows code page 1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A decoded text in the characters the stroke font draws (plain ASCII; the font has no others
// and would leave them out): accented Latin letters as their plain letter, the umlauts Ä Ö Ü as
// "AE" "OE" "UE" (ä ö ü as "ae" "oe" "ue"), ß as "ss", a few signs
// spelled out ("°" "deg", "±" "+/-", "€" "EUR"), anything else "?". replaced tells whether
// anything was.
std::string StrokeFontLetters(std::string_view utf8, bool& replaced);

// The line of a single-line text (TEXT, ATTRIB).
std::string DecodeDxfText(std::string_view raw, bool utf8);
// The lines of a multi-line text (MTEXT).
std::vector<std::string> DecodeDxfMText(std::string_view raw, bool utf8);
