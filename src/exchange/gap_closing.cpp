// Open ends found through the spatial index, the nearest pairs joined.
#include "exchange/gap_closing.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "geometry/spatial_index.h"

namespace {

struct TEnd {
  std::int32_t Shape = 0;
  // 0 the start, 1 the end of the shape.
  std::int32_t Which = 0;
  T2DPoint P;
};

bool Meet(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= kEndsMeetTolerance && std::fabs(a.y - b.y) <= kEndsMeetTolerance;
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

T2DPoint EndPoint(const TImportShape& s, int which) {
  switch (s.Kind) {
    case TImportShapeKind::Straight: return s.P[which];
    case TImportShapeKind::Bezier: return s.P[which == 0 ? 0 : 3];
    case TImportShapeKind::Arc: return which == 0 ? ArcStartPoint(s) : ArcEndPoint(s);
    default: return T2DPoint{};
  }
}

std::vector<TEnd> CollectEnds(const std::vector<TImportShape>& shapes) {
  std::vector<TEnd> ends;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TImportShape& s = shapes[i];
    if (s.Kind != TImportShapeKind::Straight && s.Kind != TImportShapeKind::Bezier && s.Kind != TImportShapeKind::Arc) continue;
    const T2DPoint a = EndPoint(s, 0), b = EndPoint(s, 1);
    // A piece that closes on itself has no open end.
    if (s.Kind == TImportShapeKind::Bezier && Meet(a, b)) continue;
    ends.push_back(TEnd{static_cast<std::int32_t>(i), 0, a});
    ends.push_back(TEnd{static_cast<std::int32_t>(i), 1, b});
  }
  return ends;
}

// Calls visit(i, j) for every pair i < j of points whose boxes of the margin meet.
template <typename F>
void ForNearPairs(const std::vector<TEnd>& ends, double margin, F visit) {
  if (!SpatialIndexingEnabled()) {
    for (std::size_t i = 0; i < ends.size(); ++i)
      for (std::size_t j = i + 1; j < ends.size(); ++j)
        if (std::fabs(ends[i].P.x - ends[j].P.x) <= margin && std::fabs(ends[i].P.y - ends[j].P.y) <= margin)
          visit(static_cast<int>(i), static_cast<int>(j));
    return;
  }
  std::vector<TIndexBox> boxes;
  boxes.reserve(ends.size());
  for (const TEnd& e : ends) boxes.push_back(TIndexBox::Around(e.P.x, e.P.y, 0.0));
  const CSpatialIndex index(boxes);
  std::vector<int> near;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    near.clear();
    index.QueryAfter(static_cast<int>(i), boxes[i].Grown(margin), near);
    for (int j : near) visit(static_cast<int>(i), j);
  }
}

// The circle through three points; false when they lie on a line.
bool Circumcircle(const T2DPoint& a, const T2DPoint& b, const T2DPoint& c, T2DPoint& centre, double& radius) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double d = 2.0 * (bx * cy - by * cx);
  const double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy)});
  if (std::fabs(d) <= 1e-12 * scale * scale) return false;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  centre = T2DPoint{a.x + (cy * b2 - by * c2) / d, a.y + (bx * c2 - cx * b2) / d};
  radius = Distance(centre, a);
  return std::isfinite(radius);
}

double CounterClockwise(double from, double to) {
  double a = std::fmod(to - from, 2.0 * M_PI);
  if (a < 0.0) a += 2.0 * M_PI;
  return a;
}

// Draws the arc again through its other end, its middle and the point; false (and no change)
// when that is no arc of the same turn.
bool MoveArcEnd(TImportShape& arc, int which, const T2DPoint& to) {
  const T2DPoint start = which == 0 ? to : ArcStartPoint(arc);
  const T2DPoint end = which == 0 ? ArcEndPoint(arc) : to;
  const double middleAngle = arc.Start + arc.Sweep / 2.0;
  const T2DPoint middle{arc.P[0].x + arc.Radius * std::cos(middleAngle), arc.P[0].y + arc.Radius * std::sin(middleAngle)};
  T2DPoint centre;
  double radius = 0.0;
  if (!Circumcircle(start, middle, end, centre, radius)) return false;
  const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
  const double sweep = CounterClockwise(a0, std::atan2(end.y - centre.y, end.x - centre.x));
  const double toMiddle = CounterClockwise(a0, std::atan2(middle.y - centre.y, middle.x - centre.x));
  if (!(sweep > 0.0) || toMiddle >= sweep || std::fabs(radius - arc.Radius) > 0.5 * arc.Radius) return false;
  arc.P[0] = centre;
  arc.Radius = radius;
  arc.Start = a0 < 0.0 ? a0 + 2.0 * M_PI : a0;
  arc.Sweep = sweep;
  return true;
}

