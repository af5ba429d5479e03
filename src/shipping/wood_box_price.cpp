/*
 * Prices a wooden box from its outer size by adding nails, plywood, oak and making. Each wood cost
 * starts as a volume in cubic millimetres, becomes cubic inches, then pounds by the wood's
 * density, then kilograms to meet the price. The country changes only the wood prices, and the
 * ocean flag only the plywood thickness. No result is kept between calls, so the constants and
 * woods are looked up again each time.
 */
#include "shipping/wood_box_price.h"

#include <cmath>

#include "foundation/assertion.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "machines/materials_list.h"
#include "pricing/named_constants.h"

namespace {
constexpr std::int32_t kOakRawMaterialCode = 68;

// The price is multiplied by kilograms, so callers convert their pounds with LbToKg first.
double PricePerKg(const TRawMaterial& wood, std::int32_t countryId) {
  std::uint8_t source = 0;  // where the price came from does not matter here
  return wood.GetPriceForCountry(countryId, source);
}
}  // namespace

std::int32_t CountAlong(double length, double spacing) {
  // Both tests are negated so that a NaN, which fails every comparison, gives 0 too instead of
  // reaching the integer cast, where it would be undefined.
  if (!(spacing > 0.0)) return 0;
  const double quotient = length / spacing;
  if (!(quotient > 0.0)) return 0;
  return static_cast<std::int32_t>(std::ceil(quotient - 1e-9));
}

TRawMaterial& CWoodBoxPriceCalculator::Plywood() const {
  // A null list and a list without plywood end in the same assertion, so callers can use the
  // reference unchecked.
  TRawMaterial* plywood = FMaterials ? FMaterials->GetPlywoodRawMaterial() : nullptr;
  ZASSERT_TEXT(plywood != nullptr, "PlywoodRawMaterial != NULL");
  return *plywood;
}

TRawMaterial& CWoodBoxPriceCalculator::Oak() const {
  TRawMaterial* oak = FMaterials ? FMaterials->FindRawMaterial(kOakRawMaterialCode) : nullptr;
  ZASSERT_TEXT(oak != nullptr, "OakRawMaterial != NULL");
  return *oak;
}

std::int32_t CWoodBoxPriceCalculator::GetNailsCount(double length, double width,
                                                    double height) const {
  // The twelve edges count as one run, rounded up once: a 600 x 400 x 300 box has 5200 mm, and at
  // a 2 inch spacing (50.8 mm) that is 102.4, so 103 nails.
  return CountAlong(4 * length + 4 * width + 4 * height,
                    InchToMm(GeneralRealConst("DistanceBtwNails")));
}

double CWoodBoxPriceCalculator::GetNailsCost(double length, double width, double height) const {
  return GetNailsCount(length, width, height) * GeneralRealConst("CostOf1Nail");
}

double CWoodBoxPriceCalculator::GetPlywoodWeight(double plywoodThickness, double length,
                                                 double width, double /*height*/) const {
  // Two sheets of the full length by width; at 12 mm, a 600 x 400 box gives 5,760,000 mm³, about
  // 351 cubic inches.
  const double volume = plywoodThickness * 2 * length * width;
  return CubicMmToCubicInch(volume) * Plywood().Density;
}

double CWoodBoxPriceCalculator::GetPlywoodWeightForLeg(bool ocean, double length, double width,
                                                       double height) const {
  // These thicknesses are used as millimetres without conversion, unlike the nail distance, which
  // is in inches.
  const double thickness = GeneralRealConst(ocean ? "PlywoodWallsThicknessOcean"
                                                  : "PlywoodWallsThicknessNonOcean");
  return GetPlywoodWeight(thickness, length, width, height);
}

double CWoodBoxPriceCalculator::GetPlywoodCost(bool ocean, std::int32_t countryId, double length,
                                               double width, double height) const {
  return LbToKg(GetPlywoodWeightForLeg(ocean, length, width, height)) *
         PricePerKg(Plywood(), countryId);
}

double CWoodBoxPriceCalculator::GetOakWeight(double length, double width, double height) const {
  const double volume =
      GeneralRealConst("WoodWallsThickness") * (2 * length * height + 2 * width * height);
  return CubicMmToCubicInch(volume) * Oak().Density;
}

double CWoodBoxPriceCalculator::GetOakCost(std::int32_t countryId, double length, double width,
                                           double height) const {
  return LbToKg(GetOakWeight(length, width, height)) * PricePerKg(Oak(), countryId);
}

double CWoodBoxPriceCalculator::GetManufacturingCost(double length, double width,
                                                     double height) const {
  // The rate is per inch. Height counts four times and the other sizes twice, so swapping
  // arguments changes the price: 600 x 400 x 300 gives 3200 mm, about 126 inches.
  return GeneralRealConst("BoxBaseManufacturingCost") +
         GeneralRealConst("BoxCostPerPerimeter") * MmToInch(2 * length + 2 * width + 4 * height);
}

double CWoodBoxPriceCalculator::GetMaterialsCost(bool ocean, std::int32_t countryId,
                                                 double length, double width,
                                                 double height) const {
  return GetNailsCost(length, width, height) +
         GetPlywoodCost(ocean, countryId, length, width, height) +
         GetOakCost(countryId, length, width, height);
}

double CWoodBoxPriceCalculator::GetPrice(bool ocean, std::int32_t countryId, double length,
                                         double width, double height) const {
  return GetMaterialsCost(ocean, countryId, length, width, height) +
         GetManufacturingCost(length, width, height);
}
