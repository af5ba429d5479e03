// How the items draw themselves through the editor's painter: lines (straight, circle, arc,
// spline) share one skeleton of dashes, colours, body and selection handles; texts draw their
// glyphs in their own frame; groups draw their members and their fill.
#include <algorithm>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/item_painter.h"
#include "drawing/kernel/polygon_routines.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "geometry/polygon.h"

namespace {

// Item angles are in radians while the painter's Rotate takes degrees, so angles are multiplied by
// this on their way to it.
constexpr double kDegreesPerRadian = 57.29577951308232;
// A line is dashed only when it is longer than this many pixels on screen.
constexpr double kShortestDashedLine = 12.0;

// Dashes and the item's own colour around the body of a line or a text; both are undone on
// every way out.
class TBodyStyle {
public:
  // The colour is set after BeginStyledDrawing, and the item's alpha counts only when the item is
  // styled; otherwise the body is painted with alpha 1. Without ownColour neither style nor colour
  // is touched here, and the body takes the colour the painter already has.
  TBodyStyle(CAbstractDrawingPrim& item, CItemPainter& painter, bool dashed, bool ownColour, TColorRef colour)
      : item_(item), painter_(painter), dashed_(dashed), ownColour_(ownColour) {
    if (ownColour_) {
      item_.BeginStyledDrawing(painter_);
      painter_.SetColourRef(colour, item_.IsStyled() ? item_.DrawAttributes.Alpha : 1.0);
    }
    if (dashed_) painter_.SetStipple(true);
  }
  // Undone in the reverse order of the constructor, each step under the same flag that guarded its
  // start.
  ~TBodyStyle() {
    if (dashed_) painter_.SetStipple(false);
    if (ownColour_) item_.EndStyledDrawing(painter_);
  }
  TBodyStyle(const TBodyStyle&) = delete;
  TBodyStyle& operator=(const TBodyStyle&) = delete;

private:
  CAbstractDrawingPrim& item_;
  CItemPainter& painter_;
  bool dashed_;
  bool ownColour_;
};

// A line that is not styled and not a thin line is drawn with a width of its Width rounded to
// whole pixels; the previous width comes back afterwards.
class TLineWidthRule {
public:
  TLineWidthRule(CItemPainter& painter, const TDrawAttributes& attributes, bool apply) : painter_(painter) {
    if (!apply || attributes.ThinLine != 0) return;
    // A Width of 1.5 gives 2 pixels and 2.4 also gives 2, while 0.4 truncates to 0 and leaves the
    // painter's width as it was. The negated test below turns away NaN too.
    const double width = std::trunc(attributes.Width + 0.5);
    if (!(width > 0.0)) return;
    previous_ = painter_.GetLineWidth();
    painter_.SetLineWidth(static_cast<float>(width));
    set_ = true;
  }
  ~TLineWidthRule() {
    if (set_) painter_.SetLineWidth(previous_);
  }
  TLineWidthRule(const TLineWidthRule&) = delete;
  TLineWidthRule& operator=(const TLineWidthRule&) = delete;

private:
  CItemPainter& painter_;
  float previous_ = 1.0f;
  bool set_ = false;
};

// Divides the pixel size by the glyph scale while glyphs are drawn, so that they see their
// on-screen size in glyph units.
class TGlyphPixelSize {
public:
  TGlyphPixelSize(TItemDrawState& state, double scale) : state_(state), saved_(state.PixelSize) {
    // With a pixel size of 0.5 and a scale of 0.1 the glyph code sees 5 glyph units per pixel. A
    // zero scale leaves the size unchanged instead of dividing by zero.
    if (scale != 0.0) state_.PixelSize = saved_ / scale;
  }
  ~TGlyphPixelSize() { state_.PixelSize = saved_; }
  TGlyphPixelSize(const TGlyphPixelSize&) = delete;
  TGlyphPixelSize& operator=(const TGlyphPixelSize&) = delete;

private:
  TItemDrawState& state_;
  double saved_;
};

// Stroke glyphs come as polylines already placed in the text's frame.
class TStrokePainterSink : public CStrokeSink {
public:
  explicit TStrokePainterSink(CItemPainter& painter) : painter_(painter) {}
  void LineStrip(const float* xy, int pointCount) override {
    painter_.Begin(TPaintPrimitive::LineStrip);
    for (int i = 0; i < pointCount; ++i) painter_.Vertex(xy[2 * i], xy[2 * i + 1]);
    painter_.End();
  }

private:
  CItemPainter& painter_;
};

// TrueType glyphs come relative to the pen, which moves along the baseline; the pen is kept
// here so that a recorded list leaves the matrix as it found it.
class TGlyphPainterSink : public CGlyphSink {
public:
  explicit TGlyphPainterSink(CItemPainter& painter) : painter_(painter) {}
  void LineStrip(const double* xy, int pointCount) override {
    painter_.Begin(TPaintPrimitive::LineStrip);
    // Only x takes the pen, because the baseline runs along x in the glyph frame.
    for (int i = 0; i < pointCount; ++i) painter_.Vertex(pen_ + xy[2 * i], xy[2 * i + 1]);
    painter_.End();
  }
  void Advance(double dx) override { pen_ += dx; }

private:
  CItemPainter& painter_;
  double pen_ = 0.0;
};

// PixelSize is the size of one pixel in drawing units, so the squares keep their size on screen at
// any zoom. Each name is loaded before its square is begun, so that a pick can tell one handle
// from the next.
void DrawHandles(CItemPainter& painter, const double (*points)[2], const std::uint32_t* names, int count,
                 bool loadNames) {
  const double half = kHandleHalfSize * painter.State().PixelSize;
  for (int i = 0; i < count; ++i) {
    if (loadNames) painter.LoadName(names[i]);
    DrawHandleSquare(painter, points[i][0], points[i][1], half);
  }
}

}  // namespace

