/*
 * Prices the stock a part is cut from and reports the steps as rows of the price breakdown.
 * CalcMaterialCost drives the work: it takes the blank's cost from CalcUncutCost, may add sawing,
 * subtracts what CalcMaterialDiscount returns and adds the rejection cost, while CalcRecycleCredit
 * prices scrap separately. Geometry is held in millimetres and converted to inches where prices,
 * densities and AdjustBlank come in. The blank calculations read FOuterRegionsList, so it must be
 * filled before a price is asked for; GetElementaryParts reads the drawing instead.
 */
#include "pricing/fabrication_price_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "geometry/hull.h"
#include "geometry/polygon.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "machines/material_sources.h"
#include "machines/materials_list.h"
#include "machines/part_facts.h"
#include "pricing/info_collection.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The price-file machine-type ID of the vacuum-molding machine, whose blank is the stock's
// thickness.
constexpr std::int32_t kVacuumMoldingMTI = 11;
// An eight by four feet sheet, mm.
constexpr double kFullSheetLength = 2438.4;
constexpr double kFullSheetWidth = 1219.2;

// For these kinds AddMaterialInfo leaves out the dimension, volume and per-cubic-inch rows and
// stops after the density.
bool IsBulkStock(std::uint8_t kind) { return kind == 3 || kind == 4; }

// View 0 as a machine drawing; null when there are no views or the view is of another type, so
// callers must test the result.
CMachineDrawingContainer* TopView(CPriceCalculator& calculator) {
  if (calculator.GetViewsCount() <= 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(calculator.GetView(0));
}

// The raw material's own source is asked first; the shaped stock's source answers only when the
// first has no fabricators. The result can still be null.
IMaterialFabricators* FabricatorsOf(TRawMaterial* material, TShapedMaterial* shaped) {
  if (material != nullptr && material->Owner != nullptr && material->Owner->GetFabricators() != nullptr)
    return material->Owner->GetFabricators();
  if (shaped != nullptr && shaped->Owner != nullptr) return shaped->Owner->GetFabricators();
  return nullptr;
}

// Same fallback as FabricatorsOf, but tested separately: a material source that has fabricators
// and no country regions gives the fabricators itself and leaves the regions to the shaped stock's
// source.
ICountryRegions* CountriesOf(TRawMaterial* material, TShapedMaterial* shaped) {
  if (material != nullptr && material->Owner != nullptr && material->Owner->GetCountryRegions() != nullptr)
    return material->Owner->GetCountryRegions();
  if (shaped != nullptr && shaped->Owner != nullptr) return shaped->Owner->GetCountryRegions();
  return nullptr;
}

// The format must hold exactly two %s. snprintf cuts the result at 255 characters, so long text is
// shortened and does not overrun the buffer.
std::string Printf(const char* format, const std::string& a, const std::string& b) {
  char text[256];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

}  // namespace

// The cast is to a reference, so a machine that is not a CFabricationMachine throws std::bad_cast
// here and FFabricationMachine is valid for the calculator's whole life.
CFabricationPriceCalculator::CFabricationPriceCalculator(CMachineTool& machine)
    : CPriceCalculator(machine), FFabricationMachine(dynamic_cast<CFabricationMachine&>(machine)) {}

// ---------------------------------------------------------------- services

std::int32_t CFabricationPriceCalculator::BoundFabricatorID() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  return record->GetFabID();
}

// Null when neither material source has fabricators; the lookup itself goes by the bound record's
// ID. CalcRecycleCredit and AddMaterialInfo both assert on the result before using it.
IMaterialFabricator* CFabricationPriceCalculator::BoundFabricator() {
  IMaterialFabricators* fabricators = FabricatorsOf(FMachineTool.GetRawMaterial(), FMachineTool.ShapedMaterial());
  return fabricators != nullptr ? fabricators->FabricatorByID(BoundFabricatorID()) : nullptr;
}

CDrawingPrim* CFabricationPriceCalculator::SingleOuterRegion() {
  // A design the user can mend is a price error of this record, not an internal fault.
  const std::int32_t count = FOuterRegionsList.GetCount();
  // No region and several regions get separate texts because the user has to mend them
  // differently. Callers that go on past this function can rely on exactly one region.
  if (count == 0) throw EPriceCalculation("The design has no outer outline to price the material by.");
  if (count > 1)
    throw EPriceCalculation("The design has " + std::to_string(count) +
                            " separate pieces; this process makes one piece at a time.");
  return FOuterRegionsList.GetItem(0);
}

