// Turning texts into lines and lines into splines: TrueType texts are traced from their
// glyph outlines into straights and cubic splines, stroke texts become straights along their
// pen strokes, straights, circles and arcs become cubic splines. New lines are made through
// the view's factory and take over the converted item's machine settings (remembered record
// 0; inner TrueType contours take record 1, which the machine view fills for inner outlines).
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/bezier.h"

class CDrawingViewCallbacks;
class CGraphic;
class CSpline;
class CText;
class COutLineTTFText;

// The lines made from a TrueType text: per character, per traced contour, the new lines.
struct TTextConversion {
  struct Contour {
    bool Outer = true;
    std::vector<CGraphic*> Lines;
  };
  std::vector<std::vector<Contour>> Characters;
};

// Where a line of a text of several lines stands, in the text's own frame: one text height
// apart, the first on top and the last on the baseline, within the frame the text's bounds give.
double TextLineBaseline(const COutLineTTFText& text, std::size_t line);

// Traces the text's characters line by line (CR and LF break the lines and are no glyphs; the
// pen advances by each glyph's advance). With outerOnly only clockwise contours are traced.
// False when the font or a character's glyph is missing (codes 128 to 255 have none here); the
// lines of earlier characters are then in the view, for the caller to take away.
bool ConvertTTFTextToLines(CDrawingViewCallbacks& view, COutLineTTFText& text, bool outerOnly,
                           TTextConversion& result);

// Adds one straight per pen step of every stroke; characters outside the font are skipped
// without advancing. The caller stores the text's machine settings in record 0 beforehand.
void ConvertStrokeTextToLines(CDrawingViewCallbacks& view, CText& text, std::vector<CGraphic*>* made);

// The spline pieces that replace a line, in the order they are made.
TBezierCurve StraightToSplinePiece(const T2DPoint& start, const T2DPoint& delta);
// Four clockwise quarter pieces: 90 to 0, 180 to 90, 270 to 180 and 360 to 270 degrees.
std::vector<TBezierCurve> CircleToSplinePieces(double cx, double cy, double r);
// Clockwise pieces of the arc from start to start + sweep, the last one cut at the sweep;
// pieces shorter than 0.0002 in x and y are dropped.
std::vector<TBezierCurve> ArcToSplinePieces(double cx, double cy, double r, double start, double sweep);

// Adds the splines that replace a straight, circle or arc (with its machine settings) and
// returns them; nothing for any other kind. The item itself is left to the caller.
std::vector<CSpline*> ConvertPrimitiveToSplines(CDrawingViewCallbacks& view, CGraphic* item);
