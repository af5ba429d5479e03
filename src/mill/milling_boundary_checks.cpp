// The milling expert's checks of what keeps a design of up to six views derivable and millable:
// the user boundary line of a side view against the light color boundary line the other views
// give it, lines outside the boundary line (also of the opposite view), holes that touch the
// part's edge, lines inside holes or over a pocket that meets a pocket milled from the other
// face, lines crossing the dashed lines other views project, protrusions the views do not
// support, raised lines tangent to a recess and holes drawn deeper than the part.
//
// Every working drawing is a copy made for one check and deleted with it; the examined drawing's
// views get their height switches back however the check ends.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/collection.h"
#include "drawing/circular.h"
#include "drawing/collection_operations.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "drawing/profile_regions.h"
#include "drawing/straight.h"
#include "foundation/unit_text.h"
#include "mill/milling_expert.h"

namespace {

constexpr const char* kMultipleBoundaries =
    "Error: Multiple user boundary lines are not permitted.\nPlease delete one of the user boundary lines or uncheck "
    "Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kBoundaryEdgeSettings =
    "Error: Edge settings are not permitted for the user boundary line.\nPlease set edge settings to the default "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kBoundaryInTopOrBottom =
    "Error: User boundary line is not permitted for the Top or Bottom view.\nPlease delete one of the user boundary "
    "lines. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kBoundaryLeftRightPair =
    "Error: Only one user boundary line is permitted for the Left and Right views pair.\nPlease delete one of the "
    "user boundary lines in current or in the opposite view. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kBoundaryFrontBackPair =
    "Error: Only one user boundary line is permitted for Front and Back views pair.\nPlease delete one of the user "
    "boundary lines in current or in the opposite view. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kBoundaryTooLarge =
    "Error: User boundary line must not be larger than the light color boundary line.\nPlease change the line so it "
    "will fit within the light color boundary line. Or change the design of the boundary line in the Top view which "
    "will update the light color boundary line in the current view.";
constexpr const char* kBoundaryNotTangent =
    "Error: User boundary line must be tangent to each of the four sides of the light color boundary line.\nPlease "
    "change design so the boundary line touches the light color boundary line at each side.";
constexpr const char* kBoundaryCoincides =
    "Error: User boundary line must not coincide with the light color boundary line of the Top view.\nPlease delete "
    "the line.";
constexpr const char* kOutsideBoundary =
    "Error: Selected line is outside the user boundary line.\nPlease move the line inside the user boundary line.";
constexpr const char* kOutsideOppositeBoundary =
    "Error: Selected line is outside the user boundary line of the opposite-side view.\nPlease move the line inside "
    "the red dashed boundary.";
constexpr const char* kTangentCircle =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if the  selected line is not a hole, change it's height to a positive number in Line | Machine | Mill 3-Axis "
    "CNC | Height | Absolute.";
constexpr const char* kTangentInTop =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, unify the selected line with the outermost line in the current "
    "view.";
constexpr const char* kTangentInBottom =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, cut the selected line from the current view, paste it into the "
    "opposite view and unify with the outermost line.";
constexpr const char* kTangentWithBoundary =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, unify the selected line with the user boundary line in the "
    "current view or opposite view.";
constexpr const char* kTangentWithoutBoundary =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, create user boundary line in the current view.";
constexpr const char* kLinesInsideHoles =
    "Error: Lines are found inside holes or cutouts.\nPlease move the line outside the hole or cutout.";
constexpr const char* kOverEmptySpace =
    "Error: The indicated line creates a region that intersects empty air space from another view.\nPlease move the "
    "line outside the empty air space. Or, if the line should be there, change the design of another view.";
constexpr const char* kTwoSurfaces =
    "Error: Selected line creates a region that intersects two different surfaces from another view.\nPlease move the "
    "line inside one of the dashed lines.";
constexpr const char* kCrossesOtherViews =
    "Error: Intersection with lines from other views are not permitted.\nPlease move selected line inside one of the "
    "dashed lines.";
constexpr const char* kProtrusion =
    "Error: Part cannot be milled due to the selected protrusion.\nTo make such a protrusion include it in the "
    "bounding region of the appropriate view and draw a separate milling line in the current view.";
constexpr const char* kTangentToRecess =
    "Error: Selected line is tangent to a recess.\nPlease revise the design by drawing non-overlapping contours.";
constexpr const char* kHoleTooDeep = "Error: Selected hole or cutout depth is too large (%s). Reduce automatically?";

bool IsSideView(std::uint8_t view) { return view != vTop && view != vBottom && view <= vBack; }

// A line the profile builder brought into the view from the other views: no copy of a line of
// its own, linked and auxiliary.
bool IsGeneratedFromOtherViews(CDrawingPrim* item) {
  return item != nullptr && item->CopySourceIdent == -1 && item->Linked && item->Auxiliary;
}

bool IsUserBoundary(CDrawingPrim* item) { return item != nullptr && item->IsBoundary(); }

// A pocket: lower than the region around it, with a floor above the face opposite. (A pocket
// that meets one milled from that face is still a pocket.)
bool IsRecess(CDrawingPrim* item) {
  return item != nullptr && item->GetLineHeight() > 1e-10 && item->GetRelativeHeight() < -1e-10;
}

// A hole or cutout: cut through the part without being a pocket. A pocket that meets one milled
// from the other face counts as cut through to the drawing model (within its 0.0001), but whether
// material is left between their floors is the exact question of the empty-space check.
bool IsHole(CDrawingPrim* item) { return item != nullptr && item->IsCutThrough() && !IsRecess(item); }

// The wall record of a mill-type line; null for a line with parameters of another kind.
TMillEdgeParams* EdgeOf(CDrawingPrim* line) {
  IMillLineParams* params = line != nullptr ? MillParamsOf(line->GetMachineParams()) : nullptr;
  return params != nullptr ? &params->NearEdge() : nullptr;
}

std::unique_ptr<CMachineDrawingContainer> CloneOf(CMachineDrawingContainer& view) {
  return std::unique_ptr<CMachineDrawingContainer>(dynamic_cast<CMachineDrawingContainer*>(view.CreateCopy()));
}

// The lines of the type in the view, in container order.
std::vector<CDrawingPrim*> LinesOfType(CMachineDrawingContainer& view, std::uint8_t type) {
  std::vector<CDrawingPrim*> lines;
  const int count = view.GetRegionCount(type);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* line = view.GetRegion(type, i)) lines.push_back(line);
  return lines;
}

