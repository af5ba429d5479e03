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

bool CConvexHull::AllPointsLeft(const T2DCoordDef& c, const T2DCoordDef& p) const {
  return std::none_of(Points.begin(), Points.end(),
                      [&](const T2DCoordDef& q) { return Cross(c, p, q) > 0; });
}

bool CConvexHull::FindNextPoint(const T2DCoordDef& c, T2DCoordDef& next) {
  for (std::size_t i = Points.size(); i-- > 0;) {
    const T2DCoordDef p = Points[i];
    Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(i));
    // A repeat of the current point would make an edge of no length and end the wrap early.
    if (p.x == c.x && p.y == c.y) continue;
    if (AllPointsLeft(c, p)) {
      next = p;
      return true;
    }
    Points.push_back(p);
  }
  return false;
}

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
  Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(s));
  hasSinglePoint_ = true;
  singlePoint_ = start;

  T2DCoordDef c = start;
  bool startBack = false;
  T2DCoordDef n;
  while (!Points.empty() && FindNextPoint(c, n)) {
    Edges.push_back(TConvexHullEdge{c.x, c.y, n.x, n.y});
    c = n;
    if (!startBack) {
      Points.push_back(start);  // so that the wrap can return to it
      startBack = true;
    }
    if (n.x == start.x && n.y == start.y) break;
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
  std::size_t best = 0;
  double bestArea = 0.0;
  for (std::size_t k = 0; k < Edges.size(); ++k) {
    FitRectangle(k);
    const double area = Length * Width;
    if (k == 0 || area < bestArea) {
      bestArea = area;
      best = k;
    }
  }
  FitRectangle(best);
}

TMinimalRectangle CConvexHull::GetMinimalRectangle() {
  if (!RectangleValid) FindMinimalRectangle();
  TMinimalRectangle r;
  std::copy(std::begin(Corners), std::end(Corners), std::begin(r.Corners));
  r.Length = Length;
  r.Width = Width;
  return r;
}
