/*
 * Checks a vacuum-molding job for three machines: the forming run, the mold milled for it, and the
 * die cutter that trims the formed part. Each expert registers its checks by mode, and a check
 * reports errors and returns whether the job is still free of them. The forming checks compare
 * extents, wall angles, radii and heights with limits, and the last one can add a missing trim
 * line to the design after asking the user. The mold's expert poses as the shop's mill while
 * inherited milling checks run.
 */
#include "forming/vacuum_mold_expert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/job_commands.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "mill/cut_tool_library.h"
#include "mill/mill.h"
#include "mill/milling_expert.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinAngleRise = 0.03490658503988659;    // 2 degrees
constexpr double kDepthAngleRise = 0.06981317007977318;  // 4 degrees over the whole depth
// The property of the die cutter's run: the least distance of the trim line from the mold's
// outline, also the allowance of the trim line drawn for the user.
constexpr int kTrimAllowanceProperty = 5;

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }
AnsiString Size(double length, double width) { return Length(length) + " x " + Length(width); }
AnsiString Angle(double radians) { return FormatAngleInCurrentUnits(radians); }
AnsiString Count(std::int32_t n) { return std::to_string(n); }
// Up to six significant digits without trailing zeros: 0.5 prints as 0.5 and 3.0 as 3. The 32
// characters are more than this format can need.
AnsiString PlainNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

CMachineDrawingContainer* TopOfDesign(IMachineOwner& owner) {
  CCollectionDrawingContainer* design = owner.GetDesign();
  if (design == nullptr || design->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0));
}

// The regions of a machine in a view with at least one line.
std::vector<CDrawingPrim*> RegionsOf(CMachineDrawingContainer* view, std::uint8_t type) {
  std::vector<CDrawingPrim*> regions;
  if (view == nullptr) return regions;
  const int count = view->GetRegionCount(type);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = view->GetRegion(type, i)) regions.push_back(region);
  return regions;
}

// A region's circles and arcs: the region itself when it is one, else its members.
std::vector<CCircular*> CurvesOf(CDrawingPrim* region) {
  std::vector<CCircular*> curves;
  // The exact type is compared, so a class derived from CCircle or CArc is not taken, and nor is a
  // straight line. That is what makes the static cast valid. A group nested in the region is not
  // entered, since its own type matches neither.
  auto take = [&curves](CDrawingPrim* item) {
    if (item != nullptr && (typeid(*item) == typeid(CCircle) || typeid(*item) == typeid(CArc)))
      curves.push_back(static_cast<CCircular*>(item));
  };
  if (dynamic_cast<CGroup*>(region) == nullptr) {
    take(region);
    return curves;
  }
  for (int i = 0; i < region->GetItemsCount(); ++i) take(region->GetItem(i));
  return curves;
}

// The circle a region is made of alone; null for any other outline.
CCircle* OnlyCircleOf(CDrawingPrim* region) {
  if (auto* circle = dynamic_cast<CCircle*>(region)) return circle;
  if (dynamic_cast<CGroup*>(region) != nullptr && region->GetItemsCount() == 1)
    return dynamic_cast<CCircle*>(region->GetItem(0));
  return nullptr;
}

// In radians. A region without vacuum-mold parameters counts as having an upright wall, pi / 2 or
// 90 degrees.
double SideAngleOf(CDrawingPrim* region) {
  auto* params = dynamic_cast<CVacMoldParams*>(region->GetMachineParams());
  return params != nullptr ? params->FNearSide.SideWallAngle : kPi / 2;
}

