#include "geometry/polygon_inset.h"

#include "geometry/polygon.h"

bool InsetPolygon(CPolygon& polygon, double distance) {
  if (polygon.PointCount < 3) return false;
  CPolygon work(polygon);
  work.RemoveRedundantPoints();
  work.UpdateProperties();
  if (work.PointCount < 3 || !(work.Area > 0.0)) return false;
  // Each corner moves along its bisector by the mitre length; on a concave outline a corner that
  // would leave the outline is dropped, so the inset of an outline that touches another never
  // reaches out of it again.
  work.OffsetVerticesInside(static_cast<float>(distance));
  polygon.SetPointCount(work.PointCount);
  for (std::int32_t i = 0; i < work.PointCount; ++i) polygon.Points[i] = work.Points[i];
  polygon.UpdateProperties();
  polygon.RefreshBounds();
  return true;
}
