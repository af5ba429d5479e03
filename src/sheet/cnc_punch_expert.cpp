/*
 * Checks a sheet design for the CNC punch by asking, line by line, which catalogue tool would make
 * it. RegisterDesignChecks binds each check to the modes it runs in. PrepareRun gathers the convex
 * arcs that IsArcSizeChecked looks up and FinishRun drops them, so that set has meaning only
 * between the two. CheckLinesLargeEnough and CheckToolAvailable each pass a step to the shared
 * walk EveryMemberPasses and split the lines between them: the first judges lines that have a
 * tool, the second reports lines that have none.
 */
#include "sheet/cnc_punch_expert.h"

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/straight.h"
#include "experts/expert_services.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punching_info.h"

namespace {

constexpr const char* kConvexCurves =
    "Convex curves are time-consuming on this machine.\nConsider lowering your cost by chamfering corners instead.";
// The first %s takes the word "diameter" or "length", the second the size to reach as text; both
// size checks pass them in this order.
constexpr const char* kTooSmall =
    "Error: Selected line is too small to be machined.\nPlease revise the design by enlarging %s to %s.";
constexpr const char* kNotPunchable =
    "Error: Selected line cannot be CNC punched.\nPlease convert it into arcs and straights.";
constexpr const char* kMillInstead =
    "Specified material thickness (%s) can be punched but it is recommended to change to Mill 3-Axis CNC for "
    "improved machining of thick materials.";
constexpr const char* kMaterialNotCompatible =
    "Material type selected (%s) is not compatible.\nConsider selecting another material _UsingMaterialDlg_";

// The plastics: the raw-material class a fabricator machine must admit by property 48.
constexpr std::uint8_t kPlasticClass = 2;
// Punch sizes are compared with the single-precision 1e-4.
const double kPunchSizeTolerance = static_cast<double>(1e-4f);

bool IsCurve(CDrawingPrim* item) { return dynamic_cast<CCircular*>(item) != nullptr; }
bool IsStraight(CDrawingPrim* item) { return dynamic_cast<CStraight*>(item) != nullptr; }

}  // namespace

// The cast gives null for a machine that is not a CCNCPunch. The assertion catches that here
// because the other methods dereference FCNCPunch untested.
CCNCPunchExpert::CCNCPunchExpert(CMachineTool& machine)
    : CBasicPunchExpert(machine), FCNCPunch(dynamic_cast<CCNCPunch*>(&machine)) {
  ZASSERT_TEXT(FCNCPunch != nullptr, "_cios( CCNCPunch, Owner )");
}

void CCNCPunchExpert::RegisterDesignChecks() {
  auto* self = static_cast<CExpert*>(this);
  auto* sheet = static_cast<CSheetExpert*>(this);
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(self, &CExpert::CheckSplines), ecError, 0, true);
  CBasicPunchExpert::RegisterDesignChecks();
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CCNCPunchExpert::AdviseConvexCurves), ecPlanWarning, 0,
           false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(sheet, &CSheetExpert::CheckSharpCorners), ecError, 0, false);
  AddCheck(elDesign, NormalPriceAnd3DModes,
           CheckMethod(static_cast<CBasicPunchExpert*>(this), &CBasicPunchExpert::CheckPartThicknessSpecified), ecError, 0,
           false);
  // The same advice is registered twice because its category depends on the mode: a plan warning
  // in the normal and price modes, a plain warning in an analysis.
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(sheet, &CSheetExpert::AdviseSeveralDesigns), ecPlanWarning, 0,
           false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(sheet, &CSheetExpert::AdviseSeveralDesigns), ecWarning, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CCNCPunchExpert::CheckLinesLargeEnough), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CCNCPunchExpert::CheckToolAvailable), ecError, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CCNCPunchExpert::AdviseMillForThickMaterial), ecWarning, 0, false);
}

