// The milling expert's registrations and the checks that concern the job as a whole.
#include "mill/milling_expert.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "machines/shape_chooser.h"
#include "mill/mill.h"
#include "mill/mill_services.h"

namespace {

// A part without a material has no thickness either: the material level tells the user so.
constexpr const char* kNoMaterial = "Error: Material thickness is not specified.\nPlease set thickness _UsingMaterialDlg_.";

// The placeholder receives the material's name, passed by CheckMaterialCompatibility.
constexpr const char* kMaterialTypeNotCompatibleText =
    "Material type selected (%s) is not compatible.\nConsider selecting another material _UsingMaterialDlg_";
// The first placeholder takes the measured dimension and the second the largest one allowed, so
// the argument list in CheckSideViewSize must keep that order.
constexpr const char* kDimensionTooLargeText =
    "One of the part boundary dimensions (%s) is too large.\nConsider revising your design so that the maximum "
    "dimension will be %s.";

// Lengths of the stock compare within this (stored thicknesses carry rounding of their own).
constexpr double kThicknessTolerance = 1e-9;

// A function-local static is built on first use, so the lock is ready even when families are
// installed during another file's static initialisation. It guards every access to
// InstalledFamilies.
std::mutex& FamiliesLock() {
  static std::mutex lock;
  return lock;
}
// Call this only while holding FamiliesLock, and don't keep the reference after releasing it:
// SetMillingCheckFamilies swaps the contents in place.
TMillingCheckFamilies& InstalledFamilies() {
  static TMillingCheckFamilies families;
  return families;
}

// The registrations' rows: a check with its modes, per-view flag and class.
struct TRow {
  TExpertCheckMethod Method;
  TExpertModes Modes;
  bool PerView;
  std::uint8_t Class;
};

}  // namespace

// Swaps the whole set under the lock and hands back the one that was installed before, so a caller
// can put it back later with a second call. Passing a default-constructed set empties every slot.
TMillingCheckFamilies SetMillingCheckFamilies(TMillingCheckFamilies families) {
  const std::lock_guard<std::mutex> guard(FamiliesLock());
  std::swap(InstalledFamilies(), families);
  return families;
}

// The pointer form of dynamic_cast gives null instead of throwing when the machine isn't a CMill.
// The checks below therefore test FMillMachine before using it, and without a mill they mostly
// pass or fall back to fixed values.
CMillingExpert::CMillingExpert(CMachineTool& machine)
    : C3DExpert(machine), FMillMachine(dynamic_cast<CMill*>(&machine)) {}

// ---------------------------------------------------------------- registrations

void CMillingExpert::RegisterSpecificationChecks() {
  // The base class registers first and unconditionally; the test that follows drops only the
  // milling rows when the machine has no specifications.
  C3DExpert::RegisterSpecificationChecks();
  if (!FMachineTool->FHasSpecifications) return;
  // The first two checks are members of CExpert, so CheckMethod is given the expert as that base
  // type to match their member pointers.
  auto* self = static_cast<CExpert*>(this);
  const TRow rows[] = {
      {CheckMethod(self, &CExpert::CheckSpecificationsSet), NormalAndPriceModes, false, ecError},
      {CheckMethod(self, &CExpert::CheckTolerancesAchievable), NormalAndPriceModes, false, ecError},
      {CheckMethod(this, &CMillingExpert::CheckSurfaceFinish), NormalAndPriceModes, false, ecError},
  };
  for (const TRow& row : rows) AddCheck(elSpecifications, row.Modes, row.Method, row.Class, 0, row.PerView);
}

void CMillingExpert::RegisterMachineSpecificChecks() {
  C3DExpert::RegisterMachineSpecificChecks();
  AddCheck(elMachineSpecific, NormalAndPriceModes, CheckMethod(this, &CMillingExpert::CheckSharpCorners), ecError, 0,
           true);
  // The planner's errors change with every assignment: never answered from an earlier run.
  CZOVExpertCheck* plan = AddCheck(elMachineSpecific, NormalAndPriceModes,
                                   CheckMethod(this, &CMillingExpert::CheckMachiningPlanErrors), ecError, 0, true);
  plan->FAlwaysRun = true;
}

