/*
 * Draws a polygon as a thin outline, as filled triangles or as a stroke of a given width. The
 * drawing functions first store colour and alpha in the polygon, because the blending and stroke
 * steps read them from there. A stroke runs through BeginPolygonStroke, one AddPolygonStrokePoint
 * for each point and EndPolygonStroke, sharing the state kept in the polygon. Local guard objects
 * undo the blending or finish the stroke on every way out.
 */
#include "editor/polygon_drawing.h"

#include <cmath>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/polygon.h"

namespace {

// The stroke's points in the polygon's drawing state (StrokePoints).
enum { kFirst = 0, kSecond = 1, kP2 = 2, kP1 = 3, kP0 = 4, kLeft = 5, kRight = 6 };

double Direction(const double from[2], const double to[2]) { return VectorAngle(to[0] - from[0], to[1] - from[1]); }

// Emits the mitred pair at P1 for the offset of length m along the angle; the pair is swapped
// when it would twist the quad behind it.
void EmitPair(CItemPainter& painter, CPolygon& polygon, double m, double beta, bool checkTwist) {
  TPolygonDrawingState& state = polygon.DrawingState();
  double (*p)[2] = state.StrokePoints;
  const double ox = m * std::cos(beta), oy = m * std::sin(beta);
  double a[2] = {p[kP1][0] + ox, p[kP1][1] + oy};
  double b[2] = {p[kP1][0] - ox, p[kP1][1] - oy};
  // If the edges from the previous pair to this one cross, the quad would be a bow tie. From left
  // (0,2) and right (0,-2), a pair a (10,-2), b (10,2) crosses and is swapped, so a becomes
  // (10,2).
  if (checkTwist) {
    const double left[4] = {p[kLeft][0], p[kLeft][1], a[0], a[1]};
    const double right[4] = {p[kRight][0], p[kRight][1], b[0], b[1]};
    double x = 0.0, y = 0.0;
    if (SegmentsIntersection(left, right, x, y)) std::swap(a, b);
  }
  p[kLeft][0] = a[0];
  p[kLeft][1] = a[1];
  p[kRight][0] = b[0];
  p[kRight][1] = b[1];
  painter.Vertex(a[0], a[1]);
  painter.Vertex(b[0], b[1]);
}

}  // namespace

// An alpha within 1e-9 of 1 leaves blending alone. Otherwise the factors are saved if blending was
// already on, or it is switched on and marked as having been off. There is one set of saved values
// for each polygon, so these pairs must not be nested on the same polygon.
void BeginPolygonBlend(CItemPainter& painter, CPolygon& polygon) {
  TPolygonDrawingState& state = polygon.DrawingState();
  state.BlendWasOff = false;
  state.BlendUntouched = false;
  if (std::fabs(polygon.Alpha - 1.0) > 1e-9) {
    const bool enabled = painter.IsBlendEnabled();
    state.BlendWasOff = !enabled;
    if (enabled) painter.GetBlendFactors(state.SavedBlendSrc, state.SavedBlendDst);
    else painter.SetBlendEnabled(true);
    painter.SetAlphaBlending();
  } else {
    state.BlendUntouched = true;
  }
}

// Goes by the flags that BeginPolygonBlend left, not by the alpha, so a change of alpha in between
// does no harm.
void EndPolygonBlend(CItemPainter& painter, CPolygon& polygon) {
  TPolygonDrawingState& state = polygon.DrawingState();
  if (state.BlendUntouched) return;
  if (state.BlendWasOff) painter.SetBlendEnabled(false);
  else painter.SetBlendFactors(state.SavedBlendSrc, state.SavedBlendDst);
}

void DrawPolygonOutline(CItemPainter& painter, CPolygon& polygon, TColorRef colour, float alpha) {
  if (polygon.PointCount <= 0 || polygon.Points.size() < static_cast<std::size_t>(polygon.PointCount)) return;
  polygon.Colour = colour;
  polygon.Alpha = alpha;
  BeginPolygonBlend(painter, polygon);
  // Runs after painter.End(), so the blending is put back outside the primitive.
  struct End {
    CItemPainter& painter;
    CPolygon& polygon;
    ~End() { EndPolygonBlend(painter, polygon); }
  } end{painter, polygon};
  painter.SetColourRef(colour, alpha);
  painter.Begin(TPaintPrimitive::LineLoop);
  for (std::int32_t i = 0; i < polygon.PointCount; ++i)
    painter.Vertex(polygon.Points[static_cast<std::size_t>(i)].x, polygon.Points[static_cast<std::size_t>(i)].y);
  painter.Vertex(polygon.Points[0].x, polygon.Points[0].y);
  painter.End();
}