// The part's thickness as the view sees it: the height of the Top view's outline, or of the
// view's counterpart of it; 0 without one.
double TopOutlineHeight(CMachineDrawingContainer& view, std::uint8_t type) {
  if (CDrawingPrim* outline = view.FindTopOutlineCounterpart(type)) return outline->GetLineHeight();
  CMachineDrawingContainer* top = GetMachineViewOfDesign(view, vTop);
  CDrawingPrim* outline = top != nullptr ? top->GetOutermostRegion(type) : nullptr;
  return outline != nullptr ? outline->GetLineHeight() : 0.0;
}

// The region the profile builder generated in the view with the same box and area as the line.
CDrawingPrim* CoincidingGeneratedRegion(CMachineDrawingContainer& view, CDrawingPrim* line, std::uint8_t type) {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  line->GetBounds(x0, y0, x1, y1);
  for (CDrawingPrim* region : LinesOfType(view, type)) {
    if (region == line || !IsGeneratedFromOtherViews(region)) continue;
    double a0 = 0.0, b0 = 0.0, a1 = 0.0, b1 = 0.0;
    region->GetBounds(a0, b0, a1, b1);
    if (std::fabs(a0 - x0) <= 0.0001 && std::fabs(b0 - y0) <= 0.0001 && std::fabs(a1 - x1) <= 0.0001 &&
        std::fabs(b1 - y1) <= 0.0001 && std::fabs(region->GetArea() - line->GetArea()) <= 0.0001)
      return region;
  }
  return nullptr;
}

}  // namespace

