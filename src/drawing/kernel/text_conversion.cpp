/*
 * Turns texts into straights and splines, and straights, circles and arcs into splines, all made
 * through the view. The source's machine settings reach the new lines through the view's
 * remembered records: the outline text and primitive conversions save them before making the first
 * line, and each line then takes record 0 or 1. The curve functions are pure geometry: a quarter
 * circle is built once, then turned about the centre and, for an arc, cut to length. The source
 * item itself is neither removed nor changed here.
 */
#include "drawing/kernel/text_conversion.h"

#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/glyph_outline.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "geometry/transform_matrix.h"

namespace {

// A new line takes the remembered settings of record 0 or 1.
void TakeSettings(CDrawingViewCallbacks& view, CGraphic* line, bool second) {
  if (line != nullptr) line->ApplyMachineSettings(view.AsMachineView(), second);
}

CSpline* AddSpline(CDrawingViewCallbacks& view, const TBezierCurve& curve) {
  const double xs[4] = {curve.P[0].x, curve.P[1].x, curve.P[2].x, curve.P[3].x};
  const double ys[4] = {curve.P[0].y, curve.P[1].y, curve.P[2].y, curve.P[3].y};
  return view.AddSpline(xs, ys);
}

T2DPoint RotateAbout(const T2DPoint& p, double cx, double cy, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = p.x - cx, dy = p.y - cy;
  return T2DPoint{cx + dx * c - dy * s, cy + dx * s + dy * c};
}

TBezierCurve RotateCurve(const TBezierCurve& curve, double cx, double cy, double angle) {
  TBezierCurve out;
  for (int i = 0; i < 4; ++i) out.P[i] = RotateAbout(curve.P[i], cx, cy, angle);
  return out;
}

// The quarter piece from 90 to 0 degrees.
TBezierCurve FirstQuarter(double cx, double cy, double r) {
  // The quarter is built lying flat over its chord, from 135 to 45 degrees, and then turned by -45
  // degrees. With r = 10 the chord l is 14.14 and h is 3.91; a cubic rises to three quarters of h,
  // here 2.93, which is the arc's own height over its chord, so the middle of the curve lies on
  // the circle.
  const double l = std::sqrt(2.0) * r;
  const double h = 4.0 / 3.0 * (1.0 - std::sqrt(2.0) / 2.0) * r;
  const double ox = cx - l / 2.0, oy = cy + std::sqrt(2.0) * r / 2.0;
  TBezierCurve piece{{{ox, oy}, {ox + 0.27548209366391185 * l, oy + h}, {ox + 0.7245179063360881 * l, oy + h}, {ox + l, oy}}};
  return RotateCurve(piece, cx, cy, -M_PI / 4.0);
}

}  // namespace

// The last line sits at 0 and earlier ones are stacked above it: with three lines of height 5 the
// baselines are 10, 5 and 0. An index past the end gives 0.
double TextLineBaseline(const COutLineTTFText& text, std::size_t line) {
  const std::size_t count = text.GetLines().size();
  return line < count ? static_cast<double>(count - 1 - line) * text.Height : 0.0;
}