// ---------------------------------------------------------------- common to primitives

void CGraphic::SaveGLState(CItemPainter& painter) {
  // Turns blending and line smoothing off for the handles. The old settings are kept in the item
  // itself, not on a stack, so a second save on the same item before RestoreGLState would
  // overwrite them.
  SavedBlend = painter.IsBlendEnabled();
  SavedLineSmooth = painter.IsLineSmoothEnabled();
  if (SavedBlend) painter.SetBlendEnabled(false);
  if (SavedLineSmooth) painter.SetLineSmoothEnabled(false);
}

// Turns on only what SaveGLState found on, so the two must be called as a pair with no way out
// between them.
void CGraphic::RestoreGLState(CItemPainter& painter) {
  if (SavedBlend) painter.SetBlendEnabled(true);
  if (SavedLineSmooth) painter.SetLineSmoothEnabled(true);
}

bool CGraphic::UsesItemColours() { return fParent == nullptr || fParent->UsesItemColours(); }

// Looks at the outermost group, so an item nested several groups deep counts as selected when that
// outermost group is the selection.
bool CGraphic::IsSelected() {
  CDrawingPrim* root = GetRootGroupOf(this);
  return root != nullptr && root->GetIdent() == kSelectionGroupIdent;
}

// Explicit highlighting comes first. Selected items take the highlight colour only while the view
// has no highlighted items at all, so the two kinds of marking are not mixed. An item without a
// parent, or a state without selection marks, gives the item's own colour.
TColorRef CGraphic::DrawColour(const TItemDrawState& state) {
  if (fParent != nullptr && state.SelectionMarks) {
    if (fParent->IsHighlighted(this)) return state.HighlightColour;
    if (state.HighlightSelection && !fParent->HasHighlights() && IsSelected()) return state.HighlightColour;
  }
  return DrawAttributes.Colour;
}

// Outside node editing only a direct member of the selection group shows handles; a line inside a
// selected subgroup shows them only while nodes are edited. Highlights in the view suppress them
// altogether.
bool CGraphic::ShowsLineHandles(const TItemDrawState& state) {
  if (!state.SelectionMarks || !IsSelected() || !UsesItemColours()) return false;
  if (fParent != nullptr && fParent->HasHighlights()) return false;
  const bool selectedItself = InGroup && Group != nullptr && Group->GetIdent() == kSelectionGroupIdent;
  return state.NodeEditing || selectedItself;
}

// ---------------------------------------------------------------- straights