double CFabricationPriceCalculator::GetAvailabilityDays() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  return Property(record->IsRush() ? 45 : 3);
}

std::int32_t CFabricationPriceCalculator::CountMachinePrimitives() { return GetPrimitivesCount(false); }

double CFabricationPriceCalculator::GetToolWeight() { return 0.0; }
// With this default CalcRecycleCredit comes to a credit of zero and adds no row. A derived
// calculator that yields scrap overrides it with a volume that is not negative, which the credit
// asserts.
double CFabricationPriceCalculator::GetRecycleVolume() { return 0.0; }

AnsiString CFabricationPriceCalculator::GetRecyclableCaption(std::uint8_t type) {
  return type == 0 || type == 7 || type == 12 ? "Recycleable chips" : "Recycleable pieces";
}

// ---------------------------------------------------------------- contour lengths

double CFabricationPriceCalculator::GetContourLengthOfType(std::uint8_t type) {
  // Without a Top view the length is 0 and not an error, so a zero does not prove that the design
  // has no contours.
  CMachineDrawingContainer* view = TopView(*this);
  if (view == nullptr) return 0.0;
  double length = 0.0;
  const int count = view->GetRegionCount(type);
  for (int k = 0; k < count; ++k)
    if (CDrawingPrim* region = view->GetRegion(type, k)) length += region->GetLength();
  return length;
}

double CFabricationPriceCalculator::GetContourLength() { return GetContourLengthOfType(GetMachineType()); }

double CFabricationPriceCalculator::GetOuterContourLength() {
  double length = 0.0;
  for (std::int32_t i = 0; i < FOuterRegionsList.GetCount(); ++i) length += FOuterRegionsList.GetItem(i)->GetLength();
  return length;
}

void CFabricationPriceCalculator::GetOuterAndInnerContourLength(std::uint8_t type, double& outer, double& inner) {
  outer = GetOuterContourLength();
  // The inner length is what remains of the type's total, so this holds only when the outer
  // regions are themselves regions of that type. With 1000 mm in total and 600 mm outside, 400 mm
  // are inner.
  inner = GetContourLengthOfType(type) - outer;
}

// ---------------------------------------------------------------- the blank

void CFabricationPriceCalculator::GetUncutAreaAndVolume(double& area, double& volume) {
  TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(shaped != nullptr, "FMachineTool->ShapedMaterial != NULL");
  const bool planRun = FJob != nullptr && FJob->IsPlanCalculationRunning();
  // While a plan calculation runs, the first call stores its sums in FParams and later calls
  // return them without measuring the regions again. MachineFlags[0] says whether the stored pair
  // is valid; MachineValues[0] is the area and MachineValues[1] the volume.
  if (planRun && FParams->MachineFlags[0]) {
    area = FParams->MachineValues[0];
    volume = FParams->MachineValues[1];
    return;
  }
  area = volume = 0.0;
  for (std::int32_t i = 0; i < FOuterRegionsList.GetCount(); ++i) {
    double length = 0.0, width = 0.0;
    // A blank is the smallest rectangle around its region, so a region lying at an angle is not
    // charged for its larger upright box. Several outer regions give one blank each and the sums
    // run over them.
    FOuterRegionsList.GetItem(i)->GetMinimalRectangle(length, width);
    const double thickness =
        FMachineTool.GetMTI() == kVacuumMoldingMTI ? shaped->Thickness : FFabricationMachine.GetBlankThickness();
    // AdjustBlank works on inches and may change the size, so area and volume are taken from the
    // shape it returns and not from the measured rectangle.
    const CMaterialShape blank =
        FFabricationMachine.AdjustBlank(CMaterialShape(MmToInch(length), MmToInch(width), MmToInch(thickness), 1));
    area += SqInchToSqMm(blank.X * blank.Y);
    volume += CubicInchToCubicMm(std::fabs(blank.X * blank.Y * blank.Z));
  }
  // Outside a plan calculation the flag is cleared, so sums left by an earlier run are not taken
  // up when the next one starts.
  FParams->MachineFlags[0] = planRun;
  if (planRun) {
    FParams->MachineValues[0] = area;
    FParams->MachineValues[1] = volume;
  }
}

