// The milling expert's checks of inside corners, of the errors the operation planner left on the
// regions, of the arcs a manual machine cannot cut and of round features slightly off the
// centre of a round part, with their two automatic corrections, and the line validation of the
// Mill 2D command.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/lists.h"
#include "foundation/unit_text.h"
#include "geometry/polygon.h"
#include "jobs/machine_facts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "mill/mill.h"
#include "mill/mill_services.h"
#include "mill/milling_expert.h"

namespace {

// Ends of members meet within this.
constexpr double kEndTolerance = 0.0001;
// How far from a straight angle a corner may be and still need no rounding: an arc meeting a
// line bends the contour over a stretch, two straights only at the point.
constexpr double kArcCornerTolerance = 0.165;
constexpr double kStraightCornerTolerance = 0.02;

bool IsCurved(CGraphic* line) {
  return line != nullptr && (dynamic_cast<CArc*>(line) != nullptr || dynamic_cast<CSpline*>(line) != nullptr);
}

// The line is one circle and nothing else: its circle.
CCircle* OnlyCircle(CDrawingPrim* line) {
  if (line == nullptr || line->GetItemsCount() != 1) return nullptr;
  return dynamic_cast<CCircle*>(line->GetItem(0));
}

// How far apart two boxes may be while a side of one still shares a stretch with a member of
// the other: the overlap tests match ends and points within 0.0001.
constexpr double kStretchBoxMargin = 0.01;

// The box of an item's members (the item itself for a single line) where each member's box
// holds it exactly: straights, arcs and circles with no turn or scale pending. False otherwise.
bool ExactMembersBox(CDrawingPrim* item, double box[4]) {
  const int n = item != nullptr ? item->GetItemsCount() : 0;
  if (n < 1) return false;
  for (int i = 0; i < n; ++i) {
    auto* member = dynamic_cast<CGraphic*>(item->GetItem(i));
    if (member == nullptr) return false;
    const std::type_info& type = typeid(*member);
    if (type != typeid(CStraight) && type != typeid(CArc) && type != typeid(CCircle)) return false;
    if (member->Angle != 0.0 || member->ScaleX != 1.0 || member->ScaleY != 1.0) return false;
    double b[4] = {};
    member->GetBounds(b[0], b[1], b[2], b[3]);
    if (i == 0) {
      std::copy(b, b + 4, box);
      continue;
    }
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
  }
  return true;
}

// Whether a side in the box may share a stretch with a member of the line: always unless both
// boxes are exact and further apart than the overlap tests reach.
bool MayShareStretch(bool sideBoxed, const double side[4], const CMillingExpert::TBoxedLine& line) {
  if (!sideBoxed || !line.Boxed) return true;
  const double m = kStretchBoxMargin;
  return side[0] <= line.Box[2] + m && line.Box[0] <= side[2] + m && side[1] <= line.Box[3] + m &&
         line.Box[1] <= side[3] + m;
}

bool SharesStretchWithMember(CDrawingPrim* side, CDrawingPrim* region) {
  if (side == nullptr || region == nullptr) return false;
  for (int i = 0; i < region->GetItemsCount(); ++i) {
    T2DPoint point;
    CDrawingPrim* member = region->GetItem(i);
    if (member != nullptr && PrimitivesOverlap(side, member, point)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- sharp corners

bool CMillingExpert::IsCornerFree(CDrawingPrim* line, CDrawingPrim* a, CDrawingPrim* b,
                                  const std::vector<TBoxedLine>& lines) {
  if (!AcceptsItem(line) || FWorkingView == nullptr) return false;
  CDrawingPrim* enclosing = FWorkingView->GetOuterRegionOf(line);
  if (enclosing != nullptr) {
    CDrawingPrim* around = FWorkingView->GetOuterRegionOf(enclosing);
    const double height = line->GetLineHeight();
    const bool examine = around == nullptr ||
                         (around->GetLineHeight() < enclosing->GetLineHeight() && around->GetLineHeight() < height) ||
                         FWorkingView->RegionsTouch(a, around) || FWorkingView->RegionsTouch(b, around);
    if (examine && (SharesStretchWithMember(a, enclosing) || SharesStretchWithMember(b, enclosing))) return false;
  }
  // Most regions lie far from the corner: their boxes tell so without comparing their members.
  double boxA[4] = {}, boxB[4] = {};
  const bool boxedA = ExactMembersBox(a, boxA), boxedB = ExactMembersBox(b, boxB);
  for (const TBoxedLine& other : lines) {
    const bool nearA = MayShareStretch(boxedA, boxA, other), nearB = MayShareStretch(boxedB, boxB, other);
    if (!nearA && !nearB) continue;
    if (other.Line == line || other.Line->GetLineHeight() > line->GetLineHeight() + 1e-9) continue;
    if ((nearA && SharesStretchWithMember(a, other.Line)) || (nearB && SharesStretchWithMember(b, other.Line)))
      return false;
  }
  return true;
}

bool CMillingExpert::CheckSharpCorners() {
  if (FWorkingView == nullptr) return !HasError();
  // The corners are checked against every region of the view: their boxes are found once.
  std::vector<TBoxedLine> lines;
  for (CDrawingPrim* other : MachineLines()) {
    TBoxedLine boxed;
    boxed.Line = other;
    boxed.Boxed = ExactMembersBox(other, boxed.Box);
    lines.push_back(boxed);
  }
  for (CDrawingPrim* line : CheckedLines()) {
    const int count = line->GetItemsCount();
    if (count < 2) continue;
    IMillRegionOperations* operations = MillOperationsOf(line->GetMachineParams());
    // Before planning, a region is machined from its inside unless it stands up.
    const bool inside = operations != nullptr ? operations->IsMachinedInside() : !line->IsRaised();
    T2DPoint corner{0.0, 0.0};
    for (int j = 0; j < count; ++j) {
      auto* member = dynamic_cast<CGraphic*>(line->GetItem(j));
      if (member == nullptr) continue;
      const T2DPoint start = CGraphic::GetEndPoint(member, 0);
      if (std::fabs(start.x - corner.x) > kEndTolerance || std::fabs(start.y - corner.y) > kEndTolerance)
        corner = start;
      else
        corner = CGraphic::GetEndPoint(member, 1);
      CGraphic* next = line->FindMemberAtPoint(j, corner);
      // A group that does not close has no corners to cut: its open end is reported as an open
      // line by the line checks, and nothing is asserted here.
      if (next == nullptr) break;
      if (!IsCornerFree(line, member, next, lines) && !line->IsBoundary()) continue;
      CGraphic* first = nullptr;
      CGraphic* second = nullptr;
      double angle = CornerAngleAtPoint(line, corner.x, corner.y, first, second);
      if (angle == DBL_MAX) break;
      if (!inside) angle = 2.0 * M_PI - angle;
      const double tolerance =
          first != nullptr && second != nullptr && (IsCurved(first) || IsCurved(second)) ? kArcCornerTolerance
                                                                                         : kStraightCornerTolerance;
      if (angle - M_PI + tolerance < 0.0) {
        ReportErrorAtPoint(
            FormatExpertText(kSharpCorner, {FormatLengthInCurrentUnits(kRecommendedCornerRadius, true)}), line,
            corner.x, corner.y);
        return false;
      }
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- machining-plan errors

bool CMillingExpert::CheckMachiningPlanErrors() {
  if (FWorkingView == nullptr) return !HasError();
  CUserCorrectionsManager& corrections = FMachineTool->GetCorrectionsManager();
  for (CDrawingPrim* line : MachineLines()) {
    IMillRegionOperations* operations = MillOperationsOf(line->GetMachineParams());
    if (operations == nullptr) continue;
    const AnsiString error = operations->GetPlannerError();
    if (error.empty()) continue;
    CDrawingPrim* userLine = UserLineOf(line);
    if (userLine == nullptr) userLine = line;
    for (int i = 0; i < operations->GetZoneCount(); ++i) {
      const TMillZone zone = operations->GetZone(i);
      if (zone.ToolStatus == kMillToolAssigned) continue;
      if (zone.ToolStatus == kMillNoToolOfSize) {
        // A size applied once is never offered again, so a correction cannot cycle.
        for (double diameter : zone.Candidates) {
          if (corrections.IsCorrected(userLine, diameter)) continue;
          SetAutoCorrection(kAutoCorrectCaption,
                            FormatExpertText(kHoleDiameterQuestion, {FormatLengthInDisplayUnitsDefault(diameter)}),
                            [this, diameter](TExpertError* shown) { return CorrectHoleDiameter(shown, diameter); });
          break;
        }
      }
      ReportError(error, line);
      return false;
    }
    // Every zone has its tool: the error concerns the primitives the planner named.
    std::vector<CDrawingPrim*> primitives;
    operations->GetPlannerErrorPrimitives(primitives);
    GetExpertError()->FErrorPrims.clear();
    for (CDrawingPrim* primitive : primitives) {
      if (primitive == nullptr || primitive->GetParent() == nullptr) continue;
      CDrawingPrim* outermost = primitive->GetOutermostGroup();
      AddErrorPrimitive(outermost != nullptr ? outermost : primitive);
    }
    ReportError(error);
    return false;
  }
  return !HasError();
}

CDrawingPrim* CMillingExpert::DesignItemOfError(TExpertError* error) {
  if (error == nullptr || error->GetErrorPrimsCount() != 1 || FDesign == nullptr) return nullptr;
  const TErrorPrimitive& record = error->GetErrorPrimRecord(0);
  if (record.View == 255 || record.View >= FDesign->GetCount()) return nullptr;
  CDrawingContainer* view = FDesign->GetContainer(record.View);
  return view != nullptr ? view->FindItemByIdent(record.ItemIdent) : nullptr;
}

void CMillingExpert::AfterDesignCorrection() {
  if (FEditor != nullptr) {
    if (CGroup* selection = FEditor->GetSelectionGroup()) selection->UpdateBounds(true);
    // The status bar and the numeric panel show the corrected line, not what it was.
    FEditor->SelectionModifiedLater();
  }
  FMachineTool->GetOwner().MarkDesignModified();
}

bool CMillingExpert::CorrectHoleDiameter(TExpertError* error, double diameter) {
  CorrectOnMainThread([&] {
    auto* circle = dynamic_cast<CCircle*>(DesignItemOfError(error));
    if (circle == nullptr) return;
    // A tapped hole keeps the diameter its thread needs.
    ITapCircleQuery* tapper = GetTapCircleQuery();
    if (tapper != nullptr && tapper->GetTapCircle(circle) != nullptr) return;
    if (std::fabs(diameter / 2.0 - circle->Radius) <= 1e-9) return;
    {
      const ScopedLineModification step(circle);
      circle->Radius = diameter / 2.0;
      circle->MarkChanged();
    }
    FMachineTool->GetCorrectionsManager().Add(circle, diameter);
    AfterDesignCorrection();
  });
  return true;
}

// ---------------------------------------------------------------- convex arcs

bool CMillingExpert::CheckConvexArcs() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (FMillMachine == nullptr || properties == nullptr || !FMillMachine->IsMilled()) return !HasError();
  const std::int32_t control = properties->GetIntProperty(kMillControlProperty, true);
  if (control != 0 && control != 1) return !HasError();
  if (control == 1 && properties->GetIntProperty(kMillConvexArcsProperty, true) != 0) return !HasError();
  bool found = false;
  for (CDrawingPrim* line : CheckedLines()) {
    if (dynamic_cast<CGroup*>(line) == nullptr) continue;
    TListT<CArc>* inner = nullptr;
    TListT<CArc>* outer = nullptr;
    const bool closed = CollectInnerOuterArcs(line, inner, outer);
    std::unique_ptr<TListT<CArc>> innerOwner(inner), outerOwner(outer);
    // A group that does not close is the open-line check's to report.
    if (!closed) continue;
    TListT<CArc>* wrong = line->IsRaised() ? outer : inner;
    for (int i = 0; wrong != nullptr && i < wrong->GetCount(); ++i) {
      AddErrorPrimitive((*wrong)[i]);
      found = true;
    }
  }
  if (found) ReportError(kConvexArcs);
  return !HasError();
}

// ---------------------------------------------------------------- centring

bool CMillingExpert::CheckCenterAlignment() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t view = FWorkingView->GetViewKind();
  if (view != vTop && view != vBottom) return !HasError();
  CDrawingPrim* bounding = FindPartOuterRegion(*FWorkingView, MillLineTypes());
  CCircle* outline = OnlyCircle(bounding);
  if (outline == nullptr) return !HasError();
  const T2DPoint centre{outline->PositionX, outline->PositionY};
  for (CDrawingPrim* line : CheckedLines()) {
    if (line == bounding) continue;
    CCircle* circle = OnlyCircle(line);
    if (circle == nullptr) continue;
    const double distance = std::hypot(centre.x - circle->PositionX, centre.y - circle->PositionY);
    if (distance > 1e-9 && distance <= circle->Radius + 1e-9) {
      SetAutoCorrection(kAutoCorrectCaption, AnsiString(),
                        [this, centre](TExpertError* shown) { return AlignToBoundingCenter(shown, centre); });
      ReportError(kNotCentred, line);
      return false;
    }
  }
  return !HasError();
}

bool CMillingExpert::AlignToBoundingCenter(TExpertError* error, const T2DPoint& centre) {
  CorrectOnMainThread([&] {
    auto* circle = dynamic_cast<CCircle*>(DesignItemOfError(error));
    if (circle == nullptr) return;
    // One undo step, as every other change of the design.
    {
      const ScopedLineModification step(circle);
      circle->PositionX = centre.x;
      circle->PositionY = centre.y;
      circle->MarkChanged();
    }
    AfterDesignCorrection();
  });
  return true;
}

// ---------------------------------------------------------------- Mill 2D

bool CMillingExpert::ValidateLinesFor2DMilling(CMachineDrawingContainer& drawing) {
  // The command checks the drawing itself, outside any validation run: a check of its own takes
  // the errors, so that a correction the user declines is recorded as in a run.
  std::unique_ptr<CExpertCheck> scratch = CreateCheck();
  struct TRestore {
    CMillingExpert& Expert;
    bool UsedCopy, Recorded;
    CMachineDrawingContainer *Working, *Design;
    CExpertCheck* Running;
    ~TRestore() {
      Expert.FUseWorkingCopy = UsedCopy;
      Expert.FDoNotRecordErrors = Recorded;
      Expert.FWorkingView = Working;
      Expert.FDesignView = Design;
      Expert.FRunningCheck = Running;
      Expert.FLastValidatorExpertError = nullptr;
    }
  } restore{*this, FUseWorkingCopy, FDoNotRecordErrors, FWorkingView, FDesignView, FRunningCheck};
  FUseWorkingCopy = false;
  FDoNotRecordErrors = false;
  FWorkingView = FDesignView = &drawing;
  FRunningCheck = scratch.get();
  FRunningCheckClass = ecError;
  using TMethod = bool (CExpert::*)();
  static constexpr TMethod kChecks[] = {&CExpert::CheckOverlappingMembers, &CExpert::CheckThreeLinesAtPoint,
                                        &CExpert::CheckGroupConsistency,   &CExpert::CheckTIntersections,
                                        &CExpert::CheckSelfCrossing,       &CExpert::CheckCoveringLines};
  bool again = true;
  while (again) {
    again = false;
    ResetError();
    scratch->ClearErrors();
    for (TMethod check : kChecks) {
      if (HasError()) break;
      (this->*check)();
      // A correction the user accepted changed the drawing: every check runs again on it.
      if (HasError() && GetExpertError()->FCorrected) {
        again = true;
        break;
      }
    }
  }
  if (!HasError()) CheckOpenLines();
  return !HasError();
}

// ---------------------------------------------------------------- region centre

void GetRegionCenter(CDrawingPrim* item, T2DPoint& centre) {
  centre = T2DPoint{0.0, 0.0};
  if (item == nullptr) return;
  CPolygon* polygon = item->GetPolygon();
  if (polygon != nullptr) {
    const T2DCoordDef centroid = polygon->GetCentroid();
    const double x = centroid.x, y = centroid.y;
    if (x != FLT_MAX && y != FLT_MAX && x != DBL_MAX && y != DBL_MAX && std::isfinite(x) && std::isfinite(y)) {
      centre = T2DPoint{x, y};
      return;
    }
  }
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  item->GetBounds(minX, minY, maxX, maxY);
  centre = T2DPoint{(minX + maxX) / 2.0, (minY + maxY) / 2.0};
}
