// The common machine expert: the item filter, the registrations, the material, specification
// and tooling checks and the part size checks.
#include "experts/common_expert.h"

#include <algorithm>
#include <cmath>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "experts/expert_services.h"
#include "foundation/adv_thread.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabrication_machine.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "machines/tool_machine.h"

namespace {

// In these texts FormatExpertText fills each %s in order. The names between underscores pass
// through it untouched and are replaced later, when ReportError substitutes its placeholders.
constexpr const char* kMaterialNotCompatible =
    "Error: Part material (%s) is not compatible with _MachineName_.\nPlease select another material "
    "_UsingMaterialDlg_.";
// Shared by the compatibility, availability and hardness checks. Unlike the text above it carries
// no "Error:" prefix.
constexpr const char* kMaterialTypeNotCompatible =
    "Material type selected (%s) is not compatible.\nConsider selecting another material _UsingMaterialDlg_";
constexpr const char* kThicknessNotSpecified =
    "Error: Material thickness is not specified.\nPlease set thickness _UsingMaterialDlg_.";
// The %s takes a tolerance name with its first letter capitalized, so "general tolerance" gives
// "Error: General tolerance not set."
constexpr const char* kToleranceNotSet = "Error: %s not set.\nPlease specify _UsingSpecsDlg_.";
constexpr const char* kGeneralToleranceNotAchieved =
    "General tolerance (%s) can not be achieved.\nConsider limiting to %s _UsingSpecsDlg_.";
constexpr const char* kFaceChangeToleranceNotAchieved =
    "Face change tolerance (%s) can not be achieved.\nConsider limiting to %s _UsingSpecsDlg_.";
constexpr const char* kToolMaterialNotSpecified =
    "Error: Tool material for %s is not specified.\nPlease select it using Job | Settings | %s.";
constexpr const char* kToolingReuse =
    "You specified that you want to use tooling from a prior job. Please switch to Consistent order mode using "
    "_OrderOptions_.";
constexpr const char* kDimensionTooLarge =
    "One of the part boundary dimensions (%s) is too large.\nConsider revising your design so that the maximum "
    "dimension will be %s.";
constexpr const char* kDimensionTooSmall =
    "One of the part boundary dimensions (%s) is too small.\nConsider revising your design so that the minimum "
    "dimension will be %s.";
// Takes four values: the three lengths, then the limit as a plain number, because the word "feet"
// is already part of the text.
constexpr const char* kPartOversize =
    "Error: The length (%s) + width (%s) + height (%s) of a part exceeds %s feet.\nPlease redesign by connecting "
    "together multiple smaller parts.";
// Carries no "Error: " prefix, since CheckThicknessForHeight adds one itself when the outcome does
// not depend on the fabricator.
constexpr const char* kThicknessForHeight =
    "Part material thickness (%s) is not appropriate for your design height.\nPlease select another thickness "
    "above %s using Job | Material.";

// The order types that carry an earlier order (Consistent, and the change and cancel orders
// in progress, which name the original order).
constexpr std::uint8_t kConsistentOrder = 2;

// |a - b| <= tolerance, with room for the rounding of the values themselves.
bool Within(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance * (1.0 + 1e-6); }

}  // namespace