// Property 5 of the die cutter's first fabricator machine; false when the fabricators have none
// (the price then says that the process is not offered).
bool TrimAllowance(IMachineOwner& owner, double& allowance) {
  IFabricatorRecords* records = owner.GetFabricatorRecords();
  std::vector<IMachineProperties*> machines;
  if (records != nullptr) records->GetMachinesOfTypeID(kVacMoldDieCutRunMTI, machines);
  // Null entries are dropped before the list is tested, so the first remaining machine decides the
  // allowance even if others offer a smaller one. On false the caller's value is left untouched.
  machines.erase(std::remove(machines.begin(), machines.end(), nullptr), machines.end());
  if (machines.empty()) return false;
  allowance = machines.front()->GetFloatProperty(kTrimAllowanceProperty, false);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the automatic trim line

CDrawingPrim* AddAutomaticTrimLine(IMachineOwner& owner, CDrawingPrim* outermost, double allowance) {
  auto* view = outermost != nullptr ? dynamic_cast<CMachineDrawingContainer*>(outermost->GetParent()) : nullptr;
  if (view == nullptr) {
    if (auto* group = dynamic_cast<CGroup*>(outermost)) view = dynamic_cast<CMachineDrawingContainer*>(group->GetView());
  }
  if (view == nullptr) return nullptr;
  // A line brought in from another view stands for the line it was copied from there: the trim
  // line follows that line's shape, the copy may be out of date.
  CDrawingPrim* shape = outermost;
  if (IsImportedCopy(outermost))
    if (auto* source = dynamic_cast<CDrawingPrim*>(view->FindItemInOppositeView(outermost->CopySourceIdent)))
      shape = source;
  std::vector<CGraphic*> lines;
  view->StartUndoTransaction();
  // Each added line is recorded for undo at once and collected for the group made below; a line
  // that could not be created is left out of both.
  auto record = [&](CGraphic* line) {
    if (line == nullptr) return;
    view->UndoRecordObjAdded(line, false);
    lines.push_back(line);
  };
  if (CCircle* circle = OnlyCircleOf(shape)) {
    // The outline offset outwards by the allowance is a circle again.
    record(view->AddCircleForMachine(mtVacMoldDieCut, true, circle->PositionX, circle->PositionY,
                                     circle->Radius + allowance));
  } else {
    // The box of the outline offset outwards by the allowance, grown by half of it again, its
    // corners rounded by that half: every side keeps the die cutter's distance from the mold.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    shape->GetBounds(minX, minY, maxX, maxY);
    // For a box from 0 to 100 by 0 to 50 and an allowance of 10, r is 5 and grow is 15, so the
    // trim box runs from -15 to 115 by -15 to 65. The first straight goes from x = -10 to x = 110.
    const double r = allowance / 2.0;
    const double grow = allowance + r;
    const double x0 = minX - grow, y0 = minY - grow, x1 = maxX + grow, y1 = maxY + grow;
    // The pieces run round the box in one direction, each starting where the last one ended: this
    // straight ends at (x1 - r, y0), and the arc about (x1 - r, y0 + r) starts there at -90
    // degrees and sweeps 90 to (x1, y0 + r). Moving one end point means moving its neighbour's
    // too.
    record(view->AddStraightForMachine(mtVacMoldDieCut, true, x0 + r, y0, x1 - r, y0));
    // With a zero allowance the radius vanishes and the corners stay square, with no degenerate
    // arcs.
    if (r > 1e-9) record(view->AddArcForMachine(mtVacMoldDieCut, true, x1 - r, y0 + r, r, -kPi / 2, kPi / 2));
    record(view->AddStraightForMachine(mtVacMoldDieCut, true, x1, y0 + r, x1, y1 - r));
    if (r > 1e-9) record(view->AddArcForMachine(mtVacMoldDieCut, true, x1 - r, y1 - r, r, 0.0, kPi / 2));
    record(view->AddStraightForMachine(mtVacMoldDieCut, true, x1 - r, y1, x0 + r, y1));
    if (r > 1e-9) record(view->AddArcForMachine(mtVacMoldDieCut, true, x0 + r, y1 - r, r, kPi / 2, kPi / 2));
    record(view->AddStraightForMachine(mtVacMoldDieCut, true, x0, y1 - r, x0, y0 + r));
    if (r > 1e-9) record(view->AddArcForMachine(mtVacMoldDieCut, true, x0 + r, y0 + r, r, kPi, kPi / 2));
  }
  if (lines.empty()) return nullptr;
  CGroup* group = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  // The group itself needs the die cutter's type, because the checks below ask a region, not its
  // members, for its machine type.
  group->SetLineMachineTool(mtVacMoldDieCut);
  view->UndoRecordGroupAdded(group, false);
  CMachineTool* dieCut = owner.MachineToolByMTT(mtVacMoldDieCut);
  // The die cutter joins the part's machines only when its type is not in use yet, so drawing
  // another trim line does not add it twice.
  if (dieCut != nullptr && !owner.UsesMachineType(mtVacMoldDieCut)) owner.AddPartMachine(dieCut, -1, true);
  view->DrawingChanged();
  owner.MarkDesignModified();
  return group;
}

// ---------------------------------------------------------------- the forming run's expert

CVacMoldExpert::CVacMoldExpert(CMachineTool& machine) : C3DExpert(machine), FRun(dynamic_cast<CVacMoldRun*>(&machine)) {
  ZASSERT_TEXT(FRun != nullptr, "_cios( CVacMoldRun, MachineTool )");
}

void CVacMoldExpert::RegisterDesignChecks() {
  CExpert::RegisterDesignChecks();
  using TMethod = bool (CVacMoldExpert::*)();
  // Also3D decides the mode set a check is registered with; of these rows the negative-mold check
  // alone also runs in the 3D mode. The order of the rows is the order of registration, and the
  // trim line check, which may change the design, comes last.
  struct TRow {
    TMethod Method;
    bool Also3D;
  };
  static constexpr TRow rows[] = {
      {&CVacMoldExpert::CheckInnerRegionForNegative, true}, {&CVacMoldExpert::CheckSheetThickness, false},
      {&CVacMoldExpert::CheckCopiesAndFormedWall, false},   {&CVacMoldExpert::CheckDrawRatio, false},
      {&CVacMoldExpert::CheckSmallRadii, false},            {&CVacMoldExpert::CheckOutermostHighest, false},
      {&CVacMoldExpert::CheckLineHeights, false},           {&CVacMoldExpert::CheckTrimLinePresent, false},
  };
  for (const TRow& row : rows)
    AddCheck(elDesign, row.Also3D ? NormalPriceAnd3DModes : NormalAndPriceModes, CheckMethod(this, row.Method),
             ecError, 0, false);
}

void CVacMoldExpert::RegisterLineChecks() {
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CVacMoldExpert::CheckEdgeAngles), ecError, 0, true);
}