void CCNCPunchExpert::PrepareRun() {
  CBasicPunchExpert::PrepareRun();
  // The set holds bare pointers, so it is emptied before it is filled: arcs left by a run that
  // never reached FinishRun would otherwise still be found.
  FConvexArcs.clear();
  for (CDrawingPrim* region : SheetRegions()) {
    TListT<CArc>* concave = nullptr;
    TListT<CArc>* convex = nullptr;
    CollectInnerOuterArcs(region, concave, convex);
    // The lists come back through raw pointers that may stay null. The unique_ptrs take them over,
    // so both are freed at the end of each pass, even if the insertion below throws.
    std::unique_ptr<TListT<CArc>> ownConcave(concave), ownConvex(convex);
    if (convex != nullptr)
      for (int i = 0; i < convex->GetCount(); ++i) FConvexArcs.insert(convex->GetItem(i));
  }
}

void CCNCPunchExpert::FinishRun() {
  FConvexArcs.clear();
  CBasicPunchExpert::FinishRun();
}

// After FinishRun the set is empty and every arc answers true.
bool CCNCPunchExpert::IsArcSizeChecked(CArc* arc) { return FConvexArcs.count(arc) == 0; }

void CCNCPunchExpert::GetGeneralToleranceName(AnsiString& text) { text = "tolerance of punch placement"; }

bool CCNCPunchExpert::CheckMaterialCompatibility() {
  TRawMaterial* material = FMachineTool->GetOwner().GetRawMaterial();
  // Without a material the other material checks ask for one.
  if (material == nullptr || material->Class != kPlasticClass) return true;
  // A bound fabricator machine decides by its own property. Without one the largest value counts,
  // so a single machine with 1 among others with 0 is enough to admit the plastic.
  std::int32_t allowed = 0;
  if (IMachineProperties* bound = FMachineTool->AnyMachineProperties())
    allowed = bound->GetIntProperty(kPlasticsAllowedProperty, true);
  else
    allowed = static_cast<std::int32_t>(FMachineTool->GetPropertiesManager().GetMaxValue(kPlasticsAllowedProperty, false));
  if (allowed == 1) return true;
  SetManualCorrection(kMaterialCommand, true, AnsiString());
  ReportError(FormatExpertText(kMaterialNotCompatible, {material->Name}));
  return !HasError();
}

// Collects the arcs again from FOuterRegions instead of reading FConvexArcs, which covers the
// regions of SheetRegions and keeps no order.
bool CCNCPunchExpert::AdviseConvexCurves() {
  std::vector<CArc*> convexArcs;
  for (CDrawingPrim* region : FOuterRegions) {
    TListT<CArc>* concave = nullptr;
    TListT<CArc>* convex = nullptr;
    CollectInnerOuterArcs(region, concave, convex);
    std::unique_ptr<TListT<CArc>> ownConcave(concave), ownConvex(convex);
    if (convex != nullptr)
      for (int i = 0; i < convex->GetCount(); ++i) convexArcs.push_back(convex->GetItem(i));
  }
  if (convexArcs.empty()) return true;
  // One report carries all the arcs, so they are attached before the text is issued: four rounded
  // corners give one notice, not four.
  BeginNextReport();
  for (CArc* arc : convexArcs) AddErrorPrimitive(arc);
  ReportError(kConvexCurves);
  return !HasError();
}

bool CCNCPunchExpert::CheckLinesLargeEnough() {
  IMachineProperties* bound = FMachineTool->AnyMachineProperties();
  // Without a fabricator machine there are no punchable sizes to compare with.
  if (bound == nullptr) return true;
  const auto passes = [&](CDrawingPrim* member, const TCNCPunchPrimitiveInfo& info) {
    // A line without a tool is left to CheckToolAvailable, which keeps it from being reported by
    // both checks.
    if (info.Tool == nullptr) return true;
    AnsiString word;
    double target = 0.0;
    if (auto* curve = dynamic_cast<CCircular*>(member)) {
      const double smallest = bound->GetFloatProperty(kSmallestPunchRadiusProperty, true);
      // The tolerance favours the design: with a smallest radius of 1.5 mm an arc fails only below
      // 1.4999 mm.
      if (!(smallest - kPunchSizeTolerance > curve->Radius)) return true;
      word = "diameter";
      // The property is a radius but the message speaks of a diameter, so 1.5 mm is shown as 3 mm.
      target = 2.0 * smallest;
    } else if (IsStraight(member)) {
      const double shortest = bound->GetFloatProperty(kShortestPunchStraightProperty, true);
      if (member->GetLength() >= shortest - kPunchSizeTolerance) return true;
      word = "length";
      target = shortest;
    } else {
      return true;
    }
    BeginNextReport();
    ReportError(FormatExpertText(kTooSmall, {word, FormatLengthInDisplayUnitsDefault(target)}), member);
    return false;
  };
  return EveryMemberPasses(passes);
}

