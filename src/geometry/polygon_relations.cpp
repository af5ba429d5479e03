#include "geometry/polygon_relations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/transform_matrix.h"

namespace {

constexpr float kE = 0.0001f;

struct TBox {
  float minX, minY, maxX, maxY;
};

TBox EdgeBox(const T2DCoordDef& a, const T2DCoordDef& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool BoxesOverlap(const TBox& a, const TBox& b) {
  return a.minX < b.maxX + kE && a.maxX > b.minX - kE && a.minY < b.maxY + kE &&
         a.maxY > b.minY - kE;
}

bool EdgesMeet(const T2DCoordDef& a1, const T2DCoordDef& a2, const T2DCoordDef& b1,
               const T2DCoordDef& b2, float& x, float& y) {
  const float a[4] = {a1.x, a1.y, a2.x, a2.y};
  const float b[4] = {b1.x, b1.y, b2.x, b2.y};
  return SegmentsIntersectionF(a, b, x, y);
}

int Sign(double v) { return (v > 0) - (v < 0); }

}  // namespace

// A ray from the point towards +x. A point on an edge (within 0.0001 along x of the edge at
// the point's height, or on a horizontal edge) answers boundaryInside. Vertices lying on the
// ray's line are taken a run at a time: a run of consecutive such vertices right of the point
// counts as one crossing when the outline comes from one side of the line and leaves to the
// other, and as none when it only touches the line.
bool CPolygon::ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const {
  touch = false;
  const std::int32_t n = CheckedCount();
  if (n == 0) return false;
  const double px = x, py = y, e = kE;
  auto onLine = [&](std::int32_t i) { return std::fabs(Points[i].y - py) <= e; };

  // The boundary, edge by edge in order.
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = Points[i];
    const T2DCoordDef& b = Points[(i + 1) % n];
    const double ay = a.y, by = b.y, ax = a.x, bx = b.x;
    if (!(std::min(ay, by) - e <= py && std::max(ay, by) + e >= py)) continue;
    if (std::fabs(ay - by) <= e) {
      if (std::fabs(ay - py) <= e && px >= std::min(ax, bx) - e && px <= std::max(ax, bx) + e) {
        touch = true;
        return boundaryInside;
      }
      continue;
    }
    const double xi = ax + (py - ay) * (bx - ax) / (by - ay);
    if (std::fabs(px - xi) <= e) return boundaryInside;
  }

  // A vertex off the line to start from, so that no run is cut by the start of the scan.
  std::int32_t start = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!onLine(i)) {
      start = i;
      break;
    }
  }
  if (start < 0) return false;  // the whole outline lies on the ray's line: no area

  int crossings = 0;
  std::int32_t k = 0;
  while (k < n) {
    const std::int32_t ia = (start + k) % n;
    const std::int32_t ib = (start + k + 1) % n;
    if (!onLine(ib)) {
      // An edge between two vertices off the line crosses it when they lie on opposite sides.
      const T2DCoordDef& a = Points[ia];
      const T2DCoordDef& b = Points[ib];
      if (Sign(a.y - py) != Sign(b.y - py)) {
        const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        if (xi > px) ++crossings;
      }
      ++k;
      continue;
    }
    // A run of vertices on the line, from ib up to the last one before the next vertex off it.
    std::int32_t m = k + 1;
    while (onLine((start + m) % n)) ++m;  // ends: the start vertex is off the line
    const T2DCoordDef& before = Points[ia];
    const T2DCoordDef& after = Points[(start + m) % n];
    const T2DCoordDef& first = Points[ib];
    if (first.x > px && Sign(before.y - py) != Sign(after.y - py)) ++crossings;
    k = m;
  }
  return crossings % 2 == 1;
}

