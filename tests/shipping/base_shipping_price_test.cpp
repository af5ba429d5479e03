// The carrier rate model: weight rounding, the small package, dimensional weight and the
// oversize rule, the rate curve, the ocean volume rate, the minimum cost, the carrier's charges,
// the fees on the goods value, consolidation, material deliveries, and the split of the cost.
// Expected figures are worked out by hand from the inputs.
#include "shipping/base_shipping_price.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/app_info.h"
#include "foundation/data_table.h"
#include "foundation/units.h"
#include "pricing/named_constants.h"
#include "support/leg_fixture.h"

using namespace shipping_test;
using ::testing::StartsWith;

namespace {

using Calc = CBaseShippingPriceCalculator;

const std::vector<std::string> kMethods = {
    Method(1, {{"Names", "Parcel"}, {"ShippingCompany", "1"}, {"MaxWeightOfSmallPackage", "1"},
               {"DeliveryDays", "4"}}),
    Method(2, {{"Names", "Small parcel"}, {"ShippingCompany", "1"}, {"MaxWeightOfSmallPackage", "2"}}),
    Method(4, {{"Names", "Ground freight"}, {"ShippingCompany", "1"}}),
    Method(5, {{"Names", "Dimensional"}, {"ShippingCompany", "1"}, {"DimensionalDensity", "0.01"}}),
    Method(6, {{"Names", "Air by kilo"},
               {"ShippingCompany", "2"},
               {"International", "1"},
               {"DeliveryDays", "6"},
               {"AdditionalFeesAsPercentOfGoodsCost", "0.5"},
               {"CustomsBondAsPercentOfGoodsCost", "0.4"},
               {"MinCustomsBond", "30"}}),
    Method(7, {{"Names", "Air"}, {"ShippingCompany", "1"}, {"International", "1"},
               {"PickUpPerShippment", "6"}}),
    Method(11, {{"Names", "Ocean near"}, {"Type", "1"}, {"ShippingCompany", "1"},
                {"RoundVolumeTo", "1"}}),
    Method(12, {{"Names", "Ocean far"}, {"Type", "1"}, {"ShippingCompany", "1"},
                {"RoundVolumeTo", "1"}}),
    Method(13, {{"Names", "Minimum"}, {"ShippingCompany", "1"}, {"MinCost", "45"}}),
    Method(14, {{"Names", "Odd units"}, {"ShippingCompany", "3"}, {"MinCost", "45"}}),
    Method(15, {{"Names", "Door"}, {"ShippingCompany", "1"}, {"DeliveryToDoorPer100Kg", "18"},
                {"DeliveryToDoorPerShipment", "65"}}),
};

// $2.50 a pound along one point.
const std::map<std::string, std::string> kLinear = {{"Weight1", "10"}, {"Cost1", "25"}};

const std::vector<std::string> kModels = {
    PricingModel(1, 1, {{"Weight1", "1"}, {"Cost1", "10"}, {"Weight2", "5"}, {"Cost2", "18"},
                        {"Weight3", "10"}, {"Cost3", "28"}, {"Weight4", "20"}, {"Cost4", "45"}}),
    PricingModel(2, 2, {{"Weight1", "1"}, {"Cost1", "7.5"}, {"Weight2", "10"}, {"Cost2", "30"}}),
    PricingModel(3, 4, kLinear),
    PricingModel(4, 5, kLinear),
    PricingModel(5, 6, {{"Weight1", "2.2046"}, {"Cost1", "20"}, {"Weight2", "22.046"},
                        {"Cost2", "110"}, {"Discount", "10"}, {"DutySurcharge", "2.5"}}),
    PricingModel(6, 7, kLinear),
    PricingModel(7, 11, {{"Weight1", "100"}, {"Cost1", "100"}, {"CostPerCubFeet", "50.00002"}}),
    PricingModel(8, 12, {{"Weight1", "100"}, {"Cost1", "100"}, {"CostPerCubFeet", "50.0001"}}),
    PricingModel(9, 13, kLinear),
    PricingModel(10, 14, kLinear),
    PricingModel(11, 15, kLinear),
};

// Method 20 charges its extended-area surcharge to and from Canada.
constexpr std::int32_t kExtendedAreaMethod = 20;

// A world of its own, for a test that needs other tables.
struct WorldOf : LegTest {
  WorldOf(const std::vector<std::string>& methods, const std::vector<std::string>& models)
      : LegTest(methods, models) {}
  void TestBody() override {}
};

struct Rates : LegTest {
  Rates()
      : LegTest(kMethods, kModels, "[General]\nCustomsDelay=4\nConsolidatedShippingCostSurcharge=5\n",
                {"33;20"}) {}

