#include "drawing/line_heights.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>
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

// The view's own top-level items, collected first: classifying may add and remove copies.
std::vector<CDrawingPrim*> NonAuxiliaryTopLevelItems(CMachineDrawingContainer& view) {
  std::vector<CDrawingPrim*> items;
  for (int i = 0, n = view.GetTopLevelItemCount(true); i < n; ++i)
    if (CDrawingPrim* item = view.GetTopLevelItem(i); !item->Auxiliary) items.push_back(item);
  return items;
}

}  // namespace

// The view whose outline decides the classes: the Top view.
CMachineDrawingContainer* CMachineDrawingContainer::HeightClassOutlineView() {
  return GetViewKind() == vTop ? this : GetMachineViewOfDesign(*this, vTop);
}

void CMachineDrawingContainer::ClassifyLineHeight(CDrawingPrim* item) {
  TOutermostRegions topOutlines(HeightClassOutlineView());
  ClassifyLineHeight(item, topOutlines);
}

void CMachineDrawingContainer::ClassifyLineHeight(CDrawingPrim* item, TOutermostRegions& topOutlines) {
  const std::uint8_t mtt = item->GetLineMachineTool();
  const double h = item->GetLineHeight();
  CDrawingPrim* outline = topOutlines.OutermostVisible(mtt);
  // The through test as the item asks it, with the outlines of the pass when the item is ours.
  auto cutsThrough = [&] {
    if (item->GetMachineView() != static_cast<CMachineViewCallbacks*>(this)) return item->CanCutThrough();
    double through = 0.0;
    return ComputeThroughHeight(*this, item, through, &topOutlines);
  };
  if (item == outline) {
    item->SetProfileMode(kHeightRaised);
  } else {
    CDrawingPrim* outer = GetOuterRegionOfMachine(mtt, item);
    const double c = outer != nullptr ? outer->GetLineHeight() : UndefinedHeight;
    const bool knownAround = std::fabs(c - UndefinedHeight) > 1e-9;
    // A negative relative height is a depth below the region around it, judged by the absolute
    // height below like its absolute equal; a negative absolute one is below the part.
    const bool belowPart = item->HeightValue < -1e-10 && (item->HeightMode != 2 || !knownAround);
    if (cutsThrough() || std::fabs(h) <= 1e-10 || belowPart) {
      item->SetProfileMode(kHeightSunk);
    } else if (outer == nullptr) {
      item->SetProfileMode(kHeightAlone);
    } else {
      if (knownAround) {
        if (h < c - 0.0001) {
          item->SetProfileMode(kHeightSunk);
          const std::uint8_t kind = GetViewKind();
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

void CMachineDrawingContainer::RefreshHeightClasses() {
  if (GetGraphObjCount() == 0) return;
  const std::uint8_t kind = GetViewKind();
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*this);
  // The copies and outlines made to classify the lines go again and use up no idents.
  const CKeepIdentCounters keepOwn(this), keepOpposite(opposite);
  bool importedFromTop = false, writeBackOpposite = false;
  if (kind == vBottom && !HasImportedCopies()) {
    ImportOutlineFromView(vTop);
    importedFromTop = true;
  }
  if (kind != vBottom && !HasLinkedOutlineCopy()) {
    BuildViewProfileRegions(FParent, kind, false, true, nullptr, false);
    writeBackOpposite = true;
  }
  if (opposite != nullptr && !opposite->HasImportedCopies()) {
    opposite->ImportOutlineFromView(kind);
    writeBackOpposite = true;
  }
  {
    // One pass, one check of the maps against the geometry: classifying moves no line of this
    // view, nor of the Top view when that is only read (copies added or removed meanwhile
    // notify their view, whose maps are then rebuilt). A check per line would sweep the whole
    // view once per line.
    CMachineDrawingContainer* top = kind == vTop ? nullptr : GetMachineViewOfDesign(*this, vTop);
    std::optional<TQueryBatch> topBatch;
    if (top != nullptr && top != this && top != opposite) topBatch.emplace(*top);
    const TQueryBatch batch(*this);
    // The Top outline too is looked up once: classifying sets classes and stored heights only,
    // and the through test puts its copies in the opposite view and removes them before the
    // next line, so no line of the Top view and no copy flag there changes during the pass.
    TOutermostRegions topOutlines(HeightClassOutlineView());
    // For the same reason the opposite view, which the through questions read, stays as it is.
    const CSteadyOppositeViews steadyOpposite;
    for (CDrawingPrim* item : NonAuxiliaryTopLevelItems(*this)) ClassifyLineHeight(item, topOutlines);
  }
  if (importedFromTop && opposite != nullptr) WriteBackImportedCopies(ViewOpposite(kind));
  if (writeBackOpposite && opposite != nullptr) opposite->WriteBackImportedCopies(kind);
}

void CMachineDrawingContainer::StoreHeights() {
  const bool wasModified = IsModified();
  const CKeepIdentCounters keepIdents(this);
  const std::uint8_t kind = GetViewKind();
  bool imported = false, built = false;
  if (kind != vTop) {
    if (GetGraphObjCount() > 0 && !HasLinkedOutlineCopy()) {
      BuildViewProfileRegions(FParent, kind, false, true, nullptr, false);
      built = true;
    }
    if (!HasImportedCopies() && kind == vBottom) {
      ImportOutlineFromView(vTop);
      imported = true;
    }
  }
  {
    // Storing heights changes no geometry: one check of the maps serves the whole pass.
    const TQueryBatch batch(*this);
    for (CDrawingPrim* item : NonAuxiliaryTopLevelItems(*this)) {
      item->StoreRelativeHeight();
      item->StoreReferenceHeight();
    }
  }
  if (imported) WriteBackImportedCopies(vTop);
  if (built) DeleteLinkedOutlineCopies();
  if (!wasModified) SetUnmodified();
}

bool CMachineDrawingContainer::HasVisibleLines() { return GetTopLevelItemCount(false) > 0; }

double CMachineDrawingContainer::GetFullHeight(std::uint8_t mtt) {
  CDrawingPrim* counterpart = FindTopOutlineCounterpart(mtt);
  if (counterpart == nullptr) return 0.0;
  const double b = GetMaxLineHeight(mtt, true);
  const double c = counterpart->GetLineHeight();
  double d = 0.0;
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*this);
  if (opposite != nullptr && opposite->HasVisibleLines()) {
    d = opposite->GetMaxLineHeight(mtt, true);
    if (std::fabs(d) > 1e-10) d -= c;
    if (d < -1e-10) d = 0.0;
  }
  return b + d;
}

void CMachineDrawingContainer::ScaleLineHeights(double minimum, double factor) {
  std::vector<CDrawingPrim*> items;
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) items.push_back(GetTopLevelItem(i));
  for (CDrawingPrim* item : items) {
    std::uint8_t mode = 1;
    double old = 0.0;
    item->GetHeight(mode, old);
    double value = factor * old;
    if (mode == 1 && std::fabs(old) > 0.0001 && std::fabs(value) < std::fabs(minimum)) value = std::fabs(minimum);
    ScaleSetValue(item, &CMachineDrawingPrim::HeightLimit, factor);
    if (UsesStoredHeights()) ScaleSetValue(item, &CMachineDrawingPrim::StoredRelativeHeight, factor);
    item->SetHeight(mode, value);
  }
}

void CMachineDrawingContainer::ResetFarEdges() {
  const std::uint8_t m = GetViewMachineTool();
  CDrawingPrim* first = FindFirstRegion(m);
  std::vector<CDrawingPrim*> regions;
  for (int i = 0, n = GetRegionCount(m); i < n; ++i) regions.push_back(GetRegion(m, i));
  for (CDrawingPrim* r : regions) {
    if (r->Auxiliary || r == first || r->CanCutThrough()) continue;
    if (IMillLineParams* mill = MillParamsOf(r->GetMachineParams())) mill->FarEdge().Reset();
  }
}

void CMachineDrawingContainer::ClearRegionErrors() {
  auto clear = [](CMachineOperationParams* ops) {
    if (ops != nullptr && ops->ExpertError) ops->ExpertError->Clear();
  };
  auto clearMachine = [&](std::uint8_t m, bool opposite) {
    for (int i = 0, n = GetRegionCount(m); i < n; ++i) {
      CDrawingPrim* r = GetRegion(m, i);
      if (r->Auxiliary || r->GetMachineParams() == nullptr) continue;
      clear(r->GetMachineParams()->GetOperationParams());
      if (!opposite) continue;
      if (IMillLineParams* mill = MillParamsOf(r->GetMachineParams())) clear(mill->GetOppositeOperationParams());
    }
  };
  clearMachine(GetViewMachineTool(), true);
  clearMachine(mttVacuumMold, false);
}

bool CMachineDrawingContainer::OppositeHasShapedEdges() {
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*this);
  if (opposite == nullptr) return false;
  const std::uint8_t m = GetViewMachineTool();
  for (int i = 0, n = opposite->GetRegionCount(m); i < n; ++i) {
    IMillLineParams* mill = MillParamsOf(opposite->GetRegion(m, i)->GetMachineParams());
    if (mill != nullptr && !mill->FarEdge().IsPlain()) return true;
  }
  return false;
}

void CMachineDrawingContainer::FlagRegionsWithInner() {
  const std::uint8_t m = GetViewMachineTool();
  for (int i = 0, n = GetRegionCount(m); i < n; ++i) {
    CDrawingPrim* r = GetRegion(m, i);
    IMillLineParams* mill = MillParamsOf(r->GetMachineParams());
    if (mill == nullptr || mill->GetInnerRegionMark()) continue;
    if (GetInnerRegionOf(r) != nullptr) mill->SetInnerRegionMark(true);
  }
}

void CMachineDrawingContainer::GetViewOffset(std::uint8_t mtt, TViewOffset& offset) {
  if (FParent == nullptr) AssertionFailed(FormatAssertionText("FParent != NULL", __FILE__, __LINE__));
  offset = TViewOffset{};
  CMachineDrawingContainer* top = GetMachineViewOfDesign(*this, vTop);
  CDrawingPrim* outline = top != nullptr ? top->GetOutermostVisibleRegion(mtt) : nullptr;
  if (outline == nullptr) return;
  double l = 0, b = 0, r = 0, t = 0;
  outline->GetBounds(l, b, r, t);
  switch (GetViewKind()) {
    case vTop: offset = {l, b, 0.0}; break;
    case vBottom: offset = {l, b, -outline->GetLineHeight()}; break;
    case vLeft: offset.Z = l - r; break;
    case vFront: offset.Z = b - t; break;
    default: break;
  }
}

int CMachineDrawingContainer::ApproximateRegionSplines() {
  auto holdsSpline = [](CDrawingPrim* item) {
    for (int i = 0, n = item->GetItemsCount(); i < n; ++i) {
      CDrawingPrim* member = item->GetItem(i);
      if (member != nullptr && typeid(*member) == typeid(CSpline)) return true;
    }
    return false;
  };
  // Collected first: replacing splines changes the top-level list.
  std::vector<CDrawingPrim*> items;
  for (int i = 0, n = GetTopLevelItemCount(true); i < n; ++i) {
    CDrawingPrim* item = GetTopLevelItem(i);
    if (!item->Auxiliary && holdsSpline(item)) items.push_back(item);
  }
  for (CDrawingPrim* item : items) ApproximateGroupSplines(item, false);
  return static_cast<int>(items.size());
}

int CMachineDrawingContainer::ChainLinesOfMachine(std::uint8_t mtt, CChainGroupingEditor* editor) {
  CConnectionExpert expert(mtt);
  // Every grouping takes at least two loose lines into a closed group, so there can be no more
  // rounds than lines; the bound keeps a grouping that changes nothing from running for ever.
  const int rounds = GetGraphObjCount();
  int grouped = 0;
  while (grouped < rounds && expert.FindClosedChains(this) && expert.GroupFirstClosedChain(this, editor))
    ++grouped;
  return grouped;
}
