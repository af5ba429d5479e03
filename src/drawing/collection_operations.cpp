/*
 * Carries out the operations that span the views of a design and makes the copy used for
 * manufacturing. Most of them go through GetMachineView, which gives null for a missing or plain
 * view, and call one method on each machine view or on both views of an opposite pair. The order
 * of calls matters where heights are involved: they are stored first, then reading them is
 * switched on, and a scope guard switches it off again. The conversion for manufacturing can be
 * replaced by hooks shared by the whole program; without one, a plain copy is made.
 */
#include "drawing/collection_operations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "drawing/line_heights.h"
#include "geometry/model_random.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "drawing/profile_regions.h"

namespace {

// Loops test this together with the design's own count, so designs with fewer views are walked
// only as far as they go.
constexpr int kViewCount = 6;

// The static is made on first use, so hooks can be set even while other static objects are being
// initialised. Until then they are empty, and callers must test one before calling it.
TManufacturingHooks& Hooks() {
  static TManufacturingHooks hooks;
  return hooks;
}

// Plain views are skipped, and so are views beyond the sixth.
template <typename F>
void ForAllViews(CCollectionDrawingContainer& design, F f) {
  for (int i = 0; i < kViewCount && i < design.GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(design, i)) f(*v);
}

// Turns the stored heights off again when the scope ends, also on an exception.
struct StoredHeightsOff {
  // The flag is switched off whatever it was before, so a guard nested inside another would end
  // the stored heights early for the outer scope.
  CCollectionDrawingContainer& Design;
  ~StoredHeightsOff() { Design.SetUseStoredHeights(false); }
};

// Runs f on both views of each pair that has both, with the other view's number: the first of the
// pair goes first.
template <typename F>
void ForOppositePairs(CCollectionDrawingContainer& design, const int (&pairs)[3][2], F f) {
  for (const auto& pair : pairs) {
    CMachineDrawingContainer* a = GetMachineView(design, pair[0]);
    CMachineDrawingContainer* b = GetMachineView(design, pair[1]);
    // A pair with one view missing is left out as a whole, so f never gets the number of a view
    // that is not there.
    if (a == nullptr || b == nullptr) continue;
    f(*a, static_cast<std::uint8_t>(pair[1]));
    f(*b, static_cast<std::uint8_t>(pair[0]));
  }
}

// Moves everything of a view by the offset, leaving it all selected.
void MoveView(CDrawingContainer& view, double dx, double dy) {
  // The move acts on the temporary group of selected objects, so everything has to be selected
  // first.
  view.SelectAllObjects();
  view.ftmpGroup->Move(dx, dy);
}

}  // namespace

// The index is checked here, so callers need only test for null, which also stands for a view that
// is not a machine view.
CMachineDrawingContainer* GetMachineView(CCollectionDrawingContainer& design, int index) {
  if (index < 0 || index >= design.GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(index));
}

// Goes by the kind the view reports, not by its place in the list. A plain view, a kind past
// vBack, or an opposite number the design does not reach gives null.
CDrawingContainer* CCollectionDrawingContainer::GetOppositeContainer(CDrawingContainer* view) {
  auto* machine = dynamic_cast<CMachineDrawingContainer*>(view);
  if (machine == nullptr) return nullptr;
  const std::uint8_t kind = machine->GetViewKind();
  if (kind > vBack) return nullptr;
  const int at = ViewOpposite(kind);
  return at < GetCount() ? GetContainer(at) : nullptr;
}

CDrawingPrim* CCollectionDrawingContainer::GetTopOutermostRegion(std::uint8_t mtt) {
  CMachineDrawingContainer* top = GetMachineView(*this, vTop);
  return top != nullptr ? top->GetOutermostRegion(mtt) : nullptr;
}

// Unlike the operations limited to six views, this looks at every machine view in the list.
bool CCollectionDrawingContainer::HasLinesOfMachine(std::uint8_t mtt) {
  for (int i = 0; i < GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(*this, i); v != nullptr && v->HasLinesOfMachine(mtt)) return true;
  return false;
}