// Copies the format and replaces each %s with the next value. With "(%s) to %s" and the values 5
// and 3 the result is "(5) to 3". Any other percent sign is copied as it stands, and surplus
// values are ignored. Inserted values are not scanned again, so a material name that contains %s
// does no harm.
AnsiString FormatExpertText(const char* format, std::initializer_list<AnsiString> values) {
  AnsiString text;
  auto next = values.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // When the values run out the mark is simply dropped, so a call with too few values gives a
      // gap in the text rather than a read past the list.
      if (next != values.end()) text += *next++;
      // Steps over the percent sign; the loop's own increment then steps over the "s".
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

CExpert::CExpert(CMachineTool& machine) : CBasicMachineExpert(machine) {}

// ---------------------------------------------------------------- helpers

CFabricationMachine* CExpert::FabricationMachine() const { return dynamic_cast<CFabricationMachine*>(FMachineTool); }

// Material checks dereference the result without testing it, so the null case has to be caught
// here.
TRawMaterial* CExpert::PartRawMaterial() {
  TRawMaterial* material = FMachineTool->GetOwner().GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FPart->RawMaterial != NULL");
  return material;
}

// The item filter for this machine: a primitive counts when it is assigned to the expert's own
// machine type and is a checkable region. Null is refused, so callers need not test for it.
bool CExpert::AcceptsItem(CDrawingPrim* item) {
  return item != nullptr && item->GetLineMachineTool() == OwnType() && IsCheckableRegion(item);
}

// Leaves out regions that carry a copy source, and those that are both linked and auxiliary. A
// region that is just one of the two still counts.
bool CExpert::IsCheckableRegion(CDrawingPrim* region) {
  return region != nullptr && region->CopySourceIdent == -1 && !(region->Linked && region->Auxiliary);
}

// Collects the accepted regions of the view FWorkingView points at now, so a per-view check gets
// the regions of its current view. Without a working view the list is empty. The pointers belong
// to the drawing, not to the list.
std::vector<CDrawingPrim*> CExpert::AcceptedRegions() {
  std::vector<CDrawingPrim*> regions;
  if (FWorkingView == nullptr) return regions;
  const std::uint8_t type = OwnType();
  const int count = FWorkingView->GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FWorkingView->GetRegion(type, i);
    if (AcceptsItem(region)) regions.push_back(region);
  }
  return regions;
}

// Finds the design's own primitive for one of the examined drawing. Without a working copy the
// examined item already is the design's, so it is returned unchanged; the same happens when there
// is no design view to look in.
CDrawingPrim* CExpert::DesignItemOf(CDrawingPrim* item) {
  if (!FUseWorkingCopy || FDesignView == nullptr) return item;
  return FDesignView->GetCopyPrimOrigin(item);
}

// The expert may be running on a worker thread, so a repair of the design is handed to the main
// thread instead of being run in place.
void CExpert::CorrectOnMainThread(const std::function<void()>& correction) { RunOnMainThread(correction); }

// Goes through the main thread like the corrections do, and does nothing when the expert has no
// editor.
void CExpert::RepaintEditor() {
  if (FEditor == nullptr) return;
  RunOnMainThread([this] { FEditor->Invalidate(); });
}

// Ends a check that offered a repair. Call it after ReportError, because both outcomes build on
// the error already recorded: a repair adds a second copy marked corrected, while a refusal keeps
// the recorded copy from being shown again and lets the check run at the next validation.
void CExpert::FinishCorrection(bool corrected) {
  if (corrected) {
    SetErrorCorrected();
    RepaintEditor();
  } else {
    SetCorrectionDeclined();
  }
}

// ---------------------------------------------------------------- registrations

void CExpert::RegisterMaterialChecks() {
  // The base registers first, so its material checks stand ahead of the ones added here.
  CBasicMachineExpert::RegisterMaterialChecks();
  AddCheck(elMaterial, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckMaterialCompatibility), ecError, 0,
           false);
  AddCheck(elMaterial, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckThicknessSpecified), ecError, 0,
           false);
  AddCheck(elMaterial, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckMaterialAvailable), ecError, 0, false);
  CZOVExpertCheck* height = AddCheck(elMaterial, NormalAndPriceModes,
                                     CheckMethod(this, &CExpert::CheckThicknessForHeight), ecError, 0, false);
  // The height comparison needs a positive height. When this prerequisite fails, RunChecks stops
  // the list and answers true, so the hardness check registered below does not run either; the
  // failure then counts at the prerequisite's own level. Keep this in mind when changing the order
  // of registration.
  height->FPrerequisites.push_back(CheckMethod(this, &CExpert::CheckPositiveHeightInTop));
  AddCheck(elMaterial, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckMaterialHardness), ecError, 0, false);
}

// Registers the checks for an empty drawing first, then the line checks, then the sizes. The two
// size checks are left out of the 3D mode, which the line checks do take part in.
void CExpert::RegisterDesignChecks() {
  CBasicMachineExpert::RegisterDesignChecks();
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExpert::CheckAtLeastOneLine), ecError, 0, false);
  RegisterLineChecks();
  // The single outer line is demanded of fabrication machines alone, and switch 1 lifts the
  // demand.
  if (FabricationMachine() != nullptr && !FMachineSwitches[1])
    AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExpert::CheckSingleOuterLine), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckBoundaryDimensions), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckOversizePart), ecError, 0, false);
}

