#include "drawing/line_heights.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "drawing/profile_regions.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"

namespace {

constexpr double kNotSet = DBL_MAX;
constexpr std::uint8_t mttVacuumMold = 7;

// Whether a sunk line of a side view lies outside the Top outline, seen from above: then it is
// a step of the outline, not a pocket.
bool SideLineOutsideTopOutline(std::uint8_t kind, CDrawingPrim* item, CDrawingPrim* outline, double height) {
  double li = 0, bi = 0, ri = 0, ti = 0, lq = 0, bq = 0, rq = 0, tq = 0;
  item->GetBounds(li, bi, ri, ti);
  outline->GetBounds(lq, bq, rq, tq);
  T2DPoint p1{0, 0}, p2{0, 0};
  switch (kind) {
    case vFront: p1 = {li + lq, tq - height}; p2 = {ri + lq, tq - height}; break;
    case vBack: p1 = {rq - li, bq + height}; p2 = {rq - ri, bq + height}; break;
    case vLeft: p1 = {rq - height, tq - li}; p2 = {rq - height, tq - ri}; break;
    case vRight: p1 = {lq + height, bq + li}; p2 = {lq + height, bq + ri}; break;
    default: return false;
  }
  if (outline->GetPointPosition(p1) != 2 || outline->GetPointPosition(p2) != 2) return false;
  // A probe of our own outside every view: the Top view is only read.
  CStraight probe(nullptr, -1);
  probe.PositionX = p1.x;
  probe.PositionY = p1.y;
  probe.SetEndPoint(p2.x, p2.y);
  auto records = std::make_unique<TIntersectPoint2DStruct[]>(500);
  bool overlap = false;
  return IntersectPrimitives(&probe, outline, records.get(), 500, true, overlap, true, false) == 0 && !overlap;
}

// Multiplies a set value (for a group, its first member's first, when in range).
void ScaleSetValue(CDrawingPrim* item, double CMachineDrawingPrim::*field, double factor) {
  if (auto* group = dynamic_cast<CGroup*>(item); group != nullptr && group->GetItemsCount() > 0) {
    CDrawingPrim* first = group->GetItem(0);
    double& v = first->*field;
    if (v != kNotSet && v > -1000000.0 && v < 1000000.0) v *= factor;
  }
  double& own = item->*field;
  if (own != kNotSet) own *= factor;
}

}  // namespace

void ClassifyLineHeight(CMachineDrawingContainer& view, CDrawingPrim* item) {
  const std::uint8_t mtt = item->GetLineMachineTool();
  const double h = item->GetLineHeight();
  CMachineDrawingContainer* top = view.GetViewKind() == vTop ? &view : GetMachineViewOfDesign(view, vTop);
  CDrawingPrim* outline = top != nullptr ? top->GetOutermostVisibleRegion(mtt) : nullptr;
  if (item == outline) {
    item->SetProfileMode(kHeightRaised);
  } else {
    CDrawingPrim* outer = view.GetOuterRegionOfMachine(mtt, item);
    if (item->CanCutThrough() || std::fabs(h) <= 1e-10 || item->HeightValue < -1e-10) {
      item->SetProfileMode(kHeightSunk);
    } else if (outer == nullptr) {
      item->SetProfileMode(kHeightAlone);
    } else {
      const double c = outer->GetLineHeight();
      if (std::fabs(c - UndefinedHeight) > 1e-9) {
        if (h < c - 0.0001) {
          item->SetProfileMode(kHeightSunk);
          const std::uint8_t kind = view.GetViewKind();
          if (outline != nullptr && kind >= vLeft && kind <= vBack && h > 1e-10 &&
              SideLineOutsideTopOutline(kind, item, outline, h))
            item->SetProfileMode(kHeightRaised);
        } else if (h > c + 0.0001) {
          item->SetProfileMode(kHeightRaised);
        }
      }
    }
  }
  item->StoreRelativeHeight();
  item->StoreReferenceHeight();
}