  TShippingCosts Price(std::int32_t method, std::int32_t from, std::int32_t to, double weight,
                       const TShippingBox* box = nullptr, double goods = 0,
                       const TShippedObjects& objects = {Object(100, 80, 20, 1, 1)}) const {
    TShippingCosts costs;
    calculator->CalcShippingCost(method, box, goods, costs, to, from, objects, weight);
    return costs;
  }
  const TShippingMethodProperties& MethodRecord(std::int32_t id) const {
    return *manager->FindShippingMethodProperties(id);
  }
};

TShippingBox Box(float length, float width, float height) {
  return {sbkSingleWallCorrugated, length, width, height, 3.5, 3.5, 1.0};
}

double CubicFeet(double mm3) { return CubicInchToCubicFoot(CubicMmToCubicInch(mm3)); }

// ---------------------------------------------------------------- weight

TEST(RateWeights, APackageRoundsUpToTheSmallPackageLimitOrTheRoundingStep) {
  struct Case {
    double smallLimit, step, weight, rounded;
  } cases[] = {
      {1, 1, 10.2, 11},          // above the small-package limit: whole steps
      {1, 1, 0.4, 1},            // within it: the limit
      {2, 1, 1.99, 2},
      {2.2, 2.2046, 3, 4.4092},  // a step of a kilogram in pounds
      {0, 5, 12, 15},
      {0, 5, 0, 0},              // no limit and no weight: a step of 0 rounds nothing
      {0, 5, 0.00005, 0.00005},
  };
  for (const Case& c : cases) {
    TShippingMethodProperties m;
    m.MaxWeightOfSmallPackage = c.smallLimit;
    m.RoundWeightTo = c.step;
    EXPECT_NEAR(Calc::RoundShippingWeight(m, c.weight), c.rounded, 1e-12) << c.weight;
  }
  EXPECT_EQ(Calc::RoundUpToMultiple(0, 3.3), 3.3);
  EXPECT_EQ(LbToShipperUnits(1, 10), LbToKg(10));
  EXPECT_EQ(LbToShipperUnits(0, 10), 10.0);
  EXPECT_EQ(LbToShipperUnits(7, 10), 10.0);
  EXPECT_EQ(ShipperUnitsToLb(1, 5), KgToLb(5));
  EXPECT_EQ(ShipperUnitsToLb(0, 5), 5.0);
}

TEST_F(Rates, ARoundedWeightIsRatedAlongTheCurveFromItsFirstPound) {
  const TShippingCosts c = Price(1, kSanJoseFab, kLocationHub, 10.2);
  EXPECT_EQ(c.RoundedWeight, 11.0);
  EXPECT_EQ(c.ChargeableQty, 11.0);
  EXPECT_TRUE(c.IsWeightBased);
  EXPECT_EQ(c.WeightUnits, 0);
  EXPECT_EQ(c.TransitDays, 4);
  // 28 at 10 lb and 45 at 20 lb: 29.70 for 11 lb; the first pound costs 10.
  EXPECT_DOUBLE_EQ(c.FirstUnitCost, 10.0);
  EXPECT_EQ(c.FirstUnitQty, 1.0);
  EXPECT_DOUBLE_EQ(c.AdditionalUnitCost, 19.7 / 10);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), 29.7);
  EXPECT_EQ(c.Surcharge, 0.0);
  EXPECT_FALSE(c.IsConsolidated());
  EXPECT_EQ(c.SingleShipmentCosts, nullptr);
}

TEST_F(Rates, ASmallPackageCostsTheFirstRatePointAndWeighsTheLimit) {
  for (double weight : {0.2, 1.3, 2.0}) {
    const TShippingCosts c = Price(2, kSanJoseFab, kLocationHub, weight);
    EXPECT_EQ(c.RoundedWeight, 2.0) << weight;
    EXPECT_EQ(c.FirstUnitCost, 7.5) << weight;
    EXPECT_EQ(c.FirstUnitQty, 2.0) << weight;
    EXPECT_EQ(c.AdditionalUnitCost, 0.0) << weight;
    EXPECT_EQ(c.GetTotal(true, true), 7.5) << weight;
  }
  // Above the limit the curve prices it: 7.50 at 1 lb, 30 at 10 lb.
  EXPECT_DOUBLE_EQ(Price(2, kSanJoseFab, kLocationHub, 2.5).GetTotal(true, true), 12.5);
  // Without a limit the rule never applies: 0.4 lb is rated as a whole pound along the curve,
  // not at the first point's $25.
  EXPECT_DOUBLE_EQ(Price(4, kSanJoseFab, kLocationHub, 0.4).GetTotal(true, true), 2.5);
}

// ---------------------------------------------------------------- size rules

TEST(RateSizes, LengthAndGirthBeyond84InchesWeighAtLeast30Pounds) {
  GeneralConstantsScope constants;
  struct Case {
    float length;  // mm, with width and height 250 mm (girth 1000 mm)
    double weight, charged;
  } cases[] = {
      {1133.6f, 12, 30},  // 84 in
      {1743.2f, 12, 30},  // 108 in
      {1755.9f, 12, 70},  // 108.5 in
      {1108.2f, 12, 12},  // 83 in: the actual weight stands
      {1133.6f, 40, 40},  // heavier than the rule
      {1755.9f, 69.99995, 69.99995},
  };
  for (const Case& c : cases) {
    TShippingCosts costs;
    double weight = c.weight;
    Calc::ApplyOversizeRule(c.length, 250, 250, costs, weight);
    EXPECT_EQ(weight, c.charged) << c.length;
    EXPECT_EQ(costs.IsWeightBased, c.charged == c.weight) << c.length;
    EXPECT_EQ(costs.DimensionalWeightApplied, c.charged != c.weight) << c.length;
  }
}

TEST(RateSizes, ABulkyBoxWeighsWhatItsVolumeStandsFor) {
  GeneralConstantsScope constants;
  // 1728 cubic inches at 0.01 lb each: 17.28 lb.
  const double cubicFoot = CubicInchToCubicMm(1728);
  struct Case {
    double weight, charged;
    bool byWeight;
  } cases[] = {{12, 17.28, false}, {20, 20, true}, {17.28, 17.28, true}};
  for (const Case& c : cases) {
    TShippingCosts costs;
    double weight = c.weight;
    Calc::ApplyDimensionalWeight(weight, costs, 0.01, cubicFoot);
    EXPECT_NEAR(weight, c.charged, 1e-9) << c.weight;
    EXPECT_EQ(costs.IsWeightBased, c.byWeight) << c.weight;
    EXPECT_EQ(costs.DimensionalWeightApplied, !c.byWeight) << c.weight;
  }
}