// Registers the geometry checks in two groups: the table's methods run once per view, with the
// working view set to each in turn, while those after the loop run once for the whole part.
void CExpert::RegisterLineChecks() {
  using TMethod = bool (CExpert::*)();
  // The order of this table is the order of registration. A method added here must look at the
  // current view alone, since it is registered with the per-view flag.
  static constexpr TMethod perView[] = {
      &CExpert::CheckOverlappingMembers, &CExpert::CheckThreeLinesAtPoint, &CExpert::CheckGroupConsistency,
      &CExpert::CheckCoveringPair,       &CExpert::CheckTIntersections,    &CExpert::CheckSelfCrossing,
      &CExpert::CheckIntersectingLines,  &CExpert::CheckCoveringLines,     &CExpert::CheckOpenLines,
      &CExpert::CheckTrueTypeText,
  };
  for (TMethod method : perView)
    AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, method), ecError, 0, true);
  CFabricationMachine* fabrication = FabricationMachine();
  // Nesting depth is judged just for machines without face changes, and vacuum molds (mtVacMold)
  // are exempt even then.
  if (fabrication != nullptr && fabrication->FNoFaceChanges && GetMachineToolType() != mtVacMold)
    AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExpert::CheckNestingDepth), ecError, 0, false);
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExpert::CheckLinesInsideInnerLines), ecError, 0,
           false);
  // Switch 0 marks machines whose outer line need not enclose everything, so the check is not
  // registered for them.
  if (!FMachineSwitches[0])
    AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExpert::CheckOuterLineEnclosesAll), ecError, 0,
             false);
}

// Both checks added here go through ToolHalfOf, which asserts a composite machine with a tool
// half. Call this just for experts of such machines.
void CExpert::RegisterToolingChecks() {
  CBasicMachineExpert::RegisterToolingChecks();
  AddCheck(elTooling, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckToolMaterial), ecError, 0, false);
  AddCheck(elTooling, NormalAndPriceModes, CheckMethod(this, &CExpert::CheckToolingReuse), ecError, 0, false);
}

// ---------------------------------------------------------------- texts

void CExpert::GetInnerLinesMessage(AnsiString& text) {
  text = "Error: Inner lines are not allowed for the chosen machine.\nPlease revise the design.";
}
// The names are lower case so that they can stand inside a sentence; CheckToleranceSet capitalizes
// them for the start of its message.
void CExpert::GetGeneralToleranceName(AnsiString& text) { text = "general tolerance"; }
void CExpert::GetFaceChangeToleranceName(AnsiString& text) { text = "face change tolerance"; }

// ---------------------------------------------------------------- material

bool CExpert::CheckMaterialCompatibility() {
  // Asks first whether the machine can work the material at all, and, with switch 2 set, also
  // whether the material is available for it. The second question is skipped once the first has
  // failed.
  TRawMaterial* material = PartRawMaterial();
  bool ok = FMachineTool->IsRawMaterialAppropriate(material);
  if (ok && FMachineSwitches[2]) ok = FMachineTool->IsRawMaterialAvailable(material);
  if (!ok) {
    // The correction is set before the report, because ReportError records a copy of the error
    // record at once. The other checks keep the same order.
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    // When the outcome depends on the fabricator, another one might accept the material, so the
    // text that does not name the machine is used.
    const char* format = IsRunningCheckFabricatorDependent() ? kMaterialTypeNotCompatible : kMaterialNotCompatible;
    ReportError(FormatExpertText(format, {material->Name}));
  }
  return !HasError();
}

// Passes when the part's thickness is among those the material is offered in. Machines that do not
// insist on standard thicknesses skip the check.
bool CExpert::CheckThicknessSpecified() {
  if (!FMachineTool->FCheckStandardThickness) return true;
  TRawMaterial* material = PartRawMaterial();
  std::vector<double> thicknesses;
  material->GetAvailableThicknesses(thicknesses);
  const double thickness = FPart != nullptr ? FPart->GetThickness() : 0.0;
  // The margin of 1e-9 absorbs rounding and nothing more: 3.175 does not match 3.18. An empty list
  // matches nothing, so a material without thicknesses is reported.
  const bool found = std::any_of(thicknesses.begin(), thicknesses.end(),
                                 [thickness](double t) { return Within(t, thickness, 1e-9); });
  if (!found) {
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(kThicknessNotSpecified);
  }
  return !HasError();
}

