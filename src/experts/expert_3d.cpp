// The checks of machines that give the part heights: a line with positive height in the Top
// view, a sensible height of the outermost line, a defined height for every line, and in the
// Bottom and side views every line inside the boundary line or the outline the other views
// project.
#include <cmath>
#include <memory>

#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/profile_regions.h"
#include "experts/common_expert.h"
#include "foundation/common.h"

namespace {

// Tests whether the lines have usable heights and lie within the outline that limits the part. The
// registration methods add these checks to the common ones; the height checks belong to CExpert
// and examine the working view. The inside check depends on the view: Top passes, Bottom needs an
// enclosing region for each accepted line, and the side views are compared with a profile built
// into a temporary container. Offending lines are collected first where several may be named, then
// reported with one message.
constexpr const char* kNoPositiveHeight =
    "Error: Design must include at least one line with positive height in the Top view.\nPlease specify heights by "
    "selecting a line and _UsingLineInfoDlg_.";
constexpr const char* kZeroOutermostHeight =
    "Error: The selected outermost line must not have zero height.\nPlease set proper height "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kNegativeOutermostHeight =
    "Error: The selected outermost line must not have negative height.\nPlease set proper height "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kNoOuterLineForHeight =
    "Error: Selected line has height specified from next outer line but no outer lines found.\nPlease set proper "
    "height mode _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kUndefinedHeight = "Error: Selected line has undefined height.\nPlease set height _UsingLineInfoDlg_.";
constexpr const char* kOutsideBoundaryLine =
    "Error: The selected line must be inside the boundary line (the line having the Boundary checkbox "
    "enabled).\nPlease revise the design.";
constexpr const char* kOutsideDashedLine =
    "Error: The selected line must be inside the outermost dashed line (created from other views).\nPlease revise "
    "the design.";

constexpr std::uint8_t kHeightFromNextOuterLine = 2;

// An outline brought in from another view (no linked copy of a line of this view).
bool IsProjectedOutline(CDrawingPrim* item) { return item->CopySourceIdent == -1 && item->Linked && item->Auxiliary; }

}  // namespace

// ---------------------------------------------------------------- heights (common expert)

bool CExpert::CheckPositiveHeightInTop() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  bool seen = false;
  for (CDrawingPrim* region : AcceptedRegions()) {
    // One region above 1e-10 settles the check; zero or negative heights only mark that a line was
    // seen. A view without accepted regions is not reported here.
    if (region->GetLineHeight() > 1e-10) return true;
    seen = true;
  }
  if (seen) ReportError(kNoPositiveHeight);
  return !HasError();
}

// Runs two passes: in the Top view the outermost line must have a positive height, and in every
// view each accepted line except the boundary line must have a height set. The second pass stops
// at the first line without one.
bool CExpert::CheckOutermostLineHeight() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const char* text = nullptr;
  if (FWorkingView->GetViewKind() == vTop) {
    CDrawingPrim* outermost = FWorkingView->GetOutermostVisibleRegion(OwnType());
    // An outermost line whose height is not set is left to the second pass, as zero and negative
    // say nothing about it.
    if (outermost != nullptr && IsValueSet(outermost->GetLineHeight())) {
      const double height = outermost->GetLineHeight();
      // Heights within 1e-10 of zero count as zero, so -1e-11 gets the zero message and -0.5 the
      // negative one.
      if (std::fabs(height) <= 1e-10)
        text = kZeroOutermostHeight;
      else if (height < -1e-10)
        text = kNegativeOutermostHeight;
      if (text != nullptr) AddErrorPrimitive(outermost);
    }
  }
  for (CDrawingPrim* region : AcceptedRegions()) {
    // The boundary line only bounds the others: it has no height of its own to ask for.
    if (region->IsBoundary() || IsValueSet(region->GetLineHeight())) continue;
    // In this mode the height is taken from the next outer line, so a missing value is explained
    // by the missing outer line and not by a forgotten entry.
    text = region->GetHeightMode() == kHeightFromNextOuterLine ? kNoOuterLineForHeight : kUndefinedHeight;
    AddErrorPrimitive(region);
    break;
  }
  if (text != nullptr) ReportError(text);
  return !HasError();
}

// ---------------------------------------------------------------- the 3D expert