void CStraight::Draw(CItemPainter& painter, unsigned renderMode) {
  if (Hidden || DrawAttributes.LineStyle == 0) return;
  TItemDrawState& state = painter.State();
  // Lives to the end of the method, so the handles below are drawn in the same frame as the body,
  // with the line's start as origin.
  TPaintMatrixGuard matrix(painter);
  const double length = GetLineLength();
  const double w = DrawAttributes.Width;
  {
    // The length is compared in pixels: 30 units at a pixel size of 2 are 15 pixels and dashed, at
    // a pixel size of 3 they are 10 pixels and drawn solid.
    const bool dashed = DrawAttributes.LineStyle == 2 && length / state.PixelSize > kShortestDashedLine;
    const bool ownColour = UsesItemColours() && DrawAttributes.Colour != kNoOwnColour;
    // Ends with this block, so that the dashes and the item's style are gone before the handles
    // are drawn.
    TBodyStyle style(*this, painter, dashed, ownColour, DrawColour(state));
    painter.Translate(PositionX, PositionY, 0.0);
    // A band thinner than 1.3 pixels is drawn as a plain line instead. That line keeps the
    // painter's current width, because the width rule below applies to unstyled items only.
    if (IsStyled() && std::fabs(w) > 0.1 && w >= 1.3 * state.PixelSize) {
      // A wide styled straight is a filled band along its direction.
      TPaintMatrixGuard band(painter);
      // After the turn the line runs along x from 0 to length, so the strip needs only pairs of
      // points at plus and minus half the width.
      painter.Rotate(GetDirection() * kDegreesPerRadian);
      painter.Begin(TPaintPrimitive::QuadStrip);
      painter.Vertex(0.0, w / 2.0);
      painter.Vertex(0.0, -w / 2.0);
      painter.Vertex(length, w / 2.0);
      painter.Vertex(length, -w / 2.0);
      painter.End();
      if (DrawAttributes.RoundCaps != 0) {
        // Half discs facing away from the band: the first runs from 90 to 270 degrees behind the
        // start, the second from 270 to 450 degrees past the end.
        DrawArcGL(painter, 0.0, 0.0, w / 2.0, kPi / 2.0, kPi, true, state.PixelSize);
        DrawArcGL(painter, length, 0.0, w / 2.0, 3.0 * kPi / 2.0, kPi, true, state.PixelSize);
      }
    } else {
      TLineWidthRule width(painter, DrawAttributes, !IsStyled());
      painter.Begin(TPaintPrimitive::Lines);
      painter.Vertex(0.0, 0.0);
      painter.Vertex(DeltaX, DeltaY);
      painter.End();
    }
  }
  if (!ShowsLineHandles(state)) return;
  SaveGLState(painter);
  // The middle handle is left out only while nodes are edited with inner handles off.
  const bool middle = state.InnerHandles || !state.NodeEditing;
  const double points[3][2] = {{0.0, 0.0}, {DeltaX / 2.0, DeltaY / 2.0}, {DeltaX, DeltaY}};
  const std::uint32_t names[3] = {kFirstKeyPointName, kFirstKeyPointName + 1, kFirstKeyPointName + 2};
  const bool loadNames = renderMode == kSelectMode && state.NodeEditing;
  // The points are drawn one by one so that the far end keeps the name kFirstKeyPointName + 2 even
  // when the middle is skipped.
  DrawHandles(painter, &points[0], &names[0], 1, loadNames);
  if (middle) DrawHandles(painter, &points[1], &names[1], 1, loadNames);
  DrawHandles(painter, &points[2], &names[2], 1, loadNames);
  RestoreGLState(painter);
}

// ---------------------------------------------------------------- circles and arcs