void CMillingExpert::RegisterDesignChecks() {
  C3DExpert::RegisterDesignChecks();
  // Rows are added in the order they stand. A check that reads FWorkingView, such as
  // CheckSideViewSize, needs the per-view flag set; those that look at the job as a whole, such as
  // the two stock advices, leave it off. The advices carry the plan-warning class, and
  // CheckManualMachine has a class of its own so that its error isn't counted as a failed machine.
  const TRow rows[] = {
      {CheckMethod(this, &CMillingExpert::AdviseAllSurfacesCost), NormalAndPriceModes, false, ecPlanWarning},
      {CheckMethod(this, &CMillingExpert::AdviseSmallerStock), NormalAndPriceModes, false, ecPlanWarning},
      {CheckMethod(this, &CMillingExpert::CheckInsideUserBoundary), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(this, &CMillingExpert::CheckProtrusions), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(this, &CMillingExpert::CheckOtherViewIntersections), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(this, &CMillingExpert::CheckRecessWallAngles), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(this, &CMillingExpert::CheckHoleDepths), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(this, &CMillingExpert::CheckManualMachine), NormalAndPriceModes, false,
       ecErrorNotCountedAsFailedMachine},
      {CheckMethod(this, &CMillingExpert::CheckConvexArcs), NormalAndPriceModes, false, ecError},
      {CheckMethod(this, &CMillingExpert::CheckMachineSupported), NormalAndPriceModes, false, ecError},
      {CheckMethod(this, &CMillingExpert::CheckCenterAlignment), NormalPriceAnd3DModes, true, ecError},
      {CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckLinesAboveAccuracy), AnalyzeModes, true, ecWarning},
      {CheckMethod(this, &CMillingExpert::CheckSideViewSize), NormalAndPriceModes, true, ecError},
  };
  for (const TRow& row : rows) AddCheck(elDesign, row.Modes, row.Method, row.Class, 0, row.PerView);
}

void CMillingExpert::RegisterLineChecks() {
  // These checks go in at the same level as the design checks, elDesign, and share one set of
  // modes, one class and the per-view flag, so a plain list of methods is enough here in place of
  // TRow.
  C3DExpert::RegisterLineChecks();
  // The four virtual checks go through the expert's own table, so that a subclass's override
  // is what runs.
  const TExpertCheckMethod methods[] = {
      CheckMethod(this, &CMillingExpert::CheckHeightsDifferFromOuter),
      CheckMethod(this, &CMillingExpert::CheckSideEdgeAngles),
      CheckMethod(this, &CMillingExpert::CheckNearEdges),
      CheckMethod(this, &CMillingExpert::CheckFarEdges),
      CheckMethod(this, &CMillingExpert::CheckGrooves),
      CheckMethod(this, &CMillingExpert::CheckSingleUserBoundary),
      CheckMethod(this, &CMillingExpert::CheckHolesTangentToEdge),
      CheckMethod(this, &CMillingExpert::CheckUserBoundaryRules),
      CheckMethod(this, &CMillingExpert::CheckTangentToRecess),
  };
  for (const TExpertCheckMethod& method : methods) AddCheck(elDesign, NormalPriceAnd3DModes, method, ecError, 0, true);
}

// ---------------------------------------------------------------- the families' checks

bool CMillingExpert::RunFamilyCheck(const TMillingCheckFamilies::TCheck TMillingCheckFamilies::*slot) {
  // The slot is a pointer to a member of TMillingCheckFamilies, so one routine serves every
  // family. It copies the chosen function out under the lock and runs the copy afterwards.
  TMillingCheckFamilies::TCheck check;
  {
    // The lock covers only the copy. The mutex isn't recursive, so a family check that itself ran
    // another family check or installed a new set would deadlock if it were called with the lock
    // held. The copy also stays valid if the set is swapped while it runs.
    const std::lock_guard<std::mutex> guard(FamiliesLock());
    check = InstalledFamilies().*slot;
  }
  // An empty slot adds no error of its own, but the result still turns false when the expert
  // already holds one.
  if (!check) return !HasError();
  // The check gets the expert itself and tells its findings by reporting errors on it; the outcome
  // is then read from HasError, not from the call.
  check(*this);
  return !HasError();
}

