/*
 * Prices the two halves of an extrusion job. For the run, net area times length gives a volume and
 * then pounds, from which the machine time and the material cost follow; cutting is a price
 * component of its own, added after the run. The die is priced from the size, contours and line
 * counts of the same run's profile, with no separate material cost. CalcDieCost serves the price,
 * the breakdown and the fabricator's information alike, and the calculator's state decides which
 * of them it writes. Mode decides whether components are computed, rescaled, deleted or left
 * alone.
 */
#include "forming/extrusion_price_calc.h"

#include <algorithm>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "geometry/interpolation.h"
#include "machines/costing_texts.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "pricing/info_collection.h"

namespace {

constexpr double kSqMmPerSqInch = 645.16;
// The cutting constant is set for aluminium of 0.098 lb per cubic inch.
constexpr double kCuttingDensityFactor = 10.204081632653060832;
constexpr double kContourRate = 2.0;  // dollars per mm of contour
constexpr double kLineRate = 5.0;     // dollars per line and per chain

// A curve through nodes at 20, 40 and 60 mm, held at its ends.
double Curve(double x, double at20, double at40, double at60) {
  // Below 20 mm the first value applies and above 60 mm the last, so a very large profile costs no
  // more here than one of 60 mm.
  CQuadraticInterpolator curve;
  curve.AddNode(20, at20);
  curve.AddNode(40, at40);
  curve.AddNode(60, at60);
  return curve.Interpolate(ioNoExtrapolation, x);
}

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }

}  // namespace

// ---------------------------------------------------------------- the run

TMfgCost ExtrusionMaterialCost(std::int32_t quantity, double partLb, double wasteLb, double hopperLb,
                               double pricePerLb) {
  // Only the part's own pounds go into the part cost; waste and hopper load do not grow with the
  // quantity and go into the job cost. With 2 lb per part, 5 lb of waste, 10 lb in the hopper and
  // 3 dollars per lb, the part cost is 6 and the job cost 45.
  TMfgCost cost(quantity);
  cost.SetPartCost(partLb * pricePerLb);
  cost.SetJobCost(wasteLb * pricePerLb + hopperLb * pricePerLb);
  return cost;
}

// Spreads the setup waste over the parts: 10 parts of 2 lb with 5 lb of waste give 2.5 lb each. A
// quantity below 1 counts as 1, which also avoids a division by 0.
double ExtrusionPoundsPerPart(std::int32_t quantity, double partLb, double wasteLb) {
  const std::int32_t q = std::max<std::int32_t>(quantity, 1);
  return (wasteLb + q * partLb) / q;
}

CExtrusionRunPriceCalculator::CExtrusionRunPriceCalculator(CMachineTool& machine)
    : CFabricationPriceCalculator(machine), FRun(dynamic_cast<CExtrusionRun*>(&machine)) {
  ZASSERT_TEXT(FRun != nullptr, "_cios( CExtrusionRun, Owner )");
  // Names the time that BeginCalculation puts into ExtraJobTime.
  ExtraJobTimeCaption = "SETUP: Material";
}

// Callers may use the result without a null test. Some call it only for the assertion, to stop
// before any figure is worked out.
TRawMaterial* CExtrusionRunPriceCalculator::RequireRawMaterial() {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  return material;
}

// Pounds per cubic inch, which is why the volumes are converted from cubic millimetres before they
// are multiplied by it.
double CExtrusionRunPriceCalculator::Density() { return RequireRawMaterial()->Density; }

// Null when there is no drawing, no container in it or a first container of another type. The run
// then picks the view itself.
CMachineDrawingContainer* CExtrusionRunPriceCalculator::Top() {
  CCollectionDrawingContainer* drawing = GetDrawing();
  if (drawing == nullptr || drawing->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0));
}

double CExtrusionRunPriceCalculator::GetMaterialVolume() {
  return FRun->GetNetCrossSectionArea(Top()) * FRun->GetLength();
}

double CExtrusionRunPriceCalculator::GetPartWeight() { return CubicMmToCubicInch(GetMaterialVolume()) * Density(); }

// The waste is a bar of the part's own cross-section, as long as the machine constant says
// (inches), so it grows with the net area but not with the part's length.
double CExtrusionRunPriceCalculator::GetWasteWeight() {
  const double length = InchToMm(FRun->GetRealConstant("ExMachineRejectionLength"));
  return CubicMmToCubicInch(FRun->GetNetCrossSectionArea(Top()) * length) * Density();
}

// The constant goes in as cubic inches without conversion; the load depends on the material's
// density and not on the drawing.
double CExtrusionRunPriceCalculator::GetHopperWeight() {
  return FRun->GetRealConstant("ExMachineMatSetupVol") * Density();
}