void InstallMillingBoundaryChecks() {
  TMillingCheckFamilies families = SetMillingCheckFamilies({});
  families.SingleUserBoundary = [](CMillingExpert& expert) { return expert.CheckViewSingleBoundary(); };
  families.UserBoundaryRules = [](CMillingExpert& expert) { return expert.CheckViewBoundaryRules(); };
  families.InsideUserBoundary = [](CMillingExpert& expert) { return expert.CheckLinesInsideBoundary(); };
  families.HolesTangentToEdge = [](CMillingExpert& expert) { return expert.CheckLinesTangentToEdge(); };
  families.LinesInsideInnerLines = [](CMillingExpert& expert) { return expert.CheckLinesOverEmptySpace(); };
  families.OtherViewIntersections = [](CMillingExpert& expert) { return expert.CheckCrossingsOfOtherViews(); };
  families.Protrusions = [](CMillingExpert& expert) { return expert.CheckViewProtrusions(); };
  families.TangentToRecess = [](CMillingExpert& expert) { return expert.CheckLinesTangentToRecess(); };
  families.HoleDepths = [](CMillingExpert& expert) { return expert.CheckLineHoleDepths(); };
  SetMillingCheckFamilies(std::move(families));
}

void RemoveMillingBoundaryChecks() {
  TMillingCheckFamilies families = SetMillingCheckFamilies({});
  families.SingleUserBoundary = families.UserBoundaryRules = families.InsideUserBoundary =
      families.HolesTangentToEdge = families.LinesInsideInnerLines = families.OtherViewIntersections =
          families.Protrusions = families.TangentToRecess = families.HoleDepths = nullptr;
  SetMillingCheckFamilies(std::move(families));
}

// ---------------------------------------------------------------- projected views

std::unique_ptr<CMachineDrawingContainer> CMillingExpert::BuildViewWithProjections(
    CCollectionDrawingContainer* drawing, std::uint8_t view, std::vector<bool>& heightSwitches) {
  heightSwitches.clear();
  if (drawing == nullptr || view > vBack) return nullptr;
  CMachineDrawingContainer* source = GetMachineView(*drawing, view);
  if (source == nullptr) return nullptr;
  drawing->RefreshLinkedOutlines();
  for (int i = 0; i < drawing->GetCount(); ++i) {
    CMachineDrawingContainer* v = GetMachineView(*drawing, i);
    heightSwitches.push_back(v != nullptr && v->StoredHeights);
    if (v != nullptr) v->StoredHeights = false;
  }
  try {
    std::unique_ptr<CMachineDrawingContainer> copy = CloneOf(*source);
    // A side view gets the pieces each other view projects, with their own depths. Top and
    // Bottom get no separate pieces: their projection is the outline the side views give the
    // part seen from above, merged, linked to the region that shaped it last, which is all the
    // protrusion check asks of them.
    const bool merged = view == vTop || view == vBottom;
    if (copy != nullptr) BuildViewProfileRegions(drawing, view, merged, true, copy.get(), false);
    return copy;
  } catch (...) {
    std::unique_ptr<CMachineDrawingContainer> none;
    ReleaseViewWithProjections(drawing, none, false, heightSwitches);
    heightSwitches.clear();
    throw;
  }
}

void CMillingExpert::ReleaseViewWithProjections(CCollectionDrawingContainer* drawing,
                                                std::unique_ptr<CMachineDrawingContainer>& copy, bool keep,
                                                const std::vector<bool>& heightSwitches) {
  if (drawing != nullptr)
    for (int i = 0; i < drawing->GetCount() && i < static_cast<int>(heightSwitches.size()); ++i)
      if (CMachineDrawingContainer* v = GetMachineView(*drawing, i)) v->StoredHeights = heightSwitches[i];
  if (!keep) copy.reset();
}

namespace {

// The projected view of one check: built on construction, the switches given back and the copy
// deleted when the check ends, also when it throws.
class TProjectedView {
public:
  TProjectedView(CMillingExpert& expert, CMachineDrawingContainer& view)
      : expert_(expert), drawing_(view.FParent) {
    copy_ = expert_.BuildViewWithProjections(drawing_, view.GetViewKind(), switches_);
  }
  ~TProjectedView() { expert_.ReleaseViewWithProjections(drawing_, copy_, false, switches_); }
  TProjectedView(const TProjectedView&) = delete;
  TProjectedView& operator=(const TProjectedView&) = delete;