// Each of these forwards names just its slot. The slot is looked up at the time of the call, so a
// set installed after registration still takes effect without registering the checks again.
bool CMillingExpert::CheckSideEdgeAngles() { return RunFamilyCheck(&TMillingCheckFamilies::SideEdgeAngles); }
bool CMillingExpert::CheckNearEdges() { return RunFamilyCheck(&TMillingCheckFamilies::NearEdges); }
bool CMillingExpert::CheckHolesTangentToEdge() { return RunFamilyCheck(&TMillingCheckFamilies::HolesTangentToEdge); }
bool CMillingExpert::CheckHeightsDifferFromOuter() {
  return RunFamilyCheck(&TMillingCheckFamilies::HeightsDifferFromOuter);
}
bool CMillingExpert::CheckFarEdges() { return RunFamilyCheck(&TMillingCheckFamilies::FarEdges); }
bool CMillingExpert::CheckGrooves() { return RunFamilyCheck(&TMillingCheckFamilies::Grooves); }
bool CMillingExpert::CheckRecessWallAngles() { return RunFamilyCheck(&TMillingCheckFamilies::RecessWallAngles); }
bool CMillingExpert::CheckSingleUserBoundary() { return RunFamilyCheck(&TMillingCheckFamilies::SingleUserBoundary); }
bool CMillingExpert::CheckUserBoundaryRules() { return RunFamilyCheck(&TMillingCheckFamilies::UserBoundaryRules); }
bool CMillingExpert::CheckTangentToRecess() { return RunFamilyCheck(&TMillingCheckFamilies::TangentToRecess); }
bool CMillingExpert::CheckInsideUserBoundary() { return RunFamilyCheck(&TMillingCheckFamilies::InsideUserBoundary); }
bool CMillingExpert::CheckProtrusions() { return RunFamilyCheck(&TMillingCheckFamilies::Protrusions); }
bool CMillingExpert::CheckOtherViewIntersections() {
  return RunFamilyCheck(&TMillingCheckFamilies::OtherViewIntersections);
}
bool CMillingExpert::CheckHoleDepths() { return RunFamilyCheck(&TMillingCheckFamilies::HoleDepths); }

// Unlike the other family checks, this one has a base version to fall back on: an empty slot runs
// the C3DExpert check instead of passing.
bool CMillingExpert::CheckLinesInsideInnerLines() {
  bool installed = false;
  {
    // This scope must close before RunFamilyCheck is called, because that routine takes the same
    // non-recursive mutex.
    const std::lock_guard<std::mutex> guard(FamiliesLock());
    installed = static_cast<bool>(InstalledFamilies().LinesInsideInnerLines);
  }
  if (!installed) return C3DExpert::CheckLinesInsideInnerLines();
  return RunFamilyCheck(&TMillingCheckFamilies::LinesInsideInnerLines);
}

// ---------------------------------------------------------------- what the checks share

std::vector<CDrawingPrim*> CMillingExpert::MachineLines() {
  // Collects the working view's regions of this expert's own type. The result is empty without a
  // working view, and the vector holds plain pointers that it doesn't own.
  std::vector<CDrawingPrim*> lines;
  if (FWorkingView == nullptr) return lines;
  const std::uint8_t type = OwnType();
  const int count = FWorkingView->GetRegionCount(type);
  // GetRegion may give null for an index, and such entries are skipped, so the vector can be
  // shorter than the count.
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* line = FWorkingView->GetRegion(type, i)) lines.push_back(line);
  return lines;
}

std::vector<std::uint8_t> CMillingExpert::MillLineTypes() {
  // A real mill answers for itself; the fixed list of three types serves when the machine isn't a
  // CMill.
  if (FMillMachine != nullptr) return FMillMachine->GetMachineToolTypes();
  return {static_cast<std::uint8_t>(mtMill), static_cast<std::uint8_t>(mtVacMold),
          static_cast<std::uint8_t>(mtInjectionMolding)};
}

// Without a mill this is false, so the specification checks aren't skipped on that ground.
bool CMillingExpert::InExpertMode() { return FMillMachine != nullptr && FMillMachine->GetExpertMode(); }

// ---------------------------------------------------------------- specifications

void CMillingExpert::GetGeneralToleranceName(AnsiString& text) { text = "tolerance within one face"; }
// This name and the general one fill the first placeholder of kToleranceNotAchievable; the
// formatted length follows it.
void CMillingExpert::GetFaceChangeToleranceName(AnsiString& text) { text = "tolerance of repositioning to a new face"; }