void CExtrusionRunPriceCalculator::BeginCalculation() {
  CFabricationPriceCalculator::BeginCalculation();
  TRawMaterial* material = RequireRawMaterial();
  // Despite its name the field is used as a time here: 30 becomes 0.5. It is set after the base
  // class has begun its calculation, so that the base cannot overwrite it.
  ExtraJobTime = material->Ex_SetupPrice / 60.0;
  ExtraSetupPartTime = 0.0;
}

// Adds the time to press one part's pounds, with its share of the waste but without the hopper
// load, to the common run time. At 50 lb per hour, 2.5 lb take 0.05 hours.
double CExtrusionRunPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  RequireRawMaterial();
  const double base = CFabricationPriceCalculator::CalcPartRunTime(extra);
  const double rate = Property(31);
  const double pounds = ExtrusionPoundsPerPart(GetQuantity(), GetPartWeight(), GetWasteWeight());
  // A fabricator machine without a rate gives no extrusion time rather than a division by 0.
  const double hours = rate > 0.0 ? pounds / rate : 0.0;
  const double total = base + hours;
  // The grid only explains the figures; the returned time is the same with or without it.
  if (CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr) {
    info->BeginGrid(4, false, true);
    info->AddParameterRow("Productivity", FormatNumber(rate, 2, -1) + " lb/hour", "");
    const AnsiString perPound = rate > 0.0 ? FormatNumber(60.0 / rate, 2, -1) + " min/lb" : AnsiString("-");
    info->AddFullRow(FormatNumber(pounds, 2, -1), "Extrude time, lbs", "", perPound, FormatDuration(hours), "");
    info->AddTotalRow("Total", FormatDuration(total));
  }
  return total;
}

void CExtrusionRunPriceCalculator::CalcMaterialCost(TMfgCost& cost) {
  const std::int32_t quantity = GetQuantity();
  cost = TMfgCost(quantity);
  CInfoCollection* info = Info();
  if (info != nullptr) AddMaterialInfo();
  // Without a quantity the cost stays empty, but the material information has already been
  // written.
  if (quantity <= 0) return;
  RequireRawMaterial();
  TShapedMaterial* stock = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(stock != nullptr, "FMachineTool->ShapedMaterial != NULL");
  ZASSERT_TEXT(FMachineTool.GetSFR() != nullptr, "FMachineTool->SFR != NULL");
  const double price = stock->GetPricePerLb(BoundFabricatorID());
  const double part = GetPartWeight(), waste = GetWasteWeight(), hopper = GetHopperWeight();
  cost = ExtrusionMaterialCost(quantity, part, waste, hopper, price);
  if (info != nullptr) {
    info->AddRow(FormatNumber(waste, 2, -1), "Waste material (for initial setup)", Money(price), Money(waste * price),
                 "lbs");
    info->AddRow(FormatNumber(hopper, 2, -1), "Minimum hopper load", Money(price), Money(hopper * price), "lbs");
    info->AddRow(FormatNumber(part, 2, -1), "Material for one part", Money(price), Money(part * price), "lbs");
  }
  // Rejection is figured on the part cost alone; the job cost for waste and hopper stays as it
  // was. The rows above show the amounts before this addition.
  cost.SetPartCost(cost.GetPartCost() + CalcRejectionCost(false, cost.GetPartCost()));
}

// Pounds for the whole order, hopper load included: 5 lb of waste, 10 parts of 2 lb and 10 lb in
// the hopper make 35 lb.
double CExtrusionRunPriceCalculator::GetUncutMaterialWeight() {
  const std::int32_t quantity = std::max<std::int32_t>(GetQuantity(), 1);
  return GetWasteWeight() + quantity * GetPartWeight() + GetHopperWeight();
}

TMfgCost CExtrusionRunPriceCalculator::CalcCuttingCost() {
  const std::int32_t quantity = GetQuantity();
  TMfgCost cost(quantity);
  const double area = FRun->GetNetCrossSectionArea(Top()) / kSqMmPerSqInch;
  // Density times the factor is the weight relative to aluminium: 0.098 gives 1, and 0.284 gives
  // about 2.9. A constant of 0.5 and an area of 1 square inch thus cost 0.50 dollars per aluminium
  // part.
  const double each = FRun->GetRealConstant("ExMachineCostPerCut2") * area * Density() * kCuttingDensityFactor;
  cost.SetPartCost(each);
  if (CInfoCollection* info = Info())
    info->AddRow(std::to_string(quantity), "Cutting", Money(each), Money(quantity * each), "");
  return cost;
}