bool ConvertTTFTextToLines(CDrawingViewCallbacks& view, COutLineTTFText& text, bool outerOnly,
                           TTextConversion& result) {
  // Glyph units to text units, in proportion to the height: 300 gives 0.015625 and 30 gives
  // 0.0015625.
  const double s = 0.015625 / (300.0 / text.Height);
  text.SaveMachineSettings(false, UndefinedHeight);
  COutLineTTFCache* cache = GetOutlineTTFCache();
  // Line by line: the line breaks are no characters of the font.
  const std::vector<AnsiString>& lines = text.GetLines();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const double baseline = TextLineBaseline(text, l);
    double pen = 0.0;
    for (char c : lines[l]) {
      const auto code = static_cast<unsigned char>(c);
      COutLineTTFClass* font = cache != nullptr ? cache->GetFont(text.GetFontName()) : nullptr;
      TGlyphOutline outline;
      std::int32_t advance = 0;
      // One character without an outline, or with a code of 128 or more, ends the whole
      // conversion. Lines made up to then stay in the view and in result, so the caller has to
      // deal with them when this returns false.
      if (font == nullptr || code >= 128 || !font->GetGlyphOutline(code, outline, advance)) return false;
      // Every converted character gets an entry, even one without contours such as a space, so
      // entries match the characters counted through all lines without the breaks.
      std::vector<TTextConversion::Contour>& contours = result.Characters.emplace_back();
      for (int k = 0; k < outline.ContourCount(); ++k) {
        const bool outer = outline.IsOuterContour(k);
        if (outerOnly && !outer) continue;
        std::vector<TOutlineSegment> segments;
        TraceGlyphContour(outline, k, s, pen, segments);
        TTextConversion::Contour contour;
        contour.Outer = outer;
        for (TOutlineSegment& segment : segments) {
          // The baseline is added before the transform, in the text's own coordinates, so the
          // stacked lines follow the placement of the text as a whole.
          for (T2DPoint& p : segment.P) text.TransformPoint(p.x, p.y, p.x, p.y + baseline);
          CGraphic* line = segment.Spline
                               ? static_cast<CGraphic*>(AddSpline(view, TBezierCurve{{segment.P[0], segment.P[1], segment.P[2], segment.P[3]}}))
                               : static_cast<CGraphic*>(view.AddStraight(segment.P[0].x, segment.P[0].y, segment.P[1].x, segment.P[1].y));
          if (line == nullptr) continue;
          // Outer contours take record 0 and inner ones record 1, so the two can carry different
          // settings.
          TakeSettings(view, line, !outer);
          contour.Lines.push_back(line);
        }
        if (!contour.Lines.empty()) contours.push_back(std::move(contour));
      }
      pen += advance * s;
    }
  }
  return true;
}

// Nothing is saved here, unlike in the outline conversion: the lines take whatever record 0 holds
// at the time of the call.
void ConvertStrokeTextToLines(CDrawingViewCallbacks& view, CText& text, std::vector<CGraphic*>* made) {
  const StrokeFontRec* font = text.GetFont();
  if (font == nullptr) return;
  TTransformMatrix m;
  TTransformMatrix::Translate(m, text.PositionX, text.PositionY, 0.0);
  if (text.Angle != 0.0) TTransformMatrix::RotateAboutAxis(m, text.Angle, 0.0, 0.0, 1.0);
  if (text.MirroredHorizontally) TTransformMatrix::Scale(m, -1.0, 1.0, 1.0);
  if (text.MirroredVertically) TTransformMatrix::Scale(m, 1.0, -1.0, 1.0);
  TTransformMatrix::Scale(m, text.Height * 0.01, text.Height * 0.01, 1.0);
  for (char c : text.GetText()) {
    if (!IsStrokeFontChar(font, c)) continue;
    const StrokeGlyphRec& glyph = font->Glyphs[static_cast<unsigned char>(c)];
    for (int st = 0; st < glyph.StrokeCount; ++st) {
      const StrokePathRec& path = glyph.Strokes[st];
      // Starting at 1 pairs each point with the one before, so a path of n points gives n - 1
      // straights and a single point gives none. Each straight runs backwards, from point k to
      // point k - 1.
      for (int k = 1; k < path.PointCount; ++k) {
        double x1 = 0, y1 = 0, x0 = 0, y0 = 0, z = 0;
        TTransformMatrix::TransformPoint(m, path.Points[k].x, path.Points[k].y, 0.0, x1, y1, z);
        TTransformMatrix::TransformPoint(m, path.Points[k - 1].x, path.Points[k - 1].y, 0.0, x0, y0, z);
        CStraight* line = view.AddStraight(x1, y1, x0, y0);
        if (line == nullptr) continue;
        TakeSettings(view, line, false);
        if (made != nullptr) made->push_back(line);
      }
    }
    // The matrix itself holds the pen position. The advance goes in unscaled because the scale is
    // already part of the matrix; a character the font lacks is skipped above and moves nothing.
    TTransformMatrix::Translate(m, glyph.Advance, 0.0, 0.0);
  }
}

// The inner control points lie on the straight at a quarter and three quarters, so the curve
// covers it exactly: a delta of 8 along x gives 0, 2, 6 and 8.
TBezierCurve StraightToSplinePiece(const T2DPoint& start, const T2DPoint& delta) {
  return TBezierCurve{{start,
                       {start.x + delta.x / 4.0, start.y + delta.y / 4.0},
                       {start.x + 3.0 * delta.x / 4.0, start.y + 3.0 * delta.y / 4.0},
                       {start.x + delta.x, start.y + delta.y}}};
}