double CFabricationPriceCalculator::GetUncutVolume() {
  double area = 0.0, volume = 0.0;
  GetUncutAreaAndVolume(area, volume);
  return volume;
}

double CFabricationPriceCalculator::GetUncutMaterialWeight() {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  // Cubic inches times pounds per cubic inch gives pounds for one part; the quantity makes it the
  // whole order. A blank of 10 cubic inches at 0.1 lb and a quantity of 50 weighs 50 lb.
  return CubicMmToCubicInch(GetUncutVolume()) * material->Density * GetQuantity();
}

// ---------------------------------------------------------------- the material cost

void CFabricationPriceCalculator::CalcMaterialCost(TMfgCost& cost) {
  // The result is reset before the early return, so a quantity of zero or a machine that is not
  // the first leaves no earlier figure in it. Charging the first machine alone keeps stock from
  // being paid for again at later steps of the same part.
  cost = TMfgCost(GetQuantity());
  if (GetQuantity() <= 0 || !FMachineTool.IsFirstMachine()) return;
  ZASSERT_TEXT(FMachineTool.GetRawMaterial() != nullptr, "FMachineTool->RawMaterial != NULL");
  // The material rows go in before the cost rows that CalcUncutCost and the steps after it append,
  // because rows appear in the order they are added.
  if (Info() != nullptr) AddMaterialInfo();
  double part = CalcUncutCost();
  if (FMachineTool.FPriceStockSawing) part += CalcSawingCost();
  // The order of these steps changes the price: the discount applies to blank and sawing together,
  // and the rejection cost is worked out on the discounted sum.
  part -= CalcMaterialDiscount(true, part);
  part += CalcRejectionCost(false, part);
  cost.SetPartCost(part);
}

double CFabricationPriceCalculator::CalcUncutCost() {
  const std::uint8_t type = FMachineTool.MachineOptions.Calculator.UsedMaterialCalculationType;
  ZASSERT_TEXT(type != umctPerOuterRegionsArea,
               "FMachineTool->MachineOptions.Calculator.UsedMaterialCalculationType != umctPerOuterRegionsArea");
  // Called for its exception: with no regions it throws the message meant for the user, before the
  // assertions below could report an internal fault.
  if (FOuterRegionsList.GetCount() == 0) SingleOuterRegion();
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(shaped != nullptr, "FMachineTool->ShapedMaterial != NULL");
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  CInfoCollection* info = Info();
  if (type == umctPerUncutBlanks) {
    // Volume pricing accepts several outer regions, since GetUncutAreaAndVolume adds up their
    // blanks. The price per cubic inch is that of the bound fabricator.
    const double cost = CubicMmToCubicInch(GetUncutVolume()) * shaped->GetPricePerCubicInch(BoundFabricatorID());
    if (info != nullptr) info->AddRow("", "Uncut cost", FormatMoney(cost, 2), "", "");
    return cost;
  }
  // Other calculation types have no stock price here: the cost is 0 and no row is added.
  if (type != umctPerRoundBlank) return 0.0;
  // Round stock needs a single piece, so several regions end in a price error at this point.
  CDrawingPrim* region = SingleOuterRegion();
  double radius = 0.0;
  bool ok = false;
  T2DPoint centre{};
  // A region made of one circle gives its radius directly. Other outlines go through the hull
  // below, as do regions of several items.
  if (region->GetItemsCount() == 1 && region->GetItem(0) != nullptr && region->GetItem(0)->GetCircle(radius, centre)) {
    ok = true;
  } else if (CPolygon* outline = region->GetPolygon()) {
    // The circle on the outline's two farthest points, which lie on its hull.
    CConvexHull hull(*outline);
    hull.BuildHull();
    // Squared distances are compared and the root is taken once at the end. A rectangle of 100 by
    // 50 mm has a farthest pair at 12500, which gives a radius of about 55.9 mm. The cast makes
    // the subtraction run in double.
    double farthest = 0.0;
    for (std::size_t i = 0; i < hull.Points.size(); ++i)
      for (std::size_t j = i + 1; j < hull.Points.size(); ++j) {
        const double dx = double(hull.Points[i].x) - hull.Points[j].x, dy = double(hull.Points[i].y) - hull.Points[j].y;
        farthest = std::max(farthest, dx * dx + dy * dy);
      }
    radius = std::sqrt(farthest) / 2.0;
    // A degenerate outline, whose points all coincide, has no radius and fails the assertion
    // below, as does a region without a polygon.
    ok = radius > 0.0;
  }
  ZASSERT_TEXT(ok, "bOk");
  const CMaterialShape blank =
      FFabricationMachine.AdjustBlank(CMaterialShape(MmToInch(2 * radius), MmToInch(2 * radius), 0.0, 1));
  // AdjustBlank may enlarge the diameter, so the disc is priced by the returned size. The
  // thickness passed in is 0 because the volume takes it from the stock.
  const double diameter = InchToMm(blank.X);
  const double cost = CubicMmToCubicInch(kPi * (diameter / 2) * (diameter / 2) * shaped->Thickness) *
                      shaped->GetPricePerCubicInch(BoundFabricatorID());
  if (info != nullptr) {
    char caption[160];
    std::snprintf(caption, sizeof caption, "Uncut cost (round blank D = %s)",
                  FormatLengthInCurrentUnits(2 * radius, true).c_str());
    info->AddRow("", caption, FormatMoney(cost, 2), "", "");
  }
  return cost;
}