TEST_F(Rates, AnOversizePackageIsChargedByItsVolume) {
  const TShippingBox box = Box(1133.6f, 250, 250);  // 84 in of length and girth
  const TShippingCosts c = Price(4, kSanJoseFab, kLocationHub, 12, &box);
  const double volume = CubicFeet(double(1133.6f) * 250 * 250);
  EXPECT_EQ(c.RoundedWeight, 12.0);
  EXPECT_FALSE(c.IsWeightBased);
  EXPECT_TRUE(c.DimensionalWeightApplied);
  EXPECT_DOUBLE_EQ(c.PackageVolume, volume);
  EXPECT_DOUBLE_EQ(c.ChargeableQty, volume);
  // 30 lb at $2.50; without a cubic-foot rate the first foot costs the average.
  EXPECT_NEAR(c.GetTotal(true, true), 75, 1e-9);
  EXPECT_DOUBLE_EQ(c.FirstUnitCost, 75 / volume);
  EXPECT_EQ(c.FirstUnitQty, 1.0);

  // The dimensional rule of another method: 0.01 lb a cubic inch.
  const TShippingCosts d = Price(5, kSanJoseFab, kLocationHub, 12, &box);
  EXPECT_TRUE(d.DimensionalWeightApplied);
  EXPECT_NEAR(d.GetTotal(true, true), CubicMmToCubicInch(double(1133.6f) * 250 * 250) * 0.01 * 2.5,
              1e-9);

  // Priced again into the same record, a plain package leaves nothing of the bulky one.
  TShippingCosts again = d;
  calculator->CalcShippingCost(5, nullptr, 0, again, kLocationHub, kSanJoseFab,
                               {Object(100, 80, 20, 1, 1)}, 12);
  EXPECT_FALSE(again.DimensionalWeightApplied);
  EXPECT_TRUE(again.IsWeightBased);
  EXPECT_DOUBLE_EQ(again.GetTotal(true, true), 30);
}

// ---------------------------------------------------------------- rate curve

TEST(RateCurve, PointsAreJoinedByStraightLinesAndBothEndsExtrapolated) {
  const std::vector<TWeightCost> points = {{1, 10}, {5, 18}, {10, 28}};
  struct Case {
    double weight, cost;
  } cases[] = {
      {0.5, 9},   // below the first point, along the first segment
      {3, 14},    {5, 18}, {7.5, 23},
      {12, 32},   // beyond the last point, along the last segment
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(Calc::InterpolateRateCurve(points, c.weight), c.cost) << c.weight;
  EXPECT_EQ(Calc::InterpolateRateCurve({}, 7), 0.0);
  EXPECT_DOUBLE_EQ(Calc::InterpolateRateCurve({{10, 25}}, 4), 10.0);  // in proportion
  EXPECT_EQ(Calc::InterpolateRateCurve({{5, 18}, {5, 20}}, 7), 18.0);  // no slope to follow

  // Points with a zero weight or cost are left out; a later point still counts.
  TShippingPricingModelProperties model;
  model.RatePoints = {{{1, 10}, {0, 12}, {5, 0}, {8, 20}, {0, 0}, {12, 30}}};
  const std::vector<TWeightCost> kept = Calc::GetRatePoints(model);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].Weight, 8.0);
  EXPECT_EQ(kept[2].Cost, 30.0);
  EXPECT_DOUBLE_EQ(Calc::InterpolateRateCurve(kept, 10), 25);
}

// ---------------------------------------------------------------- ocean, minimum

TEST_F(Rates, AnOceanVolumeRateMustBeatTheWeightCostByMoreThanTheTolerance) {
  // 2.2 cubic feet rounded up to 3; 150 lb at $1 a pound.
  const TShippingBox box = Box(700, 300, 300);
  const TShippingCosts near = Price(11, kPuneFab, kLocationHub, 150, &box);  // 3 x 50.00002
  EXPECT_TRUE(near.IsWeightBased);
  EXPECT_DOUBLE_EQ(near.GetTotal(false, true), 150);
  EXPECT_EQ(near.ChargeableQty, 150.0);

  const TShippingCosts far = Price(12, kPuneFab, kLocationHub, 150, &box);  // 3 x 50.0001
  EXPECT_FALSE(far.IsWeightBased);
  EXPECT_EQ(far.ChargeableQty, 3.0);
  EXPECT_DOUBLE_EQ(far.PackageVolume, CubicFeet(700.0 * 300 * 300));  // as measured
  EXPECT_DOUBLE_EQ(far.FirstUnitCost, 50.0001);
  EXPECT_DOUBLE_EQ(far.AdditionalUnitCost, 50.0001);
  EXPECT_DOUBLE_EQ(far.GetTotal(false, true), 150.0003);
  EXPECT_FALSE(far.DimensionalWeightApplied);
}

