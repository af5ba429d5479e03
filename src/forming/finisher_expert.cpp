/*
 * Checks whether the finishing methods chosen for a part can be applied, and reports the reasons
 * when they cannot. Registration hands a table of member checks to the base expert, which runs
 * them later against whatever process and fabricator record are bound at that moment. The context
 * helpers turn that binding into a catalogue method or a fabricator's offer, so they must be
 * called while a check runs. Checks about an offer first mark themselves as dependent on the
 * fabricator, then compare part, radius or material with the limits and report what fails.
 */
#include "forming/finisher_expert.h"

#include <algorithm>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "experts/common_expert.h"
#include "experts/expert_services.h"
#include "forming/finisher.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/material_shape.h"

namespace {

// The six views of a part's drawing.
constexpr int kViewCount = 6;

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

AnsiString Size(double x, double y) { return Length(x) + " x " + Length(y); }

// An item counts only when a region surrounds it, so a closed outline with nothing around it is no
// hole. Comment and export items are skipped before the region is looked up.
bool ViewHasThroughHoles(CMachineDrawingContainer& view) {
  const int count = view.GetTopLevelItemCount(true);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* item = view.GetTopLevelItem(i);
    const std::uint8_t mtt = item->GetLineMachineTool();
    if (!item->IsClosedWP() || mtt == mttComment || mtt == mttExport) continue;
    if (view.GetOuterRegionOfAny(item) != nullptr && item->CanCutThrough()) return true;
  }
  return false;
}

}  // namespace

bool HasThroughHoles(CCollectionDrawingContainer& drawing) {
  // Stops at the sixth view or at the last container, whichever comes first; containers of another
  // kind are passed over.
  for (int i = 0; i < kViewCount && i < drawing.GetCount(); ++i)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing.GetContainer(i)))
      if (ViewHasThroughHoles(*view)) return true;
  return false;
}

CFinisherExpert::CFinisherExpert(CMachineTool& machine)
    : CBasicMachineExpert(machine), FFinisher(dynamic_cast<CFinisher*>(&machine)) {
  // The cast gives null for any other machine. The checks use FFinisher without testing it, so the
  // assertion belongs here.
  ZASSERT_TEXT(FFinisher != nullptr, "MACHINEISFINISHER(FFinisher)");
}

CZOVExpertCheck* CFinisherExpert::AddCheck(std::uint8_t level, const TExpertModes& modes, TExpertCheckMethod method,
                                           std::uint8_t errorClass, std::uint8_t reserved, bool perView) {
  CZOVExpertCheck* check = CBasicMachineExpert::AddCheck(level, modes, method, errorClass, reserved, perView);
  // The base may return no check, hence the test before the flag is set.
  if (check != nullptr) check->FAlwaysRun = true;
  return check;
}

void CFinisherExpert::RegisterDesignChecks() {
  CBasicMachineExpert::RegisterDesignChecks();
  // The table order is the order of registration. The first six rows raise errors in the normal
  // and price modes, the last two only warnings in the analysis modes.
  const struct {
    bool (CFinisherExpert::*Check)();
    TExpertModes Modes;
    std::uint8_t Class;
  } checks[] = {
      {&CFinisherExpert::CheckPowderCoatColor, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckMinThickness, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckCornerRadius, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckAvailability, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckMaterialCompatibility, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckPartSize, NormalAndPriceModes, ecError},
      {&CFinisherExpert::CheckElectricalContact, AnalyzeModes, ecWarning},
      {&CFinisherExpert::CheckPowderCoatGloss, AnalyzeModes, ecWarning},
  };
  for (const auto& check : checks) AddCheck(elDesign, check.Modes, CheckMethod(this, check.Check), check.Class, 0, false);
}

// ---------------------------------------------------------------- context

std::int32_t CFinisherExpert::GetMethodID() { return GetMethod().ID; }

