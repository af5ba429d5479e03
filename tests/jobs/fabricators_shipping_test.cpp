// The fabricators' shipping figures handed to shipping, and the sample price file's legs priced
// through them.
#include "jobs/fabricators_shipping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/units.h"
#include "shipping/base_shipping_price.h"
#include "shipping/support/shipping_fixture.h"
#include "support/fabricator_tables.h"

using namespace fab_test;

namespace {

// One lookup copies a price record into a flat shipping struct. The air and ocean figures differ
// from each other (3, 4 and 5.5 against 11, 8 and 12.25), so a swapped pair would show, and the
// padded state has to come back trimmed.
TEST(FabricatorsShipping, AFabricatorsShippingFiguresComeFromItsRecord) {
  Store store(PriceText()
                  .Fabricator(201, 3,
                              {{"Country", "83"},
                               {"State", " Maharashtra "},
                               {"City", "Pune"},
                               {"AirShipmentMethod", "3"},
                               {"AirShipmentConsolodationQty", "4"},
                               {"AirShipmentConsolodationDelay", "5.5"},
                               {"OceanShipmentMethod", "11"},
                               {"OceanShipmentConsolodationQty", "8"},
                               {"OceanShipmentConsolodationDelay", "12.25"},
                               {"MaterialTruckingConsolodationQty", "3"},
                               {"MatDays", "4.5"},
                               {"AvgCostOfTruckingMaterialToFab_1stkg", "1.2"},
                               {"AvgCostOfTruckingMaterialToFabPerKg", "0.08"}})
                  .Fabricator(101, 4, {{"City", "Chicago"}, {"State", "IL"}})
                  .Text());
  // Names come from this second store. Its Structure line gives the order of the
  // semicolon-separated columns, and its single row lists 201 but not 101, which the two name
  // checks at the end rely on.
  Store directory("[Fabricators]\nStructure=FabricatorsCount;Names;ID;Address;Zip;ContactPerson\n"
                  "1=1;Deccan Engineering;201;Plot 12;;\n");
  CFabricatorsManager manager(nullptr, &store.store, &directory.store);
  // Counts the property reads reported during a lookup. The count is checked before the second
  // lookup, which could add to it.
  int reads = 0;
  manager.SetOnPropertyAccess([&] { ++reads; });
  CFabricatorsShippingData data(manager);

  TShippingFabricator f;
  ASSERT_TRUE(data.FindShippingFabricator(201, f));
  EXPECT_EQ(f.ID, 201);
  EXPECT_EQ(f.CountryID, 83);
  EXPECT_EQ(f.State, "Maharashtra");
  EXPECT_EQ(f.City, "Pune");
  EXPECT_EQ(f.AirShipmentMethod, 3);
  EXPECT_EQ(f.AirShipmentConsolodationQty, 4);
  EXPECT_EQ(f.AirShipmentConsolodationDelay, 5.5);
  EXPECT_EQ(f.OceanShipmentMethod, 11);
  EXPECT_EQ(f.OceanShipmentConsolodationQty, 8);
  EXPECT_EQ(f.OceanShipmentConsolodationDelay, 12.25);
  EXPECT_EQ(f.MaterialTruckingConsolodationQty, 3);
  EXPECT_EQ(f.MatDays, 4.5);
  EXPECT_EQ(f.AvgCostOfTruckingMaterialToFab_1stkg, 1.2);
  EXPECT_EQ(f.AvgCostOfTruckingMaterialToFabPerKg, 0.08);
  EXPECT_EQ(reads, 1);  // the country, as any reader of the record tells the calculation

  // Filling the same struct again shows that a lookup overwrites what the last one left: the air
  // method falls from 3 to 0. A record without a Country entry comes back as country 1.
  ASSERT_TRUE(data.FindShippingFabricator(101, f));
  EXPECT_EQ(f.CountryID, 1);
  EXPECT_EQ(f.City, "Chicago");
  EXPECT_EQ(f.AirShipmentMethod, 0);
  EXPECT_FALSE(data.FindShippingFabricator(999, f));
  EXPECT_EQ(f.ID, 101);  // a failed lookup leaves the record alone

  EXPECT_EQ(data.GetFabricatorName(201), "Deccan Engineering");
  // A price record is not enough for a name: 101 was found above, yet without a directory row its
  // name is empty.
  EXPECT_EQ(data.GetFabricatorName(101), "");
}

// The sample price file's fabricator in Pune consolidates four air shipments to the hub; the
// figures behind it are the sample's (air express India to U.S.A., kilograms, customs 3 days).
TEST(FabricatorsShipping, TheSamplePriceFilePricesAConsolidatedAirLeg) {
  using namespace shipping_test;
  StoreWith sample(SampleIniText());
  GeneralConstantsScope constants(&sample.store);
  CFabricatorsManager fabricators(nullptr, &sample.store);
  CFabricatorsShippingData data(fabricators);
  PlainJob job;
  TShippingFabricator pune;
  ASSERT_TRUE(data.FindShippingFabricator(201, pune));
  // The job holds its own copy of the fabricator's place, taken from the record so that the
  // shipping manager and the price data agree on the city.
  job.Fabricators[201] = {pune.City, pune.State, pune.CountryID};
  CShippingManager manager(job, &sample.store);
  CBaseShippingPriceCalculator calculator(manager, data, nullptr);

  TShippedObjects parts(1);
  parts[0].SizeX = 120;
  parts[0].SizeY = 80;
  parts[0].SizeZ = 2;
  parts[0].Weight = 0.4;
  parts[0].Count = 25;
  // The packed volume is for the whole batch: 120 x 80 x 2 is 19,200 for one piece and 480,000 for
  // all 25.
  parts[0].PackedVolume = 120 * 80 * 2 * 25;
  const double weight = calculator.GetShippingBox().GetShippedWeight(parts, false);
  TShippingCosts costs;
  // The destination comes before the source, so this leg runs from fabricator 201 to the hub. The
  // 800 is the value that duty is taken on: 2.5% of it is 20.
  calculator.CalcShippingCost(pune.AirShipmentMethod, nullptr, 800, costs, kLocationHub, 201,
                              parts, weight);
  EXPECT_EQ(costs.ConsolidationQty, 4);
  EXPECT_EQ(costs.ConsolidationDelayDays, 5);
  EXPECT_EQ(costs.CustomsDelayDays, 3);
  EXPECT_EQ(costs.WeightUnits, 1);
  EXPECT_EQ(costs.ExtraCharge, 0.0);
  EXPECT_EQ(costs.DiscountPercent, 12.0);  // the India to U.S.A. rate table
  EXPECT_DOUBLE_EQ(costs.DutySurcharge, 800 * 0.025);
  // The consolidated result carries a second cost record for the same goods shipped alone. The
  // check is fatal because the pointer is dereferenced just below.
  ASSERT_NE(costs.SingleShipmentCosts, nullptr);
  const double shared = costs.GetTotal(true, true);
  const double alone = costs.SingleShipmentCosts->GetTotal(true, true);
  EXPECT_TRUE(std::isfinite(shared));
  EXPECT_GT(shared, 0);
  EXPECT_LT(shared, alone);  // sharing a shipment is cheaper

  // Its raw material is trucked three deliveries at a time, by the kilogram.
  TShippedObjects material(1);
  material[0].MaterialCode = 1;
  material[0].Weight = 30;
  material[0].Count = 1;
  TShippingCosts trucking;
  // Again the destination is first: the supplier delivers to 201. Method -2 is priced from the
  // fabricator's own trucking figures.
  calculator.CalcShippingCost(-2, nullptr, 0, trucking, 201, kLocationMaterialSupplier, material,
                              30);
  EXPECT_EQ(trucking.ConsolidationQty, pune.MaterialTruckingConsolodationQty);
  // The cast drops any part of a day, so 4.5 days would count as 4.
  EXPECT_EQ(trucking.TransitDays, std::int32_t(pune.MatDays));
  // Three deliveries of 30 lb make 90 lb, about 40.8 kg, charged as 41 started kilograms. The
  // first has its own rate, the other 40 the per-kilogram rate, and this delivery bears a third of
  // the sum.
  const double kilograms = std::ceil(LbToKg(30.0 * pune.MaterialTruckingConsolodationQty));
  EXPECT_DOUBLE_EQ(trucking.GetTotal(true, true),
                   (pune.AvgCostOfTruckingMaterialToFab_1stkg +
                    (kilograms - 1) * pune.AvgCostOfTruckingMaterialToFabPerKg) /
                       pune.MaterialTruckingConsolodationQty);
}

}  // namespace