bool CExpert::CheckMaterialAvailable() {
  // Without a fabricator there is no country to deliver to, and nothing to judge.
  if (FCurrentSFR == nullptr) return true;
  TRawMaterial* material = PartRawMaterial();
  const std::int32_t country = FCurrentSFR->GetFabricatorCountryID();
  // A negative country ID is treated like a missing fabricator: there is nothing to judge, so the
  // check passes.
  if (country < 0) return true;
  std::uint8_t source = 0;
  const double price = material->GetPriceForCountry(country, source);
  // A price of zero means the material can not be had in that country. The negated comparison also
  // catches a price that is not a number, which a plain "<=" would let through.
  if (!(std::fabs(price) > 1e-10)) ReportError(FormatExpertText(kMaterialTypeNotCompatible, {material->Name}));
  return !HasError();
}

// Compares the material's hardness with property 41 of the machine. A machine that has no
// properties, or lacks this one, sets no limit and passes.
bool CExpert::CheckMaterialHardness() {
  if (FabricationMachine() == nullptr) return true;
  // A machine that is part of a composite takes the 2D mode from the whole; the hardness limit
  // below still comes from the machine itself.
  CMachineTool* machine = FMachineTool->GetCompositeMachine() != nullptr ? FMachineTool->GetCompositeMachine()
                                                                          : FMachineTool;
  TRawMaterial* material = PartRawMaterial();
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  if (properties == nullptr || properties->IsPropertyMissing(41)) return true;
  // Plastics are soft enough for every machine that takes them.
  const double hardness = material->Class == 2 ? 0.0 : material->Hardness;
  // A hardness equal to the limit passes: with a limit of 40, a material of 40 is accepted and one
  // of 41 is reported. In 2D mode hardness is not judged.
  if (!machine->Is2DMode() && properties->GetFloatProperty(41, false) < hardness - 1e-9) {
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(FormatExpertText(kMaterialTypeNotCompatible, {material->Name}));
  }
  return !HasError();
}

// ---------------------------------------------------------------- specifications

bool CExpert::CheckToleranceSet(int property, double& value, void (CExpert::*name)(AnsiString&)) {
  // The machine is used without a test, so callers must have made sure that it is a fabrication
  // machine.
  CFabricationMachine* machine = FabricationMachine();
  std::vector<double> allowed;
  machine->GetDistinctPropertyValues(property, allowed);
  // With 0.1 and 0.2 on offer, a value of 0.10005 counts as 0.1, while 0.15 or an unset 0 matches
  // neither.
  const bool listed =
      std::any_of(allowed.begin(), allowed.end(), [value](double a) { return Within(a, value, 0.0001); });
  if (listed) return true;
  // Here value is a reference to the machine's own tolerance field, so the check changes the
  // specification instead of reporting it. An empty list does not come this way and ends in the
  // report below.
  if (allowed.size() == 1) {
    // The only tolerance the fabricators offer needs no choice.
    value = allowed.front();
    return true;
  }
  AnsiString text;
  (this->*name)(text);
  ReportError(FormatExpertText(kToleranceNotSet, {CapitalizeFirstLetter(text)}));
  return false;
}

bool CExpert::CheckSpecificationsSet() {
  CFabricationMachine* machine = FabricationMachine();
  if (machine == nullptr) return true;
  // A missing general tolerance ends the check, so that the face change report can not replace it
  // in the expert's single error record.
  if (!CheckToleranceSet(11, machine->FAccuracy, &CExpert::GetGeneralToleranceName)) return false;
  // The answer is not needed here, because a failure has already set the error that the return
  // reads.
  if (!HasError() && !machine->FNoFaceChanges)
    CheckToleranceSet(12, machine->FFaceChangeAccuracy, &CExpert::GetFaceChangeToleranceName);
  return !HasError();
}

