/*
 * Prices one shipping leg into a TShippingCosts record that the caller owns. CalcShippingCost
 * picks the consolidation quantity and delay, and CalcBaseShippingCost does the pricing, run again
 * for one shipment when the leg is consolidated. There the weight is rounded and perhaps raised
 * for size before the rate curve, volume rate and minimum turn it into a base cost; surcharges
 * follow, and SplitShippingCost divides the base cost into first-unit and further-unit figures.
 * The helpers communicate through the record and reference arguments, so their order matters:
 * later steps read fields that earlier ones set. Supplier trucking leaves this path early and uses
 * the fabricator's own figures.
 */
#include "shipping/base_shipping_price.h"

#include <algorithm>
#include <cmath>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/damaged_row.h"
#include "foundation/data_table.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "machines/materials_list.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_fabricators.h"

namespace {

// Weights and costs compare with this slack; a table value counts as set beyond kSet.
constexpr double kTolerance = 0.0001;
constexpr double kSet = 1e-10;

// Tests the magnitude, so a negative table value counts as set too, while a NaN counts as not set.
bool IsSet(double value) { return std::fabs(value) > kSet; }

double CubicMmToCubicFoot(double volume) { return CubicInchToCubicFoot(CubicMmToCubicInch(volume)); }

// Whole days toward zero; nonsense from a damaged price file stays a number of days rather than
// an undefined conversion.
std::int32_t WholeDays(double days) {
  if (!std::isfinite(days)) return 0;
  // The clamp keeps the value within the range of the 32-bit integer before the cast. 2.9 gives 2
  // and -2.9 gives -2.
  return std::int32_t(std::clamp(std::trunc(days), -1e6, 1e6));
}

// What a leg's costs hold after pricing, back at the values of a new record, so that a record
// priced again ends up the same. The markup percent and the packing record are not the rate
// model's and stay.
void ClearRatedFields(TShippingCosts& costs) {
  costs.TransitDays = 0;
  costs.ConsolidationQty = 1;
  // Dropped at every pricing, so the record of the single shipment can only be attached once the
  // consolidated pricing has returned, as CalcShippingCost does.
  costs.SingleShipmentCosts.reset();
  costs.ConsolidationDelayDays = 0;
  costs.CustomsDelayDays = 0;
  costs.FirstUnitCost = 0.0;
  costs.FirstUnitQty = 0.0;
  costs.Surcharge = 0.0;
  costs.DutySurcharge = 0.0;
  costs.RoundedWeight = 0.0;
  costs.PackageVolume = 0.0;
  costs.AdditionalUnitCost = 0.0;
  costs.IsWeightBased = true;
  costs.DiscountPercent = 0.0;
  costs.ExtraCharge = 0.0;
  costs.ChargeableQty = 0.0;
  costs.WeightUnits = 0;
  // The size rules only ever set this flag to true; without the reset here it would survive from
  // an earlier pricing.
  costs.DimensionalWeightApplied = false;
  costs.DoorDeliveryCharge = 0.0;
}

}  // namespace

// Any units value other than 1 is treated as pounds and passes through unchanged.
double LbToShipperUnits(std::uint8_t units, double weight) {
  return units == 1 ? LbToKg(weight) : weight;
}

double ShipperUnitsToLb(std::uint8_t units, double weight) {
  return units == 1 ? KgToLb(weight) : weight;
}

// The manager and the fabricators are kept by reference and must outlive the calculator.
CBaseShippingPriceCalculator::CBaseShippingPriceCalculator(const CShippingManager& manager,
                                                           IShippingFabricators& fabricators,
                                                           CMaterialsList* materials)
    : FManager(manager), FFabricators(fabricators), FBox(materials) {}

CBaseShippingPriceCalculator::~CBaseShippingPriceCalculator() = default;

// ---------------------------------------------------------------- consolidation

