#include "drawing/collection_operations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "drawing/line_heights.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "drawing/profile_regions.h"

namespace {

constexpr int kViewCount = 6;

TManufacturingHooks& Hooks() {
  static TManufacturingHooks hooks;
  return hooks;
}

template <typename F>
void ForAllViews(CCollectionDrawingContainer& design, F f) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i)) f(*v);
}

// Turns the stored heights off again when the scope ends, also on an exception.
struct StoredHeightsOff {
  CCollectionDrawingContainer& Design;
  ~StoredHeightsOff() { SetUseStoredHeights(Design, false); }
};

// Runs f on both views of each pair that has both, with the other view's number: the first of the
// pair goes first.
template <typename F>
void ForOppositePairs(CCollectionDrawingContainer& design, const int (&pairs)[3][2], F f) {
  for (const auto& pair : pairs) {
    CMachineDrawingContainer* a = GetMachineView(design, pair[0]);
    CMachineDrawingContainer* b = GetMachineView(design, pair[1]);
    if (a == nullptr || b == nullptr) continue;
    f(*a, static_cast<std::uint8_t>(pair[1]));
    f(*b, static_cast<std::uint8_t>(pair[0]));
  }
}

// Moves everything of a view by the offset, leaving it all selected.
void MoveView(CDrawingContainer& view, double dx, double dy) {
  view.SelectAllObjects();
  view.ftmpGroup->Move(dx, dy);
}

}  // namespace

CMachineDrawingContainer* GetMachineView(CCollectionDrawingContainer& design, int index) {
  if (index < 0 || index >= design.GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(index));
}

CDrawingContainer* GetOppositeContainer(CCollectionDrawingContainer& design, CDrawingContainer* view) {
  auto* machine = dynamic_cast<CMachineDrawingContainer*>(view);
  if (machine == nullptr) return nullptr;
  const std::uint8_t kind = machine->GetViewKind();
  if (kind > vBack) return nullptr;
  const int at = ViewOpposite(kind);
  return at < design.GetCount() ? design.GetContainer(at) : nullptr;
}

CDrawingPrim* GetTopOutermostRegion(CCollectionDrawingContainer& design, std::uint8_t mtt) {
  CMachineDrawingContainer* top = GetMachineView(design, vTop);
  return top != nullptr ? top->GetOutermostRegion(mtt) : nullptr;
}

bool HasLinesOfMachine(CCollectionDrawingContainer& design, std::uint8_t mtt) {
  for (int i = 0; i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i); v != nullptr && v->HasLinesOfMachine(mtt)) return true;
  return false;
}

int GetViewIndex(CCollectionDrawingContainer& design, CDrawingContainer* view) {
  return design.IndexOfContainer(view);
}

bool HasThroughItem(CCollectionDrawingContainer& design) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i); v != nullptr && v->HasThroughItem()) return true;
  return false;
}

bool HasFlaggedCommentItem(CCollectionDrawingContainer& design) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i); v != nullptr && v->HasFlaggedCommentItem()) return true;
  return false;
}

int GetRegionCount(CCollectionDrawingContainer& design, std::uint8_t mtt) {
  int total = 0;
  for (int i = 0; i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i)) total += v->GetRegionCount(mtt);
  return total;
}

std::uint8_t GetDesignMachineTool(CCollectionDrawingContainer& design) {
  CMachineDrawingContainer* top = GetMachineView(design, vTop);
  return top != nullptr ? GetViewMachineTool(*top) : mttMill;
}

void SetUseStoredHeights(CCollectionDrawingContainer& design, bool value) {
  ForAllViews(design, [value](CMachineDrawingContainer& v) { v.StoredHeights = value; });
}

void ClearMachineFromViews(CCollectionDrawingContainer& design, std::uint8_t mtt) {
  ForAllViews(design, [mtt](CMachineDrawingContainer& v) { RemoveLinesOfMachine(v, mtt); });
}

void MarkRegionsWithInnerRegions(CCollectionDrawingContainer& design) { ForAllViews(design, FlagRegionsWithInner); }
void ResetRegionParams(CCollectionDrawingContainer& design) { ForAllViews(design, ResetFarEdges); }
void ClearRegionErrors(CCollectionDrawingContainer& design) {
  ForAllViews(design, [](CMachineDrawingContainer& v) { ClearRegionErrors(v); });
}
void RefreshLinkedOutlines(CCollectionDrawingContainer& design) { ForAllViews(design, StoreHeights); }
void PrepareProfileRegions(CCollectionDrawingContainer& design) { ForAllViews(design, RefreshHeightClasses); }
void RemoveLinkedCopies(CCollectionDrawingContainer& design) { ForAllViews(design, DeleteAllCopies); }

void BuildProfileRegions(CCollectionDrawingContainer& design, bool argument) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i)
    BuildViewProfileRegions(&design, static_cast<std::uint8_t>(i), argument, true, nullptr, false);
}

void SyncOutlinesOfOppositeViews(CCollectionDrawingContainer& design) {
  static constexpr int kPairs[3][2] = {{1, 0}, {2, 3}, {4, 5}};
  ForOppositePairs(design, kPairs, ImportOutlineFromView);
}

void LinkOppositeViews(CCollectionDrawingContainer& design) {
  static constexpr int kPairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
  ForOppositePairs(design, kPairs, WriteBackImportedCopies);
}

void SetSideBoundaryHeights(CCollectionDrawingContainer& design) {
  CDrawingPrim* outline = GetTopOutermostRegion(design, mttMill);
  if (outline == nullptr) return;
  for (int i = vLeft; i <= vBack; ++i) {
    CMachineDrawingContainer* v = GetMachineView(design, i);
    if (v == nullptr) continue;
    const double value = i <= vRight ? outline->GetBoundsWidth() : outline->GetBoundsHeight();
    for (int k = 0, n = v->GetRegionCount(mttMill); k < n; ++k) {
      CDrawingPrim* r = v->GetRegion(mttMill, k);
      if (r->IsBoundary() && !r->Auxiliary) r->SetHeight(1, value);
    }
  }
}