// Compares the chosen tolerances with the finest ones the properties give. It reads the same
// machine fields that CheckToleranceSet may fill in.
bool CExpert::CheckTolerancesAchievable() {
  CFabricationMachine* machine = FabricationMachine();
  if (machine == nullptr) return true;
  CMachineTool* composite = machine->GetCompositeMachine() != nullptr ? machine->GetCompositeMachine() : machine;
  IMachineProperties* properties = machine->AnyMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "MachineProperties != NULL");
  // Tolerances are not judged in 2D mode, which is again asked of the composite where there is
  // one.
  if (composite->Is2DMode()) return true;
  const double general = properties->GetFloatProperty(11, true);
  // A smaller number is a tighter demand. With 0.05 chosen and 0.1 achievable, 0.1 exceeds 0.05
  // and the message suggests limiting to 0.1; choosing exactly 0.1 passes thanks to the small
  // margin.
  if (general - 1e-9 > machine->FAccuracy) {
    ReportError(FormatExpertText(kGeneralToleranceNotAchieved,
                                 {FormatLengthSignificant(machine->FAccuracy, 1), FormatLengthSignificant(general, 1)}));
    return false;
  }
  if (!machine->FNoFaceChanges) {
    const double faceChange = properties->GetFloatProperty(12, true);
    if (faceChange - 1e-9 > machine->FFaceChangeAccuracy)
      ReportError(FormatExpertText(kFaceChangeToleranceNotAchieved, {FormatLengthSignificant(machine->FFaceChangeAccuracy, 1),
                                                                     FormatLengthSignificant(faceChange, 1)}));
  }
  return !HasError();
}

// ---------------------------------------------------------------- tooling

namespace {

// Finds the machine that makes the tool for a composite run-and-tool machine.
CFabricationMachine* ToolHalfOf(CMachineTool* machine) {
  ZASSERT_TEXT(dynamic_cast<CFabricationMachine*>(machine) != nullptr, "MACHINEISFAB( FMachineTool )");
  // A cast of a null pointer gives null, so the assertion below covers a missing composite, one of
  // another kind and one without a tool half.
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine->GetCompositeMachine());
  CFabricationMachine* tool = composite != nullptr ? composite->ToolMachine() : nullptr;
  ZASSERT_TEXT(tool != nullptr, "ToolMachine != NULL");
  return tool;
}

// A tool machine that keeps no origin counts as making a new tool, so CheckToolMaterial applies to
// it and CheckToolingReuse does not.
std::uint8_t ToolOriginOf(CFabricationMachine* tool) {
  auto* toolMachine = dynamic_cast<CToolFabricationMachine*>(tool);
  return toolMachine != nullptr ? toolMachine->GetToolOrigin() : static_cast<std::uint8_t>(toManufacture);
}

}  // namespace

bool CExpert::CheckToolMaterial() {
  CFabricationMachine* tool = ToolHalfOf(FMachineTool);
  // Just a tool that is still to be made needs a material; any other origin passes.
  if (ToolOriginOf(tool) != toManufacture) return true;
  TRawMaterial* material = tool->GetRawMaterial();
  // The null test comes first, since a tool without a material has nothing to ask the machine
  // about. The name goes in twice: for the tool and for its entry under Settings.
  if (material == nullptr || !tool->IsRawMaterialAppropriate(material))
    ReportError(FormatExpertText(kToolMaterialNotSpecified, {tool->GetName(), tool->GetName()}));
  return !HasError();
}

bool CExpert::CheckToolingReuse() {
  CFabricationMachine* tool = ToolHalfOf(FMachineTool);
  if (ToolOriginOf(tool) != toReuse) return true;
  // Without a job the order type is 0, which lies below the consistent order, so reuse is then
  // reported.
  const std::uint8_t orderType = FShopJob != nullptr ? FShopJob->GetOrderType() : 0;
  // A consistent order is what the message asks for; the change and cancel orders name the
  // original order as well.
  if (orderType >= kConsistentOrder) return true;
  SetManualCorrection(kOrderOptionsCommand, true, "ReorderRB");
  ReportError(kToolingReuse);
  return false;
}

// ---------------------------------------------------------------- part size

void CExpert::AdjustedStock(const float sizesMm[3], CMaterialShape& piece, CMaterialShape& stock) {
  // The sizes come in millimeters and shapes are kept in inches: 254 mm becomes 10. Callers must
  // have checked that the machine is a fabrication machine, because it is used below without a
  // test.
  piece = CMaterialShape(MmToInch(sizesMm[0]), MmToInch(sizesMm[1]), MmToInch(sizesMm[2]), 1);
  // The stock starts as the bare piece and the machine then adjusts it in place, leaving piece as
  // the unadjusted size to compare with.
  stock = piece;
  FabricationMachine()->AdjustStockShape(stock, piece);
}