TEST_F(Rates, AMinimumCostIsTheFirstUnitsCost) {
  // 12 lb at $2.50 is 30, below the minimum of 45: the minimum covers the whole package.
  const TShippingCosts low = Price(13, kSanJoseFab, kLocationHub, 12);
  EXPECT_EQ(low.FirstUnitCost, 45.0);
  EXPECT_EQ(low.FirstUnitQty, 12.0);
  EXPECT_EQ(low.AdditionalUnitCost, 0.0);
  EXPECT_EQ(low.GetTotal(true, true), 45.0);
  // 30 lb cost 75: the minimum buys 45 / 2.50 = 18 lb, the other 12 lb cost 2.50 each.
  const TShippingCosts high = Price(13, kSanJoseFab, kLocationHub, 30);
  EXPECT_EQ(high.FirstUnitCost, 45.0);
  EXPECT_DOUBLE_EQ(high.FirstUnitQty, 18.0);
  EXPECT_DOUBLE_EQ(high.AdditionalUnitCost, 2.5);
  EXPECT_DOUBLE_EQ(high.GetTotal(true, true), 75.0);
}

// ---------------------------------------------------------------- charges

TEST_F(Rates, EachCarrierChargeIsAddedByItsOwnRule) {
  // $100 of carriage for 10 lb (5 started kilograms), from San Jose to Boston unless a case
  // says Toronto (an extended area of the method).
  struct Case {
    const char* what;
    void (*set)(TShippingMethodProperties&);
    bool fromToronto, toToronto;
    double cost;
  } cases[] = {
      {"extended area, by the pound", [](auto& m) { m.ExtendedAreaSurchargePerPound = 0.5; m.ExtendedAreaSurcharge = 3; }, true, false, 105},
      {"extended area, the minimum", [](auto& m) { m.ExtendedAreaSurchargePerPound = 0.5; m.ExtendedAreaSurcharge = 8; }, false, true, 108},
      {"no extended area on this route", [](auto& m) { m.ExtendedAreaSurcharge = 8; }, false, false, 100},
      {"pickup, the minimum", [](auto& m) { m.PickUpPerPound = 0.2; m.PickUpPerShippment = 6; }, false, false, 106},
      {"pickup, by the pound", [](auto& m) { m.PickUpPerPound = 1; m.PickUpPerShippment = 6; }, false, false, 110},
      {"customs bond on the carriage", [](auto& m) { m.CustomsBondAsPercentOfShipCost = 2; }, false, false, 102},
      {"customs bond, the minimum", [](auto& m) { m.CustomsBondAsPercentOfShipCost = 2; m.MinCustomsBond = 25; }, false, false, 125},
      {"no customs bond without its percentage", [](auto& m) { m.MinCustomsBond = 25; }, false, false, 100},
      {"fuel", [](auto& m) { m.FuelSurcharge = 10; }, false, false, 110},
      {"harbour maintenance", [](auto& m) { m.HarborMaintenanceFeeAsPercentOfShipCost = 1; }, false, false, 101},
      {"harbour maintenance, the minimum", [](auto& m) { m.HarborMaintenanceFeeAsPercentOfShipCost = 1; m.MinHarborMaintenanceFee = 3; }, false, false, 103},
      {"merchandising", [](auto& m) { m.MerchandisingFeeAsPercentOfShipCost = 2; }, false, false, 102},
      {"warehouse: a fee and a rate, both", [](auto& m) { m.MinWarehouseFee = 40; m.WarehouseFeePerPound = 0.35; }, false, false, 143.5},
      {"additional fee", [](auto& m) { m.AdditionalFee = 15; }, false, false, 115},
      {"terminal handling by the kilogram", [](auto& m) { m.TerminalHandlingChargesPerKg = 2; m.TerminalHandlingChargesPerShipment = 8; }, false, false, 110},
      {"terminal handling, the shipment", [](auto& m) { m.TerminalHandlingChargesPerKg = 2; m.TerminalHandlingChargesPerShipment = 20; }, false, false, 120},
      {"door delivery is the leg's own charge", [](auto& m) { m.DeliveryToDoorPer100Kg = 18; }, false, false, 100},
      // In order: pickup 6; bond 10 % of 106; fuel 10 % of 116.60 (128.26); harbour and
      // merchandising 5 % of 128.26 each.
      {"every rule on what came before", [](auto& m) { m.PickUpPerShippment = 6; m.CustomsBondAsPercentOfShipCost = 10; m.FuelSurcharge = 10; m.HarborMaintenanceFeeAsPercentOfShipCost = 5; m.MerchandisingFeeAsPercentOfShipCost = 5; }, false, false, 128.26 * 1.1},
  };
  const CGeoLocation sanJose = manager->GetPointLocation(kSanJoseFab);
  const CGeoLocation boston = manager->GetPointLocation(kLocationCustomer);
  const CGeoLocation toronto = manager->GetPointLocation(kTorontoFab);
  for (const Case& c : cases) {
    TShippingMethodProperties m;
    m.ID = kExtendedAreaMethod;
    c.set(m);
    double cost = 100;
    calculator->AddShipmentSurcharges(m, cost, 10, c.fromToronto ? toronto : sanJose,
                                      c.toToronto ? toronto : boston);
    EXPECT_NEAR(cost, c.cost, 1e-9) << c.what;
  }
}

TEST_F(Rates, DoorDeliveryIsChargedOncePerStarted100Kilograms) {
  // 500 lb is 226.8 kg: 3 hundreds at $18 and $65 the shipment; the carriage is 500 x 2.50.
  const TShippingCosts c = Price(15, kSanJoseFab, kLocationHub, 500);
  EXPECT_DOUBLE_EQ(c.DoorDeliveryCharge, 3 * 18 + 65);
  EXPECT_EQ(c.Surcharge, 0.0);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), 1250 + 119);
}

