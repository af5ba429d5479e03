#include "geometry/hull.h"

#include <algorithm>
#include <cmath>

#include "geometry/polygon.h"

CConvexHull::CConvexHull(const CPolygon& polygon)
    : Points(polygon.Points.begin(), polygon.Points.begin() + std::min<std::size_t>(
                                                                   polygon.Points.size(),
                                                                   std::max(polygon.PointCount, 0))) {}

double CConvexHull::Cross(const T2DCoordDef& c, const T2DCoordDef& p, const T2DCoordDef& q) {
  return (static_cast<double>(q.x) - c.x) * (static_cast<double>(p.y) - c.y) -
         (static_cast<double>(q.y) - c.y) * (static_cast<double>(p.x) - c.x);
}

namespace {

bool Same(const T2DCoordDef& a, const T2DCoordDef& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// The hull of the distinct points by the monotone chain (sorted once, so a big outline costs
// n log n instead of a full scan of all points per candidate), counter-clockwise and without
// points in the middle of an edge, then turned to start at the first lowest point. That start
// becomes a vertex also where it lies inside the lowest edge, as the wrap from it would make it.
void CConvexHull::BuildHull() {
  built_ = true;
  Edges.clear();
  HullValid = false;
  if (Points.empty()) return;
  std::size_t s = 0;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    if (Points[i].y < Points[s].y) s = i;  // the first of equal lowest points
  }
  const T2DCoordDef start = Points[s];
  hasSinglePoint_ = true;
  singlePoint_ = start;

  std::vector<T2DCoordDef> sorted(Points);
  std::sort(sorted.begin(), sorted.end(),
            [](const T2DCoordDef& a, const T2DCoordDef& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), Same), sorted.end());
  if (sorted.size() < 2) return;
  // A point is dropped while it makes no left turn (Cross >= 0: the new point lies right of or
  // on the line through the last two).
  std::vector<T2DCoordDef> hull(2 * sorted.size());
  std::size_t k = 0;
  for (const T2DCoordDef& p : sorted) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) >= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], sorted[i]) >= 0) --k;
    hull[k++] = sorted[i];
  }
  hull.resize(k - 1);

  auto at = std::find_if(hull.begin(), hull.end(), [&](const T2DCoordDef& p) { return Same(p, start); });
  if (at == hull.end()) {
    for (std::size_t i = 0; i < hull.size(); ++i) {
      const T2DCoordDef& a = hull[i];
      const T2DCoordDef& b = hull[(i + 1) % hull.size()];
      if (a.y == start.y && b.y == start.y && std::min(a.x, b.x) < start.x && start.x < std::max(a.x, b.x)) {
        at = hull.insert(hull.begin() + static_cast<std::ptrdiff_t>(i + 1), start);
        break;
      }
    }
    if (at == hull.end()) return;  // cannot happen: the lowest point lies on the hull
  }
  std::rotate(hull.begin(), at, hull.end());
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const T2DCoordDef& a = hull[i];
    const T2DCoordDef& b = hull[(i + 1) % hull.size()];
    Edges.push_back(TConvexHullEdge{a.x, a.y, b.x, b.y});
  }
  HullValid = Edges.size() >= 3;
}

void CConvexHull::FitRectangle(std::size_t k) {
  const TConvexHullEdge& e = Edges[k];
  const double dx = static_cast<double>(e.ToX) - e.FromX;
  const double dy = static_cast<double>(e.ToY) - e.FromY;
  const double angle = (dx == 0.0) ? 1.5707963267948966 : std::atan(dy / dx);
  const double ux = std::cos(angle), uy = std::sin(angle);  // along the edge
  const double vx = -uy, vy = ux;                            // across it
  double minU = 0, maxU = 0, minV = 0, maxV = 0;
  bool first = true;
  for (const TConvexHullEdge& h : Edges) {
    for (const auto& [x, y] : {std::pair<double, double>{h.FromX, h.FromY}, {h.ToX, h.ToY}}) {
      const double u = x * ux + y * uy, v = x * vx + y * vy;
      if (first) {
        minU = maxU = u;
        minV = maxV = v;
        first = false;
      }
      minU = std::min(minU, u);
      maxU = std::max(maxU, u);
      minV = std::min(minV, v);
      maxV = std::max(maxV, v);
    }
  }
  auto corner = [&](double u, double v) {
    return T2DCoordDef{static_cast<float>(u * ux + v * vx), static_cast<float>(u * uy + v * vy)};
  };
  Corners[0] = corner(minU, minV);
  Corners[1] = corner(maxU, minV);
  Corners[2] = corner(maxU, maxV);
  Corners[3] = corner(minU, maxV);
  const double a = maxU - minU, b = maxV - minV;
  Length = std::max(a, b);
  Width = std::min(a, b);
}