bool CVacMoldExpert::CheckBoundaryDimensions() {
  if (HasError()) return false;
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr) return true;
  double width = 0, length = 0, height = 0;
  FRun->GetExtents(width, length, height);
  const double p5 = properties->GetFloatProperty(5, false), p6 = properties->GetFloatProperty(6, false);
  const double p8 = properties->GetFloatProperty(8, false), p9 = properties->GetFloatProperty(9, false);
  const double p10 = properties->GetFloatProperty(10, false);
  const std::int32_t repeat = FRun->GetRepeatCount();
  if (repeat > 1) {
    const std::int32_t fit = CVacMoldRun::CountCopiesOnSheet(p8, p9, length, width);
    if (fit < repeat) {
      ReportError(FormatExpertText(kVacMoldTooManyCopies, {Count(repeat), Count(fit)}));
      return false;
    }
  }
  // A size is too large only when it exceeds both limits, and too small only when it is under
  // both. With limits of 600 and 900 a length of 800 passes and 950 fails. The tolerance of 1e-9
  // lets a size equal to a limit pass.
  auto above = [](double x, double a, double b) { return x > a + 1e-9 && x > b + 1e-9; };
  auto below = [](double x, double a, double b) { return x < a - 1e-9 && x < b - 1e-9; };
  if (above(length, p8, p9) || above(width, p8, p9)) {
    ReportError(FormatExpertText(kVacMoldPartTooLarge, {Size(length, width), Size(p8, p9)}));
    return false;
  }
  if (below(length, p5, p6) || below(width, p5, p6)) {
    ReportError(FormatExpertText(kVacMoldPartTooSmall, {Size(length, width), Size(p5, p6)}));
    return false;
  }
  if (height > p10 + 1e-9) {
    ReportError(FormatExpertText(kVacMoldPartTooHigh, {Length(height), Length(p10)}));
    return false;
  }
  return true;
}

