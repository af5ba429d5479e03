// Read-only geometric questions asked of one view: where two primitives meet, which items stand
// at the top of the group tree, which of them are closed outlines, whether two regions have the
// same outline, and classes of items of the same shape. None of them changes the view.
#include <cfloat>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "drawing/drawing_container.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/primitive_positions.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"

namespace {

// The records are collected in a growable list: no pair of primitives can overrun it.
template <typename Pick>
bool FindFirst(CDrawingPrim* a, CDrawingPrim* b, bool keepEnds, bool tangents, double& x, double& y, Pick pick) {
  // On a false return x and y keep whatever the caller had in them, so the result must be tested
  // before they are read.
  if (a == nullptr || b == nullptr) return false;
  TIntersectionList records;
  bool overlap = false;
  IntersectPrimitives(a, b, records, keepEnds, overlap, tangents, true);
  // The first accepted record wins, in the order IntersectPrimitives listed them. With several
  // meeting points this need not be the one nearest to either start.
  for (const TIntersectPoint2DStruct& r : records) {
    if (!pick(r)) continue;
    x = r.X;
    y = r.Y;
    return true;
  }
  return false;
}

bool IsTopLevel(CDrawingContainer& view, CDrawingPrim* item) {
  // This group is never reported itself, while a member of a group with the selection ident still
  // counts as top-level, so being selected does not hide an item.
  if (item == view.ftmpGroup.get()) return false;
  CDrawingPrim* parent = item->GetGroup();
  return parent == nullptr || parent->GetIdent() == kSelectionGroupIdent;
}

// Calls f for groups first, then for primitives. It walks the view's live lists, so f must not add
// or remove items of the view. The includeAux test looks at the item's own flag only.
template <typename F>
void ForEachTopLevel(CDrawingContainer& view, bool includeAux, F f) {
  for (CGroup* g : *view.GroupObjList)
    if (IsTopLevel(view, g) && (includeAux || !g->Auxiliary)) f(g);
  for (CGraphic* p : *view.GraphObjList)
    if (IsTopLevel(view, p) && (includeAux || !p->Auxiliary)) f(p);
}

}  // namespace

bool CDrawingContainer::FindFirstCrossing(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y) {
  return FindFirst(a, b, false, false, x, y, [](const auto& r) { return !r.AtEnd1 && !r.AtEnd2; });
}

bool CDrawingContainer::FindFirstEndTouch(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y) {
  // On two bools != means exactly one: (true, false) passes, while (true, true) and (false, false)
  // are skipped.
  return FindFirst(a, b, true, true, x, y, [](const auto& r) { return r.AtEnd1 != r.AtEnd2; });
}

bool CDrawingContainer::FindFirstIntersection(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y) {
  return FindFirst(a, b, true, true, x, y, [](const auto& r) { return r.AtEnd1 && r.AtEnd2; });
}

std::shared_ptr<const CViewPrimitiveIndex> CDrawingContainer::GetPrimitiveIndex() {
  // The lock spans both the check and the rebuild, so concurrent callers cannot replace the index
  // under each other. The shared pointer keeps an older index alive for a caller still using it
  // after a rebuild.
  std::lock_guard<std::mutex> guard(FPrimitiveIndexLock);
  const std::vector<CGraphic*> items(GraphObjList->begin(), GraphObjList->end());
  if (FPrimitiveIndex != nullptr && FPrimitiveIndex->Matches(items)) return FPrimitiveIndex;
  auto made = std::make_shared<CViewPrimitiveIndex>();
  made->Items = items;
  made->Boxes.reserve(items.size());
  // Boxes are filled in the order of Items, so box i belongs to item i. That pairing must survive
  // any change here.
  for (CGraphic* p : items) made->Boxes.push_back(ItemBox(p));
  made->Index = CSpatialIndex(made->Boxes);
  FPrimitiveIndex = std::move(made);
  return FPrimitiveIndex;
}

TListT<CDrawingPrim>* CDrawingContainer::GetTopLevelItems(bool includeAux) {
  auto* list = new TListT<CDrawingPrim>(false, true);
  ForEachTopLevel(*this, includeAux, [&](CDrawingPrim* p) { list->Add(p); });
  return list;
}

void CDrawingContainer::GetOpenTopLevelItems(bool includeAux, std::vector<CDrawingPrim*>& out) {
  ForEachTopLevel(*this, includeAux, [&](CDrawingPrim* p) {
    // Results are appended; out is not cleared first.
    if (!p->IsClosedWP()) out.push_back(p);
  });
}

TListT<CDrawingPrim>* CDrawingContainer::GetClosedTopLevelItems(bool includeAux) {
  auto* list = new TListT<CDrawingPrim>(false, true);
  ForEachTopLevel(*this, includeAux, [&](CDrawingPrim* p) {
    if (p->IsClosedWP()) list->Add(p);
  });
  return list;
}

void CDrawingContainer::GetAllPrimitives(bool includeAux, std::vector<CDrawingPrim*>& out) {
  // Unlike the top-level queries this also yields primitives inside groups, and an auxiliary group
  // does not hide members that are not auxiliary themselves.
  for (CGraphic* p : *GraphObjList)
    if (includeAux || !p->Auxiliary) out.push_back(p);
}