void CCircle::Draw(CItemPainter& painter, unsigned renderMode) {
  if (Hidden || Radius <= 1e-10 || DrawAttributes.LineStyle == 0) return;
  TItemDrawState& state = painter.State();
  {
    // Closed before the fill at the end of the method, because the fill polygon is not relative to
    // the circle's position.
    TPaintMatrixGuard matrix(painter);
    const double w = DrawAttributes.Width;
    {
      const bool dashed = DrawAttributes.LineStyle == 2 && kTwoPi * Radius / state.PixelSize > kShortestDashedLine;
      const bool ownColour = UsesItemColours() && DrawAttributes.Colour != kNoOwnColour;
      TBodyStyle style(*this, painter, dashed, ownColour, DrawColour(state));
      // A styled circle becomes a ring only when the state asks for wide lines as polygons. With
      // that switched off it falls back to a plain line and still gets its rounded Width, unlike a
      // styled straight or arc.
      const bool wideDisplay = IsStyled() && state.WideLinesAsPolygons;
      if (wideDisplay && std::fabs(w) > 0.1 && w >= 1.3 * state.PixelSize) {
        // The ring of the wide line, in view coordinates, rebuilt when the circle changed.
        bool rebuild = !OutlinePolygon || OutlineStale;
        // Asked even when a rebuild is already due, so that a changed circle is marked in either
        // case, and marked before the new ring is built.
        if (IsGeometryChanged()) {
          MarkChanged();
          rebuild = true;
        }
        if (rebuild) {
          // An ApproximationStep of -1 stands for none set, and 1.0 is used in its place.
          OutlinePolygon.reset(BuildThickCirclePolygon(this, w, ApproximationStep == -1.0 ? 1.0 : ApproximationStep));
          OutlineStale = false;
        }
        // The ring is in view coordinates and must be filled before the translation; the
        // translation that follows serves the handles, which are relative to the centre.
        if (OutlinePolygon) painter.FillPolygon(*OutlinePolygon, kNoOwnColour, 1.0f);
        painter.Translate(PositionX, PositionY, 0.0);
      } else {
        painter.Translate(PositionX, PositionY, 0.0);
        TLineWidthRule width(painter, DrawAttributes, !wideDisplay);
        DrawCircleGL(painter, 0.0, 0.0, Radius, false, state.PixelSize);
      }
    }
    // All five points count as inner handles, so a circle shows either the whole set or, in node
    // editing with inner handles off, none.
    if (ShowsLineHandles(state) && (state.InnerHandles || !state.NodeEditing)) {
      SaveGLState(painter);
      // The order fixes the names: the quadrant points counter-clockwise from the right, then the
      // centre as number 4.
      const double points[5][2] = {{Radius, 0.0}, {0.0, Radius}, {-Radius, 0.0}, {0.0, -Radius}, {0.0, 0.0}};
      const std::uint32_t names[5] = {kFirstKeyPointName, kFirstKeyPointName + 1, kFirstKeyPointName + 2,
                                      kFirstKeyPointName + 3, kFirstKeyPointName + 4};
      DrawHandles(painter, points, names, 5, renderMode == kSelectMode && state.NodeEditing);
      RestoreGLState(painter);
    }
  }
  // Painted after the outline and handles, once the item's own style has been undone, with the
  // fill's own colour and alpha.
  if (FillAttributes.FillMode == 1) {
    CPolygon* polygon = GetPolygon();
    if (polygon != nullptr && !FictPolygon) painter.FillPolygon(*polygon, FillAttributes.FillColour, FillAttributes.FillAlpha);
  }
}