TEST_F(Rates, AFabricatorAbroadPaysFeesAndDutyOnItsGoodsAndWaitsInCustoms) {
  // 10 lb by a carrier that rates by the kilogram: $20 for the first kilogram (2.2046 lb),
  // then along to $110 at 22.046 lb. Goods of $1000: fees 0.5 % and a bond of 0.4 % (at
  // least $30), duty 2.5 %; a discount of 10 % on all but the paperwork.
  const TShippingCosts c = Price(6, kPuneFab, kLocationCustomer, 10, nullptr, 1000);
  const double slope = 90 / (22.046 - 2.2046);
  const double carriage = 20 + (10 - 2.2046) * slope;
  EXPECT_EQ(c.WeightUnits, 1);
  EXPECT_DOUBLE_EQ(c.ChargeableQty, LbToKg(10));
  EXPECT_DOUBLE_EQ(c.FirstUnitCost, 20);
  EXPECT_EQ(c.FirstUnitQty, 1.0);
  EXPECT_DOUBLE_EQ(c.AdditionalUnitCost, (carriage - 20) / (LbToKg(10) - 1));
  EXPECT_DOUBLE_EQ(c.Surcharge, 5 + 30);
  EXPECT_DOUBLE_EQ(c.DutySurcharge, 25);
  EXPECT_EQ(c.DiscountPercent, 10.0);
  EXPECT_EQ(c.ExtraCharge, 0.0);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), (carriage + 60) * 0.9);
  EXPECT_EQ(c.TransitDays, 6);

  // Customs delay only from abroad into the U.S.A.; paperwork only on legs leaving the hub.
  struct Case {
    std::int32_t from, to, customs;
    double paperwork;
  } legs[] = {
      {kPuneFab, kLocationCustomer, 4, 0},
      {kTorontoFab, kLocationHub, 4, 0},
      {kSanJoseFab, kTorontoFab, 0, 0},
      {kTorontoFab, kPuneFab, 0, 0},
      {kLocationHub, kLocationCustomer, 0, kKiloShipperPaperwork},
      {kLocationHub, kTorontoFab, 0, kKiloShipperPaperwork},
  };
  for (const Case& l : legs) {
    const TShippingCosts leg = Price(6, l.from, l.to, 10);
    EXPECT_EQ(leg.CustomsDelayDays, l.customs) << l.from << " -> " << l.to;
    EXPECT_EQ(leg.ExtraCharge, l.paperwork) << l.from << " -> " << l.to;
  }

  // The bond is a share of the goods when that is more than its minimum.
  TShippingCosts fees;
  TShippingPricingModelProperties model;
  EXPECT_DOUBLE_EQ(Calc::AddGoodsCostCharges(fees, MethodRecord(6), model, 10000), 50 + 40);
  EXPECT_DOUBLE_EQ(fees.Surcharge, 90);
  EXPECT_EQ(fees.DutySurcharge, 0.0);
  TShippingMethodProperties noBond = MethodRecord(6);
  noBond.CustomsBondAsPercentOfGoodsCost = 0;
  TShippingCosts noBondFees;
  EXPECT_DOUBLE_EQ(Calc::AddGoodsCostCharges(noBondFees, noBond, model, 1000), 5);
}

TEST(RateDiscount, ADiscountInThePriceIsNotTakenAgain) {
  WorldOf world(kMethods, {PricingModel(1, 1, {{"Weight1", "10"}, {"Cost1", "25"}, {"Discount", "10"},
                                              {"DiscountIsConsideredInPrice", "1"}})});
  TShippingCosts c;
  world.calculator->CalcShippingCost(1, nullptr, 0, c, kLocationHub, kSanJoseFab,
                                     {Object(100, 80, 20, 1, 1)}, 10);
  EXPECT_EQ(c.DiscountPercent, 0.0);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), 25);
}

// ---------------------------------------------------------------- consolidation

TEST_F(Rates, AConsolidatedShipmentSharesTheCostAndKeepsTheLoneShipmentsPrice) {
  TShippingFabricator& pune = fabricators.Records[kPuneFab];
  pune.AirShipmentMethod = 7;
  pune.AirShipmentConsolodationQty = 3;
  pune.AirShipmentConsolodationDelay = 4.7;

  // 8 lb a shipment, 24 lb together: $60 of carriage and the $6 pickup, shared by 3 and
  // raised 5 %.
  const TShippingCosts c = Price(7, kPuneFab, kLocationHub, 8);
  EXPECT_EQ(c.ConsolidationQty, 3);
  EXPECT_EQ(c.ConsolidationDelayDays, 4);
  EXPECT_EQ(c.RoundedWeight, 8.0);
  EXPECT_EQ(c.ChargeableQty, 8.0);  // one shipment's share
  const double base = 60.0 / 3 * 1.05, all = 66.0 / 3 * 1.05;
  EXPECT_DOUBLE_EQ(c.Surcharge, all - base);
  EXPECT_DOUBLE_EQ(c.FirstUnitCost, 2.5 / 3);
  EXPECT_DOUBLE_EQ(c.AdditionalUnitCost, (base - 2.5 / 3) / 7);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), all);
  EXPECT_EQ(c.GetTotalDays(), c.TransitDays + 4 + 4);

  ASSERT_NE(c.SingleShipmentCosts, nullptr);
  const TShippingCosts& alone = *c.SingleShipmentCosts;
  EXPECT_EQ(alone.ConsolidationQty, 1);
  EXPECT_EQ(alone.ConsolidationDelayDays, 0);
  EXPECT_DOUBLE_EQ(alone.GetTotal(true, true), 20 + 6);
  EXPECT_EQ(alone.SingleShipmentCosts, nullptr);

  // Another method of the same fabricator, and other legs, travel alone.
  EXPECT_FALSE(Price(6, kPuneFab, kLocationHub, 8).IsConsolidated());
  EXPECT_FALSE(Price(7, kPuneFab, kSanJoseFab, 8).IsConsolidated());
  EXPECT_FALSE(Price(7, kLocationHub, kLocationCustomer, 8).IsConsolidated());
  // One shipment at a time waits for nothing, and no figure below one divides anything.
  pune.AirShipmentConsolodationQty = 1;
  EXPECT_EQ(Price(7, kPuneFab, kLocationHub, 8).ConsolidationDelayDays, 0);
  pune.AirShipmentConsolodationQty = 0;
  const TShippingCosts none = Price(7, kPuneFab, kLocationHub, 8);
  EXPECT_EQ(none.ConsolidationQty, 1);
  EXPECT_DOUBLE_EQ(none.GetTotal(true, true), 26);
}

