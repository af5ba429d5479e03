// The circle through three points.
#pragma once

#include "geometry/point.h"

// Fits the circle through three points. Radius is -1 and the centre (0, 0) when the points lie
// on one line (or are too close to one another to tell a circle).
class CFit3PCircle {
public:
  CFit3PCircle(double x1, double y1, double x2, double y2, double x3, double y3);
  CFit3PCircle(const T2DPoint& p1, const T2DPoint& p2, const T2DPoint& p3)
      : CFit3PCircle(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y) {}
  virtual ~CFit3PCircle() = default;

  T2DPoint GetCentre() const { return Centre; }
  double GetRadius() const { return Radius; }
  bool IsDefined() const { return Radius >= 0.0; }

  double Radius = -1.0;
  T2DPoint Centre{0.0, 0.0};

private:
  // Whether the points can be fitted in the order a, b, c without dividing by a vanishing
  // slope difference.
  static bool IsUsableOrder(const T2DPoint& a, const T2DPoint& b, const T2DPoint& c);
  void Fit(const T2DPoint& a, const T2DPoint& b, const T2DPoint& c);
};