int CCollectionDrawingContainer::GetViewIndex(CDrawingContainer* view) {
  return IndexOfContainer(view);
}

bool CCollectionDrawingContainer::HasThroughItem() {
  for (int i = 0; i < kViewCount && i < GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(*this, i); v != nullptr && v->HasThroughItem()) return true;
  return false;
}

bool CCollectionDrawingContainer::HasFlaggedCommentItem() {
  for (int i = 0; i < kViewCount && i < GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(*this, i); v != nullptr && v->HasFlaggedCommentItem()) return true;
  return false;
}

int CCollectionDrawingContainer::GetRegionCount(std::uint8_t mtt) {
  int total = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(*this, i)) total += v->GetRegionCount(mtt);
  return total;
}

// Without a machine view at the top position the answer is the mill.
std::uint8_t CCollectionDrawingContainer::GetDesignMachineTool() {
  CMachineDrawingContainer* top = GetMachineView(*this, vTop);
  return top != nullptr ? top->GetViewMachineTool() : mttMill;
}

// RefreshLinkedOutlines, which calls StoreHeights on the views, has to run before this is switched
// on; both callers here that switch it on keep that order.
void CCollectionDrawingContainer::SetUseStoredHeights(bool value) {
  ForAllViews(*this, [value](CMachineDrawingContainer& v) { v.StoredHeights = value; });
}

void CCollectionDrawingContainer::ClearMachineFromViews(std::uint8_t mtt) {
  ForAllViews(*this, [mtt](CMachineDrawingContainer& v) { v.RemoveLinesOfMachine(mtt); });
}

void CCollectionDrawingContainer::MarkRegionsWithInnerRegions() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::FlagRegionsWithInner));
}
void CCollectionDrawingContainer::ResetRegionParams() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::ResetFarEdges));
}
void CCollectionDrawingContainer::ClearRegionErrors() {
  ForAllViews(*this, [](CMachineDrawingContainer& v) { v.ClearRegionErrors(); });
}
void CCollectionDrawingContainer::RefreshLinkedOutlines() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::StoreHeights));
}
void CCollectionDrawingContainer::PrepareProfileRegions() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::RefreshHeightClasses));
}
void CCollectionDrawingContainer::RemoveLinkedCopies() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::DeleteAllCopies));
}

void CCollectionDrawingContainer::BuildProfileRegions(bool argument) {
  for (int i = 0; i < kViewCount && i < GetCount(); ++i)
    BuildViewProfileRegions(this, static_cast<std::uint8_t>(i), argument, true, nullptr, false);
}

void CCollectionDrawingContainer::SyncOutlinesOfOppositeViews() {
  // The second view of a pair runs after the first has finished. With {1, 0}, Bottom imports from
  // Top before Top imports from Bottom.
  static constexpr int kPairs[3][2] = {{1, 0}, {2, 3}, {4, 5}};
  ForOppositePairs(*this, kPairs, std::mem_fn(&CMachineDrawingContainer::ImportOutlineFromView));
}

void CCollectionDrawingContainer::LinkOppositeViews() {
  // Here Top goes before Bottom, the reverse of SyncOutlinesOfOppositeViews.
  static constexpr int kPairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
  ForOppositePairs(*this, kPairs, std::mem_fn(&CMachineDrawingContainer::WriteBackImportedCopies));
}

void CCollectionDrawingContainer::SetSideBoundaryHeights() {
  CDrawingPrim* outline = GetTopOutermostRegion(mttMill);
  if (outline == nullptr) return;
  for (int i = vLeft; i <= vBack; ++i) {
    CMachineDrawingContainer* v = GetMachineView(*this, i);
    if (v == nullptr) continue;
    // A side view looks along the part, so its depth is the Top outline's extent in that
    // direction. With an outline 300 wide and 200 high, Left and Right get 300, Front and Back
    // 200.
    const double value = i <= vRight ? outline->GetBoundsWidth() : outline->GetBoundsHeight();
    for (int k = 0, n = v->GetRegionCount(mttMill); k < n; ++k) {
      CDrawingPrim* r = v->GetRegion(mttMill, k);
      // Only boundary regions that are not auxiliary get the value; other regions keep their
      // heights.
      if (r->IsBoundary() && !r->Auxiliary) r->SetHeight(1, value);
    }
  }
}