TEST_F(Rates, AConsolidatedOceanShipmentIsRatedOnTheWholePackage) {
  TShippingFabricator& pune = fabricators.Records[kPuneFab];
  pune.OceanShipmentMethod = 12;
  pune.OceanShipmentConsolodationQty = 2;
  pune.OceanShipmentConsolodationDelay = 9;
  const TShippedObjects objects = {Object(300, 200, 40, 2, 20)};
  const TShippingCosts c = Price(12, kPuneFab, kLocationHub, 50, nullptr, 0, objects);

  // The package of both shipments, measured by the box rules, rounded up to whole feet.
  TShippedObjects together = objects;
  together[0].Count = 40;
  const CShippingBox& rules = calculator->GetShippingBox();
  double l = 0, w = 0, h = 0;
  rules.GetBoxDimensions(together, true, l, w, h);
  const double volume = std::ceil(CubicFeet(l * w * h));
  rules.GetBoxDimensions(objects, true, l, w, h);
  const double single = CubicFeet(l * w * h);
  ASSERT_GT(volume * 50.0001, 100.0001);  // the volume rate beats 100 lb at $1
  EXPECT_FALSE(c.IsWeightBased);
  EXPECT_DOUBLE_EQ(c.PackageVolume, single);
  EXPECT_DOUBLE_EQ(c.ChargeableQty, single);  // one shipment's share again
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), volume * 50.0001 / 2 * 1.05);
  EXPECT_EQ(c.ConsolidationDelayDays, 9);
  ASSERT_NE(c.SingleShipmentCosts, nullptr);
  EXPECT_DOUBLE_EQ(c.SingleShipmentCosts->GetTotal(true, true),
                   std::max(50.0, std::ceil(single) * 50.0001));
}

TEST_F(Rates, AConsolidatedShipmentPaysItsShareOfTheMinimumOnlyWhenTheMinimumIsCharged) {
  // Method 13: $2.50 a pound, $45 at least. Four shipments travel together.
  TShippingFabricator& pune = fabricators.Records[kPuneFab];
  pune.AirShipmentMethod = 13;
  pune.AirShipmentConsolodationQty = 4;
  struct Case {
    const char* what;
    double weight;  // of one shipment
    double firstCost, firstQty, additional;
  } cases[] = {
      // 8 lb of minimum: $20 together, the $45 charged: each pays a quarter of it, flat.
      {"the minimum charged", 2, 45.0 / 4 * 1.05, 2, 0},
      // 32 lb cost $80: the minimum plays no part in a share.
      {"the rate above the minimum", 8, 2.5 / 4, 1, (80.0 / 4 * 1.05 - 2.5 / 4) / 7},
      // Just above the 18 lb the minimum buys alone (74 lb together, 19 lb a share): no cost
      // per pound below 0.
      {"just above what the minimum buys", 18.5, 2.5 / 4, 1, (185.0 / 4 * 1.05 - 2.5 / 4) / 18},
  };
  for (const Case& c : cases) {
    const TShippingCosts costs = Price(13, kPuneFab, kLocationCustomer, c.weight);
    ASSERT_EQ(costs.ConsolidationQty, 4) << c.what;
    EXPECT_DOUBLE_EQ(costs.FirstUnitCost, c.firstCost) << c.what;
    EXPECT_DOUBLE_EQ(costs.FirstUnitQty, c.firstQty) << c.what;
    EXPECT_NEAR(costs.AdditionalUnitCost, c.additional, 1e-12) << c.what;
    EXPECT_NEAR(costs.GetTotal(false, false), costs.FirstUnitCost + (costs.ChargeableQty - costs.FirstUnitQty) *
                                                  costs.AdditionalUnitCost, 1e-9) << c.what;
  }
}

TEST(RateData, RatesThatFallWithTheWeightAreTheDamagedPriceFilesErrorNamingTheRow) {
  // A cost below 0 never reaches a price: 10 lb cost $100 and 20 lb only $10, so 40 lb would
  // cost -$170.
  WorldOf world({Method(1, {{"ShippingCompany", "1"}})},
                {PricingModel(7, 1, {{"Weight1", "10"}, {"Cost1", "100"}, {"Weight2", "20"}, {"Cost2", "10"}})});
  TShippingCosts costs;
  try {
    world.calculator->CalcShippingCost(1, nullptr, 0, costs, kLocationCustomer, kLocationHub,
                                       {Object(100, 80, 20, 1, 1)}, 40);
    ADD_FAILURE() << "priced at " << costs.GetTotal(true, true);
  } catch (const EDataInvalid& e) {
    EXPECT_THAT(e.Message(), StartsWith("Your pricing file is damaged: table \"ShippingPricingTable\", row 7: "
                                        "the rates of shipping method 1 give a negative or undefined cost"));
  }
}