  CMachineDrawingContainer* get() const { return copy_.get(); }

private:
  CMillingExpert& expert_;
  CCollectionDrawingContainer* drawing_;
  std::vector<bool> switches_;
  std::unique_ptr<CMachineDrawingContainer> copy_;
};

}  // namespace

CDrawingPrim* CMillingExpert::FindLinkSource(CDrawingPrim* line) {
  if (line == nullptr || line->LinkIdent == -1 || FWorkingView == nullptr) return nullptr;
  CMachineDrawingContainer* view = GetMachineViewOfDesign(*FWorkingView, line->LinkView);
  if (view == nullptr) return nullptr;
  if (CDrawingPrim* region = view->FindRegionByIdent(line->LinkIdent)) return region;
  return view->FindLineByIdent(line->LinkIdent);
}

// ---------------------------------------------------------------- user boundary lines

bool CMillingExpert::CheckViewSingleBoundary() {
  if (FWorkingView == nullptr) return !HasError();
  CDrawingPrim* last = nullptr;
  int count = 0;
  for (CDrawingPrim* line : MachineLines())
    if (IsUserBoundary(line)) {
      ++count;
      last = line;
    }
  if (count >= 2) ReportError(kMultipleBoundaries, last);
  return !HasError();
}

bool CMillingExpert::CheckViewBoundaryRules() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t view = FWorkingView->GetViewKind();
  const std::uint8_t type = OwnType();
  auto pairHasBoundary = [&](std::uint8_t other) {
    CMachineDrawingContainer* v = GetMachineViewOfDesign(*FWorkingView, other);
    return v != nullptr && v->FindMarkedRegion(type) != nullptr;
  };
  for (CDrawingPrim* line : MachineLines()) {
    if (!IsUserBoundary(line)) continue;
    TMillEdgeParams* edge = EdgeOf(line);
    if (edge != nullptr && !edge->IsPlain()) ReportError(kBoundaryEdgeSettings, line);
    else if (view == vTop || view == vBottom) ReportError(kBoundaryInTopOrBottom, line);
    else if (view == vRight && pairHasBoundary(vLeft)) ReportError(kBoundaryLeftRightPair, line);
    else if (view == vBack && pairHasBoundary(vFront)) ReportError(kBoundaryFrontBackPair, line);
    if (HasError()) return false;

    // The light color boundary line: the outline the other views give the view, in a copy.
    std::unique_ptr<CMachineDrawingContainer> work = CloneOf(*FWorkingView);
    if (work == nullptr) continue;
    BuildViewProfileRegions(FWorkingView->FParent, view, true, true, work.get(), false);
    CDrawingPrim* own = work->FindMarkedRegion(type);
    // A copy that lost the line has nothing to compare: the line is not judged here.
    if (own == nullptr) continue;
    CDrawingPrim* light = work->GetOuterRegionOf(own);
    // A boundary line drawn on the light color boundary line is not inside it to the region map;
    // it is that line's twin, which the comparison of areas below tells.
    if (light == nullptr) light = CoincidingGeneratedRegion(*work, own, type);
    if (light == nullptr) {
      ReportError(kBoundaryTooLarge, line);
      return false;
    }
    int touched = 0;
    for (int i = 0; i < light->GetItemsCount(); ++i) {
      CDrawingPrim* side = light->GetItem(i);
      if (side == nullptr) continue;
      bool touches = false;
      if (dynamic_cast<CStraight*>(side) != nullptr) {
        TIntersectionList crossings;
        touches = IntersectLineWithRegion(side, own, crossings, false, false, true, false, false) > 0;
      }
      if (touches || work->RegionsTouch(side, own)) ++touched;
    }
    if (touched < 4) ReportError(kBoundaryNotTangent, line);
    else if (std::fabs(light->GetArea() - own->GetArea()) <= 0.0001) ReportError(kBoundaryCoincides, line);
    if (HasError()) return false;
  }
  return !HasError();
}