double CFabricationPriceCalculator::CalcSawingCost() {
  TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(shaped != nullptr, "ShapedMaterial != NULL");
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  const double a = shaped->Width, b = shaped->Length, c = shaped->Thickness;
  std::int32_t cuts = 0;
  double area = 0.0;
  // Flat stock is cut once across its width and once across its length, each through the
  // thickness: 10 by 20 by 1 inch gives 10 + 20 = 30 square inches. Kind 5 is one cut through a
  // full disc on the larger of width and length. Other kinds keep zero cuts and zero cost, but
  // still get a row.
  if (shaped->ShapeKind == 1 || shaped->ShapeKind == 2) {
    cuts = 2;
    area = SqMmToSqInch(a * c + b * c);
  } else if (shaped->ShapeKind == 5) {
    cuts = 1;
    const double d = std::max(a, b);
    area = SqMmToSqInch(kPi * (d / 2) * (d / 2));
  }
  // A single part is sawn from both ends; the sawn area stays that of the cuts through the stock.
  if (GetQuantity() == 1) cuts *= 2;
  // The density relative to 0.098 lb per cubic inch, the steel the sawing cost is set for.
  const double cost = area * RealConstant("SawingCost") * material->Density * 10.2040816326530608;
  if (CInfoCollection* info = Info()) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "%d %s", static_cast<int>(cuts), MakePluralNoun(cuts, "sawing").c_str());
    info->AddRow(FormatNumber(area, 0, -1), caption, FormatMoney(cost, 2), "", "sq in");
  }
  return cost;
}

double CFabricationPriceCalculator::CalcMaterialDiscount(bool withTolerance, double cost) {
  // Property 43 is the percentage of the region price that is charged, so 100 means no change. At
  // 90 a cost of 200 is charged at 180 and the reduction is 20; at 110 the reduction is -20, and
  // the caller's subtraction raises the cost.
  const double percent = Property(43);
  const double charged = 0.01 * percent * cost;
  double reduction = cost - charged;
  CInfoCollection* info = Info();
  if (info != nullptr)
    info->AddRow(FormatNumber(percent - 100.0, 0, -1) + " (const)", "Surcharge/discount relative to $/kg region pricing",
                 FormatMoney(-(cost - charged), 2), "", "%");
  if (withTolerance) {
    const double tolerance = FJob != nullptr ? FJob->GetToleranceCostDiscount() : 0.0;
    // The tolerance discount is taken from the charged amount, not from the full cost. With 180
    // charged and a tolerance of 5 percent it is 9, which brings the reduction from 20 to 29.
    // Without a job it is zero.
    const double discount = 0.01 * tolerance * charged;
    reduction += discount;
    if (info != nullptr)
      info->AddRow(FormatNumber(-tolerance, 0, -1) + " (const)", "Material tolerance discount ",
                   FormatMoney(-discount, 2), "", "%");
  }
  return reduction;
}