void CBaseShippingPriceCalculator::CalcShippingCost(std::int32_t methodId, const TShippingBox* box,
                                                    double goodsCost, TShippingCosts& costs,
                                                    std::int32_t destinationId,
                                                    std::int32_t sourceId,
                                                    const TShippedObjects& objects,
                                                    double shippedWeight) const {
  // These defaults, one shipment and no delay, stay when the leg has no fabricator end to consult
  // or the fabricator isn't found.
  std::int32_t quantity = 1;
  double delay = 0.0;
  const bool fromSupplier = sourceId == kLocationMaterialSupplier;
  // A leg from the material supplier to the hub or the customer meets this test as well;
  // fromSupplier then decides, so the fabricator is looked up at the destination rather than the
  // source.
  const bool fabricatorToUs = sourceId != kLocationHub && sourceId != kLocationCustomer &&
                              (destinationId == kLocationHub || destinationId == kLocationCustomer);
  TShippingFabricator fabricator;
  if ((fromSupplier || fabricatorToUs) &&
      FFabricators.FindShippingFabricator(fromSupplier ? destinationId : sourceId, fabricator)) {
    quantity = fromSupplier ? fabricator.MaterialTruckingConsolodationQty : 1;
    // A matching air or ocean method replaces the trucking quantity set above. The ocean test
    // comes last and wins if both methods have the same id. A quantity of 1 or less carries no
    // waiting time.
    if (methodId == fabricator.AirShipmentMethod) {
      quantity = fabricator.AirShipmentConsolodationQty;
      delay = quantity > 1 ? fabricator.AirShipmentConsolodationDelay : 0.0;
    }
    if (methodId == fabricator.OceanShipmentMethod) {
      quantity = fabricator.OceanShipmentConsolodationQty;
      delay = quantity > 1 ? fabricator.OceanShipmentConsolodationDelay : 0.0;
    }
  }
  CalcBaseShippingCost(methodId, box, goodsCost, costs, destinationId, sourceId, objects,
                       shippedWeight, delay, quantity);
  if (costs.IsConsolidated()) {
    // The same leg is priced again with quantity 1 and no delay into the nested record, leaving
    // the consolidated figures in the outer one untouched.
    costs.EnsureSingleShipmentCosts();
    CalcBaseShippingCost(methodId, box, goodsCost, *costs.SingleShipmentCosts, destinationId,
                         sourceId, objects, shippedWeight, 0.0, 1);
  }
}

// ---------------------------------------------------------------- material delivery

void CBaseShippingPriceCalculator::CalcMaterialTruckingCost(std::int32_t destinationId,
                                                            std::int32_t materialCode,
                                                            TShippingCosts& costs, double delay,
                                                            std::int32_t quantity,
                                                            double weight) const {
  // A consolidation figure below 1 in the price file would divide the cost by 0 or less.
  const std::int32_t q = std::max(quantity, 1);
  costs.ConsolidationQty = q;
  // Trucking is rated by the kilogram, so the record is switched to kilograms whatever units a
  // carrier would use.
  costs.WeightUnits = 1;
  TShippingFabricator fabricator;
  const bool found = FFabricators.FindShippingFabricator(destinationId, fabricator);
  ZASSERT_TEXT(found, "FabProp != NULL");

  double days = std::trunc(fabricator.MatDays);
  // The extra days need both a materials list and a known material; otherwise the fabricator's own
  // days stand. The days are truncated before and after the addition: 2.7 days plus 1.5 gives 2 +
  // 1.5 = 3.5, hence 3, not 4.
  if (fabricator.CountryID == 83) {
    CMaterialsList* materials = FBox.GetMaterialsList();
    const TRawMaterial* material = materials ? materials->FindRawMaterial(materialCode) : nullptr;
    if (material != nullptr) days = std::trunc(days + material->Country83ExtraDays);
  }
  costs.TransitDays = WholeDays(days);
  if (q >= 2) costs.ConsolidationDelayDays = WholeDays(delay);
  // Pounds of one shipment, unrounded; the rounding to started kilograms below applies to the
  // whole delivery only.
  costs.RoundedWeight = weight;
  costs.PackageVolume = 0.0;
  costs.IsWeightBased = true;

  // By started kilogram of the whole delivery, shared by the shipments that travel together.
  const double kilograms = std::ceil(LbToKg(q * weight));
  // Example: two shipments of 3.4 kg make 6.8, so 7 started kilograms. At 10 for the first and 2
  // for each further one, perKg is 12 and total 22, or 6 and 11 per shipment. The first unit then
  // costs 5, and the remaining 2.4 kg of the shipment carry 6, which is 2.5 per kilogram.
  double perKg = (kilograms - 1) * fabricator.AvgCostOfTruckingMaterialToFabPerKg;
  double total = fabricator.AvgCostOfTruckingMaterialToFab_1stkg + perKg;
  total /= q;
  perKg /= q;
  costs.FirstUnitCost = total - perKg;
  costs.ChargeableQty = q >= 2 ? LbToKg(weight) : kilograms;
  costs.FirstUnitQty = std::min(1.0, costs.ChargeableQty);
  costs.DiscountPercent = 0.0;
  costs.Surcharge = 0.0;
  const double further = std::max(costs.ChargeableQty - costs.FirstUnitQty, 0.0);
  costs.AdditionalUnitCost = further > kSet ? (total - costs.FirstUnitCost) / further : 0.0;
}