void CArc::Draw(CItemPainter& painter, unsigned renderMode) {
  if (Hidden || Radius <= 1e-10 || DrawAttributes.LineStyle == 0) return;
  TItemDrawState& state = painter.State();
  TPaintMatrixGuard matrix(painter);
  const double w = DrawAttributes.Width;
  {
    // Radius times sweep in radians is the arc's length: radius 10 over a quarter turn is about
    // 15.7 units, dashed at a pixel size of 1 but solid at 2.
    const bool dashed = DrawAttributes.LineStyle == 2 && Radius * DeltaAngle / state.PixelSize > kShortestDashedLine;
    const bool ownColour = UsesItemColours() && DrawAttributes.Colour != kNoOwnColour;
    TBodyStyle style(*this, painter, dashed, ownColour, DrawColour(state));
    if (IsStyled() && std::fabs(w) > 0.1 && w >= 1.3 * state.PixelSize) {
      // The band is kept between draws and built again when it is missing or the geometry has
      // changed; the change is marked first.
      if (!OutlinePolygon || IsGeometryChanged()) {
        if (IsGeometryChanged()) MarkChanged();
        OutlinePolygon.reset(BuildThickArcPolygon(this, w, ApproximationStep == -1.0 ? 1.0 : ApproximationStep));
      }
      if (OutlinePolygon) painter.FillPolygon(*OutlinePolygon, kNoOwnColour, 1.0f);
      if (DrawAttributes.RoundCaps != 0) {
        // The caps close the band beyond the arc's two geometric ends, whichever end the
        // reversed flag names first.
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        GetKeyPoint(1, x0, y0);
        GetKeyPoint(2, x1, y1);
        // An arc starting at 0 degrees leaves its start point upwards, so this cap covers 180 to
        // 360 degrees, below it. The end cap starts at the end angle itself: for an end at 90
        // degrees it covers 90 to 270, to the left.
        DrawArcGL(painter, x0, y0, w / 2.0, StartAngle + kPi, kPi, true, state.PixelSize);
        DrawArcGL(painter, x1, y1, w / 2.0, ::NormalizeAngle(StartAngle + DeltaAngle), kPi, true, state.PixelSize);
      }
      // Comes after the band and caps, which are placed in view coordinates; only the handles need
      // the arc's own frame.
      painter.Translate(PositionX, PositionY, 0.0);
    } else {
      painter.Translate(PositionX, PositionY, 0.0);
      TLineWidthRule width(painter, DrawAttributes, !IsStyled());
      DrawArcGL(painter, 0.0, 0.0, Radius, StartAngle, DeltaAngle, false, state.PixelSize);
    }
  }
  if (!ShowsLineHandles(state)) return;
  SaveGLState(painter);
  const bool loadNames = renderMode == kSelectMode && state.NodeEditing;
  const bool inner = state.InnerHandles || !state.NodeEditing;
  // Key point i carries the name 999950 + i: the centre, the two ends, the quadrant points.
  for (int i = 0; i < GetKeyPointSlots(); ++i) {
    const bool end = i == 1 || i == 2;
    // The two ends are shown in every mode, the centre and quadrant points only as inner handles.
    if (!end && !inner) continue;
    double x = 0.0, y = 0.0;
    // A slot without a point is skipped, but the names follow the slot number, so a gap does not
    // shift the later ones.
    if (!GetKeyPoint(i, x, y)) continue;
    // Key points come in view coordinates, while the matrix is already moved to the arc's
    // position.
    const double point[1][2] = {{x - PositionX, y - PositionY}};
    const std::uint32_t name = kFirstKeyPointName + static_cast<std::uint32_t>(i);
    DrawHandles(painter, point, &name, 1, loadNames);
  }
  RestoreGLState(painter);
}

// ---------------------------------------------------------------- splines

void CSpline::Draw(CItemPainter& painter, unsigned renderMode) {
  if (Hidden || DrawAttributes.LineStyle == 0) return;
  TItemDrawState& state = painter.State();
  {
    TPaintMatrixGuard matrix(painter);
    const double length = GetLineLength();
    {
      const bool dashed = DrawAttributes.LineStyle == 2 && length / state.PixelSize > kShortestDashedLine;
      const bool ownColour = UsesItemColours() && DrawAttributes.Colour != kNoOwnColour;
      TBodyStyle style(*this, painter, dashed, ownColour, DrawColour(state));
      // A styled spline is stroked as a polygon whatever its width, with no 1.3 pixel limit as for
      // straights and arcs. The stroke comes before the translation because the coarse polygon is
      // in view coordinates.
      if (IsStyled()) {
        if (CPolygon* coarse = GetCoarsePolygon())
          painter.StrokePolygon(*coarse, DrawAttributes.Width, kNoOwnColour, state.PixelSize, 1.0f, true,
                                DrawAttributes.RoundCaps != 0);
        painter.Translate(PositionX, PositionY, 0.0);
      } else {
        painter.Translate(PositionX, PositionY, 0.0);
        TLineWidthRule width(painter, DrawAttributes, true);
        // About one segment per 10 pixels: a length of 500 at a pixel size of 1 gives 50. At least
        // 3 keep a tiny spline curved, and at most 300 bound the cost when zoomed in.
        const int n = std::clamp(static_cast<int>(std::trunc(length / (10.0 * state.PixelSize))), 3, 300);
        painter.Begin(TPaintPrimitive::LineStrip);
        // The two ends are taken straight from the control points and only the n - 1 points
        // between them are evaluated, so the curve meets its neighbours and handles exactly.
        painter.Vertex(PX[0], PY[0]);
        for (int k = 1; k < n; ++k) {
          const T2DPoint p = GetPoint(static_cast<double>(k) / n);
          painter.Vertex(p.x, p.y);
        }
        painter.Vertex(PX[3], PY[3]);
        painter.End();
      }
    }
    if (ShowsLineHandles(state)) {
      SaveGLState(painter);
      // Dashed arms join each end to its neighbouring control point: 0 to 1 and 2 to 3.
      painter.SetColour(0.0, 0.0, 0.0, 1.0);
      painter.SetStipple(true);
      painter.Begin(TPaintPrimitive::Lines);
      painter.Vertex(PX[0], PY[0]);
      painter.Vertex(PX[1], PY[1]);
      painter.Vertex(PX[2], PY[2]);
      painter.Vertex(PX[3], PY[3]);
      painter.End();
      // Must be off before the handles, whose outlines would otherwise be dashed as well.
      painter.SetStipple(false);
      const double points[4][2] = {{PX[0], PY[0]}, {PX[1], PY[1]}, {PX[2], PY[2]}, {PX[3], PY[3]}};
      const std::uint32_t names[4] = {kFirstKeyPointName, kFirstKeyPointName + 1, kFirstKeyPointName + 2,
                                      kFirstKeyPointName + 3};
      DrawHandles(painter, points, names, 4, renderMode == kSelectMode && state.NodeEditing);
      RestoreGLState(painter);
    }
  }
  // A spline inside a group leaves filling to the group, see CGroup::DrawFill.
  if (!InGroup && FillAttributes.FillMode == 1) {
    CPolygon* polygon = GetPolygon();
    if (polygon != nullptr && !FictPolygon) painter.FillPolygon(*polygon, FillAttributes.FillColour, FillAttributes.FillAlpha);
  }
}