// Needs a defined process bound to the finisher: the current method is looked up from it, so both
// assertions come before the lookup.
const TFinishingMethod& CFinisherExpert::GetMethod() {
  TManufacturingProcess* process = FFinisher->GetMfgProcess();
  ZASSERT_TEXT(process != nullptr, "FMfgProcess != NULL");
  ZASSERT_TEXT(process->IsDefined(), "FMfgProcess->IsDefined()");
  return *FFinisher->GetCurrentFinProcessID();
}

TFinPricingRecord& CFinisherExpert::BoundOffer() {
  // The record of this run wins; the finisher's own record serves only when the run has none.
  ISingleFabRecord* record = GetCurrentSFR() != nullptr ? GetCurrentSFR() : FFinisher->GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  TFinPricingRecord* offer = record->GetFinishingOffer();
  ZASSERT_TEXT(offer != nullptr, "FPR != NULL");
  return *offer;
}

void CFinisherExpert::ConcernsBoundOffer() {
  // Without a record of this run (the finisher may still hold the offer it was priced at last)
  // the error concerns the method, not an offer.
  if (GetCurrentSFR() == nullptr) return;
  if (auto* check = dynamic_cast<CZOVExpertCheck*>(GetRunningCheck())) check->MarkFabricatorDependent();
}

bool CFinisherExpert::IsMethodCompatibleWithMaterial(std::int32_t methodID) {
  return FFinisher->IsMethodCompatible(methodID);
}

bool CFinisherExpert::IsMethodAvailable(std::int32_t methodID) { return FFinisher->IsMethodOffered(methodID); }

// Zero means no minimum, which no real thickness can fall below. Method 66, for example, gives
// 0.025 inch, which CheckMinThickness converts to 0.635 mm.
double CFinisherExpert::MinThicknessInches(std::int32_t methodID) {
  switch (methodID) {
    case 65:
      return 0.004;
    case 66:
      return 0.025;
    case 72:
    case 92:
      return 0.03;
    case 84:
    case 86:
      return 0.01;
    case 85:
      return 0.003;
    default:
      return 0.0;
  }
}

// ---------------------------------------------------------------- the checks

bool CFinisherExpert::CheckPowderCoatColor() {
  ConcernsBoundOffer();
  // Any powder coat of the part without a colour stops every finishing process: the part goes
  // to one finisher for all of its methods.
  if (FFinisher->UsesMethodType(kPowderCoatFinishType) && FFinisher->FPowderCoatColor.empty())
    ReportError(kPowderCoatColorMissing);
  return !HasError();
}

bool CFinisherExpert::CheckMinThickness() {
  const std::int32_t id = GetMethodID();
  if (!FFinisher->IsBrushOrMechanicalMethod(id)) return true;
  ConcernsBoundOffer();
  const double minimum = InchToMm(MinThicknessInches(id));
  // Without a part the thickness counts as 0, so a method with a minimum is reported as too thin.
  const double thickness = FPart != nullptr ? FPart->GetThickness() : 0.0;
  // The 0.0001 mm allowance keeps rounding from failing a part exactly at the minimum. With a
  // minimum of 0.635 mm, 0.5 mm is reported and 0.635 mm passes.
  if (thickness + 0.0001 < minimum)
    ReportError(FormatExpertText(kFinishThicknessTooSmall,
                                 {FFinisher->GetMethodFullName(id), Length(thickness), Length(minimum)}));
  return !HasError();
}

bool CFinisherExpert::CheckCornerRadius() {
  // The offer is fetched before the method is known, so a bound record is required even when the
  // method is not corner rounding.
  TFinPricingRecord& offer = BoundOffer();
  if (offer.MethodID != kRoundCornerMethodID) return true;
  ConcernsBoundOffer();
  const double radius = FFinisher->FCornerRoundingRadius;
  // Both limits are inclusive, with a tiny allowance for rounding. For limits of 1 and 10 mm, a
  // radius of 1 passes, 0.5 is too small and 12 is too large.
  if (offer.GenericMin1 - 1e-9 > radius)
    ReportError(FormatExpertText(kCornerRadiusTooSmall, {Length(radius), Length(offer.GenericMin1)}));
  else if (radius > offer.GenericMax1 + 1e-9)
    ReportError(FormatExpertText(kCornerRadiusTooLarge, {Length(radius), Length(offer.GenericMax1)}));
  return !HasError();
}