// ---------------------------------------------------------------- one shipment

void CBaseShippingPriceCalculator::CalcBaseShippingCost(
    std::int32_t methodId, const TShippingBox* box, double goodsCost, TShippingCosts& costs,
    std::int32_t destinationId, std::int32_t sourceId, const TShippedObjects& objects,
    double shippedWeight, double delay, std::int32_t quantity) const {
  // Must come before anything is filled in, because several fields below are set only under a
  // condition and otherwise rely on the value of a new record.
  ClearRatedFields(costs);
  // A consolidation figure below 1 in the price file would divide the cost by 0 or less.
  const std::int32_t q = std::max(quantity, 1);
  // Raw material delivery needs no shipping method, geography or box, so it returns before those
  // lookups. The material of the first object alone decides the extra delivery days.
  if (sourceId == kLocationMaterialSupplier && methodId == kMaterialDeliveryMethod) {
    ZASSERT_TEXT(!objects.empty(), "iSize > 0");
    CalcMaterialTruckingCost(destinationId, objects.front().MaterialCode, costs, delay, q,
                             shippedWeight);
    return;
  }

  const TShippingMethodProperties* method = FManager.FindShippingMethodProperties(methodId);
  ZASSERT_TEXT(method != nullptr, "SHMProperties != NULL");
  const TShippingMethodProperties& m = *method;
  const TShipperProperties* shipper = FManager.FindShipperProperties(m.ShippingCompany);
  // A method without its shipper rates by pounds and has no paperwork charge.
  costs.WeightUnits = shipper != nullptr ? shipper->ShippersWeightUnitsSystem : 0;

  const CGeoLocation source = FManager.GetPointLocation(sourceId);
  const CGeoLocation destination = FManager.GetPointLocation(destinationId);
  costs.TransitDays = m.GetShippingDays(source, destination);
  // Only a leg entering the USA from another country gets the customs delay; exports and domestic
  // legs keep 0.
  if (IsUSA(destination.Country) && !IsUSA(source.Country)) {
    ZASSERT(AppGeneralConstants != nullptr);
    costs.CustomsDelayDays = AppGeneralConstants->GetIntConst("CustomsDelay");
  }
  // Charged by started 100 kg of one shipment's weight, even when consolidated: 230.4 kg becomes
  // 231, then 2.31, then 3 times the rate, plus the flat amount per shipment.
  costs.DoorDeliveryCharge =
      std::ceil(0.01 * std::ceil(LbToKg(shippedWeight))) * m.DeliveryToDoorPer100Kg +
      m.DeliveryToDoorPerShipment;
  costs.ConsolidationQty = q;
  if (q >= 2) costs.ConsolidationDelayDays = WholeDays(delay);

  // One package: the given box or the box of the objects.
  const bool ocean = m.Type == kOceanShippingType;
  double length = 0, width = 0, height = 0;
  if (box != nullptr) {
    length = box->Length;
    width = box->Width;
    height = box->Height;
  } else {
    FBox.GetBoxDimensions(objects, ocean, length, width, height);
  }
  double volume = length * width * height;
  // PackageVolume and RoundedWeight describe one shipment's package and stay so when volume and
  // weight below grow to the whole consolidation; SplitShippingCost needs them to find a single
  // share.
  costs.PackageVolume = CubicMmToCubicFoot(volume);
  costs.RoundedWeight = RoundShippingWeight(m, shippedWeight);

  // A consolidated shipment is the packages of every shipment that travels together.
  double weight = shippedWeight;
  if (q >= 2) {
    weight = q * shippedWeight;
    // Works on a copy, since the caller's objects are const and must keep their counts. Only the
    // volume is taken over: length, width and height remain those of the single package, which the
    // oversize rule measures.
    TShippedObjects together = objects;
    for (TShippedObjectInfo& o : together) o.Count *= q;
    double l = 0, w = 0, h = 0;
    FBox.GetBoxDimensions(together, ocean, l, w, h);
    volume = l * w * h;
  }
  // Rounded once for the whole consignment rather than per shipment: with a step of 5 lb, three
  // shipments of 7 lb give 21 and so 25, not 30.
  weight = RoundShippingWeight(m, weight);

  TShippingPricingModelProperties model;
  const bool modelFound = FManager.FindPricingModelProperties(methodId, source, destination, model);
  ZASSERT_TEXT(modelFound,
               "Vellworks->Job->ShippingManager->FindPricingModelProperties(ShippingMethodID,"
               "Point1,Point2,Properties)");

  // Ocean freight skips the size rules because it weighs volume against weight by cost further
  // down.
  if (!ocean) {
    if (methodId == kGroundByDistanceShippingMethod)
      ApplyOversizeRule(float(length), float(width), float(height), costs, weight);
    else
      ApplyDimensionalWeight(weight, costs, m.DimensionalDensity, volume);
  }

  double cost = 0.0, unitCost = 0.0, minimumCost = 0.0;
  const std::vector<TWeightCost> points = GetRatePoints(model);
  // The weight compared here may already have been raised by a size rule, so a light but bulky
  // package can fall out of the small-package case. Within the limit the cost is flat, and setting
  // minimumCost to it makes the split treat it so.
  if (IsSet(m.MaxWeightOfSmallPackage) && m.MaxWeightOfSmallPackage + kTolerance >= weight) {
    cost = model.RatePoints[0].Cost;
    minimumCost = cost;
    const double units = LbToShipperUnits(costs.WeightUnits, weight);
    // A weightless package has no cost per unit.
    unitCost = IsSet(units) ? cost / units : 0.0;
  } else {
    // The cost comes from the curve at the full weight, and unitCost is the curve's cost of a
    // single unit, one pound or one kilogram. ChooseFixedPart uses that as the fixed part.
    cost = InterpolateRateCurve(points, weight);
    if (costs.WeightUnits == 0)
      unitCost = InterpolateRateCurve(points, 1.0);
    else if (costs.WeightUnits == 1)
      unitCost = InterpolateRateCurve(points, KgToLb(1.0));
  }

  double chargedVolume = costs.PackageVolume;
  // The dearer of the weight and volume costs is charged, and a tie stays with the weight. If the
  // curve gives 100 and 50 cubic feet at 3 give 150, the leg becomes volume based at 150.
  if (ocean) {
    chargedVolume = CubicMmToCubicFoot(volume);
    if (IsSet(m.RoundVolumeTo)) chargedVolume = RoundUpToMultiple(m.RoundVolumeTo, chargedVolume);
    const double volumeCost = chargedVolume * model.CostPerCubFeet;
    costs.IsWeightBased = !(cost + kTolerance < volumeCost);
    if (!costs.IsWeightBased) cost = volumeCost;
  }

  // The method's minimum takes the place of the small-package minimum set above, even when it is
  // lower; the cost itself can only be raised by it.
  if (IsSet(m.MinCost)) {
    minimumCost = m.MinCost;
    if (cost < m.MinCost) cost = m.MinCost;
  }

  // Taken before the surcharges, so that the difference between cost and baseCost is exactly what
  // they added.
  double baseCost = cost;
  // Whether the carrier charges its minimum (the method's or the small package's cost).
  const bool atMinimum = IsSet(minimumCost) && !(baseCost > minimumCost);
  AddShipmentSurcharges(m, cost, weight, source, destination);
  if (q >= 2) {
    // Each shipment pays its share of the whole and the surcharge of consolidated shipments.
    const double surcharge = 1 + 0.01 * GeneralRealConst("ConsolidatedShippingCostSurcharge");
    // With a cost of 300, three shipments and a constant of 10, each pays 300 / 3 x 1.1 = 110.
    // Both figures are scaled alike, so their difference is this shipment's share of the
    // surcharges.
    cost = cost / q * surcharge;
    baseCost = baseCost / q * surcharge;
    // The minimum is the whole consolidated shipment's. Charged, each shipment pays its share
    // of it flat; passed, it says nothing about one share, which would otherwise be split
    // against the undivided minimum and give a negative cost per unit.
    minimumCost = atMinimum ? baseCost : 0.0;
  }
  // An assignment, so it has to precede AddGoodsCostCharges, which adds its fees to the same
  // field.
  costs.Surcharge = cost - baseCost;
  cost += AddGoodsCostCharges(costs, m, model, goodsCost);

  double chargeable = 0.0;
  if (!costs.IsWeightBased) {
    // A package raised by a size rule is charged by its cubic feet too, not only ocean freight,
    // because those rules clear IsWeightBased.
    chargeable = chargedVolume;
    if (IsSet(model.CostPerCubFeet))
      unitCost = model.CostPerCubFeet;
    else
      // A package without volume has no cost per cubic foot.
      unitCost = IsSet(chargedVolume) ? cost / chargedVolume : 0.0;
  } else {
    chargeable = LbToShipperUnits(costs.WeightUnits, weight);
  }
  // Recorded only when the rates don't include the discount already; otherwise it would be taken
  // into account twice.
  if (!model.DiscountIsConsideredInPrice) costs.DiscountPercent = model.Discount;
  if (shipper != nullptr && sourceId == kLocationHub)
    costs.ExtraCharge = shipper->CostOfPaperworkAtZov;
  // The split receives baseCost without surcharges; those stay in their own fields of the record.
  SplitShippingCost(costs, baseCost, unitCost, minimumCost, chargeable);
  CheckSplitCost(costs, model);
}