// Measures each piece of the part against the machine's size limits and stops at the first one
// that does not fit. The limits are in millimeters, while the shapes are in inches.
bool CExpert::CheckBoundaryDimensions() {
  CFabricationMachine* machine = FabricationMachine();
  if (machine == nullptr || FPart == nullptr) return true;
  const TPartDataList& pieces = FPart->Get3DModel(true);
  if (pieces.empty()) return true;
  IMachineProperties* properties = machine->AnyMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "MachineProperties != NULL");
  auto property = [properties](int k) { return properties->GetFloatProperty(k, true); };
  auto tooLarge = [](double size, double limit) {
    return FormatExpertText(kDimensionTooLarge,
                            {FormatLengthDistinctFrom(size, limit), FormatLengthInDisplayUnitsDefault(limit)});
  };
  auto tooSmall = [](double size, double limit) {
    return FormatExpertText(kDimensionTooSmall,
                            {FormatLengthDistinctFrom(size, limit), FormatLengthInDisplayUnitsDefault(limit)});
  };
  // The part's height as designed: a machined model stands a little lower, and the notice
  // names the height the user drew, not the model's.
  const double designed = machine->GetPartHeight();
  for (const auto& pieceData : pieces) {
    CMaterialShape piece, stock;
    // A piece without a solid has no model extents: its stock is its size, not nothing.
    const float* measured = pieceData->MeasuredExtent();
    // The sizes are copied because the height may be replaced below, and the part's model must
    // stay as it is.
    float sizes[3] = {measured[0], measured[1], measured[2]};
    // The designed height replaces the measured one when the sizes really are model extents and
    // the gap is within the allowance. A piece that is lower by more than that keeps its own
    // height, since it is not merely machined down.
    if (designed > 1e-10 && measured == pieceData->ModelExtent && sizes[2] < designed &&
        designed - sizes[2] <= kModelHeightAllowance + 1e-6)
      sizes[2] = static_cast<float>(designed);
    AdjustedStock(sizes, piece, stock);
    AnsiString text;
    if (machine->FNoFaceChanges) {
      // Each plan size only has to fit under one of the two maxima.
      const double p5 = property(5), p6 = property(6), p8 = property(8), p9 = property(9);
      // With maxima of 600 and 400, a stock size of 500 passes because it exceeds just one of
      // them, while 700 exceeds both and is reported against 600. The minima work likewise, but on
      // the bare piece rather than the adjusted stock. Height is not judged in this branch.
      const double largest = std::max(p8, p9), smallest = std::min(p5, p6);
      const double tx = InchToMm(stock.X), ty = InchToMm(stock.Y);
      const double sx = InchToMm(piece.X), sy = InchToMm(piece.Y);
      if (tx > p8 + 1e-9 && tx > p9 + 1e-9)
        text = tooLarge(tx, largest);
      else if (ty > p9 + 1e-9 && ty > p8 + 1e-9)
        text = tooLarge(ty, largest);
      else if (sx < p5 - 1e-9 && sx < p6 - 1e-9)
        text = tooSmall(sx, smallest);
      else if (sy < p6 - 1e-9 && sy < p5 - 1e-9)
        text = tooSmall(sy, smallest);
    } else {
      // Stock and maxima are sorted the same way, so a piece that fits when turned is not refused.
      // The minima at the end use the unsorted stock instead, each axis against its own property.
      const CMaterialShape sorted = stock.GetSorted();
      const double p8 = property(8), p9 = property(9), p10 = property(10);
      const double highest = std::max({p8, p9, p10});
      const CMaterialShape maxima = CMaterialShape(MmToInch(p8), MmToInch(p9), MmToInch(p10), 1).GetSorted();
      // These are inches, while highest is in millimeters, so the first two tests convert: 24
      // inches is 609.6 mm and exceeds a highest of 600. The next two compare inches with inches,
      // which makes their margin of 0.001 about 0.025 mm.
      const double d1 = sorted.X, d2 = sorted.Y, d3 = sorted.Z;
      if (InchToMm(d2) > highest + 0.001)
        text = tooLarge(InchToMm(d2), highest);
      else if (InchToMm(d1) > highest + 0.001)
        text = tooLarge(InchToMm(d1), highest);
      else if (d1 > maxima.Y + 0.001 && d2 > maxima.Y + 0.001)
        text = tooLarge(InchToMm(d2), InchToMm(maxima.Y));
      else if (d1 > maxima.Z + 0.001 && d2 > maxima.Z + 0.001 && d3 > maxima.Z + 0.001)
        text = tooLarge(InchToMm(d3), InchToMm(maxima.Z));
      else if (InchToMm(stock.Y) < property(6))
        text = tooSmall(InchToMm(stock.Y), property(6));
      else if (InchToMm(stock.X) < property(5))
        text = tooSmall(InchToMm(stock.X), property(5));
      else if (InchToMm(stock.Z) < property(7))
        text = tooSmall(InchToMm(stock.Z), property(7));
    }
    // An empty text means that the piece fits. Otherwise the error points at the piece's primitive
    // when it has one, and the remaining pieces are not examined.
    if (!text.empty()) {
      if (pieceData->PiecePrimitive != nullptr)
        ReportError(text, pieceData->PiecePrimitive);
      else
        ReportError(text);
      return false;
    }
  }
  return !HasError();
}