bool CFinisherExpert::CheckAvailability() {
  ConcernsBoundOffer();
  const std::int32_t id = GetMethodID();
  // Asks whether any active fabricator offers the method, not only the bound one.
  if (!IsMethodAvailable(id)) ReportError(FormatExpertText(kFinishNotAvailable, {FFinisher->GetMethodFullName(id)}));
  return !HasError();
}

bool CFinisherExpert::CheckMaterialCompatibility() {
  ConcernsBoundOffer();
  const std::int32_t id = GetMethodID();
  if (!IsMethodCompatibleWithMaterial(id))
    ReportError(FormatExpertText(kFinishNotCompatible, {FFinisher->GetMethodFullName(id)}));
  return !HasError();
}

bool CFinisherExpert::CheckPartSize() {
  TFinPricingRecord& offer = BoundOffer();
  // Asserted early because the method's name is read from this pointer below.
  ZASSERT_TEXT(offer.FinProcessID != nullptr, "FPR->FinProcessID != NULL");
  ConcernsBoundOffer();
  if (FPart == nullptr) return true;
  // The offer's limits are metres; a piece may be turned to fit.
  const double maxX = offer.MaxX * 1000.0, maxY = offer.MaxY * 1000.0;
  // Both shapes get the same last two arguments, so only length and width can differ. An offer of
  // 0.6 by 0.4 m becomes 600 by 400 mm, and a piece of 700 by 300 mm is too large.
  const CMaterialShape limit(0, maxX, maxY, 1.0, 1);
  // The method is named only when the part has two or more; with a single one the message leaves
  // its place blank.
  const AnsiString name = FFinisher->GetUsedMethodsCount() >= 2 ? offer.FinProcessID->Name : AnsiString();
  bool fits = true;
  for (const auto& piece : FPart->Get3DModel(true)) {
    const float* extent = piece->MeasuredExtent();
    if (!CMaterialShape(0, extent[0], extent[1], 1.0, 1).ExceedsShape(limit)) continue;
    // The loop goes on after a piece that is too large, so each such piece gets its own error,
    // tied to its primitive when it has one.
    fits = false;
    const AnsiString text = FormatExpertText(kFinishPartTooLarge, {Size(extent[0], extent[1]), name, Size(maxX, maxY)});
    if (piece->PiecePrimitive != nullptr)
      ReportError(text, piece->PiecePrimitive);
    else
      ReportError(text);
  }
  return fits && !HasError();
}

bool CFinisherExpert::CheckElectricalContact() {
  const TFinishingMethod& method = GetMethod();
  if (method.Type != kPlatingRackFinishType && method.Type != kPowderCoatFinishType) return true;
  // The working copy is preferred to the design. With neither, no hole can be found and the notice
  // is given.
  CCollectionDrawingContainer* drawing = GetWorkingCopy() != nullptr ? GetWorkingCopy() : GetDesign();
  if (drawing != nullptr && HasThroughHoles(*drawing)) return true;
  ReportError(FormatExpertText(kElectricalContactNotice, {FFinisher->GetMethodFullName(method.ID)}));
  return !HasError();
}

bool CFinisherExpert::CheckPowderCoatGloss() {
  const TFinishingMethod& method = GetMethod();
  if (method.Type != kPowderCoatFinishType) return true;
  // Only these two powder coats get a notice; others pass silently.
  if (method.ID == kGlossyPowderCoatMethodID)
    ReportError(FormatExpertText(kPowderCoatGlossNotice, {"Glossy"}));
  else if (method.ID == kMattePowderCoatMethodID)
    ReportError(FormatExpertText(kPowderCoatGlossNotice, {"Matte"}));
  return !HasError();
}