void CBaseShippingPriceCalculator::CheckSplitCost(const TShippingCosts& costs,
                                                  const TShippingPricingModelProperties& model) {
  const char* unit = costs.IsWeightBased ? (costs.WeightUnits == 1 ? "kg" : "lb") : "cubic ft";
  auto refuse = [&](const AnsiString& what, double value) {
    RaiseDamagedTableRow(kShippingPricingTableName, std::to_string(model.Code),
                         "the rates of shipping method " + std::to_string(model.ShippingMethodID) +
                             " give " + what + " (" + PriceFileFloatToStr(value) + ")");
  };
  // The finiteness test is needed beside the sign test, since a NaN compares false with 0 and
  // would slip through.
  if (!std::isfinite(costs.FirstUnitCost) || costs.FirstUnitCost < 0)
    refuse("a negative or undefined cost of the first unit", costs.FirstUnitCost);
  if (!std::isfinite(costs.AdditionalUnitCost) || costs.AdditionalUnitCost < 0)
    refuse(AnsiString("a negative or undefined cost per ") + unit, costs.AdditionalUnitCost);
}

// ---------------------------------------------------------------- rate curve and size rules

std::vector<TWeightCost> CBaseShippingPriceCalculator::GetRatePoints(
    const TShippingPricingModelProperties& model) {
  // Leaving out points with zero weight also protects InterpolateRateCurve, which divides by the
  // weight when a single point remains.
  std::vector<TWeightCost> points;
  for (const TShippingRatePoint& p : model.RatePoints)
    if (p.Weight != 0.0 && p.Cost != 0.0) points.push_back({p.Weight, p.Cost});
  return points;
}

