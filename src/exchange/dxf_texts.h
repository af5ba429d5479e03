// The strings of DXF texts as the drawing shows them: the control codes ("%%d" the degree sign,
// "%%p" plus-minus, "%%c" the diameter sign, "%%nnn" a character by number), the Unicode
// escapes ("\U+00B0") and, in multi-line texts, the formatting codes (fonts, heights, colours,
// stacking, braces) taken out and the paragraph breaks made lines. The result is UTF-8; texts
// of files before R2007 are read in the Windows code page 1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The line of a single-line text (TEXT, ATTRIB).
std::string DecodeDxfText(std::string_view raw, bool utf8);
// The lines of a multi-line text (MTEXT).
std::vector<std::string> DecodeDxfMText(std::string_view raw, bool utf8);