// The sample price file's air express from Pune, where four shipments travel together and the
// carrier's $45 minimum is the whole consolidated shipment's.
TEST(SampleRates, AirExpressFromPuneNeverCostsLessThanNothingPerKilogram) {
  StoreWith sample(SampleIniText());
  GeneralConstantsScope constants(&sample.store);
  TRealConstantSource previous = SetRealConstantSource(GeneralRealConst);
  PlainJob job;
  job.Address.City = "Boston";
  job.Address.State = "MA";
  job.Address.Country = "U.S.A.";
  constexpr std::int32_t kDeccan = 201;
  job.Fabricators[kDeccan] = {"Pune", "Maharashtra", 83};
  PlainFabricators fabricators;
  TShippingFabricator& pune = fabricators.Records[kDeccan];
  pune.ID = kDeccan;
  pune.CountryID = 83;
  pune.City = "Pune";
  pune.State = "Maharashtra";
  pune.AirShipmentMethod = 3;
  pune.AirShipmentConsolodationQty = 4;
  pune.AirShipmentConsolodationDelay = 5;
  CShippingManager manager(job, &sample.store);
  CBaseShippingPriceCalculator calculator(manager, fabricators, nullptr);
  for (double pounds : {0.3, 1.0, 2.2, 2.21, 2.3, 5.0, 12.0, 40.0}) {
    TShippingCosts costs;
    calculator.CalcShippingCost(3, nullptr, 0, costs, kLocationCustomer, kDeccan, {Object(100, 80, 20, pounds, 1)},
                                pounds);
    ASSERT_EQ(costs.ConsolidationQty, 4) << pounds;
    EXPECT_GE(costs.FirstUnitCost, 0.0) << pounds;
    EXPECT_GE(costs.AdditionalUnitCost, 0.0) << pounds;
    // The share is priced from the whole shipment's cost: never below 0 either.
    EXPECT_GT(costs.GetTotal(true, true), 0.0) << pounds;
  }
  SetRealConstantSource(std::move(previous));
}

// ---------------------------------------------------------------- material deliveries

TEST_F(Rates, MaterialIsTruckedByTheStartedKilogram) {
  TShippingFabricator& home = fabricators.Records[kSanJoseFab];
  home.MatDays = 2.9;
  home.MaterialTruckingConsolodationQty = 1;
  home.AvgCostOfTruckingMaterialToFab_1stkg = 5;
  home.AvgCostOfTruckingMaterialToFabPerKg = 0.5;
  TShippedObjectInfo material;
  material.MaterialCode = 1;
  material.Weight = 10;
  material.Count = 1;

  // 10 lb is 4.54 kg: five started kilograms, the first for $5 and four more at $0.50.
  const TShippingCosts c =
      Price(kMaterialDeliveryMethod, kLocationMaterialSupplier, kSanJoseFab, 10, nullptr, 0, {material});
  EXPECT_EQ(c.WeightUnits, 1);
  EXPECT_EQ(c.TransitDays, 2);
  EXPECT_EQ(c.RoundedWeight, 10.0);
  EXPECT_EQ(c.PackageVolume, 0.0);
  EXPECT_EQ(c.ChargeableQty, 5.0);
  EXPECT_EQ(c.FirstUnitQty, 1.0);
  EXPECT_DOUBLE_EQ(c.FirstUnitCost, 5);
  EXPECT_DOUBLE_EQ(c.AdditionalUnitCost, 0.5);
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), 7);
  EXPECT_EQ(c.CustomsDelayDays, 0);
  EXPECT_FALSE(c.IsConsolidated());

  // In India the material's own extra days count, and two deliveries travel together: 20 lb
  // (10 started kilograms) shared by 2.
  TShippingFabricator& pune = fabricators.Records[kPuneFab];
  pune.MatDays = 4.2;
  pune.MaterialTruckingConsolodationQty = 2;
  pune.AvgCostOfTruckingMaterialToFab_1stkg = 3;
  pune.AvgCostOfTruckingMaterialToFabPerKg = 0.2;
  TShippingCosts shared;
  calculator->CalcShippingCost(kMaterialDeliveryMethod, nullptr, 0, shared, kPuneFab,
                               kLocationMaterialSupplier, {material}, 10);
  EXPECT_EQ(shared.TransitDays, 7);  // 4 + 3.5, whole days
  EXPECT_EQ(shared.ConsolidationQty, 2);
  EXPECT_DOUBLE_EQ(shared.FirstUnitCost, 1.5);
  EXPECT_DOUBLE_EQ(shared.ChargeableQty, LbToKg(10));
  EXPECT_DOUBLE_EQ(shared.GetTotal(true, true), (3 + 9 * 0.2) / 2);
  ASSERT_NE(shared.SingleShipmentCosts, nullptr);
  EXPECT_DOUBLE_EQ(shared.SingleShipmentCosts->GetTotal(true, true), 3 + 4 * 0.2);

  // A material the part's list lacks adds no days.
  material.MaterialCode = 555;
  calculator->CalcShippingCost(kMaterialDeliveryMethod, nullptr, 0, shared, kPuneFab,
                               kLocationMaterialSupplier, {material}, 10);
  EXPECT_EQ(shared.TransitDays, 4);

  const std::string file = "src/shipping/base_shipping_price.cpp";
  EXPECT_THAT(FatalText([&] { Price(kMaterialDeliveryMethod, kLocationMaterialSupplier, 99, 10, nullptr, 0, {material}); }),
              StartsWith(FatalPrefix("FabProp != NULL", file)));
  EXPECT_THAT(FatalText([&] { Price(kMaterialDeliveryMethod, kLocationMaterialSupplier, kPuneFab, 10, nullptr, 0, {}); }),
              StartsWith(FatalPrefix("iSize > 0", file)));
}