void CFabricationPriceCalculator::CalcRecycleCredit(TMfgCost& cost) {
  cost = TMfgCost(GetQuantity());
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  IMaterialFabricator* fabricator = BoundFabricator();
  ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
  // Scrap earns a credit only when the fabricator takes back the material's own class; otherwise
  // the freshly reset cost is returned as it is.
  const bool recycles = (material->Class == 1 && fabricator->RecyclesMetalScrap()) ||
                        (material->Class == 2 && fabricator->RecyclesPlasticScrap());
  if (!recycles) return;
  // Dollars per kilogram times kilograms per pound times pounds per cubic inch gives dollars per
  // cubic inch. The minus sign makes the credit a negative part cost, so adding it to the other
  // costs lowers the total.
  const double pricePerCubicInch = -(material->RecyclePricePerKg * LbToKg(1.0) * material->Density);
  const double volume = CubicMmToCubicInch(GetRecycleVolume());
  ZASSERT_TEXT(volume >= 0.0, "RecycleVolumeIN >= 0.0");
  const double credit = pricePerCubicInch * volume;
  cost.SetPartCost(credit);
  CInfoCollection* info = Info();
  // A credit that rounds to nothing gets no row. The hint must follow its row directly, because
  // SetRowHint marks the last row of the current grid.
  if (info != nullptr && std::fabs(credit) > 1e-10) {
    info->AddRow(FormatNumber(volume, 0, -1), GetRecyclableCaption(GetMachineType()) + " from " + FMachineTool.GetName(),
                 FormatMoney(credit, 2), "", "cu in");
    info->SetRowHint("Recycle cost = 20% of material cost due to temporary kluge in zov code. (wtd #3304)");
  }
}

void CFabricationPriceCalculator::AddMaterialInfo() {
  ZASSERT_TEXT(FJob != nullptr && FJob->GetInfoMode(), "FJob->InfoMode");
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  CInfoCollection* info = Info();
  if (info == nullptr) return;
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(shaped != nullptr, "FMachineTool->ShapedMaterial != NULL");
  info->AddParameterRow("Material: " + material->Name, "", "");
  // Bulk stock has no sheet or bar size worth showing, so the size rows here and the volume-based
  // rows further down are skipped for it.
  const bool bulk = IsBulkStock(shaped->ShapeKind);
  if (!bulk) {
    AnsiString dimensions;
    double volume = 0.0;
    // One outer region shows the size of the shaped stock itself. For several regions no single
    // size fits, so the summed blank area is shown with the stock thickness.
    if (FOuterRegionsList.GetCount() == 1) {
      dimensions = shaped->GetSizeText(0);
      volume = shaped->Width * shaped->Length * shaped->Thickness;
    } else {
      double area = 0.0;
      GetUncutAreaAndVolume(area, volume);
      dimensions = Printf("%s x %s", FormatAreaInCurrentUnit(area), FormatLengthInCurrentUnits(shaped->Thickness, true));
    }
    info->AddParameterRow("Uncut dimensions (for qty 1)", dimensions, "");
    info->AddParameterRow("Uncut volume", FormatVolume(volume, true), "");
  }
  const std::int32_t fabricatorID = BoundFabricatorID();
  IMaterialFabricator* fabricator = BoundFabricator();
  ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
  std::int32_t region = -1;
  ICountryRegions* countries = CountriesOf(material, shaped);
  // The fabricator's country must be known to the source, since the caption below depends on its
  // region.
  const bool known = countries != nullptr && countries->FindCountryRegion(fabricator->GetCountryID(), region);
  ZASSERT_TEXT(known, "CountryInfo != NULL");
  const double pricePerLb = shaped->GetPricePerLb(fabricatorID);
  AnsiString caption = "Cost per pound";
  if (region == 7) {
    const double adjust = RealConstant("MaterialsCostAdjust");
    // A nonzero adjustment changes only the caption here; the price shown is the one GetPricePerLb
    // returned. Near zero the plain caption stays.
    if (std::fabs(adjust) > 1e-10) {
      char text[160];
      std::snprintf(text, sizeof text, "Cost per pound (adjusted for %f %% to consider rupee change to $)", adjust);
      caption = text;
    }
  }
  info->AddParameterRow(caption, FormatMoney(pricePerLb, 2), "");
  info->AddParameterRow("Density", FormatNumber3(material->Density) + " lb/in3", "");
  if (bulk) return;
  const double pricePerCubicInch = shaped->GetPricePerCubicInch(fabricatorID);
  info->AddParameterRow("Cost per cubic inch", FormatMoney(pricePerCubicInch, 2), "");
  // Shown negative, with the same sign the credit has in CalcRecycleCredit.
  info->AddParameterRow("Recycle cost per kg", FormatMoney(-material->RecyclePricePerKg, 2), "");
  if (FMachineTool.MachineOptions.Calculator.UsedMaterialCalculationType == umctPerUncutBlanks) {
    char text[160];
    const int unit = LengthUnitIndex(CurrentLengthUnit);
    std::snprintf(text, sizeof text, "Cost of full %s x %s %s sheet",
                  FormatGeneral(RoundTo(kFullSheetLength * LengthUnitFactors[unit], 4)).c_str(),
                  FormatGeneral(RoundTo(kFullSheetWidth * LengthUnitFactors[unit], 4)).c_str(), LengthUnitNames[unit]);
    // The sheet size is fixed while the thickness is that of the stock. At 0.25 inch thick, 96 by
    // 48 inches is 1152 cubic inches, which at 0.10 dollars comes to 115.20.
    const double sheet = CubicMmToCubicInch(kFullSheetLength * kFullSheetWidth * shaped->Thickness) * pricePerCubicInch;
    info->AddParameterRow(text, FormatMoney(sheet, 2), "");
  }
}