void DrawPolygonFilled(CItemPainter& painter, CPolygon& polygon, TColorRef colour, float alpha) {
  if (polygon.TriangleCount == 0 && polygon.Triangulate() != 0) return;
  polygon.Colour = colour;
  polygon.Alpha = alpha;
  // Without an own colour no blending was begun, so the guard must not end any.
  const bool own = colour != kNoOwnColour;
  if (own) {
    BeginPolygonBlend(painter, polygon);
    painter.SetColourRef(colour, alpha);
  }
  struct End {
    CItemPainter& painter;
    CPolygon& polygon;
    bool own;
    ~End() {
      if (own) EndPolygonBlend(painter, polygon);
    }
  } end{painter, polygon, own};
  const auto n = static_cast<std::size_t>(polygon.PointCount);
  for (std::int32_t i = 0; i < polygon.TriangleCount && static_cast<std::size_t>(i) < polygon.Triangles.size(); ++i) {
    const TPolygonTriangle& t = polygon.Triangles[static_cast<std::size_t>(i)];
    // Indices from a damaged polygon are never followed out of the point array.
    if (t.a >= n || t.b >= n || t.c >= n) continue;
    painter.Begin(TPaintPrimitive::Triangles);
    painter.Vertex(polygon.Points[t.a].x, polygon.Points[t.a].y);
    painter.Vertex(polygon.Points[t.b].x, polygon.Points[t.b].y);
    painter.Vertex(polygon.Points[t.c].x, polygon.Points[t.c].y);
    painter.End();
  }
}

void DrawPolygonThickOutline(CItemPainter& painter, CPolygon& polygon, float width, TColorRef colour,
                             float pixelSize, float alpha, bool open, bool roundEnds) {
  if (polygon.PointCount <= 0 || polygon.Points.size() < static_cast<std::size_t>(polygon.PointCount)) return;
  polygon.Colour = colour;
  polygon.Alpha = alpha;
  BeginPolygonStroke(painter, polygon, width, !open, pixelSize, roundEnds);
  struct End {
    CItemPainter& painter;
    CPolygon& polygon;
    ~End() { EndPolygonStroke(painter, polygon); }
  } end{painter, polygon};
  for (std::int32_t i = 0; i < polygon.PointCount; ++i)
    AddPolygonStrokePoint(painter, polygon, polygon.Points[static_cast<std::size_t>(i)].x,
                          polygon.Points[static_cast<std::size_t>(i)].y);
}

void BeginPolygonStroke(CItemPainter& painter, CPolygon& polygon, double width, bool closed, double pixelSize,
                        bool roundEnds) {
  TPolygonDrawingState& state = polygon.DrawingState();
  state.StrokeRoundEnds = roundEnds;
  state.StrokePixelSize = pixelSize;
  if (polygon.Colour != kNoOwnColour) {
    BeginPolygonBlend(painter, polygon);
    painter.SetColourRef(polygon.Colour, polygon.Alpha);
  }
  // Written as a negation so that a ratio that is not a number, such as 0 / 0, also gives the thin
  // line. Width 0.5 at pixel size 0.25 is 2 pixels and thick; width 0.25 is 1 pixel and thin.
  state.StrokeThin = !(width / pixelSize >= 1.3);
  painter.Begin(state.StrokeThin ? TPaintPrimitive::LineStrip : TPaintPrimitive::QuadStrip);
  state.StrokeHalfWidth = width / 2.0;
  state.StrokeCount = 0;
  state.StrokeClosed = closed;
}