// Limits the sum of a piece's three stock dimensions, where CheckBoundaryDimensions limits each by
// itself.
bool CExpert::CheckOversizePart() {
  CFabricationMachine* machine = FabricationMachine();
  if (machine == nullptr || FPart == nullptr) return true;
  const TPartDataList& pieces = FPart->Get3DModel(true);
  if (pieces.empty()) return true;
  const double feet = RealConstant("OversizePartDim");
  // Feet become inches, the unit of the shapes. A limit of 10 feet gives 120: a stock of 60 + 40 +
  // 20 just passes, and 60 + 40 + 25 is reported.
  const double limit = feet * 12.0;
  for (const auto& pieceData : pieces) {
    CMaterialShape piece, stock;
    AdjustedStock(pieceData->StockSize, piece, stock);
    if (limit + 0.0001 >= stock.X + stock.Y + stock.Z) continue;
    // The lengths shown are the piece's stock sizes before the machine's adjustment, whereas the
    // sum tested above includes it.
    ReportError(FormatExpertText(kPartOversize, {FormatLengthInDisplayUnitsDefault(pieceData->StockSize[0]),
                                                 FormatLengthInDisplayUnitsDefault(pieceData->StockSize[1]),
                                                 FormatLengthInDisplayUnitsDefault(pieceData->StockSize[2]),
                                                 FormatNumber(feet, -1, -1)}));
    return false;
  }
  return !HasError();
}

// Describes the chosen material, at the part's thickness and the plan size of the stock, as a
// temporary shaped material and asks the machine whether it will do.
bool CExpert::CheckThicknessForHeight() {
  CFabricationMachine* machine = FabricationMachine();
  if (machine == nullptr) return true;
  TRawMaterial* material = PartRawMaterial();
  CMaterialShape stockShape;
  machine->GetStockShape(stockShape);
  TShapedMaterial shaped;
  shaped.ShapeKind = 2;
  shaped.FRawMaterial = material;
  shaped.RawMaterialCode = material->Code;
  shaped.ShapeInfo = nullptr;
  // The stock shape is in inches and the shaped material in millimeters, so both plan sizes are
  // converted; the part's thickness needs no conversion.
  shaped.Width = InchToMm(stockShape.X);
  shaped.Length = InchToMm(stockShape.Y);
  shaped.Thickness = FPart != nullptr ? FPart->GetThickness() : 0.0;
  bool ok = machine->IsShapedMaterialAcceptable(&shaped, false);
  if (ok) {
    // The shape chooser has a say just when the machine has one and has already accepted the
    // material. Its answer of 0 means no objection.
    if (CShapeChooser* chooser = machine->GetShapeChooser()) ok = chooser->CheckShapedMaterial(shaped) == 0;
  }
  if (!ok) {
    // The first value is the thickness chosen, the second the height of the stock the design
    // needs.
    const AnsiString text = FormatExpertText(kThicknessForHeight, {FormatLengthInDisplayUnitsDefault(shaped.Thickness),
                                                                  FormatLengthInDisplayUnitsDefault(InchToMm(stockShape.Z))});
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(IsRunningCheckFabricatorDependent() ? text : "Error: " + text);
  }
  return !HasError();
}