void CCollectionDrawingContainer::ClearViewsBesideTop(IPartMachineFlags& part) {
  // The flag leaves the design untouched; otherwise the loop starts at Bottom, so Top always keeps
  // its contents.
  if (part.HasMachineWithFlagCleared()) return;
  for (int i = vBottom; i < kViewCount && i < GetCount(); ++i) GetContainer(i)->ClearAll();
}

int CCollectionDrawingContainer::ConvertTextsToLines() {
  int converted = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (CMachineDrawingContainer* v = GetMachineView(*this, i)) converted += v->ConvertTextsToLines();
  return converted;
}

void CCollectionDrawingContainer::ConvertSplinesToArcs() {
  ForAllViews(*this, [](CMachineDrawingContainer& v) { v.ApproximateRegionSplines(); });
}

void CCollectionDrawingContainer::RefreshLinkedCopies() {
  ForAllViews(*this, std::mem_fn(&CMachineDrawingContainer::CopyParamsFromOpposite));
}

// Views are matched by position alone, and a position where either design lacks a machine view is
// skipped.
void CCollectionDrawingContainer::CopyMachineParamsFrom(CCollectionDrawingContainer& other) {
  for (int i = 0; i < kViewCount && i < GetCount(); ++i) {
    CMachineDrawingContainer* mine = GetMachineView(*this, i);
    CMachineDrawingContainer* theirs = GetMachineView(other, i);
    if (mine != nullptr && theirs != nullptr) mine->CopyOperationParamsFromCopy(*theirs);
  }
}

void CCollectionDrawingContainer::TakeMachineDataFrom(CCollectionDrawingContainer& other) {
  // The heights are stored before the flag makes the views read them.
  RefreshLinkedOutlines();
  // Stored heights only while the parameters travel: a failure on the way must not leave the
  // design reading them.
  StoredHeightsOff storedHeights{*this};
  SetUseStoredHeights(true);
  LinkOppositeViews();
  SyncOutlinesOfOppositeViews();
  CopyMachineParamsFrom(other);
  // Runs a second time because CopyMachineParamsFrom has changed parameters since the first
  // write-back.
  LinkOppositeViews();
}

void CCollectionDrawingContainer::ChainLinesOfMachine(std::uint8_t mtt, CChainGroupingEditor* editor) {
  ForAllViews(*this, [mtt, editor](CMachineDrawingContainer& v) { v.ChainLinesOfMachine(mtt, editor); });
}

void CCollectionDrawingContainer::BuildMissingSideProfiles() {
  // Views that already have an outermost mill region are left alone, so calling this again does
  // not rebuild them.
  for (int i = vLeft; i <= vBack; ++i) {
    CMachineDrawingContainer* v = GetMachineView(*this, i);
    if (v != nullptr && v->GetOutermostRegion(mttMill) == nullptr)
      BuildViewProfileRegions(this, static_cast<std::uint8_t>(i), false, true, nullptr, false);
  }
}

bool CCollectionDrawingContainer::MoveTopAndBottomToOrigin() {
  // Exactly six views are required, which also means the Bottom view used below exists.
  if (GetCount() != kViewCount) return false;
  CMachineDrawingContainer* top = GetMachineView(*this, vTop);
  CDrawingPrim* region = top != nullptr ? top->GetFirstClosedRegion() : nullptr;
  if (region == nullptr) return false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  // With the outline's lower corner at (10, 5), both views move by (-10, -5). Bottom gets Top's
  // offset rather than one of its own, so the two keep their position to each other. The side
  // views are not moved.
  MoveView(*top, -minX, -minY);
  MoveView(*GetContainer(vBottom), -minX, -minY);
  return true;
}