// Expects the points in ascending order of weight, as the search stops at the first heavier one.
// Below the first point s stays 0, and at or beyond the last it steps back by one, so there is
// always a segment to extend. With 10 lb at 20 and 20 lb at 30, 25 lb costs 20 + 15 x 10 / 10 = 35
// and 5 lb costs 15.
double CBaseShippingPriceCalculator::InterpolateRateCurve(const std::vector<TWeightCost>& points,
                                                         double weight) {
  if (points.empty()) return 0.0;
  if (points.size() == 1) return weight * points[0].Cost / points[0].Weight;
  std::size_t s = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].Weight - kTolerance > weight) break;
    s = i;
  }
  if (s == points.size() - 1) --s;
  const TWeightCost& a = points[s];
  const TWeightCost& b = points[s + 1];
  // Two points of equal weight would divide by zero, so the first one's cost is used.
  if (a.Weight == b.Weight) return a.Cost;
  return a.Cost + (weight - a.Weight) * (b.Cost - a.Cost) / (b.Weight - a.Weight);
}

// A box of 1728 cubic inches at a density of 0.006 stands for 10.368 lb, so a 5 lb package is
// rated as 10.368 lb. The raised weight isn't rounded again.
void CBaseShippingPriceCalculator::ApplyDimensionalWeight(double& weight, TShippingCosts& costs,
                                                          double density, double volume) {
  const double dimensional = CubicMmToCubicInch(volume) * density;
  if (weight + kTolerance >= dimensional) {
    costs.IsWeightBased = true;
    return;
  }
  weight = dimensional;
  costs.IsWeightBased = false;
  costs.DimensionalWeightApplied = true;
}

