/*
 * Turns the top-level groups and items of a view into outline definitions, then orders and frees
 * the lists of them. Collecting depends on the solid's FlatBuild, CurrentOuterItem and BaseStep,
 * which must be set beforehand. The ordering functions rearrange pointers only, so links between
 * definitions stay valid.
 */
#include "part3d/machine_primitive.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "mill/mill_params.h"

namespace {

bool IsUnsetHeight(double h) { return std::fabs(h - UndefinedHeight) <= 1e-9; }

// The item that stands for the whole outline when settings are read: a group's first member, or
// the item itself when it has none. Null gives null.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  CDrawingPrim* first = item != nullptr ? item->GetItem(0) : nullptr;
  return first != nullptr ? first : item;
}

CMillParams* MillParamsOf(CDrawingPrim* item) {
  CDrawingPrim* first = FirstMember(item);
  return first != nullptr ? dynamic_cast<CMillParams*>(first->GetMachineParams()) : nullptr;
}

// The settings of one outline read from its item (steps 2 to 7 of the collector): false when it
// has no height.
struct TOutlineHeights {
  double Height = 0.0, Base = 0.0, Start = kUnsetStartHeight;
};

}  // namespace

double StartHeightOf(CDrawingPrim* item) {
  CDrawingPrim* first = FirstMember(item);
  return first != nullptr ? first->HeightLimit : kUnsetStartHeight;
}

// Looks for the link from both sides: first whether the item or its first member carries a copy
// source, then whether the opposite view holds a copy of the item.
bool HasOppositeItem(CDrawingPrim* item) {
  if (item == nullptr) return false;
  CDrawingPrim* first = FirstMember(item);
  if (item->CopySourceIdent != -1 || (first != nullptr && first->CopySourceIdent != -1)) return true;
  auto* view = dynamic_cast<CMachineDrawingContainer*>(item->GetMachineView());
  if (view == nullptr || view->FParent == nullptr) return false;
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*view);
  return opposite != nullptr && opposite->FindCopyOf(item) != nullptr;
}

// ---------------------------------------------------------------- definitions

TPrimitiveDefStruct::TPrimitiveDefStruct() : EdgeEffect(std::make_unique<CEdgePolygonContainer>()) {}

TPrimitiveDefStruct::~TPrimitiveDefStruct() = default;

// ---------------------------------------------------------------- the solid

CMachine3DPrimitive::CMachine3DPrimitive() = default;

CMachine3DPrimitive::~CMachine3DPrimitive() { ClearDefinitions(Definitions); }

// A size of 500 gives a step of 5; a size of 50 would give 0.5 and is raised to 1, or to BaseStep
// if that is larger.
double CMachine3DPrimitive::GetStepForSize(double size) const {
  double t = 0.01 * size;
  if (t < BaseStep) t = BaseStep;
  if (t < 1.0) t = 1.0;
  return t;
}

double CMachine3DPrimitive::GetStepForItem(CDrawingPrim* item) const {
  return GetStepForSize(item != nullptr ? item->GetMaxExtent() : 0.0);
}

