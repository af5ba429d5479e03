// Moving the vertices of an outline along the bisectors of their corners: the insets and growths
// of the 3D builders' faces and edge-effect profiles.
#include <cmath>
#include <vector>

#include "foundation/angles.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"

namespace {

constexpr double kNoMove = 0.0001;

// Where vertex i goes: along the interior bisector of its corner by d, or by the mitre length
// d / sin(half the corner) when mitre is set, so that both edges end up d from their lines.
T2DCoordDef MovedVertex(const std::vector<T2DCoordDef>& points, std::int32_t i, double d, bool clockwise, bool mitre) {
  const auto n = static_cast<std::int32_t>(points.size());
  const T2DCoordDef& v = points[static_cast<std::size_t>(i)];
  const T2DCoordDef& next = points[static_cast<std::size_t>((i + 1) % n)];
  const T2DCoordDef& prev = points[static_cast<std::size_t>((i - 1 + n) % n)];
  double r = NormalizeAngle(VectorAngle(static_cast<double>(next.x) - v.x, static_cast<double>(next.y) - v.y));
  double s = NormalizeAngle(VectorAngle(static_cast<double>(prev.x) - v.x, static_cast<double>(prev.y) - v.y));
  double b = NormalizeAngle((r + s) / 2.0);
  double m = d;
  if (mitre) {
    const double t = std::sin(NormalizeAngle(b - s));
    if (std::fabs(t) > 1e-10) m = d / std::fabs(t);
  }
  // The interior is the angle swept counter-clockwise from r to s.
  if (clockwise) std::swap(r, s);
  if (s < r) {
    s += kTwoPi;
    b += kTwoPi;
  }
  if (!(b > r - kNoMove && b < s + kNoMove)) b = NormalizeAngle(b + kPi);
  return T2DCoordDef{static_cast<float>(v.x + m * std::cos(b)), static_cast<float>(v.y + m * std::sin(b))};
}

}  // namespace

T2DCoordDef CPolygon::GetOffsetVertex(std::int32_t i, float d) const {
  const std::int32_t n = CheckedCount();
  if (i < 0 || i >= n) return T2DCoordDef{};
  if (std::fabs(d) <= kNoMove) return Points[static_cast<std::size_t>(i)];
  return MovedVertex(Points, i, d, Clockwise, true);
}

namespace {

// Every vertex moved from the unmoved outline; with keepInside, a concave outline keeps only the
// moved vertices strictly inside the unmoved one.
void MoveVertices(CPolygon& polygon, float d, bool mitre, bool keepInside) {
  const std::int32_t n = polygon.PointCount;
  if (n == 0 || std::fabs(d) <= kNoMove) return;
  std::vector<T2DCoordDef> moved;
  moved.reserve(static_cast<std::size_t>(n));
  const bool drop = keepInside && polygon.Concave;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef p = MovedVertex(polygon.Points, i, d, polygon.Clockwise, mitre);
    bool touch = false;
    if (drop && !(n >= kPreparedFromPoints ? polygon.GetPrepared().ContainsPoint(p.x, p.y, touch, false)
                                           : polygon.ContainsPoint(p.x, p.y, touch, false)))
      continue;
    moved.push_back(p);
  }
  polygon.SetPointCount(static_cast<std::int32_t>(moved.size()));
  std::copy(moved.begin(), moved.end(), polygon.Points.begin());
}

}  // namespace

void CPolygon::ShiftVerticesAlongBisectors(float d) { MoveVertices(*this, d, false, false); }

void CPolygon::OffsetVertices(float d) { MoveVertices(*this, d, true, false); }

void CPolygon::OffsetVerticesInside(float d) { MoveVertices(*this, d, true, true); }