// ---------------------------------------------------------------- the part as one piece

TElementaryPartsContainer& CFabricationPriceCalculator::GetElementaryParts() {
  CMachineTool* main = FJob != nullptr ? FJob->GetMainFabricationMachine() : nullptr;
  // A composite machine stands for two, and the pieces belong to its run machine, so the
  // comparison below is made against that one.
  if (auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(main)) main = composite->RunMachine();
  // When another machine is the main one, the reference returned is to its calculator's container
  // and this object's own list stays untouched. Being the main machine, or finding no usable
  // calculator, falls through to building the part here.
  if (main != nullptr && main != &FMachineTool)
    if (auto* calculator = dynamic_cast<CPriceCalculator*>(main->GetPriceCalculator()))
      return calculator->GetElementaryParts();
  // The list is rebuilt on every call that gets this far, so a reference kept from an earlier call
  // shows the new contents. If an exception follows, the list is left empty.
  FElementaryParts.Clear();
  TListT<CDrawingPrim> outer{false, true};
  // The drawing itself: another machine may ask while this calculator computes nothing.
  CCollectionDrawingContainer* drawing = GetDrawing();
  if (drawing != nullptr && drawing->GetCount() > 0)
    if (auto* top = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0))) top->GetOuterRegions(&outer, false);
  const std::int32_t count = outer.GetCount();
  if (count != 1)
    throw EPriceCalculation(count == 0 ? AnsiString("The design has no outer outline to price the material by.")
                                       : "The design has " + std::to_string(count) +
                                             " separate pieces; this process makes one piece at a time.");
  TPartProperties properties;
  if (FJob != nullptr) FJob->GetPartProperties(GetDrawing(), properties);
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  TElementaryPart part;
  part.OuterRegion = outer.GetItem(0);
  part.SizeX = properties.StockSize[0];
  part.SizeY = properties.StockSize[1];
  part.SizeZ = properties.StockSize[2];
  part.Volume = properties.Volume;
  part.Weight = properties.Weight;
  // The part records the raw material by its code, while size, volume and weight come from the
  // job's part properties.
  part.RawMaterialCode = material->Code;
  FElementaryParts.Add(part);
  return FElementaryParts;
}

// ---------------------------------------------------------------- tiled parts