// Length counts once and the other two sides twice, so it matters which side is passed as length.
// A box of 40 x 15 x 10 inches measures 40 + 30 + 20 = 90 and rates as at least 30 lb; 60 x 20 x
// 10 measures 120 and rates as at least 70 lb. The bounds are shifted slightly so that exactly 84
// inches is oversize and exactly 108 stays in the lower class.
void CBaseShippingPriceCalculator::ApplyOversizeRule(float length, float width, float height,
                                                     TShippingCosts& costs, double& weight) {
  const double lengthAndGirth = MmToInch(double(length) + 2.0 * width + 2.0 * height);
  double oversize = 0.0;
  if (lengthAndGirth > 108.0001)
    oversize = 70.0;
  else if (lengthAndGirth >= 83.9999)
    oversize = 30.0;
  if (weight + kTolerance >= oversize) {
    costs.IsWeightBased = true;
    return;
  }
  weight = oversize;
  costs.IsWeightBased = false;
  costs.DimensionalWeightApplied = true;
}

// ---------------------------------------------------------------- charges

void CBaseShippingPriceCalculator::AddRateOrMinimum(double& cost, double amount, double rate,
                                                    double minimum) {
  // The minimum is added even when the rate or amount is 0, which makes it a flat charge. 10 lb at
  // 0.5 with a minimum of 8 adds 8.
  const double charge = amount * rate;
  cost += charge > minimum ? charge : minimum;
}

void CBaseShippingPriceCalculator::AddShipmentSurcharges(const TShippingMethodProperties& m,
                                                         double& cost, double weight,
                                                         const CGeoLocation& source,
                                                         const CGeoLocation& destination) const {
  // Charged once, even when both ends lie in an extended area. For a consolidated leg the weight
  // here is that of the whole consignment, and the caller divides the result afterwards.
  if (FManager.IsExtendedArea(source.Country, m.ID) ||
      FManager.IsExtendedArea(destination.Country, m.ID))
    AddRateOrMinimum(cost, weight, m.ExtendedAreaSurchargePerPound, m.ExtendedAreaSurcharge);
  AddRateOrMinimum(cost, weight, m.PickUpPerPound, m.PickUpPerShippment);
  // The test is necessary because a bond of 0 percent would still charge its minimum.
  if (IsSet(m.CustomsBondAsPercentOfShipCost))
    AddRateOrMinimum(cost, 0.01 * m.CustomsBondAsPercentOfShipCost, cost, m.MinCustomsBond);
  // Fuel applies to everything added so far, so moving a charge across this line changes the
  // price.
  cost *= 1 + 0.01 * m.FuelSurcharge;
  // Both percentage fees below take this same basis, neither counting the other. At 132 with fuel
  // and two fees of 1 percent, each adds 1.32, giving 134.64.
  const double withFuel = cost;
  AddRateOrMinimum(cost, 0.01 * m.HarborMaintenanceFeeAsPercentOfShipCost, withFuel,
                   m.MinHarborMaintenanceFee);
  AddRateOrMinimum(cost, 0.01 * m.MerchandisingFeeAsPercentOfShipCost, withFuel,
                   m.MinMerchandisingFee);
  cost += m.MinWarehouseFee + m.WarehouseFeePerPound * weight;
  cost += m.AdditionalFee;
  AddRateOrMinimum(cost, std::ceil(LbToKg(weight)), m.TerminalHandlingChargesPerKg,
                   m.TerminalHandlingChargesPerShipment);
  // The delivery to the door by started 100 kg is the leg's DoorDeliveryCharge, which its total
  // adds; it is not charged here a second time.
}

double CBaseShippingPriceCalculator::AddGoodsCostCharges(TShippingCosts& costs,
                                                         const TShippingMethodProperties& m,
                                                         const TShippingPricingModelProperties& model,
                                                         double goodsCost) {
  // Goods of 1000 with a 0.5 percent bond, a bond minimum of 25, 2 percent fees and 3 percent duty
  // give a bond of 25 and fees of 45. Surcharge grows by 45, DutySurcharge becomes 30 and 75 is
  // returned.
  double bond = 0.0;
  if (IsSet(m.CustomsBondAsPercentOfGoodsCost))
    AddRateOrMinimum(bond, 0.01 * m.CustomsBondAsPercentOfGoodsCost, goodsCost, m.MinCustomsBond);
  const double fees = 0.01 * m.AdditionalFeesAsPercentOfGoodsCost * goodsCost + bond;
  costs.Surcharge += fees;
  costs.DutySurcharge = 0.01 * model.DutySurcharge * goodsCost;
  return fees + costs.DutySurcharge;
}