std::vector<TBezierCurve> CircleToSplinePieces(double cx, double cy, double r) {
  std::vector<TBezierCurve> pieces{FirstQuarter(cx, cy, r)};
  // Each piece runs clockwise while the next lies a quarter turn counterclockwise, so a piece's
  // first point meets the last point of the one after it.
  for (int k = 1; k < 4; ++k) pieces.push_back(RotateCurve(pieces.back(), cx, cy, M_PI / 2.0));
  return pieces;
}

std::vector<TBezierCurve> ArcToSplinePieces(double cx, double cy, double r, double start, double sweep) {
  // q is the number of quarter turns plus one. A sweep of 180 degrees gives q = 3, whole, so n =
  // 2; 135 degrees gives q = 2.5, so n = 2 with the last one partial. A sweep of 0 gives n = 0 and
  // no pieces.
  const double q = sweep * 2.0 / M_PI + 1.0;
  const bool wholeQuarters = q - std::trunc(q) < 0.0001;
  const int n = static_cast<int>(std::trunc(q + 0.0001)) - (wholeQuarters ? 1 : 0);
  std::vector<TBezierCurve> pieces;
  if (n <= 0) return pieces;
  pieces.push_back(FirstQuarter(cx, cy, r));
  for (int k = 1; k < n; ++k) pieces.push_back(RotateCurve(pieces.back(), cx, cy, M_PI / 2.0));
  if (!wholeQuarters) {
    // The last quarter runs back from its far end, so the part to keep is the right one. For 135
    // degrees t is 0.5: the quarter from 180 to 90 degrees is cut and the half from 135 to 90
    // stays.
    const double t = 1.0 - (sweep - (n - 1) * M_PI / 2.0) * 2.0 / M_PI;
    TBezierCurve left, right;
    SplitBezier(t, pieces.back(), left, right);
    // The angle's share of the quarter is used as the curve parameter, which is only close, so the
    // end is set to the exact point on the circle.
    right.P[0] = T2DPoint{cx + r * std::cos(sweep), cy + r * std::sin(sweep)};
    pieces.back() = right;
  }
  std::vector<TBezierCurve> kept;
  for (const TBezierCurve& piece : pieces) {
    const TBezierCurve turned = RotateCurve(piece, cx, cy, start);
    // Pieces whose ends nearly meet are dropped, so a very small arc can give an empty list.
    if (std::fabs(turned.P[0].x - turned.P[3].x) < 0.0002 && std::fabs(turned.P[0].y - turned.P[3].y) < 0.0002) continue;
    kept.push_back(turned);
  }
  return kept;
}

std::vector<CSpline*> ConvertPrimitiveToSplines(CDrawingViewCallbacks& view, CGraphic* item) {
  std::vector<TBezierCurve> pieces;
  if (item == nullptr) return {};
  const std::type_info& type = typeid(*item);
  if (type == typeid(CStraight)) {
    auto* straight = static_cast<CStraight*>(item);
    pieces.push_back(StraightToSplinePiece(straight->GetStartPoint(), T2DPoint{straight->DeltaX, straight->DeltaY}));
  } else if (type == typeid(CCircle)) {
    auto* circle = static_cast<CCircle*>(item);
    pieces = CircleToSplinePieces(circle->PositionX, circle->PositionY, circle->Radius);
  } else if (type == typeid(CArc)) {
    auto* arc = static_cast<CArc*>(item);
    pieces = ArcToSplinePieces(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle, arc->DeltaAngle);
  } else {
    // Other classes, derived ones included, leave before the settings are saved, so the remembered
    // record stays untouched.
    return {};
  }
  item->SaveMachineSettings(false, UndefinedHeight);
  std::vector<CSpline*> splines;
  try {
    for (const TBezierCurve& piece : pieces) {
      CSpline* spline = AddSpline(view, piece);
      if (spline == nullptr) continue;
      splines.push_back(spline);
      TakeSettings(view, spline, false);
    }
  } catch (...) {
    // No piece of a conversion that failed stays behind in the view.
    for (CSpline* spline : splines) {
      // The spline is taken out of the view before it is deleted, so that the view does not keep a
      // pointer to a dead object.
      view.DetachGraphObj(spline);
      delete spline;
    }
    throw;
  }
  return splines;
}