// Without machine steps an existing cutting component is left as it is, while a preliminary
// calculation removes it. Every other mode works the cost out anew, requantifying included.
void CExtrusionRunPriceCalculator::AfterRun() {
  if (Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    PriceComponents().DeleteComponent(kExtrusionCuttingComponentId);
    return;
  }
  TPriceComponent* component = PriceComponents().SetComponent(kExtrusionCuttingComponentId, CalcCuttingCost());
  component->Caption = kExtrusionCuttingComponentCaption;
}

// ---------------------------------------------------------------- the die

CExtrusionToolPriceCalculator::CExtrusionToolPriceCalculator(CMachineTool& machine)
    : CToolFabricationPriceCalculator(machine), FTool(dynamic_cast<CExtrusionTool*>(&machine)) {
  ZASSERT_TEXT(FTool != nullptr, "_cios( CExtrusionTool, Owner )");
}

CExtrusionRun* CExtrusionToolPriceCalculator::Run_() {
  CExtrusionRun* run = FTool->GetRun();
  ZASSERT_TEXT(run != nullptr, "ExtrusionRun != NULL");
  return run;
}

// The material of the extruded part, taken from the owner. While the part has none, the fallback
// code stands in, so that a die can be priced before a material is chosen.
TRawMaterial* CExtrusionToolPriceCalculator::PartMaterial() {
  IMachineOwner& owner = FMachineTool.GetOwner();
  TRawMaterial* material = owner.GetRawMaterial();
  if (material == nullptr) material = owner.FindRawMaterial(kDieFallbackMaterialCode);
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  return material;
}

void CExtrusionToolPriceCalculator::CalcMaterial(TMfgCost& cost) { cost = TMfgCost(0); }

// Valid only for a die that is to be manufactured. The cost is zero because the die's whole price
// is in its own component.
void CExtrusionToolPriceCalculator::CalcMaterialCost(TMfgCost& cost) {
  ZASSERT_TEXT(FTool->GetToolOrigin() == toManufacture, "FToolMachine->ToolOrigin == toManufacture");
  ZASSERT_TEXT(FMachineTool.GetSFR() != nullptr, "FMachineTool->SFR != NULL");
  cost = TMfgCost(0);
}

TExtrusionDieDimensions CExtrusionToolPriceCalculator::GetDieDimensions() {
  const TExtrusionProfileInfo profile = Run_()->GetProfileInfo();
  TExtrusionDieDimensions die;
  die.Extent = std::max(profile.Width, profile.Height);
  // The holes' box sizes are summed per direction before the larger sum is taken: holes of 10 x 30
  // and 20 x 5 mm give 30 and 35, so 35.
  die.InnerExtent = std::max(profile.InnerWidthSum, profile.InnerHeightSum);
  double unused = 0.0;
  // The third argument is only a placeholder, since the call leaves the height alone; the
  // thickness comes from GetPartHeight.
  FTool->GetPartDimensions(die.Length, die.Width, unused);
  die.Thickness = FTool->GetPartHeight();
  die.Volume = profile.NetArea * die.Thickness;
  return die;
}

// Dollars for one die, before adjustment and rejection. A plain rectangle of four joined lines
// counts 4 elements and 1 chain, so 20 and 5 dollars for its lines.
TExtrusionDieCost CExtrusionToolPriceCalculator::CalcDieCostParts() {
  const TExtrusionDieDimensions die = GetDieDimensions();
  const TExtrusionProfileInfo profile = Run_()->GetProfileInfo();
  TExtrusionDieCost cost;
  cost.Base = Curve(die.Extent, 150, 200, 250);
  cost.OuterContour = profile.OuterPerimeter * kContourRate;
  cost.Lines = profile.ElementCount * kLineRate;
  cost.UniqueLines = profile.ChainCount * kLineRate;
  // The test is needed because the curve is held at its lower end: a solid profile, with an inner
  // extent of 0, would otherwise be charged 120 dollars for being hollow.
  if (profile.InnerRegionCount > 0) {
    cost.Hollow = Curve(die.InnerExtent, 120, 170, 220);
    cost.InnerContour = profile.InnerPerimeterSum * kContourRate;
  }
  const std::int32_t code = PartMaterial()->Code;
  // The surcharge comes on top of the base cost: at an extent of 40 mm it adds 200 to the base of
  // 200.
  if (code == 91 || code == 78) cost.Special = Curve(die.Extent, 120, 200, 250);
  return cost;
}