// ---------------------------------------------------------------- split of the cost

void CBaseShippingPriceCalculator::SplitShippingCost(TShippingCosts& costs, double baseCost,
                                                     double unitCost, double minimumCost,
                                                     double chargeableQty) {
  // For a consolidated leg baseCost is already one shipment's share, so the quantity must be that
  // shipment's own rounded weight or package volume, not the whole consignment's passed in.
  if (!costs.IsConsolidated())
    costs.ChargeableQty = chargeableQty;
  else if (costs.IsWeightBased)
    costs.ChargeableQty = LbToShipperUnits(costs.WeightUnits, costs.RoundedWeight);
  else
    costs.ChargeableQty = costs.PackageVolume;

  if (IsSet(minimumCost)) {
    // Exact comparison works here because, when the minimum is charged, one of the two values was
    // assigned from the other. The whole cost is then flat.
    if (minimumCost == baseCost) {
      costs.FirstUnitCost = minimumCost;
      costs.FirstUnitQty = costs.ChargeableQty;
    } else if (IsSet(unitCost)) {
      // The minimum pays for as many units as it buys at unitCost. A base cost of 50, a minimum of
      // 20 and a unit cost of 2 cover 10 units; of 30 chargeable units the other 20 then cost (50
      // - 20) / 20 = 1.5 each.
      costs.FirstUnitCost = minimumCost;
      costs.FirstUnitQty = minimumCost / unitCost;
    } else {
      // Without a cost per unit the minimum covers no known quantity: the whole cost is the
      // first unit's.
      costs.FirstUnitCost = baseCost;
      costs.FirstUnitQty = costs.ChargeableQty;
    }
  } else {
    ChooseFixedPart(costs, baseCost, unitCost);
  }
  CalcRatePerUnit(costs, baseCost);
  // With no cost per further unit, the first-unit cost is made to cover the entire quantity.
  if (costs.AdditionalUnitCost == 0.0) costs.FirstUnitQty = costs.ChargeableQty;
}

void CBaseShippingPriceCalculator::ChooseFixedPart(TShippingCosts& costs, double baseCost,
                                                   double unitCost) {
  // A quantity of about one unit, or a base cost not above the cost of one unit, is kept flat.
  // Otherwise, 12 units with a base cost of 50 and a unit cost of 6 split into 6 for the first and
  // 44 / 11 = 4 for each further one.
  if (costs.ChargeableQty > 1.0001 && baseCost - unitCost > kTolerance) {
    costs.FirstUnitCost = costs.IsConsolidated() ? unitCost / costs.ConsolidationQty : unitCost;
    costs.FirstUnitQty = 1.0;
  } else {
    costs.FirstUnitCost = baseCost;
    costs.FirstUnitQty = costs.ChargeableQty;
  }
}

void CBaseShippingPriceCalculator::CalcRatePerUnit(TShippingCosts& costs, double baseCost) {
  // Clamped at 0 because a minimum may cover more units than are charged; the rate is then 0
  // rather than the result of a negative divisor.
  const double further = std::max(costs.ChargeableQty - costs.FirstUnitQty, 0.0);
  costs.AdditionalUnitCost = further > kSet ? (baseCost - costs.FirstUnitCost) / further : 0.0;
}

// ---------------------------------------------------------------- weight rounding

double CBaseShippingPriceCalculator::GetWeightRoundingStep(const TShippingMethodProperties& m,
                                                           double weight) {
  // A package within the small-package limit is rounded with the limit itself as the step, so 0.3
  // lb under a limit of 1 lb counts as 1 lb.
  return m.MaxWeightOfSmallPackage + kTolerance >= weight ? m.MaxWeightOfSmallPackage
                                                          : m.RoundWeightTo;
}

double CBaseShippingPriceCalculator::RoundUpToMultiple(double step, double x) {
  // A step of 0 (no small-package limit and a weightless package) would give 0 x infinity.
  if (!IsSet(step)) return x;
  // 12.3 with a step of 5 becomes 15.
  return step * std::ceil(x / step);
}

double CBaseShippingPriceCalculator::RoundShippingWeight(const TShippingMethodProperties& m,
                                                         double weight) {
  return RoundUpToMultiple(GetWeightRoundingStep(m, weight), weight);
}
