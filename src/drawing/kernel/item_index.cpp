#include "drawing/kernel/item_index.h"

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"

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
