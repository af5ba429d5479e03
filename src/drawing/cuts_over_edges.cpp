/*
 * Marks the regions whose outline crosses that of a larger one, testing area and box before the
 * costlier outline relation.
 */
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
  for (std::size_t k = 0; k < n; ++k) {
    if (unenclosed[k] == nullptr) continue;
    areas[k] = std::fabs(unenclosed[k]->GetArea());
    CPolygon* outline = unenclosed[k]->GetPolygon();
    // Entries without a usable outline stay null here and are neither cuts nor edges to cut.
    if (outline != nullptr && outline->PointCount >= 3) outlines[k] = outline;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (outlines[k] == nullptr) continue;
    for (std::size_t j = 0; j < n; ++j) {
      // On equal areas the lower index counts as the larger, so of two crossing twins at 0 and 1
      // only 1 is marked.
      if (j == k || outlines[j] == nullptr || areas[j] < areas[k] || (areas[j] == areas[k] && j > k)) continue;
      if (!outlines[k]->BoxMeets(*outlines[j])) continue;
      if (outlines[j]->GetRelation(*outlines[k], nullptr, false, false) == 0) {
        cuts[k] = true;
        break;
      }
    }
  }
  return cuts;
}