// A thick stroke lags one point behind: the pair at P1 is emitted when P0 arrives, because the
// mitre needs the directions on both sides. The first point therefore emits nothing and the second
// gives a square pair at the first. The first two points are also kept for closing the stroke and
// for round ends.
void AddPolygonStrokePoint(CItemPainter& painter, CPolygon& polygon, float x, float y) {
  TPolygonDrawingState& state = polygon.DrawingState();
  double (*p)[2] = state.StrokePoints;
  for (int k = 0; k < 2; ++k) {
    p[kP2][k] = p[kP1][k];
    p[kP1][k] = p[kP0][k];
  }
  p[kP0][0] = x;
  p[kP0][1] = y;
  if (state.StrokeCount == 0) {
    p[kFirst][0] = x;
    p[kFirst][1] = y;
  } else if (state.StrokeCount == 1) {
    p[kSecond][0] = x;
    p[kSecond][1] = y;
  }
  if (state.StrokeThin) {
    painter.Vertex(x, y);
  } else if (state.StrokeCount >= 1) {
    const bool second = state.StrokeCount == 1;
    const double a1 = Direction(p[kP1], p[kP0]);
    const double a2 = second ? a1 : Direction(p[kP2], p[kP1]);
    double phi = second ? kPi : AngleBetweenLines(p[kP1][0], p[kP1][1], p[kP2][0], p[kP2][1], p[kP0][0], p[kP0][1]);
    // A path that folds straight back would divide by a sine near zero; it is treated as a
    // straight run instead.
    if (std::fabs(phi) < 0.0001) phi = kPi;
    // The mitre grows as the corner sharpens. For (0,0), (10,0), (10,10) and half width 1, the
    // right angle gives m = 1.414 and beta = 135 degrees, so the pair at (10,0) is (9,1) and
    // (11,-1).
    const double m = state.StrokeHalfWidth / std::sin(phi / 2.0);
    // Averaging two directions on either side of the angle's wrap turns beta by half a turn; the
    // crossing test in EmitPair, used from the third pair on, is there to swap the sides back.
    const double beta = NormalizeAngle((a1 + a2) / 2.0 + kPi / 2.0);
    EmitPair(painter, polygon, m, beta, state.StrokeCount > 2);
  }
  ++state.StrokeCount;
}

void EndPolygonStroke(CItemPainter& painter, CPolygon& polygon) {
  TPolygonDrawingState& state = polygon.DrawingState();
  double (*p)[2] = state.StrokePoints;
  const bool thick = !state.StrokeThin;
  if (state.StrokeClosed) {
    if (state.StrokeCount >= 1) {
      // Copied first, because with a single point so far the next call overwrites kSecond. Adding
      // the first point again gives the pair at the last point, and adding the second gives a
      // mitred pair at the first, which closes the strip. A thin line needs only the first point.
      const double second[2] = {p[kSecond][0], p[kSecond][1]};
      AddPolygonStrokePoint(painter, polygon, static_cast<float>(p[kFirst][0]), static_cast<float>(p[kFirst][1]));
      if (thick && state.StrokeCount > 1)
        AddPolygonStrokePoint(painter, polygon, static_cast<float>(second[0]), static_cast<float>(second[1]));
    }
  } else if (thick && state.StrokeCount >= 2) {
    // Shifts without a new point, so that P1 is the last point and P2 the one before it, as
    // EmitPair and the round ends below expect. The last pair is square to the final segment.
    for (int k = 0; k < 2; ++k) {
      p[kP2][k] = p[kP1][k];
      p[kP1][k] = p[kP0][k];
    }
    const double a = Direction(p[kP2], p[kP1]);
    EmitPair(painter, polygon, state.StrokeHalfWidth, a + kPi / 2.0, state.StrokeCount > 2);
  }
  painter.End();
  if (thick && !state.StrokeClosed && state.StrokeRoundEnds && state.StrokeCount >= 2) {
    // Each cap starts a quarter turn from the direction into the stroke and covers half a turn, so
    // it bulges outwards.
    const double r = state.StrokeHalfWidth;
    DrawArcGL(painter, p[kFirst][0], p[kFirst][1], r, Direction(p[kFirst], p[kSecond]) + kPi / 2.0, kPi, true,
              state.StrokePixelSize);
    DrawArcGL(painter, p[kP1][0], p[kP1][1], r, Direction(p[kP1], p[kP2]) + kPi / 2.0, kPi, true,
              state.StrokePixelSize);
  }
  // Must agree with the test in BeginPolygonStroke, so the polygon's colour may not change during
  // a stroke.
  if (polygon.Colour != kNoOwnColour) EndPolygonBlend(painter, polygon);
}

// The outline is drawn even when triangulating fails and the area stays empty.
void VisualizePolygon(CItemPainter& painter, CPolygon& polygon) {
  constexpr TColorRef kBlack = 0;
  DrawPolygonFilled(painter, polygon, kBlack, 1.0f);
  const float width = painter.GetLineWidth();
  painter.SetLineWidth(2.0f);
  DrawPolygonOutline(painter, polygon, kBlack, 1.0f);
  painter.SetLineWidth(width);
}