bool CMillingExpert::CheckLinesInsideBoundary() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t type = OwnType();
  CDrawingPrim* boundary = FWorkingView->FindMarkedRegion(type);
  if (boundary == nullptr) return !HasError();
  // Each line outside is an error of its own.
  auto report = [this](const char* text, CDrawingPrim* line) {
    if (HasError()) ResetError();
    ReportError(text, line);
  };
  {
    std::unique_ptr<CMachineDrawingContainer> work = CloneOf(*FWorkingView);
    CDrawingPrim* own = work != nullptr ? work->FindMarkedRegion(type) : nullptr;
    if (own != nullptr) {
      const CMachineDrawingContainer::TQueryBatch batch(*work);
      for (CDrawingPrim* line : LinesOfType(*work, type)) {
        if (line == own || !AcceptsItem(line) || work->IsInsideRegion(line, own)) continue;
        report(kOutsideBoundary, FWorkingView->GetCopyPrimOrigin(line));
      }
    }
  }
  // The opposite view's lines against the boundary line drawn over them, in a copy of that view:
  // the examined drawing itself never holds the boundary line's copy.
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*FWorkingView);
  if (opposite == nullptr) return !HasError();
  std::unique_ptr<CMachineDrawingContainer> work = CloneOf(*opposite);
  if (work == nullptr) return !HasError();
  CDrawingPrim* copy = work->InsertCopyOfPrim(boundary);
  if (copy == nullptr) return !HasError();
  copy->SetBoundary(false);
  const int bound = FWorkingView->GetViewKind();
  const int facing = opposite->GetViewKind();
  for (CDrawingPrim* line : LinesOfType(*work, type)) {
    if (line == copy || !AcceptsItem(line) || work->RegionsNested(line, copy)) continue;
    CDrawingPrim* reported = opposite->GetCopyPrimOrigin(line);
    if (reported == nullptr) continue;
    // The error names the opposite view's line: the expert looks at that view while it reports.
    PointAtView(facing);
    try {
      report(kOutsideOppositeBoundary, reported);
    } catch (...) {
      PointAtView(bound);
      throw;
    }
    PointAtView(bound);
  }
  return !HasError();
}

// ---------------------------------------------------------------- holes at the edge

