#include "drawing/kernel/region_lines.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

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

// A line's box where it is a straight: two straights share a stretch only where an end of one
// lies on the other or on its end (within 0.0001 a coordinate), and their boxes then meet.
struct TStraightBox {
  bool Straight = false;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

TStraightBox StraightBoxOf(CLine* line) {
  TStraightBox b;
  if (line == nullptr || typeid(*line) != typeid(CStraight)) return b;
  const auto* s = static_cast<CStraight*>(line);
  const T2DPoint p = s->GetStartPoint(), q = s->GetEndPoint();
  b.Straight = true;
  b.MinX = std::min(p.x, q.x);
  b.MaxX = std::max(p.x, q.x);
  b.MinY = std::min(p.y, q.y);
  b.MaxY = std::max(p.y, q.y);
  return b;
}

bool StraightsLieApart(const TStraightBox& a, const TStraightBox& b) {
  constexpr double kApart = 0.001;
  return a.Straight && b.Straight &&
         (a.MaxX + kApart < b.MinX || b.MaxX + kApart < a.MinX || a.MaxY + kApart < b.MinY || b.MaxY + kApart < a.MinY);
}

}  // namespace

void GetNonOverlappingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list) {
  if (region1 == nullptr || region2 == nullptr) {
    DRAWING_CHECK_FAILED("_Region1 != NULL && _Region2 != NULL");
    return;
  }
  if (list == nullptr) return;
  // The lines of region2 and their boxes, read once: a region of thousands of lines is asked
  // about each line of a rectangle around it, and straights whose boxes lie apart need no test.
  std::vector<CLine*> others;
  std::vector<TStraightBox> boxes;
  const int m = region2->GetItemsCount();
  for (int j = 0; j < m; ++j) {
    CLine* other = LineAt(region2, j);
    if (other == nullptr) continue;
    others.push_back(other);
    boxes.push_back(StraightBoxOf(other));
  }
  const int n = region1->GetItemsCount();
  for (int i = 0; i < n; ++i) {
    CLine* line = LineAt(region1, i);
    if (line == nullptr) continue;
    const TStraightBox box = StraightBoxOf(line);
    bool overlaps = false;
    for (std::size_t k = 0; k < others.size() && !overlaps; ++k) {
      if (StraightsLieApart(box, boxes[k])) continue;
      T2DPoint common{};
      overlaps = PrimitivesOverlap(line, others[k], common);
    }
    if (!overlaps) AddOnce(list, line);
  }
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