// ---------------------------------------------------------------- texts

namespace {

// The text's angle and mirroring, applied to the current frame.
void ApplyTextFrame(CItemPainter& painter, double angle, bool mirroredH, bool mirroredV) {
  // Each call works inside the frame set by the one before, so glyphs are mirrored along their own
  // axes first and turned afterwards.
  if (angle != 0.0) painter.Rotate(angle * kDegreesPerRadian);
  if (mirroredH) painter.Scale(-1.0, 1.0, 1.0);
  if (mirroredV) painter.Scale(1.0, -1.0, 1.0);
}

}  // namespace

// Sets up the frame, style and handle that both kinds of text share, and leaves the glyphs to
// DrawGlyphs of the derived class.
void CAbstractText::Draw(CItemPainter& painter, unsigned renderMode) {
  if (Hidden || DrawAttributes.LineStyle == 0) return;
  TItemDrawState& state = painter.State();
  TPaintMatrixGuard matrix(painter);
  painter.Translate(PositionX, PositionY, 0.0);
  // Stroke glyphs and their handle share the turned frame; TrueType glyphs turn inside a frame
  // of their own, so that their handle stays upright.
  if (!GlyphsInOwnFrame()) ApplyTextFrame(painter, Angle, MirroredHorizontally, MirroredVertically);
  {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    GetLocalBounds(minX, minY, maxX, maxY);
    // Texts have no line length, so the diagonal of the local box is measured against the dash
    // limit.
    const bool dashed =
        DrawAttributes.LineStyle == 2 && std::hypot(maxX - minX, maxY - minY) / state.PixelSize > kShortestDashedLine;
    const bool ownColour = UsesItemColours() && DrawAttributes.Colour != kNoOwnColour;
    TBodyStyle style(*this, painter, dashed, ownColour, DrawColour(state));
    DrawGlyphs(painter, renderMode);
  }
  // Only a text that is itself a direct member of the selection shows its handle; node editing
  // does not extend this to nested texts as it does for lines.
  const bool selectedItself = InGroup && Group != nullptr && Group->GetIdent() == kSelectionGroupIdent;
  if (!state.SelectionMarks || !selectedItself || !UsesItemColours() ||
      (fParent != nullptr && fParent->HasHighlights()))
    return;
  SaveGLState(painter);
  // Depends on LoadPickNames, not on node editing as the line handles do.
  if (renderMode == kSelectMode && state.LoadPickNames) painter.LoadName(kFirstKeyPointName);
  DrawHandleSquare(painter, 0.0, 0.0, kHandleHalfSize * state.PixelSize);
  RestoreGLState(painter);
}

// The string starts at the origin of the frame that Draw has already moved and turned, and Height
// goes to the font directly, without a scale on the matrix.
void CText::DrawGlyphs(CItemPainter& painter, unsigned) {
  TStrokePainterSink sink(painter);
  DrawStrokeString(sink, Font, 0.0f, 0.0f, static_cast<float>(Height), Text);
}