void CConvexHull::FindMinimalRectangle() {
  if (!built_) BuildHull();
  RectangleValid = true;
  if (Edges.empty()) {
    // No edge to fit along: the rectangle collapses onto the single point (or the origin).
    const T2DCoordDef p = hasSinglePoint_ ? singlePoint_ : T2DCoordDef{};
    for (T2DCoordDef& c : Corners) c = p;
    Length = Width = 0.0;
    return;
  }
  const std::vector<double> areas = RectangleAreas();
  const double least = *std::min_element(areas.begin(), areas.end());
  // The earliest edge of the smallest area wins; areas that differ in the last bits only are
  // one area.
  std::size_t best = 0;
  while (areas[best] > least + 1e-12 * std::fabs(least)) ++best;
  FitRectangle(best);
}

std::vector<double> CConvexHull::RectangleAreas() const {
  const std::size_t m = Edges.size();
  std::vector<double> areas(m, 0.0);
  auto vertex = [&](std::size_t i) {
    const TConvexHullEdge& e = Edges[i % m];
    return std::pair<double, double>{e.FromX, e.FromY};
  };
  auto direction = [&](std::size_t i) {
    const TConvexHullEdge& e = Edges[i];
    const double dx = static_cast<double>(e.ToX) - e.FromX, dy = static_cast<double>(e.ToY) - e.FromY;
    const double length = std::hypot(dx, dy);
    return length > 0.0 ? std::pair<double, double>{dx / length, dy / length} : std::pair<double, double>{1.0, 0.0};
  };
  auto project = [&](std::size_t i, double ux, double uy) {
    const auto [x, y] = vertex(i);
    return x * ux + y * uy;
  };
  if (m < 3) {
    // A segment (there and back): along it, its length; across it, nothing.
    for (std::size_t k = 0; k < m; ++k) areas[k] = 0.0;
    return areas;
  }
  // Rotating calipers: as the edges turn counter-clockwise, the vertices farthest along the edge,
  // farthest back and farthest across it only move forward, so every edge costs a few steps.
  std::size_t ahead = 0, back = 0, across = 0;
  // In exact arithmetic each pointer goes round once; rounding (huge or nearly collinear
  // coordinates) must not let it go round again for every edge.
  std::size_t budget = 6 * m;
  for (std::size_t k = 0; k < m; ++k) {
    const auto [ux, uy] = direction(k);
    const double nx = -uy, ny = ux;  // towards the inside of a counter-clockwise hull
    auto advance = [&](std::size_t& i, double vx, double vy) {
      if (k == 0) {
        for (std::size_t j = 1; j < m; ++j)
          if (project(j, vx, vy) > project(i, vx, vy)) i = j;
        return;
      }
      while (budget > 0 && project(i + 1, vx, vy) > project(i, vx, vy)) {
        i = (i + 1) % m;
        --budget;
      }
    };
    advance(ahead, ux, uy);
    advance(back, -ux, -uy);
    advance(across, nx, ny);
    const double width = project(ahead, ux, uy) - project(back, ux, uy);
    const double height = project(across, nx, ny) - project(k, nx, ny);
    areas[k] = width * height;
  }
  return areas;
}

TMinimalRectangle CConvexHull::GetMinimalRectangle() {
  if (!RectangleValid) FindMinimalRectangle();
  TMinimalRectangle r;
  std::copy(std::begin(Corners), std::end(Corners), std::begin(r.Corners));
  r.Length = Length;
  r.Width = Width;
  return r;
}