// The catalogue is requested before the walk, so a missing one raises its error even when the part
// has no line to check.
bool CCNCPunchExpert::CheckToolAvailable() {
  CCNCPunchToolsLibrary& tools = FCNCPunch->RequireToolsLibrary();
  const auto punched = [&](CDrawingPrim* member, const TCNCPunchPrimitiveInfo& info) {
    if (info.Tool != nullptr) return true;
    BeginNextReport();
    // Such a line has no size that could be enlarged, so it gets the advice to convert it. This
    // test must stay ahead of the size branches, whose else takes whatever is not a curve for a
    // straight.
    if (!IsCurve(member) && !IsStraight(member)) {
      ReportError(kNotPunchable, member);
      return false;
    }
    AnsiString word = "diameter";
    double inches = 0.0;
    if (IsCurve(member)) {
      // X of a round tool is already its diameter, in inches, so it is not doubled as the radius
      // is in CheckLinesLargeEnough.
      inches = tools.RequireSmallestRoundTool()->X;
    } else {
      word = "length";
      TCNCPunchTool* smallest = tools.FindSmallestRectTool(member->GetLength());
      // A catalogue without rectangular tools shaves no edge at all.
      if (smallest == nullptr)
        RaiseDataInvalid(AnsiString("The price file's table \"") + kCNCPunchToolsTable +
                         "\" holds no rectangular tool: the CNC punch cannot shave straight edges. Please "
                         "choose Order | Update Price File.");
      // Y is the tool's short side, which the search matched against the line's length. For a 4 mm
      // straight and a narrowest sufficient tool 0.25 inch wide, the message asks for 6.35 mm.
      inches = smallest->Y;
    }
    const double target = RoundTo(InchToMm(inches), 4);
    ReportError(FormatExpertText(kTooSmall, {word, FormatLengthInDisplayUnitsDefault(target)}), member);
    return false;
  };
  return EveryMemberPasses(punched);
}

// The step does the reporting, and its false ends the whole walk, so a second faulty line shows up
// only once the first is corrected. With no regions or no members the answer is true.
bool CCNCPunchExpert::EveryMemberPasses(
    const std::function<bool(CDrawingPrim*, const TCNCPunchPrimitiveInfo&)>& step) {
  // Built once before the walk, because every member's punching is worked out against the same
  // outer regions.
  TListT<CDrawingPrim> outer(false, true);
  for (CDrawingPrim* region : FOuterRegions) outer.Add(region);
  for (CDrawingPrim* region : SheetRegions()) {
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      CDrawingPrim* member = region->GetItem(m);
      // A fresh record for each member keeps the previous line's tool from being taken for this
      // one's.
      TCNCPunchPrimitiveInfo info;
      GetCNCPunchPrimitiveInfo(*FCNCPunch, member, false, info, &outer, false);
      if (!step(member, info)) return false;
    }
  }
  return true;
}

bool CCNCPunchExpert::AdviseMillForThickMaterial() {
  // The constant is in inches and the part thickness in mm. A constant of 0.25 gives a limit of
  // 6.35 mm: a 6.35 mm sheet passes, an 8 mm sheet gets the advice.
  const double limit = InchToMm(FMachineTool->GetRealConstant("MaxHeightToAdviseMillingInstead"));
  const double thickness = GetSheetMachine().GetPartThickness();
  if (limit + kPunchSizeTolerance >= thickness) return true;
  BeginNextReport();
  ReportError(FormatExpertText(kMillInstead, {FormatLengthInDisplayUnitsDefault(thickness)}));
  return !HasError();
}