// There is no painter here, so the list is handed to the parent. After ReleaseGLResources the name
// is 0 and nothing is left to do.
COutLineTTFText::~COutLineTTFText() {
  if (DisplayList != 0 && fParent != nullptr) fParent->ReleaseDisplayList(DisplayList);
}

// Without a painter the list is only forgotten, not deleted. Either way the rebuild mark makes the
// next draw record a new one.
void COutLineTTFText::ReleaseGLResources(CItemPainter* painter) {
  if (painter != nullptr && DisplayList != 0) painter->DeleteList(DisplayList);
  DisplayList = 0;
  ListPixelSize = DBL_MAX;
  RebuildMark = true;
}

void COutLineTTFText::DrawGlyphs(CItemPainter& painter, unsigned renderMode) {
  // Undone when the method returns, so that neither the turn nor the glyph scale reaches the
  // handle.
  TPaintMatrixGuard inner(painter);
  ApplyTextFrame(painter, Angle, MirroredHorizontally, MirroredVertically);
  // One three-hundredth of the height: a Height of 30 gives a scale of 0.1.
  const double s = Height * 0.0033333333333333335;
  painter.Scale(s, s, 1.0);
  if (DrawAttributes.LineStyle != 1) return;
  TItemDrawState& state = painter.State();
  PrepareDisplayList(state.PixelSize, renderMode == kSelectMode);
  COutLineTTFClass* font = GetTTFont();
  // Shared by the direct and the recorded way. The pixel size is in glyph units only while this
  // runs; without a font nothing is drawn.
  auto drawCharacters = [&] {
    TGlyphPixelSize glyphSize(state, s);
    if (font == nullptr) return;
    TGlyphPainterSink sink(painter);
    font->DrawText(sink, Text, state.PixelSize);
  };
  // OpenGL cannot start one list while another is being compiled, so the glyphs go straight into
  // the outer list.
  if (fParent != nullptr && fParent->IsCompilingDisplayList()) {
    // Inside the view's list: no list of the text's own.
    drawCharacters();
    return;
  }
  // The list holds glyphs in glyph units and the matrix was set outside it, so it can be replayed
  // at any position or angle.
  if (!RebuildMark) {
    painter.CallList(DisplayList);
    return;
  }
  // A rebuild records into the name the text already has; a new one is asked for only when there
  // is none.
  if (DisplayList == 0) DisplayList = painter.NewListName();
  if (DisplayList == 0) {
    drawCharacters();  // no lists to be had: drawn directly, and tried again next time
    return;
  }
  painter.BeginList(DisplayList, true);
  // Closes the list on every way out, even if drawing the glyphs throws, and only then reports it
  // built. It is destroyed before the matrix guard above, so the guard's restoring is not recorded
  // into the list.
  struct EndList {
    CItemPainter& painter;
    COutLineTTFText& text;
    ~EndList() {
      painter.EndList();
      text.DisplayListBuilt(text.DisplayList);
    }
  } endList{painter, *this};
  drawCharacters();
}

// ---------------------------------------------------------------- groups

void CGroup::DrawMembers(CItemPainter& painter, unsigned renderMode) {
  // Runs from last to first, so item 0 is painted last and ends up over the others. The name is
  // loaded anew for each item, which also replaces any handle name the previous item left.
  for (int i = GroupObj.GetCount() - 1; i >= 0; --i) {
    CGraphic* item = GroupObj[i];
    if (renderMode == kSelectMode) painter.LoadName(static_cast<std::uint32_t>(item->GetIdent()));
    item->Draw(painter, renderMode);
  }
  // Subgroups follow the group's own items and load no name of their own, so a pick inside them
  // gives the ident of the item hit.
  for (int i = GroupGr.GetCount() - 1; i >= 0; --i) GroupGr[i]->DrawMembers(painter, renderMode);
}

// Kept apart from DrawMembers, which does not call it, so the caller decides whether the fill goes
// under or over the members.
void CGroup::DrawFill(CItemPainter& painter, unsigned) {
  if (Hidden || FillAttributes.FillMode != 1) return;
  CPolygon* polygon = GetPolygon();
  if (polygon == nullptr || FictPolygon) return;
  painter.FillPolygon(*polygon, FillAttributes.FillColour, FillAttributes.FillAlpha);
}