void RefreshHeightClasses(CMachineDrawingContainer& view) {
  if (view.GetGraphObjCount() == 0) return;
  const std::uint8_t kind = view.GetViewKind();
  CMachineDrawingContainer* opposite = GetOppositeMachineView(view);
  bool importedFromTop = false, writeBackOpposite = false;
  if (kind == vBottom && !HasImportedCopies(view)) {
    ImportOutlineFromView(view, vTop);
    importedFromTop = true;
  }
  if (kind != vBottom && !HasLinkedOutlineCopy(view)) {
    BuildViewProfileRegions(view.FParent, kind, false, true, nullptr, false);
    writeBackOpposite = true;
  }
  if (opposite != nullptr && !HasImportedCopies(*opposite)) {
    ImportOutlineFromView(*opposite, kind);
    writeBackOpposite = true;
  }
  const int n = view.GetTopLevelItemCount(true);
  std::vector<CDrawingPrim*> items;
  for (int i = 0; i < n; ++i)
    if (!view.GetTopLevelItem(i)->Auxiliary) items.push_back(view.GetTopLevelItem(i));
  for (CDrawingPrim* item : items) ClassifyLineHeight(view, item);
  if (importedFromTop && opposite != nullptr) WriteBackImportedCopies(view, ViewOpposite(kind));
  if (writeBackOpposite && opposite != nullptr) WriteBackImportedCopies(*opposite, kind);
}

void StoreHeights(CMachineDrawingContainer& view) {
  const bool wasModified = view.IsModified();
  const std::uint8_t kind = view.GetViewKind();
  bool imported = false, built = false;
  if (kind != vTop) {
    if (view.GetGraphObjCount() > 0 && !HasLinkedOutlineCopy(view)) {
      BuildViewProfileRegions(view.FParent, kind, false, true, nullptr, false);
      built = true;
    }
    if (!HasImportedCopies(view) && kind == vBottom) {
      ImportOutlineFromView(view, vTop);
      imported = true;
    }
  }
  std::vector<CDrawingPrim*> items;
  const int n = view.GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i)
    if (!view.GetTopLevelItem(i)->Auxiliary) items.push_back(view.GetTopLevelItem(i));
  for (CDrawingPrim* item : items) {
    item->StoreRelativeHeight();
    item->StoreReferenceHeight();
  }
  if (imported) WriteBackImportedCopies(view, vTop);
  if (built) DeleteLinkedOutlineCopies(view);
  if (!wasModified) view.SetUnmodified();
}

bool HasVisibleLines(CMachineDrawingContainer& view) { return view.GetTopLevelItemCount(false) > 0; }

double GetFullHeight(CMachineDrawingContainer& view, std::uint8_t mtt) {
  CDrawingPrim* counterpart = FindTopOutlineCounterpart(view, mtt);
  if (counterpart == nullptr) return 0.0;
  const double b = view.GetMaxLineHeight(mtt, true);
  const double c = counterpart->GetLineHeight();
  double d = 0.0;
  CMachineDrawingContainer* opposite = GetOppositeMachineView(view);
  if (opposite != nullptr && HasVisibleLines(*opposite)) {
    d = opposite->GetMaxLineHeight(mtt, true);
    if (std::fabs(d) > 1e-10) d -= c;
    if (d < -1e-10) d = 0.0;
  }
  return b + d;
}

void ScaleLineHeights(CMachineDrawingContainer& view, double minimum, double factor) {
  std::vector<CDrawingPrim*> items;
  const int n = view.GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) items.push_back(view.GetTopLevelItem(i));
  for (CDrawingPrim* item : items) {
    std::uint8_t mode = 1;
    double old = 0.0;
    item->GetHeight(mode, old);
    double value = factor * old;
    if (mode == 1 && std::fabs(old) > 0.0001 && std::fabs(value) < std::fabs(minimum)) value = std::fabs(minimum);
    ScaleSetValue(item, &CMachineDrawingPrim::HeightLimit, factor);
    if (view.UsesStoredHeights()) ScaleSetValue(item, &CMachineDrawingPrim::StoredRelativeHeight, factor);
    item->SetHeight(mode, value);
  }
}

void ResetFarEdges(CMachineDrawingContainer& view) {
  const std::uint8_t m = GetViewMachineTool(view);
  CDrawingPrim* first = view.FindFirstRegion(m);
  std::vector<CDrawingPrim*> regions;
  for (int i = 0, n = view.GetRegionCount(m); i < n; ++i) regions.push_back(view.GetRegion(m, i));
  for (CDrawingPrim* r : regions) {
    if (r->Auxiliary || r == first || r->CanCutThrough()) continue;
    if (IMillLineParams* mill = MillParamsOf(r->GetMachineParams())) mill->FarEdge().Reset();
  }
}

