#include "geometry/polygon_inset.h"

#include <cmath>
#include <vector>

#include "geometry/polygon.h"

bool InsetPolygon(CPolygon& polygon, double distance) {
  if (polygon.PointCount < 3) return false;
  CPolygon work(polygon);
  work.RemoveRedundantPoints();
  work.UpdateProperties();
  const int n = work.PointCount;
  if (n < 3 || !(work.Area > 0.0)) return false;
  // Inward is to the left of the edges of a counter-clockwise outline (y up).
  const double side = work.Clockwise ? -1.0 : 1.0;
  std::vector<T2DCoordDef> moved(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const T2DCoordDef& p = work.Points[(i + n - 1) % n];
    const T2DCoordDef& v = work.Points[i];
    const T2DCoordDef& q = work.Points[(i + 1) % n];
    double ax = static_cast<double>(v.x) - p.x, ay = static_cast<double>(v.y) - p.y;
    double bx = static_cast<double>(q.x) - v.x, by = static_cast<double>(q.y) - v.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la <= 0.0 || lb <= 0.0) {
      moved[i] = v;
      continue;
    }
    ax /= la, ay /= la, bx /= lb, by /= lb;
    const double n1x = -ay * side, n1y = ax * side, n2x = -by * side, n2y = bx * side;
    double mx = n1x + n2x, my = n1y + n2y;
    const double lm = std::hypot(mx, my);
    if (lm < 1e-12) {  // the outline turns back on itself here
      mx = n1x;
      my = n1y;
    } else {
      mx /= lm;
      my /= lm;
    }
    double cosine = mx * n1x + my * n1y;
    if (cosine < 0.25) cosine = 0.25;
    const double offset = distance / cosine;
    moved[i] = {static_cast<float>(v.x + mx * offset), static_cast<float>(v.y + my * offset)};
  }
  polygon.SetPointCount(n);
  for (int i = 0; i < n; ++i) polygon.Points[i] = moved[i];
  polygon.UpdateProperties();
  polygon.RefreshBounds();
  return true;
}