// The outermost wall is judged by a fixed least angle and the inner walls by one that grows with
// their depth below the top of the part. The first wall that leans too little is reported and ends
// the check.
bool CVacMoldExpert::CheckEdgeAngles() {
  const std::vector<CDrawingPrim*> regions = RegionsOf(FWorkingView, mtVacMold);
  // A view without the mold's lines has no walls.
  if (regions.empty()) return !HasError();
  CDrawingPrim* outermost = FWorkingView->GetOutermostRegion(mtVacMold);
  ZASSERT_TEXT(outermost != nullptr, "MaxRegion != NULL");
  ZASSERT_TEXT(dynamic_cast<CVacMoldParams*>(outermost->GetMachineParams()) != nullptr,
               "_cios(CVacMoldParams, FirstPrimitive->MachineParams )");
  // This limit is in degrees while the regions hold radians, hence the conversions below. Until
  // the price file is loaded 92 is used, so a wall of 91 degrees is refused.
  const double minOuter = FRun->IsPriceFileLoaded() ? FRun->GetRealConstant("MinOuterWallAngle") : 92.0;
  if (SideAngleOf(outermost) * 180.0 / kPi < minOuter - 0.0001) {
    SetManualCorrection(kJobCommandChooseMachine, false, AnsiString());
    ReportError(FormatExpertText(kVacMoldOuterWallAngle, {Angle(minOuter * kPi / 180.0)}), outermost);
    return false;
  }
  double partHeight = FRun->GetPartHeight();
  // A height of nearly zero would be the divisor below; -1 keeps the quotient finite.
  if (partHeight < 0.0001) partHeight = -1.0;
  for (CDrawingPrim* region : regions) {
    if (region == outermost || dynamic_cast<CVacMoldParams*>(region->GetMachineParams()) == nullptr) continue;
    const double h = region->GetLineHeight();
    // The depth is 0 for a line at the top of the part and 1 for one at height 0. With a part
    // height of 50 and a line at 25 it is 0.5, so the least angle is 90 + 2 + 4 * 0.5 = 94
    // degrees.
    const double depth = (partHeight - h) / partHeight;
    const double least = kPi / 2 + kMinAngleRise + kDepthAngleRise * depth;
    if (SideAngleOf(region) < least - 1e-9) {
      SetManualCorrection(kJobCommandChooseMachine, false, AnsiString());
      ReportError(InnerWallAngleText(region, least), region);
      return false;
    }
  }
  return !HasError();
}

// Picks the message for an inner wall that leans too little. The cases are tried in order: no
// upper bound, an upper bound below the least angle, then whether a tool angle lies between the
// two. With 94 as the least and 100 as the largest, a tool of 95 degrees gives
// kVacMoldInnerWallAngle, while tools of 92 and 105 alone give kVacMoldInnerWallNoToolAngle.
AnsiString CVacMoldExpert::InnerWallAngleText(CDrawingPrim* region, double least) {
  // The wall the sheet is drawn down: the region's own step from the region around it.
  const AnsiString wall = Length(std::fabs(region->GetRelativeHeight()));
  // The mold is milled: its narrowest place and smallest corner bound the lean from above, and
  // only the side angles of the mill's tools can be cut.
  const double largest = LargestSideAngle(region);
  // A region too wide to be measured leaves the lean unbounded.
  if (largest >= 0.99 * kPi - 1e-6) return FormatExpertText(kVacMoldInnerWallLeast, {wall, Angle(least)});
  if (largest + 1e-9 < least)
    return FormatExpertText(kVacMoldInnerWallTooNarrow, {wall, Angle(least), Angle(largest)});
  std::vector<double> offered;
  if (CMill* mill = ShopMill(FMachineTool->GetOwner()))
    if (CCutToolLibrary* library = mill->GetCutToolLibrary()) offered = library->GetSideAngles();
  // An empty list counts as possible: with no mill or no tool library nothing is known against the
  // angle.
  const bool cut = offered.empty() || std::any_of(offered.begin(), offered.end(), [&](double angle) {
                     return angle >= least - 1e-9 && angle <= largest + 1e-9;
                   });
  return FormatExpertText(cut ? kVacMoldInnerWallAngle : kVacMoldInnerWallNoToolAngle,
                          {wall, Angle(least), Angle(largest)});
}

bool CVacMoldExpert::CheckInnerRegionForNegative() {
  if (FRun->FProcessType != kNegativeMolding) return !HasError();
  const std::vector<CDrawingPrim*> regions = RegionsOf(FWorkingView, mtVacMold);
  if (regions.size() == 1) ReportError(kVacMoldNoInnerRegion, regions.front());
  return !HasError();
}

