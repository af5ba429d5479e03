/*
 * Prices a tool by weight and perimeter on top of the general fabrication calculation. Calculate
 * lets only a tool to be manufactured through to the base class, whose steps are overridden here
 * for run time, material and recycling credit. CalcMaterial takes the bare charge from
 * CalcMaterialCost and then adjusts it for rejects and discount. Weight, volume and footprint are
 * sums over the elementary parts, and breakdown rows are written only while an info collection is
 * present.
 */
#include "pricing/tool_price_calculator.h"

#include <cstdio>

#include "drawing/drawing_prim.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/material_records.h"
#include "machines/tool_machine.h"
#include "pricing/info_collection.h"

// The cast is made on a reference, so a machine that is not a CToolFabricationMachine makes the
// constructor throw std::bad_cast instead of leaving FToolMachine unusable.
CToolFabricationPriceCalculator::CToolFabricationPriceCalculator(CMachineTool& machine)
    : CFabricationPriceCalculator(machine), FToolMachine(dynamic_cast<CToolFabricationMachine&>(machine)) {}

void CToolFabricationPriceCalculator::Calculate() {
  if (FToolMachine.GetToolOrigin() == toManufacture) CFabricationPriceCalculator::Calculate();
}

double CToolFabricationPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  const double hours = CFabricationPriceCalculator::CalcPartRunTime(extra);
  // ToolPerimTime is in minutes per inch and the result in hours. At 0.3 minutes per inch the rate
  // is 0.005, so a perimeter of 254 mm, which is 10 inches, adds 0.05 hours.
  const double rate = ToolPerimTime / 60.0;  // hours per inch
  const double perimeter = MmToInch(GetContourLength());
  if (RunTimeInfoOn && RunTimeInfo != nullptr) {
    RunTimeInfo->BeginGrid(4, true, true);
    RunTimeInfo->AddConstantRow("Tool perim, in", perimeter, rate);
  }
  return hours + perimeter * rate;
}

void CToolFabricationPriceCalculator::CalcRecycleCredit(TMfgCost& cost) { cost = TMfgCost(GetQuantity()); }

void CToolFabricationPriceCalculator::CalcMaterial(TMfgCost& cost) {
  // This value reaches the caller only when the machine is invalid; otherwise CalcMaterialCost
  // replaces it with a cost for the real quantity.
  cost = TMfgCost(0);
  if (!FToolMachine.IsValid()) return;
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  if (CInfoCollection* info = Info()) {
    char text[256];
    std::snprintf(text, sizeof text, "%d - %s", static_cast<int>(material->Code), material->Name.c_str());
    info->AddStaticText("Raw material:", text, false);
    info->BeginGrid(4, true, true);
  }
  CalcMaterialCost(cost);
  // The allowance for rejects first; the fabricator's share of the region price is taken on
  // the sum.
  cost.SetPartCost(cost.GetPartCost() + CalcRejectionCost(false, cost.GetPartCost()));
  // The discount is worked out from the part cost that already holds the reject allowance. With a
  // charge of 100 and rejects of 5, it is taken on 105, and a discount of 10 leaves 95.
  cost.SetPartCost(cost.GetPartCost() - CalcMaterialDiscount(false, cost.GetPartCost()));
}

void CToolFabricationPriceCalculator::CalcMaterialCost(TMfgCost& cost) {
  ZASSERT_TEXT(FToolMachine.GetToolOrigin() == toManufacture, "FToolMachine->ToolOrigin == toManufacture");
  cost = TMfgCost(GetQuantity());
  // With nothing to make, the cost stays as just built, and the checks below for material and
  // fabricator are not reached.
  if (GetQuantity() <= 0) return;
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  IMaterialFabricator* fabricator = BoundFabricator();
  ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
  std::uint8_t source = 0;
  // The country price is per kilogram. One pound is about 0.4536 kg, so a price of 10 per kilogram
  // becomes about 4.54 per pound, which matches the weight in pounds below.
  const double pricePerLb = LbToKg(1.0) * material->GetPriceForCountry(fabricator->GetCountryID(), source);
  const double weight = GetToolMaterialWeight(false);
  const double charge = weight * pricePerLb;
  cost.SetPartCost(cost.GetPartCost() + charge);
  if (CInfoCollection* info = Info()) {
    info->AddRow(FormatNumber(weight, 0, -1), "Raw material for one part", FormatMoney(charge, 2), "", "lbs");
    // Called again only for its side effect: with show set, CalcToolWeight adds the volume and
    // weight texts after the row above. The returned weight is not needed.
    GetToolMaterialWeight(true);
  }
}

double CToolFabricationPriceCalculator::GetToolWeight() { return CalcToolWeight(false); }
double CToolFabricationPriceCalculator::GetUncutMaterialWeight() { return CalcToolWeight(false); }

double CToolFabricationPriceCalculator::GetToolPerimeter() { return GetContourLength(); }

// Each part counts with its full SizeX by SizeY rectangle, whatever its outline, and overlaps are
// not taken off. Parts of 100 x 50 and 20 x 10 give 5200.
double CToolFabricationPriceCalculator::GetToolFootprintArea() {
  TElementaryPartsContainer& parts = GetElementaryParts();
  double area = 0.0;
  for (std::int32_t i = 0; i < parts.Count(); ++i) {
    const TElementaryPart part = parts.Get(i);
    area += part.SizeX * part.SizeY;
  }
  return area;
}

// The sum is the same with or without show, so callers can ask for the weight silently first and
// display it later. Without parts it is 0.
double CToolFabricationPriceCalculator::CalcToolWeight(bool show) {
  TElementaryPartsContainer& parts = GetElementaryParts();
  double weight = 0.0;
  for (std::int32_t i = 0; i < parts.Count(); ++i) weight += parts.Get(i).Weight;
  if (show)
    if (CInfoCollection* info = Info()) {
      info->AddStaticText("Volume", FormatVolume(GetToolVolume(false), true), true);
      info->AddStaticText("Weight", FormatPounds(weight), true);
    }
  return weight;
}

double CToolFabricationPriceCalculator::GetToolMaterialWeight(bool show) { return CalcToolWeight(show); }

// The flag is ignored here; the volume text is written by CalcToolWeight.
double CToolFabricationPriceCalculator::GetToolVolume(bool) {
  TElementaryPartsContainer& parts = GetElementaryParts();
  double volume = 0.0;
  for (std::int32_t i = 0; i < parts.Count(); ++i) volume += parts.Get(i).Volume;
  return volume;
}

void CToolFabricationPriceCalculator::WriteToolCostToFabInfo(const std::function<void()>& calculate) {
  ZASSERT_TEXT(GetFabInfoComposer() != nullptr, "glFABINFOMODE");
  FWritingFabInfo = true;
  BeginCalculation();
  try {
    // An exception from the calculation must not leave the flag set or the calculation open, so
    // the handler does the same clean-up as the normal path, in the same order, before passing it
    // on.
    calculate();
  } catch (...) {
    EndCalculation();
    FWritingFabInfo = false;
    throw;
  }
  EndCalculation();
  FWritingFabInfo = false;
}