void MoveEnd(TImportShape& s, int which, const T2DPoint& to) {
  if (s.Kind == TImportShapeKind::Straight) {
    s.P[which] = to;
  } else if (s.Kind == TImportShapeKind::Bezier) {
    // The handle moves with its end, so the piece leaves the end in the same direction.
    const int end = which == 0 ? 0 : 3, handle = which == 0 ? 1 : 2;
    const double dx = to.x - s.P[end].x, dy = to.y - s.P[end].y;
    s.P[end] = to;
    s.P[handle].x += dx;
    s.P[handle].y += dy;
  }
}

}  // namespace

TGapClosing CloseGaps(std::vector<TImportShape>& shapes, double tolerance) {
  TGapClosing result;
  const std::vector<TEnd> ends = CollectEnds(shapes);
  std::vector<char> meets(ends.size(), 0);
  ForNearPairs(ends, kEndsMeetTolerance, [&](int i, int j) {
    meets[static_cast<std::size_t>(i)] = 1;
    meets[static_cast<std::size_t>(j)] = 1;
  });
  std::vector<TEnd> open;
  for (std::size_t i = 0; i < ends.size(); ++i)
    if (meets[i] == 0) open.push_back(ends[i]);
  result.OpenEndsLeft = static_cast<std::int64_t>(open.size());
  if (!(tolerance > 0.0) || open.size() < 2) return result;

  // Pairs of open ends of different lines within the tolerance, nearest first.
  std::vector<std::tuple<double, int, int>> pairs;
  ForNearPairs(open, tolerance, [&](int i, int j) {
    const TEnd& a = open[static_cast<std::size_t>(i)];
    const TEnd& b = open[static_cast<std::size_t>(j)];
    const double d = Distance(a.P, b.P);
    if (a.Shape != b.Shape && d <= tolerance) pairs.emplace_back(d, i, j);
  });
  std::sort(pairs.begin(), pairs.end());
  std::vector<char> joined(open.size(), 0);
  std::vector<TImportShape> bridges;
  for (const auto& [distance, i, j] : pairs) {
    if (joined[static_cast<std::size_t>(i)] != 0 || joined[static_cast<std::size_t>(j)] != 0) continue;
    joined[static_cast<std::size_t>(i)] = joined[static_cast<std::size_t>(j)] = 1;
    ++result.GapsClosed;
    const TEnd& a = open[static_cast<std::size_t>(i)];
    const TEnd& b = open[static_cast<std::size_t>(j)];
    TImportShape& sa = shapes[static_cast<std::size_t>(a.Shape)];
    TImportShape& sb = shapes[static_cast<std::size_t>(b.Shape)];
    // Where they meet now (an earlier join may have moved the line a little).
    const T2DPoint pa = EndPoint(sa, a.Which), pb = EndPoint(sb, b.Which);
    const T2DPoint half{(pa.x + pb.x) / 2.0, (pa.y + pb.y) / 2.0};
    // The order of preference: straights give way first, then Bezier pieces, then arcs.
    auto rank = [](const TImportShape& s) { return s.Kind == TImportShapeKind::Straight ? 0 : s.Kind == TImportShapeKind::Bezier ? 1 : 2; };
    const int ra = rank(sa), rb = rank(sb);
    if (ra == rb && ra < 2) {
      MoveEnd(sa, a.Which, half);
      MoveEnd(sb, b.Which, half);
    } else if (ra < rb) {
      MoveEnd(sa, a.Which, pb);
    } else if (rb < ra) {
      MoveEnd(sb, b.Which, pa);
    } else if (!MoveArcEnd(sa, a.Which, pb) && !MoveArcEnd(sb, b.Which, pa)) {
      // Two arcs that cannot be bent the distance are bridged by a straight.
      TImportShape bridge;
      bridge.Kind = TImportShapeKind::Straight;
      bridge.P[0] = pa;
      bridge.P[1] = pb;
      bridges.push_back(bridge);
    }
  }
  shapes.insert(shapes.end(), bridges.begin(), bridges.end());
  result.OpenEndsLeft -= 2 * result.GapsClosed;
  return result;
}