void ClearViewsBesideTop(CCollectionDrawingContainer& design, IPartMachineFlags& part) {
  if (part.HasMachineWithFlagCleared()) return;
  for (int i = vBottom; i < kViewCount && i < design.GetCount(); ++i) design.GetContainer(i)->ClearAll();
}

int ConvertTextsToLines(CCollectionDrawingContainer& design) {
  int converted = 0;
  for (int i = 0; i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i)) converted += ConvertTextsToLines(*v);
  return converted;
}

void ConvertSplinesToArcs(CCollectionDrawingContainer& design) {
  ForAllViews(design, [](CMachineDrawingContainer& v) { ApproximateRegionSplines(v); });
}

void RefreshLinkedCopies(CCollectionDrawingContainer& design) { ForAllViews(design, CopyParamsFromOpposite); }

void CopyMachineParamsFrom(CCollectionDrawingContainer& design, CCollectionDrawingContainer& other) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i) {
    CMachineDrawingContainer* mine = GetMachineView(design, i);
    CMachineDrawingContainer* theirs = GetMachineView(other, i);
    if (mine != nullptr && theirs != nullptr) CopyOperationParamsFromCopy(*mine, *theirs);
  }
}

void TakeMachineDataFrom(CCollectionDrawingContainer& design, CCollectionDrawingContainer& other) {
  RefreshLinkedOutlines(design);
  // Stored heights only while the parameters travel: a failure on the way must not leave the
  // design reading them.
  StoredHeightsOff storedHeights{design};
  SetUseStoredHeights(design, true);
  LinkOppositeViews(design);
  SyncOutlinesOfOppositeViews(design);
  CopyMachineParamsFrom(design, other);
  LinkOppositeViews(design);
}

void ChainLinesOfMachine(CCollectionDrawingContainer& design, std::uint8_t mtt, CChainGroupingEditor* editor) {
  ForAllViews(design, [mtt, editor](CMachineDrawingContainer& v) { ChainLinesOfMachine(v, mtt, editor); });
}

void BuildMissingSideProfiles(CCollectionDrawingContainer& design) {
  for (int i = vLeft; i <= vBack; ++i) {
    CMachineDrawingContainer* v = GetMachineView(design, i);
    if (v != nullptr && v->GetOutermostRegion(mttMill) == nullptr)
      BuildViewProfileRegions(&design, static_cast<std::uint8_t>(i), false, true, nullptr, false);
  }
}

bool MoveTopAndBottomToOrigin(CCollectionDrawingContainer& design) {
  if (design.GetCount() != kViewCount) return false;
  CMachineDrawingContainer* top = GetMachineView(design, vTop);
  CDrawingPrim* region = top != nullptr ? top->GetFirstClosedRegion() : nullptr;
  if (region == nullptr) return false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  MoveView(*top, -minX, -minY);
  MoveView(*design.GetContainer(vBottom), -minX, -minY);
  return true;
}

double ScaleToSize(CCollectionDrawingContainer& design, double size) {
  // Checked before anything moves: a size of 0 would collapse the design into a point, and an
  // outline without extent gives no factor at all.
  if (!std::isfinite(size) || std::fabs(size) < 1e-9 || design.GetCount() != kViewCount) return 1.0;
  CMachineDrawingContainer* top = GetMachineView(design, vTop);
  CDrawingPrim* region = top != nullptr ? top->GetFirstClosedRegion() : nullptr;
  if (region == nullptr) return 1.0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  if (std::max(maxX - minX, maxY - minY) < 1e-9) return 1.0;
  if (!MoveTopAndBottomToOrigin(design)) return 1.0;
  region = top->GetFirstClosedRegion();
  if (region == nullptr) return 1.0;
  region->GetBounds(minX, minY, maxX, maxY);
  const double larger = std::max(maxX - minX, maxY - minY);
  if (larger < 1e-9) return 1.0;
  const double f = std::fabs(size) / larger;
  if (f > 0.8 && f < 1.2) return 1.0;
  for (int i = 0; i < kViewCount; ++i) {
    CDrawingContainer* v = design.GetContainer(i);
    v->SelectAllObjects();
    v->RememberSubGroups(v->ftmpGroup.get());
    v->ftmpGroup->Scale(0, 0.0, 0.0, f);
    v->RepairRememberedSubGroups();
    v->MarkAllChanged();
  }
  ForAllViews(design, [f](CMachineDrawingContainer& v) { ScaleLineHeights(v, 0.0, f); });
  return f;
}

void SetManufacturingHooks(TManufacturingHooks hooks) { Hooks() = std::move(hooks); }

CCollectionDrawingContainer* CreateManufacturingCopy(CCollectionDrawingContainer& design, int argument,
                                                     bool firstOption) {
  RefreshLinkedOutlines(design);
  StoredHeightsOff storedHeights{design};
  SetUseStoredHeights(design, true);
  PrepareProfileRegions(design);
  std::unique_ptr<CCollectionDrawingContainer> copy(
      Hooks().Convert ? Hooks().Convert(design, argument, firstOption) : design.CreateCopy(false));
  if (copy != nullptr) {
    if (Hooks().PartNeedsPreprocessing && Hooks().PartNeedsPreprocessing()) {
      BuildProfileRegions(*copy, false);
      LinkOppositeViews(*copy);
      SyncOutlinesOfOppositeViews(*copy);
    }
    SetUseStoredHeights(*copy, false);
  }
  return copy.release();
}