bool CDrawingContainer::RegionsHaveSameOutline(CDrawingPrim* a, CDrawingPrim* b) {
  if (a == nullptr || b == nullptr) return false;
  const int na = a->GetItemsCount(), nb = b->GetItemsCount();
  if (na != nb) return false;
  // Each primitive of a is sought among all of b, so the two regions may start at different
  // primitives or list them in another order. Two items with no primitives compare as equal.
  for (int i = 0; i < na; ++i) {
    bool matched = false;
    for (int j = 0; j < nb && !matched; ++j) matched = PrimitivesOverlapTest(a->GetItem(i), b->GetItem(j));
    if (!matched) return false;
  }
  return true;
}

TShapeClasses* CDrawingContainer::ClassifyBySameShape(const std::vector<CDrawingPrim*>& items) {
  auto classes = std::make_unique<TShapeClasses>(true, true);
  for (CDrawingPrim* item : items) {
    TListT<CDrawingPrim>* home = nullptr;
    for (TListT<CDrawingPrim>* c : *classes) {
      // The first member stands for its whole class, and newcomers are compared with it alone. The
      // input must therefore hold CGraphic items only: a group would open a class that fails this
      // assertion at the next item.
      auto* first = dynamic_cast<CGraphic*>(c->First());
      if (first == nullptr) AssertionFailed(FormatAssertionText("TestGraphic1 != NULL", __FILE__, __LINE__));
      auto* graphic = dynamic_cast<CGraphic*>(item);
      if (graphic != nullptr && typeid(*first) == typeid(*item) && graphic->IsSameShape(first)) {
        home = c;
        break;
      }
    }
    if (home == nullptr) {
      home = new TListT<CDrawingPrim>(false, true);
      // The list goes to its owner before it is filled, so a failure later on still frees it.
      classes->Add(home);
    }
    home->Add(item);
  }
  return classes.release();
}

TShapeClasses* CDrawingContainer::GetSameShapeClasses(bool includeAux) {
  std::vector<CDrawingPrim*> items;
  GetAllPrimitives(includeAux, items);
  return ClassifyBySameShape(items);
}

int CDrawingContainer::CountDistinctShapes(bool includeAux) {
  std::unique_ptr<TShapeClasses> classes(GetSameShapeClasses(includeAux));
  return classes->GetCount();
}

TShapeClasses* CDrawingContainer::GetMatchingOutlineClasses(bool includeAux) {
  struct Candidate {
    CDrawingPrim* Item;
    double Area;
    int Count;
    double Sx, Sy;
  };
  std::vector<Candidate> candidates;
  std::unique_ptr<TListT<CDrawingPrim>> closed(GetClosedTopLevelItems(includeAux));
  for (CDrawingPrim* item : *closed) {
    CPolygon* polygon = item->GetPolygon();
    T2DCoordDef centroid = polygon->Centroid;
    // FLT_MAX marks a centroid not yet computed. The update has to come before Area is read below.
    if (centroid.x == FLT_MAX) {
      polygon->UpdateProperties();
      centroid = polygon->Centroid;
    }
    double x0, y0, x1, y1;
    item->GetBounds(x0, y0, x1, y1);
    // The offset from centroid to box centre does not depend on position: a box from 0 to 10 with
    // its centroid at 4 gives 1, and moved by 100 it gives 105 - 104 = 1 again.
    candidates.push_back({item, polygon->Area, item->GetItemsCount(), (x0 + x1) / 2.0 - centroid.x,
                          (y0 + y1) / 2.0 - centroid.y});
  }
  auto classes = std::make_unique<TShapeClasses>(true, true);
  std::vector<bool> taken(candidates.size(), false);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (taken[i]) continue;
    auto* c = new TListT<CDrawingPrim>(false, true);
    c->Add(candidates[i].Item);
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      if (taken[j]) continue;
      const Candidate& a = candidates[i];
      const Candidate& b = candidates[j];
      // Tolerances are measured from the class's first item and do not chain. With areas 10.0000,
      // 10.0008 and 10.0016 the first takes the second, but the third differs by 0.0016 and starts
      // its own class.
      if (std::fabs(a.Area - b.Area) > 0.001 || a.Count != b.Count) continue;
      if (std::hypot(a.Sx - b.Sx, a.Sy - b.Sy) > 0.001) continue;
      c->Add(b.Item);
      taken[j] = true;
    }
    classes->Add(c);
  }
  return classes.release();
}

TShapeClasses* CDrawingContainer::GetDistinctItemClasses(bool includeAux) {
  // Closed items are classed by outline, open ones by shape and only when they consist of a single
  // primitive; open items with more primitives enter no class.
  std::unique_ptr<TShapeClasses> result(GetMatchingOutlineClasses(includeAux));
  std::vector<CDrawingPrim*> open, singles;
  GetOpenTopLevelItems(includeAux, open);
  for (CDrawingPrim* item : open)
    if (item->GetItemsCount() == 1) singles.push_back(item->GetItem(0));
  std::unique_ptr<TShapeClasses> same(ClassifyBySameShape(singles));
  for (TListT<CDrawingPrim>* c : *same) {
    // The class lists in same are freed on return, so their contents move into new lists that
    // result owns.
    auto* copy = new TListT<CDrawingPrim>(false, true);
    for (CDrawingPrim* p : *c) copy->Add(p);
    result->Add(copy);
  }
  return result.release();
}

int CDrawingContainer::CountDistinctItems(bool includeAux) {
  // The classes exist only for counting: three matching closed outlines and two open lines of one
  // shape give 2.
  std::unique_ptr<TShapeClasses> classes(GetDistinctItemClasses(includeAux));
  return classes->GetCount();
}
