/*
 * Prices the finishing a part gets as one price component and a set of time components. Run drives
 * it: a full calculation settles the availability first, then StoreFinishingCost calls
 * CalcFinishingCost, which adds up the fabricator's offer with the help of the measuring methods
 * at the end and keeps the job cost apart from the part cost. Drawing measures are in millimetres,
 * and the measuring methods scale them to metres, square metres or cubic metres before a price is
 * applied. Breakdown rows and purchase order lines are written as the charges are added, so the
 * reported amounts follow the sum.
 */
#include "forming/finisher_price_calc.h"

#include <cmath>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "forming/finisher.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "machines/finishing_methods.h"
#include "machines/machine_owner.h"
#include "machines/tool_machine.h"
#include "pricing/info_collection.h"

namespace {

// A price this close to zero, of either sign, counts as not offered, which skips both the
// measuring and the row for that charge.
bool IsZero(double x) { return std::fabs(x) <= 1e-10; }

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }

template <class... Args>
AnsiString Format(const char* format, Args... args) {
  // A text longer than 255 characters is cut by snprintf. The arguments pass through C varargs, so
  // a string has to be handed over as c_str(), not as an AnsiString.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// A region's length around, mm: a group's members summed, a lone circle its own.
double Perimeter(CDrawingPrim* region) { return region->GetLength(); }

}  // namespace

CFinisherPriceCalculator::CFinisherPriceCalculator(CMachineTool& machine)
    : CPriceCalculator(machine), FFinisher(dynamic_cast<CFinisher*>(&machine)) {
  // The methods below use FFinisher without testing it, so a machine of another kind has to be
  // stopped here.
  ZASSERT_TEXT(FFinisher != nullptr, "MACHINEISFINISHER(FFinisher)");
}

// ---------------------------------------------------------------- the template's steps

double CFinisherPriceCalculator::CalcPartRunTime(TRunTimeExtra&) { return 0.0; }

std::int32_t CFinisherPriceCalculator::GetPrecisePickups() { return FFinisher->GetUsedMethodsCount(); }

std::int32_t CFinisherPriceCalculator::GetImprecisePickups() { return FFinisher->GetUsedMethodsCount(); }

// Looks the offer up anew on each call instead of keeping it in a field. A missing fabricator
// record and a record without finishing data both end in an assertion, so callers get a reference
// they need not test.
const TFinPricingRecord& CFinisherPriceCalculator::Offer() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  const TFinPricingRecord* offer = record->GetFinishingOffer();
  ZASSERT_TEXT(offer != nullptr, "_SFR->Data != NULL");
  return *offer;
}

double CFinisherPriceCalculator::GetAvailabilityDays() { return Offer().Min_days; }

void CFinisherPriceCalculator::Run() {
  if (Mode == cmFull) RunAvailability();
  // The hook fires in every mode, even in those for which StoreFinishingCost files nothing.
  if (OnBeforeRun) OnBeforeRun(*this);
  StoreFinishingCost();
}

void CFinisherPriceCalculator::Surcharges() {
  if (OnBeforeSurcharges) OnBeforeSurcharges(*this);
}

TElementaryPartsContainer& CFinisherPriceCalculator::GetElementaryParts() {
  CMachineTool* main = GetJob() != nullptr ? GetJob()->GetMainFabricationMachine() : nullptr;
  // A composite main machine is replaced by its run machine, whose calculator is the one asked for
  // the pieces.
  if (auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(main)) main = composite->RunMachine();
  // If the finisher is itself the main machine, asking its calculator could lead straight back
  // here, so the base class answers instead. The same fallback serves a missing job, main machine
  // or calculator.
  if (main != nullptr && main != &FMachineTool)
    if (auto* calculator = dynamic_cast<CPriceCalculator*>(main->GetPriceCalculator()))
      return calculator->GetElementaryParts();
  return CPriceCalculator::GetElementaryParts();
}

// ---------------------------------------------------------------- the finishing cost

void CFinisherPriceCalculator::StoreFinishingCost() {
  TMfgCost cost;
  if (Mode == cmFull) {
    cost = CalcFinishingCost();
  } else if (Mode == cmRequantify) {
    // A change of quantity reuses the cost already filed under the component and only gives it the
    // new quantity. CalcFinishingCost does not run, so the offer is not read and no time
    // components are added.
    cost = PriceComponents().GetComponentCost(kFinishingComponentId);
    cost.SetQuantity(GetQuantity());
  } else {
    return;
  }
  TPriceComponent* component = PriceComponents().SetComponent(kFinishingComponentId, cost);
  component->Caption = kFinishingComponentCaption;
}