TMfgCost CExtrusionToolPriceCalculator::CalcDieCost() {
  const std::int32_t quantity = GetQuantity();
  TMfgCost cost(quantity);
  const TExtrusionDieCost parts = CalcDieCostParts();
  const TExtrusionProfileInfo profile = Run_()->GetProfileInfo();
  cost.SetPartCost(parts.Sum());
  // A breakdown being written takes the rows in place of the calculator's usual collection.
  CInfoCollection* info = FBreakdown != nullptr ? FBreakdown : Info();
  if (info != nullptr) {
    info->AddRow(FormatNumber(profile.OuterPerimeter + profile.InnerPerimeterSum, 2, -1), "Contour cost",
                 "(const) " + Money(kContourRate), Money(parts.OuterContour + parts.InnerContour), "mm");
    info->AddParameterRow("Base cost for solid shape (curve fit to 20mm, 40mm, 60mm)", "(const) " + Money(parts.Base),
                          "");
    if (parts.Hollow > 0)
      info->AddParameterRow("Extra cost for hollow shape (curve fit to 20mm, 40mm, 60mm)",
                            "(const) " + Money(parts.Hollow), "");
    info->AddRow(std::to_string(profile.ElementCount), "Cost per line in shape", "(const) " + Money(kLineRate),
                 Money(parts.Lines), "qty");
    info->AddRow(std::to_string(profile.ChainCount), "Cost per unique line in shape", "(const) " + Money(kLineRate),
                 Money(parts.UniqueLines), "qty");
    if (parts.Special > 0) {
      char caption[160];
      std::snprintf(caption, sizeof caption, "Extra cost for special %s material", PartMaterial()->Name.c_str());
      info->AddParameterRow(caption, Money(parts.Special), "");
    }
  }
  // A breakdown needs only the rows, so these additions are skipped for it. Otherwise the
  // fabricator's adjustment comes first, because the rejection is figured on the part cost that it
  // leaves.
  if (FBreakdown == nullptr) {
    AddFabAdjustmentCost(cost);
    cost.SetPartCost(cost.GetPartCost() + CalcRejectionCost(true, cost.GetPartCost()));
  }
  if (FWritingFabInfo) {
    if (IFabInfoComposer* composer = GetFabInfoComposer()) {
      auto line = [composer](const char* caption, double amount) {
        composer->AddLine(caption, kFabInfoAmountFormat, -1, amount);
      };
      // These amounts are for the whole quantity and come from the separate parts of the cost,
      // without adjustment or rejection.
      line("Contour cost", quantity * (parts.OuterContour + parts.InnerContour));
      line("Base cost for solid shape", quantity * parts.Base);
      if (parts.Hollow > 0) line("Base cost for hollow shape", quantity * parts.Hollow);
      line("Cost per line in shape", quantity * parts.Lines);
      line("Cost per unique line in shape", quantity * parts.UniqueLines);
      if (parts.Special > 0) line("Extra cost for material", quantity * parts.Special);
    }
  }
  return cost;
}

void CExtrusionToolPriceCalculator::Run() {
  if (Mode == cmFull) RunAvailability();
  if (Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    PriceComponents().DeleteComponent(kExtrudeToolComponentId);
    return;
  }
  TMfgCost cost;
  // A change of quantity alone keeps the stored cost and replaces its quantity, so the profile is
  // not measured again.
  if (Mode == cmRequantify) {
    cost = PriceComponents().GetComponentCost(kExtrudeToolComponentId);
    cost.SetQuantity(GetQuantity());
  } else {
    cost = CalcDieCost();
  }
  TPriceComponent* component = PriceComponents().SetComponent(kExtrudeToolComponentId, cost);
  component->Caption = kExtrudeToolComponentCaption;
}

// Runs the die calculation for its rows only; the cost is dropped and the result is always 0.
// FBreakdown has to be cleared on an exception too, or later calculations would keep writing to
// this collection and skip adjustment and rejection.
double CExtrusionToolPriceCalculator::WriteBreakdown(CInfoCollection* collection) {
  FBreakdown = collection;
  try {
    CalcDieCost();
  } catch (...) {
    FBreakdown = nullptr;
    throw;
  }
  FBreakdown = nullptr;
  return 0.0;
}

// The calculation is run for the lines it writes; its cost is not used.
void CExtrusionToolPriceCalculator::WriteDieToFabInfo() {
  WriteToolCostToFabInfo([this] { CalcDieCost(); });
}

// Extends the common list in place with one entry for the die and returns that same list, with the
// weight in pounds and the sizes in millimetres.
TElementaryPartsContainer& CExtrusionToolPriceCalculator::GetElementaryParts() {
  TElementaryPartsContainer& parts = CPriceCalculator::GetElementaryParts();
  const TExtrusionDieDimensions die = GetDieDimensions();
  TRawMaterial* material = PartMaterial();
  const double weight = CubicMmToCubicInch(die.Volume) * material->Density;
  parts.Add(nullptr, nullptr, die.Length, die.Width, die.Thickness, die.Volume, weight, material->Code);
  return parts;
}
