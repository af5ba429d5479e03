// Switching a text between the two kinds: a TrueType outline text that becomes a comment turns
// into a stroke text, a stroke text that leaves the comment lines turns into an outline text.
// The new text takes the old one's string, position and height, nothing else (no rotation, font
// or machine settings: the caller gives it its machine). It is made through the editor bound to
// the text's view, with that editor's mirror flags and font, and announced as a new object; a view
// without an editor (a batch run) gets it from its own factory, unmirrored. The new text's
// addition and the old text's removal are one undo step, so one undo gives the old text back.
#pragma once

class CAbstractText;
class CText;
class COutLineTTFText;

// The new stroke text in the Roman stroke font; null (and nothing changed) for a text outside any
// view. The old text is deleted.
CText* ConvertTextToStrokeText(CAbstractText* text);
// The new outline text, unrotated, in the font the editor gives new outline texts (the default
// TrueType font without an editor); null for a text outside any view. The old text is deleted.
COutLineTTFText* ConvertTextToOutlineText(CAbstractText* text);
