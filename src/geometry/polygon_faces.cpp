// Preparing a polygon's face for drawing: the ear-clipping triangulation that fills it and the
// outline breaks that keep a wireframe from showing the bridges to merged holes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/polygon.h"

namespace {

constexpr double kTolerance = 0.0001;

double Direction(const T2DCoordDef& from, const T2DCoordDef& to) {
  return NormalizeAngle(VectorAngle(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y));
}

// Whether the diagonal a-c leaves both of its ends on the inner side of the outline: c lies
// between the edges at a, and a between the edges at c.
bool DiagonalInside(const T2DCoordDef& p, const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c,
                    const T2DCoordDef& d, bool clockwise) {
  double cB = Direction(c, b), cD = Direction(c, d), cA = Direction(c, a);
  double aP = Direction(a, p), aB = Direction(a, b);
  double aC = NormalizeAngle(cA + kPi);
  if (clockwise) {
    std::swap(cB, cD);
    std::swap(aP, aB);
  }
  if (cB < cD) {
    if (cB + kTolerance > cA) cA += kTwoPi;
    cB += kTwoPi;
  }
  if (aP < aB) {
    if (aP + kTolerance > aC) aC += kTwoPi;
    aP += kTwoPi;
  }
  return cD - kTolerance < cA && cA < cB + kTolerance && aB - kTolerance < aC && aC < aP + kTolerance;
}

bool Near(float x0, float y0, float x1, float y1) {
  return std::fabs(static_cast<double>(x0) - x1) <= kTolerance && std::fabs(static_cast<double>(y0) - y1) <= kTolerance;
}

// Whether the segment crosses the diagonal anywhere but at a vertex the two share.
bool BlocksDiagonal(const float diagonal[4], const float edge[4]) {
  const double t = kTolerance;
  if (std::min(diagonal[0], diagonal[2]) > std::max(edge[0], edge[2]) + t ||
      std::max(diagonal[0], diagonal[2]) < std::min(edge[0], edge[2]) - t ||
      std::min(diagonal[1], diagonal[3]) > std::max(edge[1], edge[3]) + t ||
      std::max(diagonal[1], diagonal[3]) < std::min(edge[1], edge[3]) - t)
    return false;
  float x = 0.0f, y = 0.0f;
  if (!SegmentsIntersectionF(diagonal, edge, x, y)) return false;
  const bool onDiagonalEnd = Near(x, y, diagonal[0], diagonal[1]) || Near(x, y, diagonal[2], diagonal[3]);
  const bool onEdgeEnd = Near(x, y, edge[0], edge[1]) || Near(x, y, edge[2], edge[3]);
  return !(onDiagonalEnd && onEdgeEnd);
}

}  // namespace

std::int8_t CPolygon::Triangulate() {
  const std::int32_t n = CheckedCount();
  Triangles.assign(static_cast<std::size_t>(std::max(n - 2, 0)), TPolygonTriangle{});
  TriangleCount = 0;
  if (n < 3) return 0;
  // Indices are 16 bits wide; a longer outline cannot be stored.
  if (n > std::numeric_limits<std::uint16_t>::max() + 1) return 8;
  const bool sameTurn = Reversed == Clockwise;
  auto store = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    TPolygonTriangle& t = Triangles[static_cast<std::size_t>(TriangleCount++)];
    t.a = static_cast<std::uint16_t>(a);
    t.b = static_cast<std::uint16_t>(sameTurn ? b : c);
    t.c = static_cast<std::uint16_t>(sameTurn ? c : b);
  };
  if (n == 3) {
    store(0, 1, 2);
    return 0;
  }

  std::vector<std::int32_t> ring(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) ring[static_cast<std::size_t>(i)] = i;
  std::int32_t s = 0;
  bool failed = false;
  std::int32_t firstFailure = 0;
  while (ring.size() > 2) {
    const auto r = static_cast<std::int32_t>(ring.size());
    if (failed && s == firstFailure) return 8;
    auto at = [&](std::int32_t k) { return ring[static_cast<std::size_t>(((s + k) % r + r) % r)]; };
    const T2DCoordDef& P = Points[static_cast<std::size_t>(at(-1))];
    const T2DCoordDef& A = Points[static_cast<std::size_t>(at(0))];
    const T2DCoordDef& B = Points[static_cast<std::size_t>(at(1))];
    const T2DCoordDef& C = Points[static_cast<std::size_t>(at(2))];
    const T2DCoordDef& D = Points[static_cast<std::size_t>(at(3))];

    bool candidate = r == 3 || !Concave || DiagonalInside(P, A, B, C, D, Clockwise);
    if (candidate) {
      const float diagonal[4] = {A.x, A.y, C.x, C.y};
      for (std::int32_t k = 0; k < r - 3 && candidate; ++k) {
        const T2DCoordDef& e0 = Points[static_cast<std::size_t>(at(2 + k))];
        const T2DCoordDef& e1 = Points[static_cast<std::size_t>(at(3 + k))];
        const float edge[4] = {e0.x, e0.y, e1.x, e1.y};
        if (BlocksDiagonal(diagonal, edge)) candidate = false;
      }
    }
    if (!candidate) {
      if (!failed) {
        failed = true;
        firstFailure = s;
      }
      s = (s - 1 + r) % r;
      continue;
    }
    store(at(0), at(1), at(2));
    failed = false;
    const std::int32_t b = (s + 1) % r;
    ring.erase(ring.begin() + b);
    if (s >= b) --s;
    if (s < 0) s = 0;
  }
  return 0;
}

void CPolygon::BuildOutlineBreaks() {
  const std::int32_t n = CheckedCount();
  if (n == 0) return;
  struct Record {
    std::int32_t index;
    float x, y;
  };
  std::vector<Record> records;
  records.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    records.push_back({i, Points[static_cast<std::size_t>(i)].x, Points[static_cast<std::size_t>(i)].y});
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.x < b.x; });
  // Runs of four or more points on one vertical are put in order of y, so that coincident
  // points end up side by side.
  for (std::size_t j = 0; j < records.size(); ++j) {
    std::size_t k = j;
    while (k + 1 < records.size() && std::fabs(static_cast<double>(records[k + 1].x) - records[j].x) <= kTolerance) ++k;
    if (k - j + 1 >= 4)
      std::stable_sort(records.begin() + static_cast<std::ptrdiff_t>(j), records.begin() + static_cast<std::ptrdiff_t>(k + 1),
                       [](const Record& a, const Record& b) { return a.y < b.y; });
  }
  // Keep coincident pairs only.
  std::size_t j = 0;
  while (j + 1 < records.size()) {
    if (!Near(records[j].x, records[j].y, records[j + 1].x, records[j + 1].y)) {
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
      j += 2;
    }
  }
  if (records.size() % 2 != 0) records.pop_back();

  OutlineBreaks.clear();
  for (const Record& r : records) {
    const T2DCoordDef& here = Points[static_cast<std::size_t>(r.index)];
    const T2DCoordDef& next = Points[static_cast<std::size_t>((r.index + 1) % n)];
    const bool leavesLevel = std::fabs(static_cast<double>(here.y) - next.y) > kTolerance;
    OutlineBreaks.push_back(leavesLevel ? (r.index - 1 + n) % n : r.index);
  }
  std::sort(OutlineBreaks.begin(), OutlineBreaks.end());
  OutlineBreaks.erase(std::unique(OutlineBreaks.begin(), OutlineBreaks.end()), OutlineBreaks.end());
  OutlineBreakCount = static_cast<std::int32_t>(OutlineBreaks.size());
}
