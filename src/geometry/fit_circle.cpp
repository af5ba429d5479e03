/*
 * Finds the circle through three points by intersecting the perpendicular bisectors of two chords.
 * The constructor looks for a point order whose chord slopes can be used and passes it to Fit.
 * Centre and Radius are written only on success, so an early return leaves the circle undefined
 * with Radius -1.
 */
#include "geometry/fit_circle.h"

#include <cmath>

CFit3PCircle::CFit3PCircle(double x1, double y1, double x2, double y2, double x3, double y3) {
  const T2DPoint p1{x1, y1}, p2{x2, y2}, p3{x3, y3};
  // Two equal points leave the circle open (any circle through the other two would do).
  auto same = [](const T2DPoint& a, const T2DPoint& b) {
    return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9;
  };
  if (same(p1, p2) || same(p2, p3) || same(p1, p3)) return;
  const T2DPoint* orders[6][3] = {{&p1, &p2, &p3}, {&p1, &p3, &p2}, {&p2, &p1, &p3},
                                  {&p2, &p3, &p1}, {&p3, &p2, &p1}, {&p3, &p1, &p2}};
  // The circle does not depend on the order, but the slope formulas do. The first usable order is
  // final, even if Fit then finds the points collinear.
  for (const auto& order : orders) {
    if (IsUsableOrder(*order[0], *order[1], *order[2])) {
      Fit(*order[0], *order[1], *order[2]);
      return;
    }
  }
}

bool CFit3PCircle::IsUsableOrder(const T2DPoint& a, const T2DPoint& b, const T2DPoint& c) {
  const double dxab = b.x - a.x, dyab = b.y - a.y;
  const double dxbc = c.x - b.x, dybc = c.y - b.y;
  // A vertical then a horizontal chord: a right angle at b, solved directly.
  if (std::fabs(dxab) <= 1e-9 && std::fabs(dybc) <= 1e-9) return true;
  // Fit divides by both x differences and by the slope of a-b, so none of these may vanish.
  return std::fabs(dyab) > 1e-7 && std::fabs(dybc) > 1e-7 && std::fabs(dxab) > 1e-9 &&
         std::fabs(dxbc) > 1e-9;
}

void CFit3PCircle::Fit(const T2DPoint& a, const T2DPoint& b, const T2DPoint& c) {
  const double dxab = b.x - a.x, dyab = b.y - a.y;
  const double dxbc = c.x - b.x, dybc = c.y - b.y;
  double cx, cy;
  if (std::fabs(dxab) <= 1e-9 && std::fabs(dybc) <= 1e-9) {
    // With a right angle at b, a-c is a diameter and its midpoint the centre: (0, 1), (0, 0), (1,
    // 0) give (0.5, 0.5).
    cx = (b.x + c.x) / 2.0;
    cy = (a.y + b.y) / 2.0;
  } else {
    const double ma = dyab / dxab, mb = dybc / dxbc;
    // Both chords share b, so equal slopes put all three points on one line.
    if (std::fabs(ma - mb) <= 1e-9) return;  // collinear: no circle
    cx = (ma * mb * (a.y - c.y) + mb * (a.x + b.x) - ma * (b.x + c.x)) / (2.0 * (mb - ma));
    cy = -(cx - (a.x + b.x) / 2.0) / ma + (a.y + b.y) / 2.0;
  }
  Centre = T2DPoint{cx, cy};
  Radius = std::hypot(a.x - cx, a.y - cy);
}