double CCollectionDrawingContainer::ScaleToSize(double size) {
  // Checked before anything moves: a size of 0 would collapse the design into a point, and an
  // outline without extent gives no factor at all.
  if (!std::isfinite(size) || std::fabs(size) < 1e-9 || GetCount() != kViewCount) return 1.0;
  CMachineDrawingContainer* top = GetMachineView(*this, vTop);
  CDrawingPrim* region = top != nullptr ? top->GetFirstClosedRegion() : nullptr;
  if (region == nullptr) return 1.0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  // The outline is measured once before the move, so a degenerate one leaves the design where it
  // was.
  if (std::max(maxX - minX, maxY - minY) < 1e-9) return 1.0;
  if (!MoveTopAndBottomToOrigin()) return 1.0;
  // The region is fetched and measured again because the views have been moved since.
  region = top->GetFirstClosedRegion();
  if (region == nullptr) return 1.0;
  region->GetBounds(minX, minY, maxX, maxY);
  const double larger = std::max(maxX - minX, maxY - minY);
  if (larger < 1e-9) return 1.0;
  // The sign of the size is ignored. An outline of 200 by 100 and a size of 500 give 2.5.
  const double f = std::fabs(size) / larger;
  // A size of 220 for that outline gives 1.1 and no scaling, though the move to the origin has
  // already taken place by then.
  if (f > 0.8 && f < 1.2) return 1.0;
  for (int i = 0; i < kViewCount; ++i) {
    CDrawingContainer* v = GetContainer(i);
    v->SelectAllObjects();
    // The groups inside the selection are remembered before scaling and repaired after it, so
    // these two calls must stay around Scale. The fixed point is (0, 0), where the outline's
    // corner now lies.
    v->RememberSubGroups(v->ftmpGroup.get());
    v->ftmpGroup->Scale(0, 0.0, 0.0, f);
    v->RepairRememberedSubGroups();
    v->MarkAllChanged();
  }
  // The line heights are scaled in a step of their own, by the same factor, so that depths keep
  // their proportion to the outline.
  ForAllViews(*this, [f](CMachineDrawingContainer& v) { v.ScaleLineHeights(0.0, f); });
  return f;
}

// Replaces the whole set, so a hook left empty in the new set is gone even if it was set before.
void SetManufacturingHooks(TManufacturingHooks hooks) { Hooks() = std::move(hooks); }

// The lines are removed from the copy, so the given design keeps them. The caller owns the result,
// which is null when the copy could not be made.
CCollectionDrawingContainer* CopyWithoutCommentAndExportLines(CCollectionDrawingContainer& design) {
  CCollectionDrawingContainer* copy = design.CreateCopy(false);
  if (copy != nullptr) {
    copy->ClearMachineFromViews(mttComment);
    copy->ClearMachineFromViews(mttExport);
  }
  return copy;
}
const TManufacturingHooks& GetManufacturingHooks() { return Hooks(); }

CCollectionDrawingContainer* CCollectionDrawingContainer::CreateManufacturingCopy(int argument,
                                                     bool firstOption) {
  // Made before the flag is switched on, so this design stops reading stored heights even when the
  // conversion throws.
  StoredHeightsOff storedHeights{*this};
  {
    // What this design builds for itself here (its region maps and the polygons of its circles,
    // kept) draws from a generator of its own: a computation that makes the copy draws the same
    // numbers for the copy whether the design had built them before or not.
    const TModelRandomScope own;
    // The heights are stored, then switched on, then used for the height classes. They stay on
    // past this block, so the conversion below still reads them.
    RefreshLinkedOutlines();
    SetUseStoredHeights(true);
    PrepareProfileRegions();
  }
  // A Convert hook replaces the plain copy entirely. The result is held here so that an exception
  // in the steps below frees it.
  std::unique_ptr<CCollectionDrawingContainer> copy(
      Hooks().Convert ? Hooks().Convert(*this, argument, firstOption) : CreateCopy(false));
  if (copy != nullptr) {
    if (Hooks().PartNeedsPreprocessing && Hooks().PartNeedsPreprocessing()) {
      copy->BuildProfileRegions(false);
      copy->LinkOppositeViews();
      copy->SyncOutlinesOfOppositeViews();
    }
    // The guard above covers only this design, so the copy's flag has to be switched off
    // separately.
    copy->SetUseStoredHeights(false);
  }
  return copy.release();
}
