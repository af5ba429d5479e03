/*
 * Checks whether a sheet part suits a punch press and supplies the message texts for punch
 * designs. The registration methods add checks to those of the base class, and each thickness
 * check reports at most one error of its own, then returns whether the expert is free of errors.
 * The part's thickness comes from the sheet machine in millimetres; it is compared with the press
 * limits in that unit, but with the stock in inches.
 */
#include "sheet/punch_expert.h"

#include <cmath>

#include "experts/expert_services.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "sheet/sheet_machine.h"

namespace {

// The first %s takes the sheet's thickness and the second the limit, so the argument list must
// keep that order.
constexpr const char* kSheetTooThick =
    "Error: Material sheet thickness is too large for _MachineName_ (%s) given the chosen material.\nPlease choose a "
    "sheet no thicker than %s _UsingMaterialDlg_ or select a softer material.";
constexpr const char* kSheetTooThin =
    "Error: Material sheet thickness is too small for _MachineName_ (%s) given the chosen material.\nPlease choose a "
    "sheet no thinner than %s _UsingMaterialDlg_.";
constexpr const char* kThicknessNotGiven =
    "Error: Part thickness has not been specified.\nPlease specify using Job | Material.";
constexpr const char* kDistanceAdvice =
    "Distance between selected lines (%s) may be too small.\nConsider revising the design so the minimum distance "
    "is %s for chosen material and material thickness.";
constexpr const char* kNestedShapes =
    "Error: Punch Fixed designs do not permit nested shapes (internal holes or cutouts).\nPlease revise your design or "
    "use another machine.";

// The press's thickness limits, fabricator machine properties (mm).
constexpr int kMinSheetProperty = 7;
constexpr int kMaxSheetProperty = 10;
// A thickness no larger than this (the single-precision 0.0001 inch) is no thickness.
constexpr double kNoThicknessInch = static_cast<double>(0.0001f);

}  // namespace

// ---------------------------------------------------------------- CBasicPunchExpert

bool CBasicPunchExpert::CheckBoundaryDimensions() {
  if (!CSheetExpert::CheckBoundaryDimensions()) return false;
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  // Without a fabricator machine there is no press to measure the sheet against.
  if (properties == nullptr) return true;
  const double thickness = GetSheetMachine().GetPartThickness();
  const double largest = properties->GetFloatProperty(kMaxSheetProperty, true);
  const double smallest = properties->GetFloatProperty(kMinSheetProperty, true);
  const AnsiString shown = FormatLengthInDisplayUnitsDefault(thickness);
  // The 1e-9 mm to spare lets a sheet exactly at the limit pass: with a limit of 6 mm, 6 passes
  // and 6.1 is reported. Written as a negation, the test also rejects a thickness that is not a
  // number.
  if (!(largest + 1e-9 >= thickness)) {
    SetManualCorrection(kMaterialCommand, false, AnsiString());
    ReportError(FormatExpertText(kSheetTooThick, {shown, FormatLengthInDisplayUnitsDefault(largest)}));
  } else if (smallest - 1e-9 > thickness) {
    SetManualCorrection(kMaterialCommand, false, AnsiString());
    ReportError(FormatExpertText(kSheetTooThin, {shown, FormatLengthInDisplayUnitsDefault(smallest)}));
  }
  return !HasError();
}

// Hands out the template with both %s still open: the distance found, then the minimum.
void CBasicPunchExpert::GetLineDistanceMessage(AnsiString& text) { text = kDistanceAdvice; }

bool CBasicPunchExpert::CheckPartThicknessSpecified() {
  // A part without stock has no thickness to compare: it is told once, as a part without a
  // thickness, instead of stopping the program.
  TShapedMaterial* stock = GetSheetMachine().ShapedMaterial();
  const double thickness = MmToInch(GetSheetMachine().GetPartThickness());
  // A part of 0.002 mm is about 0.00008 inch, below the threshold, and so counts as having no
  // thickness.
  const bool missing = !(std::fabs(thickness) > kNoThicknessInch);
  // The null test must come first, as it keeps the comparison from reading absent stock. A part of
  // 3.175 mm converts to 0.125 inch and matches stock of 0.125 within the tolerance.
  const bool differs = stock == nullptr || std::fabs(thickness - stock->GetThicknessInch()) > 1e-9;
  if (missing || differs) {
    SetManualCorrection(kMaterialCommand, false, AnsiString());
    ReportError(kThicknessNotGiven);
  }
  return !HasError();
}

// ---------------------------------------------------------------- CPunchFixedExpert

void CPunchFixedExpert::RegisterSpecificationChecks() {
  CBasicPunchExpert::RegisterSpecificationChecks();
  // Machines without specifications keep the base's checks and skip only the two below.
  if (!FMachineTool->FHasSpecifications) return;
  auto* self = static_cast<CExpert*>(this);
  AddCheck(elSpecifications, NormalAndPriceModes, CheckMethod(self, &CExpert::CheckSpecificationsSet), ecError, 0,
           false);
  AddCheck(elSpecifications, NormalAndPriceModes, CheckMethod(self, &CExpert::CheckTolerancesAchievable), ecError,
           0, false);
}

void CPunchFixedExpert::RegisterDesignChecks() {
  CBasicPunchExpert::RegisterDesignChecks();
  AddCheck(elDesign, NormalPriceAnd3DModes,
           CheckMethod(static_cast<CBasicPunchExpert*>(this), &CBasicPunchExpert::CheckPartThicknessSpecified), ecError,
           0, false);
}

void CPunchFixedExpert::GetInnerLinesMessage(AnsiString& text) { text = kNestedShapes; }