TMfgCost CFinisherPriceCalculator::CalcFinishingCost() {
  const std::int32_t quantity = GetQuantity();
  TMfgCost cost(quantity);
  const TFinishingProcessCustomSpecifications* entry = FFinisher->GetCurrentUsedMethod();
  ZASSERT_TEXT(entry != nullptr, "&FPCustomSpecs != NULL");
  const std::int32_t method = entry->MethodID;
  const TFinPricingRecord& offer = Offer();
  CInfoCollection* info = Info();
  IFabInfoComposer* composer = GetFabInfoComposer();
  // A composer outside its details mode gets no lines, yet its presence still suppresses the time
  // components further down.
  IFabInfoComposer* lines = composer != nullptr && composer->IsMachineDetailsMode() ? composer : nullptr;
  auto line = [lines](const AnsiString& caption, double amount) {
    if (lines != nullptr) lines->AddLine(caption, kFabInfoAmountFormat, -1, amount);
  };

  // Per job.
  double jobCost = offer.CostPerJob;
  if (info != nullptr) info->AddParameterRow("Cost per job", "(const) " + Money(offer.CostPerJob), "");
  line("Job setup cost", offer.CostPerJob);
  if (FFinisher->GetMethodType(method) == kPowderCoatFinishType &&
      !FFinisher->IsStockPowderCoatColor(FFinisher->FPowderCoatColor)) {
    // The surcharge joins the job cost, so it is charged once whatever the quantity.
    const double surcharge = RealConstant(kNotInStockColorSurchargeConstant);
    jobCost += surcharge;
    if (info != nullptr)
      info->AddParameterRow("Surcharge for non stock powder coat color", "(const) " + Money(surcharge), "");
    line("Surcharge for non stock powder coat color", surcharge);
  }

  // Per piece: every outer region of the Top view is a piece to finish.
  const std::int32_t pieces = GetOuterRegions().GetCount();
  // partCost covers one unit of the quantity, which may hold several pieces. With 2 outer regions
  // at 1.50 each it starts at 3.00; for a quantity of 10 the order line counts 20 pieces and
  // amounts to 30.00.
  double partCost = offer.CostPerPart * pieces;
  if (info != nullptr)
    info->AddRow(FormatNumber(pieces, 0, -1), "Cost per part", Money(offer.CostPerPart), Money(partCost), "");
  line(Format("Parts setup cost (%d @ %s each)", static_cast<int>(quantity * pieces), Money(offer.CostPerPart).c_str()),
       offer.CostPerPart * quantity * pieces);

  if (FFinisher->IsEdgeMethod(method)) {
    const double perimeter = CalcOuterPerimeter();
    // The breakdown row shows this charge for one unit, while the order line multiplies it by the
    // quantity: 0.6 m at 2.00 per metre adds 1.20 to partCost and shows 12.00 on the line for a
    // quantity of 10.
    const double charge = offer.CostPerPerimeter * perimeter;
    partCost += charge;
    if (info != nullptr)
      info->AddRow(FormatFixed(perimeter, 4), "Charge for outer part perimeter", Money(offer.CostPerPerimeter) + "/m",
                   Money(charge), "m");
    line(Format("Parts outer perimeter (%s / m)", Money(offer.CostPerPerimeter).c_str()), quantity * charge);
  }

  // Stays zero unless the offer prices area, and the area time below is added only for a positive
  // area. The volume works the same way.
  double area = 0.0;
  if (!IsZero(offer.PriceForArea)) {
    AnsiString sides;
    area = CalcFinishedArea(*entry, sides);
    const double charge = area * offer.PriceForArea;
    partCost += charge;
    if (info != nullptr)
      info->AddRow(FormatNumber(area, 0, -1), "Charge for part area" + sides, Money(offer.PriceForArea) + "/m^2",
                   Money(charge), "m^2");
    line(Format("Parts area cost (%s / m^2)", Money(offer.PriceForArea).c_str()), quantity * charge);
  }

  double volume = 0.0;
  if (!IsZero(offer.PricePerVolume)) {
    volume = CalcBoxVolume();
    const double charge = volume * offer.PricePerVolume;
    partCost += charge;
    if (info != nullptr)
      info->AddRow(FormatNumber(volume, 0, -1), "Charge for part volume", Money(offer.PricePerVolume) + "/m^3",
                   Money(charge), "m^3");
    line(Format("Parts volume cost (%s / m^3)", Money(offer.PricePerVolume).c_str()), quantity * charge);
  }

  if (!IsZero(offer.PricePerWeightKg)) {
    const double weight = GetPartsWeight();
    const double charge = weight * offer.PricePerWeightKg;
    partCost += charge;
    if (info != nullptr)
      info->AddRow(FormatNumber(weight, 0, -1), "Charge for part weight", Money(offer.PricePerWeightKg) + "/kg",
                   Money(charge), "kg");
    line(Format("Parts weight cost (%s / kg)", Money(offer.PricePerWeightKg).c_str()), quantity * charge);
  }

  // This total leaves out the job cost, which has its own rows above.
  if (info != nullptr)
    info->AddRow(FormatNumber(quantity, 0, -1), "Part cost total", Money(partCost), Money(quantity * partCost), "");

  // The times belong to pricing: composing the purchase order prices nothing anew.
  if (composer == nullptr) {
    // A working day under one hour is replaced by 8 hours, which also keeps the divisions below
    // away from zero. Times are in days: 30 seconds per part for a quantity of 240 is 2 hours, or
    // 0.25 day.
    const double hoursPerDay = offer.HoursPerDay < 1.0 ? 8.0 : offer.HoursPerDay;
    AddTimeComponent(kFinishingSetupJobTimeId, "Setup job", offer.HrsPerJob / hoursPerDay, "", "");
    AddTimeComponent(kFinishingSetupPartsTimeId, "Setup parts", quantity * offer.SecPerPart / 3600.0 / hoursPerDay, "",
                     "");
    // The offer's rate is in minutes per square metre: 10 minutes on 0.6 m^2 for a quantity of 80
    // is 8 hours, one day of 8 hours.
    if (area > 1e-10)
      AddTimeComponent(kFinishingAreaTimeId, "Area time", quantity * offer.MinPerArea / 60.0 * area / hoursPerDay, "",
                       "");
    if (volume > 1e-10)
      AddTimeComponent(kFinishingVolumeTimeId, "Volume time", quantity * offer.MinPerVolume / 60.0 * volume / hoursPerDay,
                       "", "");
  }

  // partCost goes in without the quantity, which the cost object received when it was made.
  cost.SetJobCost(jobCost);
  cost.SetPartCost(partCost);
  return cost;
}