bool CVacMoldExpert::CheckSheetThickness() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr) return !HasError();
  const double t = FRun->GetSheetThickness();
  const double thinnest = properties->GetFloatProperty(48, false);
  const double thickest = properties->GetFloatProperty(49, false);
  if (t < thinnest - 0.0001)
    ReportError(FormatExpertText(kVacMoldSheetTooThin, {Length(t), Length(thinnest)}));
  else if (t > thickest + 0.0001)
    ReportError(FormatExpertText(kVacMoldSheetTooThick, {Length(t), Length(thickest)}));
  return !HasError();
}

bool CVacMoldExpert::CheckCopiesAndFormedWall() {
  double length = 0, width = 0, wall = 0;
  std::int32_t copies = 0;
  // One failed call can mean two things, and the count tells them apart: with at least one copy
  // fitting, too many were asked for; with none, the formed wall is reported against the sheet's
  // thickness.
  if (FRun->FitCopiesOnRawSheet(length, width, &copies, true, wall)) return !HasError();
  if (copies >= 1)
    ReportError(FormatExpertText(kVacMoldTooManyCopies, {Count(FRun->GetRepeatCount()), Count(copies)}));
  else
    ReportError(FormatExpertText(kVacMoldFormedWall, {Length(wall), Length(FRun->GetSheetThickness())}));
  return !HasError();
}

// On a positive mold the depth is the whole height of the part; otherwise it is the step from the
// outermost line down to the lowest one. With the outermost line at 40 and the lowest at 10 it is
// 30. No outline gives 0, which the draw ratio check passes over.
double CVacMoldExpert::GetDrawDepth() {
  double width = 0, length = 0, height = 0;
  if (FRun->FProcessType == kPositiveMolding) {
    FRun->GetExtents(width, length, height);
    return height;
  }
  CMachineDrawingContainer* view = FWorkingView;
  CDrawingPrim* outermost = view != nullptr ? view->GetOutermostRegion(mtVacMold) : nullptr;
  if (outermost == nullptr) return 0.0;
  double lowest = outermost->GetLineHeight();
  for (CDrawingPrim* region : RegionsOf(view, mtVacMold)) lowest = std::min(lowest, region->GetLineHeight());
  return outermost->GetLineHeight() - lowest;
}

bool CVacMoldExpert::CheckDrawRatio() {
  double width = 0, length = 0, height = 0;
  FRun->GetExtents(width, length, height);
  const double narrow = std::min(length, width);
  const double depth = GetDrawDepth();
  // The shorter side is the divisor, so its test for zero has to come before the division. A depth
  // of 60 over a side of 100 gives 0.6, refused when FMaxDrawRatio is 0.5.
  if (depth > 0.0001 && narrow > 0.0 && depth / narrow > FRun->FMaxDrawRatio + 1e-9)
    ReportError(FormatExpertText(kVacMoldDrawRatio, {Length(depth), Length(narrow), PlainNumber(FRun->FMaxDrawRatio)}));
  return !HasError();
}

bool CVacMoldExpert::CheckSmallRadii() {
  double length = 0, width = 0, wall = 0;
  // Called for the wall thickness alone, so its result is ignored and no count is asked for. A
  // quarter of the wall is the smallest radius allowed: a wall of 2 gives 0.5.
  FRun->FitCopiesOnRawSheet(length, width, nullptr, true, wall);
  const double least = 0.25 * wall;
  std::vector<CCircular*> small;
  for (CDrawingPrim* region : RegionsOf(FWorkingView, mtVacMold))
    for (CCircular* curve : CurvesOf(region))
      if (curve->Radius < least) small.push_back(curve);
  for (CCircular* curve : small) {
    if (typeid(*curve) == typeid(CCircle))
      ReportError(FormatExpertText(kVacMoldSmallCircle, {Length(2 * curve->Radius), Length(2 * least)}), curve);
    else
      ReportError(FormatExpertText(kVacMoldSmallArc, {Length(curve->Radius), Length(least)}), curve);
  }
  return !HasError();
}