void C3DExpert::RegisterDesignChecks() {
  CExpert::RegisterDesignChecks();
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &C3DExpert::CheckView3D), ecError, 0, true);
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckPositiveHeightInTop), ecError, 0, false);
}

void C3DExpert::RegisterLineChecks() {
  // The method is virtual, so the member pointer still reaches the override of a machine kind that
  // replaces it.
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckOutermostLineHeight), ecError, 0, true);
  CExpert::RegisterLineChecks();
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &C3DExpert::CheckInsideBoundaryLine), ecError, 0, true);
}

// Adds no test of its own, but an error already pending still makes the answer false.
bool C3DExpert::CheckView3D() { return !HasError(); }

// Fails when an accepted line is not enclosed by the outline that applies in the current view. The
// message names the boundary line, or the dashed outline if there is no boundary line or the
// boundary line itself is at fault.
bool C3DExpert::CheckInsideBoundaryLine() {
  const std::uint8_t view = FWorkingView->GetViewKind();
  const std::uint8_t type = OwnType();
  CDrawingPrim* boundary = FWorkingView->FindMarkedRegion(type);
  bool dashedText = boundary == nullptr;
  // Evaluated only when the error is reported, so a change of dashedText made during the search
  // still selects the message.
  auto text = [&dashedText] { return dashedText ? kOutsideDashedLine : kOutsideBoundaryLine; };
  if (view == vTop) return true;
  if (view == vBottom) {
    for (CDrawingPrim* region : AcceptedRegions()) {
      // Having any outer region is enough here. The first line without one is reported alone and
      // ends the check.
      if (FWorkingView->GetOuterRegionOf(region) != nullptr) continue;
      if (region == boundary) dashedText = true;
      ReportError(text(), region);
      return false;
    }
    return true;
  }
  // The side views: the profile the other views project, built into a scratch view.
  CCollectionDrawingContainer* collection = FUseWorkingCopy && FWorkingCopy != nullptr ? FWorkingCopy : FDesign;
  if (collection == nullptr) return true;
  // The scratch container and its regions are destroyed on return, so errors must refer to the
  // origin in the working view and never to a region of the scratch view.
  std::unique_ptr<CDrawingContainer> scratch(collection->NewContainer(nullptr));
  auto* built = dynamic_cast<CMachineDrawingContainer*>(scratch.get());
  if (built == nullptr) return true;
  built->Init(collection);
  built->ViewKind = view;
  BuildViewProfileRegions(collection, view, true, true, built, false);
  CDrawingPrim* projected = nullptr;
  const int count = built->GetRegionCount(type);
  // The first projected outline found serves as the limit for all lines. If there is none, the
  // first accepted region without an outer one fails the check.
  for (int i = 0; i < count && projected == nullptr; ++i)
    if (IsProjectedOutline(built->GetRegion(type, i))) projected = built->GetRegion(type, i);
  bool failed = false;
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = built->GetRegion(type, i);
    // A region already enclosed by another needs no test of its own; only the outermost accepted
    // ones are compared with the projected outline.
    if (!AcceptsItem(region) || built->GetOuterRegionOf(region) != nullptr) continue;
    CDrawingPrim* origin = FWorkingView->GetCopyPrimOrigin(region);
    if (projected == nullptr) {
      if (origin == boundary && origin != nullptr) dashedText = true;
      if (origin != nullptr) AddErrorPrimitive(origin);
      failed = true;
      break;
    }
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      auto* line = dynamic_cast<CGraphic*>(region->GetItem(m));
      if (line == nullptr) continue;
      T2DPoint crossing;
      const std::uint8_t position = PrimitivePositionToRegion(line, projected, crossing);
      // Lying apart from the outline or crossing it is a failure; other positions are accepted.
      // One failing member condemns its region, and the search goes on with the next region, so
      // the error can name several lines.
      if (position != rpApart && position != rpSeveralCrossings && position != rpOneCrossing) continue;
      if (origin == boundary && origin != nullptr) dashedText = true;
      if (origin != nullptr) AddErrorPrimitive(origin);
      // A line lying wholly apart has no crossing to show, so a point is added only for the
      // crossing cases.
      if (position != rpApart) AddErrorPoint(crossing);
      failed = true;
      break;
    }
  }
  if (failed) ReportError(text());
  return !HasError();
}