// ---------------------------------------------------------------- measures

TPartProperties CFinisherPriceCalculator::PartFacts() {
  TPartProperties facts;
  if (GetJob() != nullptr) GetJob()->GetPartProperties(nullptr, facts);
  return facts;
}

CMachineTool& CFinisherPriceCalculator::MainMachine() {
  CMachineTool* main = GetJob() != nullptr ? GetJob()->GetMainFabricationMachine() : nullptr;
  ZASSERT_TEXT(main != nullptr, "FFMT != NULL");
  return *main;
}

double CFinisherPriceCalculator::CalcOuterPerimeter() {
  CCollectionDrawingContainer* design = FFinisher->GetOwner().GetDesign();
  auto* top = design != nullptr && design->GetCount() > 0
                  ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0))
                  : nullptr;
  // A design without a usable Top view gives a zero perimeter, and so a zero charge, instead of an
  // assertion.
  if (top == nullptr) return 0.0;
  TListT<CDrawingPrim> outer{false, true};
  top->GetOuterRegions(&outer, false);
  double millimetres = 0.0;
  for (std::int32_t i = 0; i < outer.GetCount(); ++i) millimetres += Perimeter(outer.GetItem(i));
  return millimetres * 0.001;
}

double CFinisherPriceCalculator::CalcFinishedArea(const TFinishingProcessCustomSpecifications& entry,
                                                  AnsiString& sides) {
  sides.clear();
  const std::int32_t method = entry.MethodID;
  const bool edge = FFinisher->IsEdgeMethod(method);
  // A method that neither treats edges nor lets sides be chosen is charged on the part's whole
  // surface. This path needs no main fabrication machine, while the one below asserts that there
  // is one.
  if (!edge && !FFinisher->HasSelectableSides(method)) return PartFacts().SurfaceArea * 1e-6;
  const std::uint8_t mainType = static_cast<std::uint8_t>(MainMachine().GetMTT());
  TListT<CDrawingPrim>& regions = GetOuterRegions();
  double sum = 0.0;
  for (std::int32_t i = 0; i < regions.GetCount(); ++i) {
    CDrawingPrim* region = regions.GetItem(i);
    // Only regions whose line machine tool is the main machine's type count towards the area.
    if (region->GetLineMachineTool() != mainType) continue;
    // Both forms give square millimetres: an edge 600 mm around on 3 mm stock is 1800 mm^2, or
    // 0.0018 m^2 after scaling.
    sum += edge ? Perimeter(region) * FFinisher->GetOwner().GetPartThickness() : region->GetArea();
  }
  double area = sum * 1e-6;
  if (edge) return area;
  const bool top = (entry.Sides & kFinishTopSide) != 0;
  const bool bottom = (entry.Sides & kFinishBottomSide) != 0;
  // The sum covers one face. A 200 by 100 mm piece is 0.02 m^2, doubled to 0.04 when both sides
  // are finished and left alone for a single side.
  if (top && bottom) {
    area *= 2.0;
    sides = " (top & bottom)";
  } else if (top) {
    sides = " (only top)";
  } else if (bottom) {
    sides = " (only bottom)";
  }
  return area;
}

double CFinisherPriceCalculator::CalcBoxVolume() {
  const TPartProperties facts = PartFacts();
  const float* extent = facts.MeasuredExtent();
  double x = extent[0], y = extent[1], z = extent[2];
  const std::uint8_t type = FFinisher->GetMethodType(FFinisher->GetCurrentFinMethodID());
  // The allowance is added once to each extent, so a 100 x 50 x 2 mm part on a rack is charged as
  // 125.4 x 75.4 x 27.4 mm, about 0.000259 m^3 instead of 0.00001.
  if (type == kPlatingRackFinishType || type == kPlatingBarrelFinishType) {
    x += 25.4;
    y += 25.4;
    z += 25.4;
  }
  return x * y * z * 1e-9;
}