// Compares what the machine's properties give, after the machine's own adjustment, with the
// accuracy asked for. A larger figure is coarser and fails: 0.05 against a demanded 0.02 is
// reported, while 0.02 against 0.02 passes thanks to the 1e-9 allowance. The face-change tolerance
// is tested only if the general one holds, so at most one of the two is reported per run.
bool CMillingExpert::CheckTolerancesAchievable() {
  if (InExpertMode()) return true;
  // Specifications run before the material level: a part without a material is told so there,
  // as a material error the user can correct, not stopped here.
  if (FMachineTool->GetRawMaterial() == nullptr) return true;
  // A null machine leaves properties null as well, so the single test on properties also protects
  // the later uses of machine.
  CFabricationMachine* machine = FabricationMachine();
  IMachineProperties* properties = machine != nullptr ? machine->AnyMachineProperties() : nullptr;
  if (properties == nullptr || HasError()) return !HasError();
  AnsiString name;
  double general = properties->GetFloatProperty(kMillToleranceProperty, true);
  machine->AdjustAccuracyValue(general);
  if (general - 1e-9 > machine->FAccuracy) {
    GetGeneralToleranceName(name);
    ReportError(FormatExpertText(kToleranceNotAchievable, {name, FormatLengthInDisplayUnitsDefault(general)}));
    return false;
  }
  double positional = properties->GetFloatProperty(kMillPositionalAccuracyProperty, true);
  machine->AdjustRemountAccuracyValue(positional);
  if (positional - 1e-9 > machine->FFaceChangeAccuracy) {
    GetFaceChangeToleranceName(name);
    ReportError(FormatExpertText(kToleranceNotAchievable, {name, FormatLengthInDisplayUnitsDefault(positional)}));
  }
  return !HasError();
}

bool CMillingExpert::CheckSurfaceFinish() {
  if (InExpertMode() || HasError() || FMillMachine == nullptr) return !HasError();
  // The finishes a mill holds: 32 to 125 microinches.
  const double lo = SnapRoughnessMicrons(32.0);
  const double hi = SnapRoughnessMicrons(125.0);
  // The finish and both limits are rounded to three decimals before they are compared, and the
  // 1e-9 margins make both ends of the range inclusive. If the lower limit came out as 0.8, a
  // finish of 0.8 would pass and 0.4 would be reported with 0.8 as the value to use.
  const double finish = RoundTo(FMillMachine->GetSurfaceFinish(), 3);
  if (RoundTo(lo, 3) - 1e-9 > finish)
    ReportError(FormatExpertText(kFinishDecrease, {FormatRoughness(RoundTo(lo, 3), true)}));
  else if (RoundTo(hi, 3) + 1e-9 < finish)
    ReportError(FormatExpertText(kFinishIncrease, {FormatRoughness(RoundTo(hi, 3), true)}));
  return !HasError();
}

// ---------------------------------------------------------------- material and stock

bool CMillingExpert::CheckMaterialCompatibility() {
  TRawMaterial* material = FMachineTool->GetRawMaterial();
  // Leaving here matters beyond the message: the code further down reads the material's group,
  // code and name without testing the pointer again.
  if (material == nullptr) {
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(kNoMaterial);
    return false;
  }
  if (!C3DExpert::CheckMaterialCompatibility()) return false;
  // A part that is only turned is not held to the mills' table.
  if (FMillMachine == nullptr || !FMillMachine->IsMilled()) return !HasError();
  // A null table isn't an excuse: compatible stays false and the error is reported. Missing
  // machine properties, in contrast, end the check without a new error, since there is no machine
  // ID to look up.
  TDataTable* table = FMillMachine->GetCompatibleMaterials();
  IMachineProperties* properties = FMillMachine->AnyMachineProperties();
  if (properties == nullptr) return !HasError();
  const std::int32_t machineID = properties->GetMachID();
  bool compatible = false;
  if (table != nullptr) {
    // The scan stops at the first row that fits. Rows of other machines are passed over with
    // continue, which still runs Next, so the loop moves on.
    for (table->First(); !table->GetEOF() && !compatible; table->Next()) {
      if (table->GetIntField("MachineID") != machineID) continue;
      // A row can admit a whole material group or one single material. With a material of group 3
      // and code 12, a row for this machine fits if its group is 3 or its raw material is 12.
      compatible = table->GetIntField("MaterialGroup") == material->GroupCode ||
                   table->GetIntField("RawMaterialID") == material->Code;
    }
  }
  if (!compatible) ReportError(FormatExpertText(kMaterialTypeNotCompatibleText, {material->Name}));
  return !HasError();
}