void ClearRegionErrors(CMachineDrawingContainer& view) {
  auto clear = [](CMachineOperationParams* ops) {
    if (ops != nullptr && ops->ExpertError) ops->ExpertError->Clear();
  };
  auto clearMachine = [&](std::uint8_t m, bool opposite) {
    for (int i = 0, n = view.GetRegionCount(m); i < n; ++i) {
      CDrawingPrim* r = view.GetRegion(m, i);
      if (r->Auxiliary || r->GetMachineParams() == nullptr) continue;
      clear(r->GetMachineParams()->GetOperationParams());
      if (!opposite) continue;
      if (IMillLineParams* mill = MillParamsOf(r->GetMachineParams())) clear(mill->GetOppositeOperationParams());
    }
  };
  clearMachine(GetViewMachineTool(view), true);
  clearMachine(mttVacuumMold, false);
}

bool OppositeHasShapedEdges(CMachineDrawingContainer& view) {
  CMachineDrawingContainer* opposite = GetOppositeMachineView(view);
  if (opposite == nullptr) return false;
  const std::uint8_t m = GetViewMachineTool(view);
  for (int i = 0, n = opposite->GetRegionCount(m); i < n; ++i) {
    IMillLineParams* mill = MillParamsOf(opposite->GetRegion(m, i)->GetMachineParams());
    if (mill != nullptr && !mill->FarEdge().IsPlain()) return true;
  }
  return false;
}

void FlagRegionsWithInner(CMachineDrawingContainer& view) {
  const std::uint8_t m = GetViewMachineTool(view);
  for (int i = 0, n = view.GetRegionCount(m); i < n; ++i) {
    CDrawingPrim* r = view.GetRegion(m, i);
    IMillLineParams* mill = MillParamsOf(r->GetMachineParams());
    if (mill == nullptr || mill->GetInnerRegionMark()) continue;
    if (view.GetInnerRegionOf(r) != nullptr) mill->SetInnerRegionMark(true);
  }
}

void GetViewOffset(CMachineDrawingContainer& view, std::uint8_t mtt, TViewOffset& offset) {
  if (view.FParent == nullptr) AssertionFailed(FormatAssertionText("FParent != NULL", __FILE__, __LINE__));
  offset = TViewOffset{};
  CMachineDrawingContainer* top = GetMachineViewOfDesign(view, vTop);
  CDrawingPrim* outline = top != nullptr ? top->GetOutermostVisibleRegion(mtt) : nullptr;
  if (outline == nullptr) return;
  double l = 0, b = 0, r = 0, t = 0;
  outline->GetBounds(l, b, r, t);
  switch (view.GetViewKind()) {
    case vTop: offset = {l, b, 0.0}; break;
    case vBottom: offset = {l, b, -outline->GetLineHeight()}; break;
    case vLeft: offset.Z = l - r; break;
    case vFront: offset.Z = b - t; break;
    default: break;
  }
}

int ApproximateRegionSplines(CMachineDrawingContainer& view) {
  auto holdsSpline = [](CDrawingPrim* item) {
    for (int i = 0, n = item->GetItemsCount(); i < n; ++i) {
      CDrawingPrim* member = item->GetItem(i);
      if (member != nullptr && typeid(*member) == typeid(CSpline)) return true;
    }
    return false;
  };
  // Collected first: replacing splines changes the top-level list.
  std::vector<CDrawingPrim*> items;
  for (int i = 0, n = view.GetTopLevelItemCount(true); i < n; ++i) {
    CDrawingPrim* item = view.GetTopLevelItem(i);
    if (!item->Auxiliary && holdsSpline(item)) items.push_back(item);
  }
  for (CDrawingPrim* item : items) ApproximateGroupSplines(item, false);
  return static_cast<int>(items.size());
}

int ChainLinesOfMachine(CMachineDrawingContainer& view, std::uint8_t mtt, CChainGroupingEditor* editor) {
  CConnectionExpert expert(mtt);
  // Every grouping takes at least two loose lines into a closed group, so there can be no more
  // rounds than lines; the bound keeps a grouping that changes nothing from running for ever.
  const int rounds = view.GetGraphObjCount();
  int grouped = 0;
  while (grouped < rounds && expert.FindClosedChains(&view) && expert.GroupFirstClosedChain(&view, editor))
    ++grouped;
  return grouped;
}
