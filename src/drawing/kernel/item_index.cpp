#include "drawing/kernel/item_index.h"

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"

#include <cmath>

TIndexBox ItemBox(CDrawingPrim* item) {
  TIndexBox box;
  item->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box;
}

CSpatialIndex IndexPoints(const std::vector<T2DPoint>& points) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(points.size());
  for (const T2DPoint& p : points) boxes.push_back(TIndexBox{p.x, p.y, p.x, p.y});
  return CSpatialIndex(boxes);
}

bool CViewPrimitiveIndex::Matches(const std::vector<CGraphic*>& items) const {
  if (items != Items) return false;
  for (std::size_t k = 0; k < Items.size(); ++k) {
    const TIndexBox now = ItemBox(Items[k]);
    const TIndexBox& then = Boxes[k];
    // Compared as numbers: a box that is not a number never matches, and the index is made anew.
    if (!(now.MinX == then.MinX && now.MinY == then.MinY && now.MaxX == then.MaxX && now.MaxY == then.MaxY))
      return false;
  }
  return true;
}

bool NearPairsBySweep(const std::vector<TIndexBox>& boxes, double reach, std::vector<std::pair<int, int>>& pairs) {
  pairs.clear();
  const std::size_t n = boxes.size();
  if (n > 0x7fffffff) return false;
  std::vector<TIndexBox> grown;
  grown.reserve(n);
  for (const TIndexBox& b : boxes) {
    // Far or open boxes are left to the grid, which takes them as its index does.
    const TIndexBox g = b.Grown(reach);
    if (!b.IsFinite() || !g.IsFinite() || !(std::fabs(g.MinX) <= 1e30 && std::fabs(g.MaxX) <= 1e30 &&
                                            std::fabs(g.MinY) <= 1e30 && std::fabs(g.MaxY) <= 1e30))
      return false;
    grown.push_back(g);
  }
  // The boxes by the left sides of their grown boxes, each with its index beside it.
  std::vector<std::pair<double, int>> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = {grown[k].MinX, static_cast<int>(k)};
  std::sort(order.begin(), order.end());
  // Every grown box spans the box itself: a pair whose grown box meets the other's box has grown
  // boxes whose x ranges meet, which the sweep lists; the pair is then asked as the grid asks it.
  const std::size_t budget = 64 * n + 4096;
  std::size_t work = 0;
  struct TActive {
    double MaxX;
    int Box;
  };
  std::vector<TActive> active;
  for (const auto& [left, k] : order) {
    std::size_t kept = 0;
    for (const TActive& a : active) {
      if (a.MaxX < left) continue;
      active[kept++] = a;
      const int i = std::min(a.Box, k), j = std::max(a.Box, k);
      if (grown[static_cast<std::size_t>(i)].Meets(boxes[static_cast<std::size_t>(j)])) pairs.emplace_back(i, j);
    }
    work += active.size();
    if (work > budget) {
      pairs.clear();
      return false;
    }
    active.resize(kept);
    active.push_back({grown[static_cast<std::size_t>(k)].MaxX, k});
  }
  std::sort(pairs.begin(), pairs.end());
  return true;
}
