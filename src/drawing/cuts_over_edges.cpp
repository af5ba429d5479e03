#include "drawing/cuts_over_edges.h"

#include <cmath>

#include "drawing/drawing_prim.h"
#include "geometry/polygon.h"

std::vector<bool> CutsOverAnEdge(const std::vector<CDrawingPrim*>& unenclosed) {
  const std::size_t n = unenclosed.size();
  std::vector<bool> cuts(n, false);
  if (n < 2) return cuts;
  std::vector<double> areas(n, 0.0);
  std::vector<CPolygon*> outlines(n, nullptr);
  std::vector<T2DCoordDef> lo(n), hi(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (unenclosed[k] == nullptr) continue;
    areas[k] = std::fabs(unenclosed[k]->GetArea());
    CPolygon* outline = unenclosed[k]->GetPolygon();
    if (outline == nullptr || outline->PointCount < 3) continue;
    outlines[k] = outline;
    outline->GetBounds(lo[k], hi[k]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (outlines[k] == nullptr) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == k || outlines[j] == nullptr || areas[j] < areas[k] || (areas[j] == areas[k] && j > k)) continue;
      if (hi[k].x < lo[j].x || hi[j].x < lo[k].x || hi[k].y < lo[j].y || hi[j].y < lo[k].y) continue;
      if (outlines[j]->GetRelation(*outlines[k], nullptr, false, false) == 0) {
        cuts[k] = true;
        break;
      }
    }
  }
  return cuts;
}