// On a negative mold the part height may not exceed the height of the outermost line. Without an
// outline the rim is -1, so even a part height of 0 is reported.
bool CVacMoldExpert::CheckOutermostHighest() {
  if (FRun->FProcessType != kNegativeMolding) return !HasError();
  CDrawingPrim* outermost = FWorkingView != nullptr ? FWorkingView->GetOutermostRegion(mtVacMold) : nullptr;
  const double rim = outermost != nullptr ? outermost->GetLineHeight() : -1.0;
  if (FRun->GetPartHeight() > rim + 1e-9) {
    SetManualCorrection(kJobCommandChooseMachine, false, AnsiString());
    ReportError(kVacMoldOuterNotHighest);
  }
  return !HasError();
}

bool CVacMoldExpert::CheckLineHeights() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  // Without properties the limit is 0 and the second test below cannot fail, since heights up to
  // 1e-9 have been caught by the first.
  const double lowest = properties != nullptr ? properties->GetFloatProperty(7, false) : 0.0;
  for (CDrawingPrim* region : RegionsOf(FWorkingView, mtVacMold)) {
    const double h = region->GetLineHeight();
    if (h <= 1e-9) {
      SetManualCorrection(kJobCommandChooseMachine, false, AnsiString());
      ReportError(kVacMoldZeroHeight, region);
      return false;
    }
    if (h < lowest - 1e-9) {
      SetManualCorrection(kJobCommandChooseMachine, false, AnsiString());
      ReportError(FormatExpertText(kVacMoldLineTooLow, {Length(h), Length(lowest)}), region);
      return false;
    }
  }
  return !HasError();
}

// Passes quietly when the die cutter is already in use, the design has no closed region, or its
// first one is a trim line. Otherwise it reports an error and, where a fabricator offers the
// process, asks whether to draw the line. A refusal or a failed drawing is recorded as a declined
// correction.
bool CVacMoldExpert::CheckTrimLinePresent() {
  IMachineOwner& owner = FMachineTool->GetOwner();
  if (owner.UsesMachineType(mtVacMoldDieCut)) return !HasError();
  // The trim line lives in the design only: a prepared copy has lost it.
  CMachineDrawingContainer* top = TopOfDesign(owner);
  CDrawingPrim* first = top != nullptr ? top->GetFirstClosedRegion() : nullptr;
  if (first == nullptr || first->GetLineMachineTool() == mtVacMoldDieCut) return !HasError();
  double allowance = 0.0;
  if (!TrimAllowance(owner, allowance)) {
    // No fabricator cuts the formed sheets: the process is not offered, nothing to draw.
    CMachineTool* dieCut = owner.MachineToolByMTT(mtVacMoldDieCut);
    const AnsiString name = dieCut != nullptr ? dieCut->GetName() : AnsiString("Vacuum Mold Die Cut");
    ReportError(FormatExpertText(kProcessNotSupportedFormat, {name}));
    return !HasError();
  }
  ReportError(kVacMoldNoTrimLine, first);
  GetExpertError()->Show(false);
  if (AskUser(kVacMoldNoTrimLine) != kAnswerYes) {
    SetCorrectionDeclined();
    return !HasError();
  }
  CDrawingPrim* added = nullptr;
  // The lambda writes to a local by reference, and that local is read directly after, so the call
  // has to finish the work before it returns. Null then means that no line was drawn.
  CorrectOnMainThread([&] {
    added = AddAutomaticTrimLine(owner, first, allowance);
    if (added == nullptr) return;
    if (auto* dieCut = dynamic_cast<CVacMoldDieCut*>(owner.MachineToolByMTT(mtVacMoldDieCut)))
      if (CFabricationMachine* run = dieCut->RunMachine()) run->ApplyLineStyles(top);
  });
  if (added == nullptr) {
    SetCorrectionDeclined();
    return !HasError();
  }
  FinishCorrection(true);
  return !HasError();
}

// ---------------------------------------------------------------- the mold's expert

CVacMoldToolExpert::CVacMoldToolExpert(CMachineTool& machine)
    : CMillingExpert(machine), FMoldTool(dynamic_cast<CVacMoldTool*>(&machine)) {
  ZASSERT_TEXT(FMoldTool != nullptr, "_cios( CVacMoldTool, MachineTool )");
}