bool CMillingExpert::CheckLinesTangentToEdge() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t view = FWorkingView->GetViewKind();
  std::unique_ptr<CMachineDrawingContainer> work = CloneOf(*FWorkingView);
  if (work == nullptr) return !HasError();
  if (view != vTop) {
    BuildViewProfileRegions(FWorkingView->FParent, view, true, true, work.get(), false);
    if (view <= vBack) work->ImportOutlineFromView(ViewOpposite(view));
  }
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*FWorkingView);
  const bool boundaryDrawn = work->FindMarkedRegion(OwnType()) != nullptr ||
                             (opposite != nullptr && opposite->FindMarkedRegion(OwnType()) != nullptr);
  const CMachineDrawingContainer::TQueryBatch batch(*work);
  for (std::uint8_t type : MillLineTypes()) {
    CDrawingPrim* outline = work->GetOutermostRegion(type);
    if (outline == nullptr) continue;
    for (CDrawingPrim* line : LinesOfType(*work, type)) {
      if (line == outline || !AcceptsItem(line) || IsUserBoundary(line) || !line->IsCutThrough() ||
          !work->RegionsTouch(line, outline))
        continue;
      const char* text = kTangentWithoutBoundary;
      if (dynamic_cast<CCircle*>(line) != nullptr) text = kTangentCircle;
      else if (view == vTop) text = kTangentInTop;
      else if (view == vBottom) text = kTangentInBottom;
      else if (boundaryDrawn) text = kTangentWithBoundary;
      // Several holes may touch the edge: each is an error of its own.
      if (HasError()) ResetError();
      ReportError(text, FWorkingView->GetCopyPrimOrigin(line));
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- lines inside holes and over empty space

bool CMillingExpert::CheckLinesOverEmptySpace() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t type = OwnType();
  {
    const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
    for (CDrawingPrim* hole : MachineLines()) {
      if (!AcceptsItem(hole) || IsUserBoundary(hole) || !IsHole(hole)) continue;
      CDrawingPrim* inner = FWorkingView->GetInnerRegionOf(hole);
      if (inner != nullptr && AcceptsItem(inner)) {
        // The line to move, and the hole or cut-out it lies in.
        ReportErrorWithTwoPrims(kLinesInsideHoles, inner, hole);
        return false;
      }
    }
  }
  const std::uint8_t view = FWorkingView->GetViewKind();
  CMachineDrawingContainer* opposite = view <= vBack ? GetOppositeMachineView(*FWorkingView) : nullptr;
  std::unique_ptr<CMachineDrawingContainer> work = opposite != nullptr ? CloneOf(*opposite) : nullptr;
  if (work != nullptr) work->ImportOutlineFromView(view);
  const double top = TopOutlineHeight(*FWorkingView, type);
  for (CDrawingPrim* line : CheckedLines()) {
    CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
    if (outer == nullptr) continue;
    if (IsRecess(outer)) {
      if (work == nullptr) continue;
      // Where the pocket lies in the opposite view: its copy there, or one put in for the
      // question and taken out again.
      CDrawingPrim* copy = work->FindCopyOf(outer);
      CDrawingPrim* inserted = nullptr;
      if (copy == nullptr) copy = inserted = work->InsertCopyOfPrim(outer);
      if (copy == nullptr) continue;
      CDrawingPrim* facing = work->GetOuterRegionOf(copy);
      // Milled from opposite faces, the two pockets leave material between their floors only
      // when their depths together stay short of the part's thickness.
      const bool meet = IsRecess(facing) && !(outer->GetLineHeight() + facing->GetLineHeight() - top > 1e-9 - 1e-12);
      if (inserted != nullptr) work->DeleteRegionGroup(inserted);
      if (meet) {
        ReportError(kOverEmptySpace, line);
        return false;
      }
    } else if (IsHole(outer)) {
      ReportError(kOverEmptySpace, line);
      return false;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- lines of other views

bool CMillingExpert::CheckCrossingsOfOtherViews() {
  if (FWorkingView == nullptr || !IsSideView(FWorkingView->GetViewKind())) return !HasError();
  const TProjectedView projected(*this, *FWorkingView);
  CMachineDrawingContainer* work = projected.get();
  if (work == nullptr) return !HasError();
  const std::uint8_t type = OwnType();
  const std::vector<CDrawingPrim*> lines = LinesOfType(*work, type);
  const CMachineDrawingContainer::TQueryBatch batch(*work);
  for (CDrawingPrim* line : lines) {
    if (!AcceptsItem(line) || IsUserBoundary(line)) continue;
    std::optional<double> firstHeight;
    for (CDrawingPrim* dashed : lines) {
      if (dashed == line || !IsGeneratedFromOtherViews(dashed)) continue;
      double x = 0.0, y = 0.0;
      if (!work->FindRegionsIntersection(line, dashed, y, x)) continue;
      if (!firstHeight) {
        firstHeight = dashed->GetLineHeight();
        continue;
      }
      const char* text = std::fabs(dashed->GetLineHeight() - *firstHeight) > 0.0001 ? kTwoSurfaces : kCrossesOtherViews;
      ReportError(text, FWorkingView->GetCopyPrimOrigin(line));
      return false;
    }
  }
  return !HasError();
}

bool CMillingExpert::CheckViewProtrusions() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t view = FWorkingView->GetViewKind();
  if (IsSideView(view)) return CheckSideViewProtrusions();
  if (view != vTop) return !HasError();
  const TProjectedView projected(*this, *FWorkingView);
  CMachineDrawingContainer* work = projected.get();
  if (work == nullptr) return !HasError();
  const std::uint8_t type = OwnType();
  CDrawingPrim* outline = work->GetOutermostVisibleRegion(type);
  if (outline == nullptr) return !HasError();
  double ox0 = 0.0, oy0 = 0.0, ox1 = 0.0, oy1 = 0.0;
  outline->GetBounds(ox0, oy0, ox1, oy1);
  for (CDrawingPrim* line : LinesOfType(*work, type)) {
    if (!IsGeneratedFromOtherViews(line) || IsUserBoundary(line)) continue;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    line->GetBounds(x0, y0, x1, y1);
    double cx = 0.0, cy = 0.0;
    const bool within = x0 >= ox0 - 0.0001 && y0 >= oy0 - 0.0001 && x1 <= ox1 + 0.0001 && y1 <= oy1 + 0.0001;
    if (within && !work->FindRegionsIntersection(line, outline, cy, cx)) continue;
    // A projected line whose source is gone tells nothing about what was drawn: not judged.
    CDrawingPrim* source = FindLinkSource(line);
    if (source == nullptr) continue;
    // The source is a line of another view of the examined drawing: its own view, never the
    // bound one, finds the user's line behind it.
    CMachineDrawingContainer* sourceView = dynamic_cast<CMachineDrawingContainer*>(source->GetParent());
    CMachineDrawingContainer* designView =
        sourceView != nullptr && FDesign != nullptr ? GetMachineView(*FDesign, sourceView->GetViewKind()) : nullptr;
    CDrawingPrim* reported = FUseWorkingCopy && designView != nullptr ? designView->GetCopyPrimOrigin(source) : source;
    if (reported == nullptr) reported = source;
    const bool mapping = FUseWorkingCopy;
    FUseWorkingCopy = false;
    try {
      ReportError(kProtrusion, reported);
    } catch (...) {
      FUseWorkingCopy = mapping;
      throw;
    }
    FUseWorkingCopy = mapping;
    return false;
  }
  return !HasError();
}

bool CMillingExpert::CheckSideViewProtrusions() {
  if (FWorkingView == nullptr) return !HasError();
  const TProjectedView projected(*this, *FWorkingView);
  CMachineDrawingContainer* work = projected.get();
  if (work == nullptr) return !HasError();
  for (CDrawingPrim* line : LinesOfType(*work, OwnType())) {
    if (!AcceptsItem(line) || IsGeneratedFromOtherViews(line) || IsUserBoundary(line) || !line->IsRaised()) continue;
    CDrawingPrim* outer = work->GetOuterRegionOfAny(line);
    if (!IsGeneratedFromOtherViews(outer)) continue;
    CDrawingPrim* source = FindLinkSource(outer);
    // Without its source the projected line cannot tell what stands there: not judged.
    if (source == nullptr || IsUserBoundary(source)) continue;
    if (HasError()) ResetError();
    ReportError(kProtrusion, FWorkingView->GetCopyPrimOrigin(line));
  }
  return !HasError();
}

// ---------------------------------------------------------------- recesses and depths

bool CMillingExpert::CheckLinesTangentToRecess() {
  if (FWorkingView == nullptr) return !HasError();
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* line : MachineLines()) {
    if (!line->IsRaised()) continue;
    CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
    if (IsRecess(outer) && FWorkingView->RegionsTouch(outer, line)) {
      ReportError(kTangentToRecess, line);
      return false;
    }
  }
  return !HasError();
}

bool CMillingExpert::CheckLineHoleDepths() {
  if (FWorkingView == nullptr) return !HasError();
  CDrawingPrim* deep = nullptr;
  double through = 0.0;
  for (CDrawingPrim* line : CheckedLines()) {
    const double height = line->GetLineHeight();
    double t = 0.0;
    if (!(height < -1e-10) || !line->IsCutThrough() || !line->GetThroughHeight(t) || !(height < t - 0.0001)) continue;
    deep = line;
    through = t;
    break;
  }
  if (deep == nullptr) return !HasError();
  CDrawingPrim* own = UserLineOf(deep);
  const double height = (own != nullptr ? own : deep)->GetLineHeight();
  const AnsiString text = FormatExpertText(kHoleTooDeep, {FormatLengthInDisplayUnitsDefault(height)});
  ReportError(text, deep);
  GetExpertError()->Show(false);
  auto* view = own != nullptr ? dynamic_cast<CMachineDrawingContainer*>(own->GetParent()) : nullptr;
  if (view == nullptr || AskUser(text) != kAnswerYes) {
    SetCorrectionDeclined();
    return !HasError();
  }
  CorrectOnMainThread([&] {
    {
      auto* group = dynamic_cast<CGroup*>(own);
      const ScopedModification step(view, group, group != nullptr ? nullptr : own);
      own->SetHeight(1, through);
    }
    view->DrawingChanged();
    AfterDesignCorrection();
  });
  SetErrorCorrected();
  RepaintEditor();
  return !HasError();
}