std::int8_t CPolygon::GetRelation(const CPolygon& other, std::vector<TPolygonCrossing>* crossings,
                                  bool openOther, bool deduplicate) const {
  const std::int32_t m = other.CheckedCount();
  if (m == 0) return 3;
  if (crossings) crossings->clear();
  const std::int32_t n = CheckedCount();
  if (n == 0) return 1;  // nothing of this polygon can cross or hold the other

  T2DCoordDef thisMin{}, thisMax{}, otherMin{}, otherMax{};
  GetBounds(thisMin, thisMax);
  other.GetBounds(otherMin, otherMax);
  const TBox thisBox{thisMin.x, thisMin.y, thisMax.x, thisMax.y};
  const TBox otherBox{otherMin.x, otherMin.y, otherMax.x, otherMax.y};
  if (!BoxesOverlap(thisBox, otherBox)) return 1;

  bool found = false;
  const std::int32_t otherEdges = openOther ? m - 1 : m;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a1 = Points[i];
    const T2DCoordDef& a2 = Points[(i + 1) % n];
    const TBox edgeBox = EdgeBox(a1, a2);
    if (!BoxesOverlap(edgeBox, otherBox)) continue;
    for (std::int32_t j = 0; j < otherEdges; ++j) {
      const T2DCoordDef& b1 = other.Points[j];
      const T2DCoordDef& b2 = other.Points[(j + 1) % m];
      if (!BoxesOverlap(EdgeBox(b1, b2), edgeBox)) continue;
      float x, y;
      if (!EdgesMeet(a1, a2, b1, b2, x, y)) continue;
      found = true;
      if (!crossings) break;
      crossings->push_back(TPolygonCrossing{x, y, this, &other, i, j});
    }
    if (found && !crossings) break;
  }

  if (found) {
    if (deduplicate && crossings) {
      std::vector<TPolygonCrossing> kept;
      for (const TPolygonCrossing& c : *crossings) {
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const TPolygonCrossing& k) {
          return std::fabs(k.x - c.x) <= kE && std::fabs(k.y - c.y) <= kE;
        });
        if (!repeated) kept.push_back(c);
      }
      *crossings = std::move(kept);
    }
    return 0;
  }

  // The other's second point decides nesting (its first is often a shared corner).
  const T2DCoordDef& probe = other.Points[m > 1 ? 1 : 0];
  bool touch = false;
  if (ContainsPoint(probe.x, probe.y, touch, false)) return 2;
  if (otherBox.minX - kE < thisBox.minX && otherBox.minY - kE < thisBox.minY &&
      otherBox.maxX + kE > thisBox.maxX && otherBox.maxY + kE > thisBox.maxY) {
    return 4;
  }
  return 1;
}

std::int8_t CPolygon::GetRelationToList(const TListT<CPolygon>& list) const {
  if (list.GetCount() == 0) return 3;
  bool inside = false, outside = false;
  for (const CPolygon* p : list) {
    if (!p) continue;
    const std::int8_t r = GetRelation(*p, nullptr, true, true);
    if (r == 0) return 0;
    if (r == 2) {
      inside = true;
    } else {
      outside = true;
    }
    if (inside && outside) return 0;
  }
  return (inside && !outside) ? 2 : 1;
}

bool CPolygon::IsSelfIntersecting() const {
  const std::int32_t n = CheckedCount();
  for (std::int32_t i = 0; i + 3 <= n; ++i) {
    const T2DCoordDef& a1 = Points[i];
    const T2DCoordDef& a2 = Points[i + 1];
    const TBox boxA = EdgeBox(a1, a2);
    for (std::int32_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // the closing edge neighbours edge 0
      const T2DCoordDef& b1 = Points[j];
      const T2DCoordDef& b2 = Points[(j + 1) % n];
      if (!BoxesOverlap(boxA, EdgeBox(b1, b2))) continue;
      float x, y;
      if (EdgesMeet(a1, a2, b1, b2, x, y)) return true;
    }
  }
  return false;
}

bool CPolygon::LiesOnOneSideOfLine(float x0, float y0, float x1, float y1) const {
  const std::int32_t n = CheckedCount();
  if (n == 0) return true;
  const double theta = VectorAngle(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  // Move the line's start to the origin, then turn the line onto +y: x is then the signed
  // distance from the line, positive on its right. The operation added last acts first.
  TTransformMatrix m;
  TTransformMatrix::Rotate(m, NormalizeAngle(std::numbers::pi / 2 - theta), 0);
  TTransformMatrix::Translate(m, -static_cast<double>(x0), -static_cast<double>(y0), 0.0);
  double lo = 0.0, hi = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    double d, yy, zz;
    TTransformMatrix::TransformPoint(m, Points[i].x, Points[i].y, 0.0, d, yy, zz);
    if (i == 0 || d < lo) lo = d;
    if (i == 0 || d > hi) hi = d;
  }
  return !(lo < -0.001 && hi > 0.001);
}