void CVacMoldToolExpert::RegisterDesignChecks() {
  // The line checks registered by the common checks hold the milling expert's check of lines
  // inside holes and over empty space (its override of the common one).
  CExpert::RegisterDesignChecks();
}

// Starts from the 3D expert's line checks and adds four milling checks one by one; the milling
// expert's own registration is not called.
void CVacMoldToolExpert::RegisterLineChecks() {
  C3DExpert::RegisterLineChecks();
  const TExpertCheckMethod methods[] = {
      CheckMethod(static_cast<CMillingExpert*>(this), &CMillingExpert::CheckHeightsDifferFromOuter),
      CheckMethod(static_cast<CMillingExpert*>(this), &CMillingExpert::CheckSideEdgeAngles),
      CheckMethod(static_cast<CMillingExpert*>(this), &CMillingExpert::CheckNearEdges),
      CheckMethod(static_cast<CMillingExpert*>(this), &CMillingExpert::CheckHolesTangentToEdge),
  };
  for (const TExpertCheckMethod& method : methods) AddCheck(elDesign, NormalPriceAnd3DModes, method, ecError, 0, true);
}

// The size comes from the forming run held by the mold tool, while the limits, properties 7 and
// 10, are those of the mold's own machine. With no run or no properties the check passes.
bool CVacMoldToolExpert::CheckBoundaryDimensions() {
  if (HasError()) return false;
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr || FMoldTool->FRun == nullptr) return true;
  double width = 0, length = 0, height = 0;
  FMoldTool->FRun->GetExtents(width, length, height);
  const double highest = properties->GetFloatProperty(10, false);
  const double lowest = properties->GetFloatProperty(7, false);
  if (height > highest + 1e-9) ReportError(FormatExpertText(kVacMoldPartTooHigh, {Length(height), Length(highest)}));
  if (height < lowest - 1e-9) ReportError(FormatExpertText(kVacMoldPartTooLow, {Length(height), Length(lowest)}));
  return !HasError();
}

AnsiString CVacMoldToolExpert::GetLineMachineName() { return FMoldTool->GetListedName(); }

// Runs a check as if the expert belonged to the mill: both machine pointers are switched to it and
// put back afterwards. With no mill in the shop the check is skipped.
bool CVacMoldToolExpert::OnMill(const std::function<bool()>& check) {
  CMill* mill = ShopMill(FMoldTool->GetOwner());
  // A shop without a mill cannot mill the mold: the price says so.
  if (mill == nullptr) return !HasError();
  CMillLoan loan(*FMoldTool, *mill, kVacMoldToolMTI);
  // The restorer copies the old pointers before they are overwritten. It is declared after the
  // loan and so is destroyed first: the pointers are back before the loan ends, also when the
  // check throws.
  struct TRestore {
    CVacMoldToolExpert& Expert;
    CMachineTool* Machine;
    CMill* Mill;
    ~TRestore() {
      Expert.FMachineTool = Machine;
      Expert.FMillMachine = Mill;
    }
  } restore{*this, FMachineTool, FMillMachine};
  FMachineTool = mill;
  FMillMachine = mill;
  return check();
}

// The qualified name runs the milling expert's version. Without it the lambda would call this
// method again and never end. The same holds for the three wrappers below.
bool CVacMoldToolExpert::CheckHeightsDifferFromOuter() {
  return OnMill([this] { return CMillingExpert::CheckHeightsDifferFromOuter(); });
}
bool CVacMoldToolExpert::CheckSideEdgeAngles() {
  return OnMill([this] { return CMillingExpert::CheckSideEdgeAngles(); });
}
bool CVacMoldToolExpert::CheckNearEdges() {
  return OnMill([this] { return CMillingExpert::CheckNearEdges(); });
}
bool CVacMoldToolExpert::CheckHolesTangentToEdge() {
  return OnMill([this] { return CMillingExpert::CheckHolesTangentToEdge(); });
}

// ---------------------------------------------------------------- the die cutter's expert

CVacMoldDieCutExpert::CVacMoldDieCutExpert(CMachineTool& machine) : CExpert(machine) {}