// ---------------------------------------------------------------- odd data

TEST_F(Rates, OddPriceFileDataNeverGivesAnInfiniteOrUndefinedPrice) {
  TShippingFabricator& toronto = fabricators.Records[kTorontoFab];
  toronto.MaterialTruckingConsolodationQty = 0;
  toronto.AvgCostOfTruckingMaterialToFab_1stkg = 4;
  TShippedObjectInfo material;
  material.Weight = 3;
  material.Count = 1;
  const TShippingBox flat = Box(2200, 0, 0);  // length and girth over 84 in, no volume

  struct Case {
    const char* what;
    std::int32_t method, from, to;
    double weight;
    const TShippingBox* box;
    TShippedObjects objects;
    double total;
  } cases[] = {
      {"nothing to weigh and no small-package limit", 4, kSanJoseFab, kLocationHub, 0, nullptr, {Object(10, 10, 10, 0, 1)}, 0},
      {"a weightless small package", 2, kSanJoseFab, kLocationHub, 0, nullptr, {Object(10, 10, 10, 0, 1)}, 7.5},
      {"charged by a volume of 0", 4, kSanJoseFab, kLocationHub, 5, &flat, {Object(10, 10, 10, 5, 1)}, 75},
      {"a shipper's unit the model does not know", 14, kSanJoseFab, kLocationHub, 30, nullptr, {Object(10, 10, 10, 30, 1)}, 75},
      {"trucking consolidated by 0", kMaterialDeliveryMethod, kLocationMaterialSupplier, kTorontoFab, 3, nullptr, {material}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TShippingCosts costs = Price(c.method, c.from, c.to, c.weight, c.box, 0, c.objects);
    for (double figure : {costs.FirstUnitCost, costs.FirstUnitQty, costs.AdditionalUnitCost,
                          costs.ChargeableQty, costs.Surcharge, costs.RoundedWeight,
                          costs.PackageVolume})
      EXPECT_TRUE(std::isfinite(figure));
    EXPECT_DOUBLE_EQ(costs.GetTotal(true, true), c.total);
    EXPECT_EQ(costs.ConsolidationQty, 1);
  }
}

TEST_F(Rates, AMethodWithoutItsRecordIsAnInternalError) {
  EXPECT_THAT(FatalText([&] { Price(99, kSanJoseFab, kLocationHub, 5); }),
              StartsWith(FatalPrefix("SHMProperties != NULL", "src/shipping/base_shipping_price.cpp")));
}

TEST(RateModels, ARouteWithoutAPricingModelIsAnInternalError) {
  const std::string file = "src/shipping/base_shipping_price.cpp";
  WorldOf noModels(kMethods, {});
  TShippingCosts c;
  EXPECT_THAT(FatalText([&] {
                noModels.calculator->CalcShippingCost(1, nullptr, 0, c, kLocationHub, kSanJoseFab,
                                                      {Object(10, 10, 10, 1, 1)}, 1);
              }),
              StartsWith(FatalPrefix("Vellworks->Job->ShippingManager->FindPricingModelProperties("
                                     "ShippingMethodID,Point1,Point2,Properties)",
                                     file)));
}

// ---------------------------------------------------------------- the split

TEST(RateSplit, TheCostSplitsIntoAFirstUnitAndFurtherUnits) {
  GeneralConstantsScope constants;
  struct Case {
    const char* what;
    std::int32_t consolidation;
    double base, unit, minimum, chargeable;
    double firstCost, firstQty, additional;
  } cases[] = {
      {"the first unit at its rate, the rest shared", 1, 29.7, 10, 0, 11, 10, 1, 1.97},
      {"one unit or less: all of it is first", 1, 12, 10, 0, 1.00005, 12, 1.00005, 0},
      {"a rate no lower than the cost", 1, 12, 12, 0, 4, 12, 4, 0},
      {"the minimum charged", 1, 45, 2.5, 45, 12, 45, 12, 0},
      {"the minimum and more", 1, 75, 2.5, 45, 30, 45, 18, 2.5},
      {"the minimum without a rate", 1, 75, 0, 45, 30, 75, 30, 0},
      {"consolidated: the first unit's rate is shared", 3, 21, 2.5, 0, 8, 2.5 / 3, 1, (21 - 2.5 / 3) / 7},
  };
  for (const Case& c : cases) {
    TShippingCosts costs;
    costs.ConsolidationQty = c.consolidation;
    costs.RoundedWeight = c.chargeable;  // a consolidated share is one package's weight
    Calc::SplitShippingCost(costs, c.base, c.unit, c.minimum, c.chargeable);
    EXPECT_DOUBLE_EQ(costs.ChargeableQty, c.chargeable) << c.what;
    EXPECT_DOUBLE_EQ(costs.FirstUnitCost, c.firstCost) << c.what;
    EXPECT_DOUBLE_EQ(costs.FirstUnitQty, c.firstQty) << c.what;
    EXPECT_NEAR(costs.AdditionalUnitCost, c.additional, 1e-12) << c.what;
    EXPECT_NEAR(costs.GetTotal(false, false), c.base, 1e-9) << c.what;
  }
}

}  // namespace
