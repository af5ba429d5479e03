/*
 * Builds colours, arcs, circles and handle squares out of the painter's basic calls. Arcs and
 * circles take their segment length from one shared rule, so they look equally smooth at a given
 * zoom. The shapes put back the matrix they move, and the handle square restores the line width
 * too, but it leaves the colour black.
 */
#include "drawing/item_painter.h"

#include <cmath>

#include "foundation/angles.h"

// Red sits in the lowest byte: 0x0000FF is pure red.
void CItemPainter::SetColourRef(TColorRef colour, double alpha) {
  SetColour((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0, alpha);
}

double ArcSegmentStep(double radius, double pixelSize) {
  // 10 pixels of arc length, taken as a share of the full turn.
  double step = pixelSize * 10.0 * kTwoPi / (radius * kTwoPi);
  // Radius 100 at a pixel size of 1 gives a step of 0.1, about 63 segments per turn. The count is
  // kept between 12 and 900, steps of 30 and 0.4 degrees.
  const double perTurn = kTwoPi / step;
  if (!(perTurn >= 12.0)) step = 0.5235987755982988;  // also for a zero or vanishing radius
  else if (perTurn > 900.0) step = 0.006981317007977318;
  return step;
}

void DrawArcGL(CItemPainter& painter, double x, double y, double radius, double startAngle, double sweep, bool filled,
               double pixelSize) {
  const double step = ArcSegmentStep(radius, pixelSize);
  const bool moved = x != 0.0 || y != 0.0;
  if (moved) {
    painter.PushMatrix();
    painter.Translate(x, y, 0.0);
  }
  // The fan starts on the rim, not at the centre, so a filled arc is cut off along its chord; for
  // a sweep of half a turn that is a half disc.
  painter.Begin(filled ? TPaintPrimitive::TriangleFan : TPaintPrimitive::LineStrip);
  const double end = startAngle + sweep;
  double a = startAngle;
  painter.Vertex(radius * std::cos(a), radius * std::sin(a));
  // Counting steps rather than adding them keeps long arcs free of drift.
  for (long k = 1;; ++k) {
    a = startAngle + static_cast<double>(k) * step;
    // Stops just short of the end, which is added exactly below, so no sliver of a segment
    // remains.
    if (!(a < end - 0.005)) break;
    painter.Vertex(radius * std::cos(a), radius * std::sin(a));
  }
  painter.Vertex(radius * std::cos(end), radius * std::sin(end));
  painter.End();
  if (moved) painter.PopMatrix();
}

void DrawCircleGL(CItemPainter& painter, double x, double y, double radius, bool filled, double pixelSize) {
  const double step = ArcSegmentStep(radius, pixelSize);
  const bool moved = std::fabs(x) > 0.0001 || std::fabs(y) > 0.0001;
  if (moved) {
    painter.PushMatrix();
    painter.Translate(x, y, 0.0);
  }
  painter.Begin(filled ? TPaintPrimitive::TriangleFan : TPaintPrimitive::LineLoop);
  for (long k = 0;; ++k) {
    const double a = static_cast<double>(k) * step;
    if (!(a <= 6.283185307179586)) break;
    painter.Vertex(radius * std::cos(a), radius * std::sin(a));
  }
  painter.End();
  if (moved) painter.PopMatrix();
}

void DrawHandleSquare(CItemPainter& painter, double x, double y, double halfSize) {
  TPaintMatrixGuard matrix(painter);
  painter.Translate(x, y, 0.0);
  painter.SetColour(1.0, 1.0, 1.0, 1.0);
  painter.Begin(TPaintPrimitive::Quads);
  painter.Vertex(-halfSize, -halfSize);
  painter.Vertex(halfSize, -halfSize);
  painter.Vertex(halfSize, halfSize);
  painter.Vertex(-halfSize, halfSize);
  painter.End();
  painter.SetColour(0.0, 0.0, 0.0, 1.0);
  const float width = painter.GetLineWidth();
  painter.SetLineWidth(2.0f);
  struct RestoreWidth {
    CItemPainter& p;
    float w;
    ~RestoreWidth() { p.SetLineWidth(w); }
  } restore{painter, width};
  painter.Begin(TPaintPrimitive::LineLoop);
  painter.Vertex(-halfSize, -halfSize);
  painter.Vertex(halfSize, -halfSize);
  painter.Vertex(halfSize, halfSize);
  painter.Vertex(-halfSize, halfSize);
  painter.End();
}