void CVacMoldDieCutExpert::RegisterDesignChecks() {
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CVacMoldDieCutExpert::CheckCoveringMoldLine), ecError, 0,
           false);
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CVacMoldDieCutExpert::CheckEnclosesAllAndSingle),
           ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CVacMoldDieCutExpert::CheckDistanceToMold), ecError, 0,
           false);
}

// The first trim line alone is compared, with one mold region after another; the first match is
// reported with both lines and ends the check.
bool CVacMoldDieCutExpert::CheckCoveringMoldLine() {
  const std::vector<CDrawingPrim*> trims = RegionsOf(FWorkingView, mtVacMoldDieCut);
  if (trims.empty()) return !HasError();
  for (CDrawingPrim* mold : RegionsOf(FWorkingView, mtVacMold))
    if (CDrawingContainer::RegionsHaveSameOutline(trims.front(), mold)) {
      ReportErrorWithTwoPrims(kTrimLineCovers, trims.front(), mold);
      return false;
    }
  return !HasError();
}

bool CVacMoldDieCutExpert::CheckEnclosesAllAndSingle() {
  if (FWorkingView == nullptr) return !HasError();
  const std::vector<CDrawingPrim*> trims = RegionsOf(FWorkingView, mtVacMoldDieCut);
  // The first closed region has to be the trim line. If it belongs to another machine, an error is
  // raised when a trim line exists elsewhere in the view; a view with none, such as a prepared
  // copy that has lost its trim lines, passes.
  CDrawingPrim* first = FWorkingView->GetFirstClosedRegion();
  if (first != nullptr && first->GetLineMachineTool() != mtVacMoldDieCut) {
    if (!trims.empty()) ReportError(kTrimLineMustEnclose, trims.front());
    return !HasError();
  }
  std::unique_ptr<TListT<CDrawingPrim>> items(FWorkingView->GetTopLevelItems(true));
  if (items == nullptr) return !HasError();
  bool seen = false;
  for (int i = 0; i < items->GetCount(); ++i) {
    CDrawingPrim* item = (*items)[i];
    if (item == nullptr) continue;
    if (item->GetLineMachineTool() == mtVacMoldDieCut) {
      // A second trim line is reported at the later item, and ends the check.
      if (seen) {
        ReportError(kTrimLineOnlyOne, item);
        return false;
      }
      seen = true;
    }
    CDrawingPrim* outer = FWorkingView->GetOuterRegionOfAny(item);
    CDrawingPrim* inner = FWorkingView->GetInnerRegionOfAny(item);
    if (outer == nullptr || inner == nullptr) continue;
    if (inner->GetLineMachineTool() == mtVacMoldDieCut && item->GetLineMachineTool() != mtVacMoldDieCut &&
        item != first)
      ReportError(kTrimLineMustEnclose, inner);
    break;
  }
  return !HasError();
}

bool CVacMoldDieCutExpert::CheckDistanceToMold() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr || FWorkingView == nullptr) return !HasError();
  const double least = properties->GetFloatProperty(kTrimAllowanceProperty, false);
  // Copies brought in from another view and linked outlines are measured where they are drawn.
  CDrawingPrim* mold = FWorkingView->GetOutermostRegion(mtVacMold);
  if (!IsCheckableRegion(mold)) return !HasError();
  C2DAnalyzer analyzer;
  for (CDrawingPrim* trim : RegionsOf(FWorkingView, mtVacMoldDieCut)) {
    if (!IsCheckableRegion(trim)) continue;
    TPointPair pair;
    const float measured = analyzer.GetMinDistanceBetweenRegions(trim, mold, &pair);
    if (measured >= FLT_MAX) continue;
    // The distance is worked out again in double from the two points, since the float result is
    // coarser than the 1e-6 slack below: near 100, neighbouring floats lie about 7.6e-6 apart.
    // With a least distance of 10, a gap of 9.5 is reported at the first point of the pair.
    const double d = std::hypot(pair.First.x - pair.Second.x, pair.First.y - pair.Second.y);
    if (d < least - 1e-6) {
      ReportErrorAtPointWithTwoPrims(FormatExpertText(kTrimLineTooClose, {Length(least)}), trim, mold, pair.First.x,
                                     pair.First.y);
      return false;
    }
  }
  return !HasError();
}
