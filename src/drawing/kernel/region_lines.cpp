#include "drawing/kernel/region_lines.h"

#include "drawing/drawing_text.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/straight.h"

namespace {

CLine* LineAt(CDrawingPrim* region, int index) { return ItemCast<CLine>(region->GetItem(index)); }

void AddOnce(TListT<CGraphic>* list, CGraphic* line) {
  if (list->IndexOf(line) < 0) list->Add(line);
}

// The first line of region that satisfies hit with the given line decides.
template <typename Hit>
bool AnyLineOf(CDrawingPrim* region, CLine* line, Hit hit) {
  const int n = region->GetItemsCount();
  for (int j = 0; j < n; ++j) {
    CLine* other = LineAt(region, j);
    if (other != nullptr && hit(line, other)) return true;
  }
  return false;
}

// Adds to list, once each, the lines of region1 that some line of region2 hits (hitWanted) or
// that none does (!hitWanted).
template <typename Hit>
void CollectLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list, bool hitWanted,
                  Hit hit) {
  if (region1 == nullptr || region2 == nullptr) {
    DRAWING_CHECK_FAILED("_Region1 != NULL && _Region2 != NULL");
    return;
  }
  if (list == nullptr) return;
  const int n = region1->GetItemsCount();
  for (int i = 0; i < n; ++i) {
    CLine* line = LineAt(region1, i);
    if (line == nullptr) continue;
    if (AnyLineOf(region2, line, hit) == hitWanted) AddOnce(list, line);
  }
}

}  // namespace

void GetNonOverlappingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list) {
  CollectLines(region1, region2, list, false, [](CLine* a, CLine* b) {
    T2DPoint common{};
    return PrimitivesOverlap(a, b, common);
  });
}

void GetDifferingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list,
                       bool bothWays) {
  if (list == nullptr) return;
  list->SetCount(0);
  GetNonOverlappingLines(region1, region2, list);
  if (bothWays) GetNonOverlappingLines(region2, region1, list);
}

void GetMatchingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list,
                      bool exact) {
  CollectLines(region1, region2, list, true, [exact](CLine* a, CLine* b) {
    return exact ? PrimitivesAreEqual(a, b) : PrimitivesOverlapTest(a, b);
  });
}

void GetEqualLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list1,
                   TListT<CGraphic>* list2) {
  GetMatchingLines(region1, region2, list1, true);
  if (list2 != nullptr) GetMatchingLines(region2, region1, list2, true);
}