double CalcCommonCutSaving(CPriceCalculator& calculator, TPartsTilingInfo* info, double width, double height) {
  TListT<CDrawingPrim>& regions = calculator.GetOuterRegions();
  // A single part has no neighbour to share a cut with.
  if (regions.GetCount() == 0 || calculator.GetQuantity() <= 1) return 0.0;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  for (std::int32_t i = 0; i < regions.GetCount(); ++i) {
    double x0, y0, x1, y1;
    regions.GetItem(i)->GetBounds(x0, y0, x1, y1);
    // The first region sets all four limits, so a drawing that lies away from the origin does not
    // pull the zero start values into the box.
    if (i == 0 || x0 < xmin) xmin = x0;
    if (i == 0 || y0 < ymin) ymin = y0;
    if (i == 0 || x1 > xmax) xmax = x1;
    if (i == 0 || y1 > ymax) ymax = y1;
  }
  CDrawingContainer* view = calculator.GetView(0);
  auto side = [&](double x0, double y0, double x1, double y1) {
    // The sides are helper lines for the overlap test. The unique_ptr owns them and deletes them
    // on return, so they must not be kept elsewhere.
    std::unique_ptr<CStraight> line(view->AddStraight(false, T2DPoint{x0, y0}, T2DPoint{x1, y1}));
    line->SetLineMachineTool(calculator.GetMachineType());
    return line;
  };
  // Bottom, right, top, left.
  std::unique_ptr<CStraight> sides[4] = {side(xmin, ymin, xmax, ymin), side(xmax, ymin, xmax, ymax),
                                         side(xmin, ymax, xmax, ymax), side(xmin, ymin, xmin, ymax)};
  double sums[4] = {0, 0, 0, 0};
  const int order[4] = {2, 0, 3, 1};  // tested against top, bottom, left, right
  for (std::int32_t i = 0; i < regions.GetCount(); ++i) {
    CDrawingPrim* region = regions.GetItem(i);
    for (int k = 0; k < region->GetItemsCount(); ++k) {
      CDrawingPrim* item = region->GetItem(k);
      // Only straight items can lie along a side of the box; arcs and other curves add nothing.
      if (dynamic_cast<CLine*>(item) == nullptr) continue;
      for (int s : order) {
        T2DPoint point{};
        if (!PrimitivesOverlap(item, sides[s].get(), point)) continue;
        sums[s] += item->GetLength();
        if (info != nullptr) info->Lines.push_back(item);
        // The first side that overlaps takes the item's whole length, so an item at a corner is
        // not counted twice.
        break;
      }
    }
  }
  const double bottom = sums[0], right = sums[1], top = sums[2], left = sums[3];
  const double dx = std::fabs(xmax - xmin), dy = std::fabs(ymax - ymin);
  // How many parts fit along the width and along the height, rounded down: parts 100 mm wide on
  // 350 mm give 3. A part larger than the stock gives 0 and thereby no saving.
  std::int32_t nx = dx > 0 ? static_cast<std::int32_t>(std::floor(width / dx)) : 0;
  std::int32_t ny = dy > 0 ? static_cast<std::int32_t>(std::floor(height / dy)) : 0;
  const double total = bottom + right + top + left;
  const std::int32_t q = calculator.GetQuantity();
  if (q < nx * ny) {
    nx = ny = static_cast<std::int32_t>(std::ceil(q / 2.0));
    // For two parts the halving gives a 1 by 1 layout, which shares no cut, so one of the counts
    // is raised to 2.
    if (q == 2) {
      if (dy >= dx) ny = 2;
      else nx = 2;
    }
  }
  double coefficient = 1.0;
  double result = 0.0;
  if (nx > 0 && ny > 0 && nx * ny > 1 && total > 0) {
    // Tiling ny rows needs ny + 1 horizontal cut lines instead of 2 * ny, and likewise for
    // columns. Parts of 100 by 50 mm in 3 columns and 2 rows have 300 mm of outline: (200 * 3 / 4
    // + 100 * 4 / 6) / 300 is about 0.722, so some 83.3 mm per part are saved.
    coefficient = ((top + bottom) * (ny + 1) / (2.0 * ny) + (left + right) * (nx + 1) / (2.0 * nx)) / total;
    ZASSERT_TEXT(coefficient <= 1.0 + 1e-12, "ReductionCoeff <= 1.0");
    result = (1.0 - coefficient) * total;
  }
  if (info != nullptr) {
    // Filled in even when nothing is saved; the coefficient is then 1. The early return at the top
    // leaves the caller's structure as it was.
    info->Total = total;
    info->ReductionCoeff = coefficient;
  }
  return result;
}