void CMachine3DPrimitive::CollectOutlines(CDrawingContainer& view, TPrimitiveDefList& list, bool fromTop, bool keyByY,
                                          bool opposite) {
  CGroup* selection = view.ftmpGroup.get();
  auto collect = [&](CDrawingPrim* item, bool isGroup) {
    auto polygon = std::make_unique<CPolygon>(GetStepForItem(item));
    CDrawingPrim* q = FirstMember(item);
    double h = q->GetLineHeight();
    double s = StartHeightOf(item);
    if (std::fabs(h) > 0.0001 && item != CurrentOuterItem && !IsUnsetHeight(h)) {
      // This writes to the drawing's own parameters, and the change stays even if the outline is
      // dropped further down.
      if (CMillParams* params = dynamic_cast<CMillParams*>(q->GetMachineParams()))
        params->FFarSide.NearEdgeShape = kNearEdgeStraight;
    }
    if (IsUnsetHeight(h)) return;
    // Outside the flat build, start 2 with height 10 becomes 1.9 and 10.1. Without a start height,
    // 10 becomes 9.9, while exactly 0 stays 0.
    if (!FlatBuild) {
      if (s != kUnsetStartHeight && std::fabs(s) <= 1e16) {
        s -= 0.1;
        h += 0.1;
      } else {
        s = kUnsetStartHeight;
        if (h != 0.0) h -= 0.1;
      }
    }
    if (h == 0.001) h = -0.001;
    if (BuildFromGroup(*polygon, item, true) != 0) return;
    if (polygon->PointCount < 3) return;
    polygon->UpdateProperties();
    auto d = std::make_unique<TPrimitiveDefStruct>();
    d->Opposite = opposite;
    d->EdgeEffect->SourceItem = item;
    // The edge effect only borrows the polygon. Moving the unique_ptr into the definition below
    // leaves the polygon at the same address, so this pointer stays good.
    d->EdgeEffect->Outline = polygon.get();
    d->EdgeEffect->Build(true, 1.0, kProbeProfileStep, kNoProfileExtension, kProbeProfileHeight, kNoProfileExtension);
    if (!isGroup && dynamic_cast<CCircle*>(item) != nullptr && item->GetLineMachineTool() == mttMill &&
        d->EdgeEffect->PointedFloor && MillParamsOf(item) != nullptr)
      d->DrillPoint = true;
    d->FromTop = fromTop;
    T2DCoordDef lo{}, hi{};
    polygon->GetBounds(lo, hi);
    d->BoxMin[0] = lo.x;
    d->BoxMin[1] = lo.y;
    d->BoxMax[0] = hi.x;
    d->BoxMax[1] = hi.y;
    // The base height serves only the machined builder's edge effects; the flat builder never
    // reads it, and asking every item of a big design for its outer region costs a pass over the
    // view each time.
    double b = 0.0;
    if (!FlatBuild && d->EdgeEffect->Profile != nullptr) {
      const double relative = item->GetRelativeHeight();
      // Uses the item's line height as drawn, not h, which may have been shifted by 0.1 above.
      // Line height 10 and relative height 3 give a base of 7.
      b = q->GetLineHeight() - (IsUnsetHeight(relative) ? 0.0 : relative);
    }
    d->Height = h;
    d->BaseHeight = b;
    d->StartHeight = s;
    d->Source = item;
    // The key is mainly the box's upper limit; the area term puts the larger of two outlines with
    // the same limit first. At a limit of 100, area 10000 gives 100.9999 and area 100 gives
    // 100.99. The 0.1 avoids dividing by an area near zero.
    const double a = std::fabs(polygon->Area) > 1e-10 ? polygon->Area : 0.1;
    d->Key = static_cast<float>(1.0 - 1.0 / a + (keyByY ? hi.y : hi.x));
    d->Outline = std::move(polygon);
    list.Add(d.release());
  };

  for (int i = 0; i < view.GetGroupObjCount(); ++i) {
    CGroup* group = view.GetGroupObj(i);
    if (group == nullptr || group == selection || group->Auxiliary) continue;
    CDrawingPrim* parent = group->GetGroup();
    if (parent != nullptr && parent != selection) continue;
    collect(group, true);
  }
  // Must come before the loop below, which takes only items in no group and would otherwise pass
  // over the selection's members.
  if (selection != nullptr) selection->Clear();
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    if (item == nullptr || item->Auxiliary || item->GetGroup() != nullptr) continue;
    collect(item, false);
  }
}

// ---------------------------------------------------------------- ordering

void SortDefinitionsByKey(TPrimitiveDefList& list) {
  std::vector<TPrimitiveDefStruct*> items(list.begin(), list.end());
  // Stable, so that equal keys keep the order they were collected in: one design, one model.
  std::stable_sort(items.begin(), items.end(),
                   [](const TPrimitiveDefStruct* a, const TPrimitiveDefStruct* b) { return a->Key > b->Key; });
  for (std::size_t i = 0; i < items.size(); ++i) list.SetItem(static_cast<std::int32_t>(i), items[i]);
}

namespace {

// Splits the list in one pass, keeping the order within both parts: if the test picks A and C from
// A B C D, the result is B D A C. When several such moves follow one another, the last one decides
// what stands at the very end.
template <typename Test>
void MoveToEnd(TPrimitiveDefList& list, Test test) {
  std::vector<TPrimitiveDefStruct*> kept, moved;
  for (TPrimitiveDefStruct* d : list) (test(d) ? moved : kept).push_back(d);
  kept.insert(kept.end(), moved.begin(), moved.end());
  for (std::size_t i = 0; i < kept.size(); ++i) list.SetItem(static_cast<std::int32_t>(i), kept[i]);
}

}  // namespace

void MoveOppositeLinkedDefinitionsToEnd(TPrimitiveDefList& list, CDrawingPrim* keep) {
  MoveToEnd(list, [keep](TPrimitiveDefStruct* d) { return d->Source != keep && HasOppositeItem(d->Source); });
}

void MoveThreadedDefinitionsToEnd(TPrimitiveDefList& list, CDrawingPrim* keep) {
  MoveToEnd(list, [keep](TPrimitiveDefStruct* d) {
    if (d->Source == keep) return false;
    CMillParams* params = MillParamsOf(d->Source);
    return params != nullptr && params->FNearSide.Threaded;
  });
}

void ClearDefinitions(TPrimitiveDefList& list) {
  for (std::int32_t i = list.GetCount() - 1; i >= 0; --i) delete list.GetItem(i);
  // Emptying the list drops the pointers just deleted, so a later call, such as the one in the
  // solid's destructor, finds nothing to delete again.
  list.SetCount(0);
}