bool CMillingExpert::CheckThicknessForHeight() {
  TRawMaterial* material = FMachineTool->GetRawMaterial();
  // The material level has told the user already.
  if (material == nullptr) return !HasError();
  CFabricationMachine* machine = FabricationMachine();
  // This part applies only to a mill that leaves some raw faces uncut; otherwise the base class's
  // check alone decides.
  if (FMillMachine != nullptr && machine != nullptr && !FMillMachine->AreAllSurfacesMachined()) {
    // The raw stock's faces stay as they are: the stock must be as thick as the part.
    const double need = machine->GetPartHeight();
    // The part's material thickness is the thickness of the stock chosen for it.
    const double have = FMachineTool->GetOwner().GetPartThickness();
    // Differences up to 0.001 inch, which is 0.0254 mm, count as equal, so rounding in the height
    // doesn't raise an error.
    if (std::fabs(need - have) > InchToMm(0.001)) {
      std::vector<double> thicknesses;
      material->GetAvailableThicknesses(thicknesses);
      // Zero stands for "none found" in all three. The scan keeps the thickest stock below the
      // need and the thinnest above it, in whatever order the list comes. For a need of 10 and
      // stocks of 8, 9.5, 12 and 16, below ends at 9.5 and above at 12.
      double below = 0.0, exact = 0.0, above = 0.0;
      for (double t : thicknesses) {
        // This match is far tighter than the 0.001 inch used above: for a need of 10, a stock of
        // 10.01 lands in above, not in exact.
        if (std::fabs(t - need) <= kThicknessTolerance)
          exact = t;
        else if (t < need && t > below)
          below = t;
        else if (t > need && (above == 0.0 || t < above))
          above = t;
      }
      // When the needed thickness is stocked, the message names that one; otherwise it offers the
      // nearest neighbours.
      if (exact != 0.0) {
        ReportError(FormatExpertText(kStockThickerThanNeeded, {FormatLengthInDisplayUnitsDefault(have),
                                                               FormatLengthInDisplayUnitsDefault(exact)}));
      } else {
        // The text becomes "9.5 or 12" in the display units when both neighbours exist, a single
        // length when only one does, and stays empty when the material lists no usable thickness.
        AnsiString suggestion;
        if (below != 0.0) suggestion = FormatLengthInDisplayUnitsDefault(below);
        if (above != 0.0) {
          if (!suggestion.empty()) suggestion += " or ";
          suggestion += FormatLengthInDisplayUnitsDefault(above);
        }
        ReportError(FormatExpertText(kStockNotAvailable, {FormatLengthInDisplayUnitsDefault(need), suggestion}));
      }
      return false;
    }
  }
  // The base class's check runs only when nothing has been reported yet, including errors from
  // earlier checks.
  if (HasError()) return false;
  return C3DExpert::CheckThicknessForHeight();
}

bool CMillingExpert::AdviseAllSurfacesCost() {
  if (FMillMachine == nullptr || !FMillMachine->HasMilledSurfaces() || !FMillMachine->AreAllSurfacesMachined())
    return !HasError();
  // The notice says the stock is thicker than necessary and that unchecking the setting lowers
  // the cost: both hold only when, unchecked, the part could be cut from a thinner stock of its
  // material, one as thick as the part itself (which the raw-stock thickness check then asks).
  TRawMaterial* material = FMachineTool->GetRawMaterial();
  CFabricationMachine* machine = FabricationMachine();
  if (material == nullptr || machine == nullptr) return !HasError();
  const double need = machine->GetPartHeight();
  const double have = FMachineTool->GetOwner().GetPartThickness();
  std::vector<double> thicknesses;
  material->GetAvailableThicknesses(thicknesses);
  // Both conditions must hold for the same stock. With a need of 10 mm and a present stock of 12
  // mm, a thickness of 10.02 serves because it lies within 0.0254 mm of the need, while 10.2
  // doesn't. With a present stock of 10.01 nothing counts as thinner, and no notice is given.
  const bool thinnerServes = std::any_of(thicknesses.begin(), thicknesses.end(), [&](double t) {
    return std::fabs(t - need) <= InchToMm(0.001) && t < have - InchToMm(0.001);
  });
  if (thinnerServes) ReportError(kAllSurfacesCost);
  return !HasError();
}

bool CMillingExpert::AdviseSmallerStock() {
  CFabricationMachine* machine = FabricationMachine();
  // Only the mill's own chooser knows the smaller stock; until it exists there is nothing to tell.
  auto* chooser = dynamic_cast<IMillStockChooser*>(machine != nullptr ? machine->GetShapeChooser() : nullptr);
  TRawMaterial* material = FMachineTool->GetRawMaterial();
  // A null machine gives a null chooser, so this test also covers the use of machine just below.
  if (chooser == nullptr || material == nullptr) return !HasError();
  CMaterialShape required;
  machine->GetStockShape(required);
  // The probe describes the stock the part needs, in the present material and at the present
  // thickness. The shape's sizes are converted from inches, with Y as the length and X as the
  // width; the part's thickness goes in unconverted.
  TShapedMaterial probe;
  probe.FRawMaterial = material;
  probe.RawMaterialCode = material->Code;
  probe.ShapeKind = 2;
  probe.Length = InchToMm(required.Y);
  probe.Width = InchToMm(required.X);
  probe.Thickness = FMachineTool->GetOwner().GetPartThickness();
  if (chooser->HasSmallerShape(probe, false, probe.Thickness))
    ReportError(FormatExpertText(kSmallerStockAvailable, {FormatLengthInDisplayUnitsDefault(InchToMm(required.Z))}));
  return !HasError();
}

// ---------------------------------------------------------------- machines

bool CMillingExpert::CheckManualMachine() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr || FMillMachine == nullptr) return !HasError();
  const std::int32_t control = properties->GetIntProperty(kMillControlProperty, true);
  // Only control values 0 and 1 go on to the manual-machine rules; a machine with another value
  // passes this check.
  if (control != 0 && control != 1) return !HasError();
  // A job that doesn't allow manual machines is refused at once, before the cost of rating the
  // drawing's complexity.
  if (!FMillMachine->GetAllowManualMachine()) {
    ReportError(kManualNotAllowed);
    return false;
  }
  // The owner may be something other than a CVellworks, or have no job yet; part is then null, and
  // the complexity test is left out without an error.
  auto* works = dynamic_cast<CVellworks*>(&FMachineTool->GetOwner());
  CPart* part = works != nullptr && works->GetJob() != nullptr ? works->GetJob()->GetPart() : nullptr;
  // The conditional covers the whole "and" expression: the working copy is rated only when it is
  // switched on and exists, and otherwise the design is.
  CCollectionDrawingContainer* drawing = FUseWorkingCopy && FWorkingCopy != nullptr ? FWorkingCopy : FDesign;
  if (part == nullptr || drawing == nullptr) return !HasError();
  const double points = part->GetProgrammingPoints(drawing, 254);
  // The limit comes from the machine's constants, and a drawing exactly at the limit is still
  // accepted.
  if (points > FMachineTool->GetRealConstant("MaxDesignComplexityForManualMachine")) ReportError(kTooComplexForManual);
  return !HasError();
}

bool CMillingExpert::CheckMachineSupported() {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  // As with the materials table, a part that isn't milled is not held to this rule.
  if (FMillMachine == nullptr || properties == nullptr || !FMillMachine->IsMilled()) return !HasError();
  if (properties->GetIntProperty(kMillUnsupportedProperty, true) != 0) ReportError(kMachineNotSupported);
  return !HasError();
}

bool CMillingExpert::CheckSideViewSize() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t view = FWorkingView->GetViewKind();
  // Top and bottom views are left out, as are views without lines of this expert's type, so the
  // limit applies to the remaining views that carry such lines.
  if (view == vTop || view == vBottom || !FWorkingView->HasLinesOfMachine(OwnType())) return !HasError();
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr) return !HasError();
  const double largest = properties->GetFloatProperty(kMillSideSizeProperty, true);
  const double height = FWorkingView->GetMaxLineHeight(OwnType(), true);
  // The margin absorbs rounding: with a limit of 100, a height of 100.00005 passes and 100.2 is
  // reported.
  if (height - 0.0001 > largest)
    ReportError(FormatExpertText(kDimensionTooLargeText, {FormatLengthInDisplayUnitsDefault(height),
                                                          FormatLengthInDisplayUnitsDefault(largest)}));
  return !HasError();
}

// ---------------------------------------------------------------- start-up

void InstallMillingExpert() {
  // Each call of the factory builds a new expert that the caller owns. The expert keeps a pointer
  // to the machine it was built for, so the machine must outlive it.
  SetMillExpertFactory([](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    return std::make_unique<CMillingExpert>(machine);
  });
}

void RemoveMillingExpert() { SetMillExpertFactory(nullptr); }
