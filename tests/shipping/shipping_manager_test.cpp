/*
 * Tests the manager that loads shippers, shipping methods, pricing models and extended areas from
 * a price file and answers questions about a leg. The tests write small price files as text, build
 * a manager on the store and then ask it for a model, a transit time or a place. An artificial
 * country on the equator gives exact distances, and each generated model carries a tag that tells
 * which row was chosen. The store, the job and the general constants have to exist before the
 * manager. Broken tables must fail in the constructor, while a null store gives an empty manager.
 */
#include "shipping/shipping_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/data_table.h"
#include "foundation/registry_manager.h"
#include "support/shipping_fixture.h"
#include "support/shipping_tables.h"

using namespace shipping_test;
using ::testing::StartsWith;

namespace {

// A pricing model whose Discount is its tag, so that a test sees which one was chosen.
std::string Model(int code, int method, double minDistance, int source, int dest, int tag) {
  // The columns are row ID, name, method, starting distance, source, destination and discount. The
  // zeros fill the rest: the discount flag, the duty surcharge, six pairs of weight and cost, and
  // the cost per cubic foot.
  return std::to_string(code) + ";Model " + std::to_string(code) + ";" + std::to_string(method) +
         ";" + PriceFileFloatToStr(minDistance) + ";" + std::to_string(source) + ";" +
         std::to_string(dest) + ";" + std::to_string(tag) + ";0;0;0;0;0;0;0;0;0;0;0;0;0;0;0";
}

// Equatoria lies on the equator: its cities are named by their distance (km) from E0.
std::vector<std::string> EquatorCities() {
  // With latitude 0 throughout, the distance between two cities depends on their longitudes alone.
  // E499 and E500 lie on the two sides of a model's start.
  std::vector<std::string> cities;
  for (int km : {0, 50, 100, 499, 500, 1000, 1500, 2500, 10000})
    cities.push_back("5;EQ;E" + std::to_string(km) + ";" + EquatorLongitude(km) + ";0");
  return cities;
}

// The tables of places that the distance and route lookups need. The last two columns of a country
// are its USPS and FedEx zones, which a pricing model may use in place of the country ID: India is
// 83, 506 or 606.
std::string World() {
  std::vector<std::string> cities = {"1;IL;Chicago;-87.6298;41.8781",
                                     "1;CA;San Jose;-121.8863;37.3382",
                                     "83;MH;Pune;73.8567;18.5204", "33;ON;Toronto;-79.3832;43.6532",
                                     "33;ON;Ottawa;-75.6972;45.4215"};
  for (const std::string& c : EquatorCities()) cities.push_back(c);
  return CountriesTable({"1;U.S.A.;0;500;600", "83;India;2;506;606", "33;Canada;1;501;601",
                         "5;Equatoria;5;0;0"}) +
         CitiesTable(cities);
}

// Puts the shipping tables around the given method and model rows. The method columns are a
// parameter so that a test can leave one out of the header.
std::string Shipping(const std::vector<std::string>& methods,
                     const std::vector<std::string>& models,
                     const std::string& methodColumns = MethodColumns()) {
  return Table(kShippersTableName, "Names;CostOfPaperworkAtZov;ShippersWeightUnitsSystem",
               {"1;Parcel Co;0;0", "2;Kilo Freight;12.5;1"}) +
         Table(kShippingMethodsTableName, methodColumns, methods) +
         Table(kShippingPricingTableName, "Names;" + kModelColumns, models) +
         Table(kExtendedAreaSurchargeTableName, "Names;Country;ShippingMethodID",
               {"1;Canada air;33;6", "2;India ocean;83;11"}) +
         Table(kShippingZonesTableName, "Names;Zone", {"1;Domestic;500"});
}

// The rows are deliberately out of ID order, 6 before 4 and 12 before 11, so that the loading test
// can tell table order from sorted order.
const std::vector<std::string> kMethods = {
    Method(1, {{"Names", "Domestic"}, {"WorksInUSA", "1"}}),
    Method(2, {{"Names", "Sparse"}}),
    Method(3, {{"Names", "Twins"}}),
    // Disabled rows are skipped before anything is checked.
    Method(5, {{"Names", "Withdrawn"}, {"Enabled", "0"}, {"RoundWeightTo", "0"}}),
    Method(6, {{"Names", "Air"}, {"International", "1"}, {"ShippingCompany", "2"}}),
    Method(4, {{"Names", "Ground"}, {"DeliveryDays", "7"}}),
    Method(7, {{"Names", "Unpriced"}}),
    Method(9, {{"Names", "Truck"}, {"DeliveryDays", "1"}}),
    Method(12, {{"Names", "Fixed"}, {"DeliveryDays", "5"}}),
    // Every column of the ocean method differs, so that a swapped column shows.
    "11;Ocean LCL;1;3;2;1;0;101;102;103;104;105;106;107;108;109;1;110;111;Liner tariff;112;113;"
    "114;115;116;117;118;119;120;121;122;123;124;125;126;127;128",
};

// In the rows made by Model the tens digit of the tag is the method ID, so a model taken from the
// wrong method shows as clearly as a wrong row.
const std::vector<std::string> kModels = {
    // Domestic: the country columns do not count.
    Model(1, 1, 0, 83, 83, 10),
    Model(2, 1, 500, -1, -1, 11),
    Model(3, 1, 2000, 7, 7, 12),
    Model(4, 2, 500, -1, -1, 20),
    Model(5, 2, 2000, -1, -1, 21),
    Model(6, 3, 0, -1, -1, 32),
    Model(7, 3, 100, -1, -1, 30),
    Model(8, 3, 100, -1, -1, 31),
    // International: the later a model starts, the more specific its route.
    Model(9, 6, 0, -1, -1, 60),
    Model(10, 6, 10, -1, 601, 61),
    Model(11, 6, 20, 506, 33, 62),
    Model(12, 6, 30, 83, 1, 63),
    Model(13, 6, 40, 600, -1, 64),
    // Every column differs.
    "14;Ocean;11;0;83;1;5.5;1;7.25;1;10;2;20;3;30;4;40;5;50;6;60;2.4",
};

// Only the distances listed in EquatorCities have a city of their own.
CGeoLocation Eq(int km) { return {"Equatoria", "EQ", "E" + std::to_string(km)}; }

// The members are built in the order written. The manager comes last because it is given the job
// and the store, and for the same reason it is destroyed first.
struct ShippingManagerTest : ::testing::Test {
  StoreWith price{World() + Shipping(kMethods, kModels)};
  PlainJob job;
  GeneralConstantsScope constants;
  CShippingManager manager{job, &price.store};

  // The tag (Discount) of the chosen model, or -1 when none applies.
  int Chosen(int method, const CGeoLocation& from, const CGeoLocation& to) {
    TShippingPricingModelProperties p;
    // The tags are whole numbers, so the cast loses nothing.
    return manager.FindPricingModelProperties(method, from, to, p) ? int(p.Discount) : -1;
  }
};

TEST_F(ShippingManagerTest, LoadsEnabledMethodsInTableOrderAndEveryColumnIntoItsField) {
  // Ten rows, less the disabled method 5.
  ASSERT_EQ(manager.GetMethodsCount(), 9);
  const int ids[] = {1, 2, 3, 6, 4, 7, 9, 12, 11};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(manager.GetMethod(i)->ID, ids[i]);
  // A disabled method looks the same as an unknown one: the search gives null for both.
  EXPECT_EQ(manager.FindShippingMethodProperties(5), nullptr);
  EXPECT_EQ(manager.FindShippingMethodProperties(99), nullptr);

  const TShippingMethodProperties* m = manager.FindShippingMethodProperties(11);
  ASSERT_NE(m, nullptr);
  // The method points back to its manager and so must not be used after the manager is gone.
  EXPECT_EQ(m->Manager, &manager);
  EXPECT_EQ(m->Name, "Ocean LCL");
  EXPECT_EQ(m->DeliveryDays, 3);
  EXPECT_EQ(m->ShippingCompany, 2);
  EXPECT_TRUE(m->International);
  EXPECT_FALSE(m->WorksInUSA);
  // Listed in column order. The row holds consecutive numbers, so one loop checks them all and a
  // swapped pair fails at its own index.
  const double reals[] = {m->FuelSurcharge,
                          m->MaxWeight,
                          m->MinWeight,
                          m->AdditionalFee,
                          m->ExtendedAreaSurcharge,
                          m->ExtendedAreaSurchargePerPound,
                          m->PickUpPerShippment,
                          m->PickUpPerPound,
                          m->MaxWeightOfSmallPackage};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(reals[i], 101 + i) << i;
  EXPECT_EQ(m->Type, 1);
  EXPECT_EQ(m->MinCost, 110);
  EXPECT_EQ(m->DimensionalDensity, 111);
  EXPECT_EQ(m->SourceOfRateData, "Liner tariff");
  const double later[] = {m->TerminalHandlingChargesPerKg,
                          m->TerminalHandlingChargesPerShipment,
                          m->MinCustomsBond,
                          m->CustomsBondAsPercentOfShipCost,
                          m->DeliveryToDoorPer100Kg,
                          m->DeliveryToDoorPerShipment,
                          m->RoundWeightTo,
                          m->RoundVolumeTo,
                          m->AdditionalFeesAsPercentOfGoodsCost};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(later[i], 112 + i) << i;
  EXPECT_EQ(m->PaidBy, 121);
  const double last[] = {m->MinHarborMaintenanceFee,
                         m->HarborMaintenanceFeeAsPercentOfShipCost,
                         m->MinMerchandisingFee,
                         m->MerchandisingFeeAsPercentOfShipCost,
                         m->MinWarehouseFee,
                         m->WarehouseFeePerPound,
                         m->CustomsBondAsPercentOfGoodsCost};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(last[i], 122 + i) << i;
}

TEST_F(ShippingManagerTest, LoadsShippersPairsAndModels) {
  ASSERT_EQ(manager.GetShippersCount(), 2);
  const TShipperProperties* kilo = manager.FindShipperProperties(2);
  // The search returns the list's own record and not a copy, so the two pointers are equal.
  ASSERT_EQ(kilo, manager.GetShipper(1));
  EXPECT_EQ(kilo->Name, "Kilo Freight");
  EXPECT_EQ(kilo->CostOfPaperworkAtZov, 12.5);
  EXPECT_EQ(kilo->ShippersWeightUnitsSystem, 1);
  EXPECT_EQ(manager.GetShipper(0)->ShippersWeightUnitsSystem, 0);
  EXPECT_EQ(manager.FindShipperProperties(3), nullptr);

  ASSERT_EQ(manager.GetExtendedAreas().size(), 2u);
  EXPECT_EQ(manager.GetExtendedAreas()[1].Country, 83);
  EXPECT_EQ(manager.GetExtendedAreas()[1].ShippingMethodID, 11);

  ASSERT_EQ(manager.GetPricingModels().size(), 14u);
  const TShippingPricingModelProperties& ocean = manager.GetPricingModels().back();
  EXPECT_EQ(ocean.ShippingMethodID, 11);
  EXPECT_EQ(ocean.MinDistance, 0);
  EXPECT_EQ(ocean.SourceCountry, 83);
  EXPECT_EQ(ocean.DestCountry, 1);
  EXPECT_EQ(ocean.Discount, 5.5);
  EXPECT_TRUE(ocean.DiscountIsConsideredInPrice);
  EXPECT_EQ(ocean.DutySurcharge, 7.25);
  // The row alternates weight and cost: 1;10;2;20 up to 6;60. Reading the two in the wrong order
  // would fail at the first point.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(ocean.RatePoints[k].Weight, k + 1) << k;
    EXPECT_EQ(ocean.RatePoints[k].Cost, 10 * (k + 1)) << k;
  }
  EXPECT_EQ(ocean.CostPerCubFeet, 2.4);
}

TEST_F(ShippingManagerTest, ListsByPositionCheckTheirIndex) {
  // Fatal texts contain the condition and the source path, so moving or rewording the check in the
  // manager means changing these expectations. Only the start of the text is compared.
  const std::string source = "src/shipping/shipping_manager.cpp";
  // With nine methods loaded, 9 is the first index past the end.
  EXPECT_THAT(FatalText([&] { manager.GetMethod(9); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < FMethodsList->Count", source)));
  EXPECT_THAT(FatalText([&] { manager.GetMethod(-1); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < FMethodsList->Count", source)));
  EXPECT_THAT(FatalText([&] { manager.GetShipper(2); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < FShippersList->Count", source)));
}

TEST_F(ShippingManagerTest, TheModelIsTheLastThatStartsWithinTheDistance) {
  // Method 1 has models from 0, 500 and 2000 km. At 499 km only the first has started; at 500 km
  // the second has too, so a start belongs to its own range. At 2500 km all three have started and
  // the last one wins. Method 2 begins at 500 km, so at 100 km its model from 2000 km is taken.
  struct Case {
    int method, km, tag;
  } cases[] = {
      {1, 500, 11}, {1, 499, 10},  {1, 2500, 12}, {1, 0, 10},  // 0 km: a place and itself
      {2, 100, 21},                                            // none starts within: the farthest
      {3, 500, 31}, {3, 50, 32},                               // equal starts: the later row
      {7, 500, -1}, {99, 500, -1},                             // no model, unknown method
  };
  for (const Case& c : cases)
    EXPECT_EQ(Chosen(c.method, Eq(0), Eq(c.km)), c.tag) << c.method << " at " << c.km << " km";
}

TEST_F(ShippingManagerTest, NoModelLeavesTheCallersRecordAsItWas) {
  TShippingPricingModelProperties p;
  EXPECT_FALSE(manager.FindPricingModelProperties(7, Eq(0), Eq(500), p));
  // These are the values of a freshly made record: the source defaults to any country, -1, while
  // the destination defaults to 1.
  EXPECT_EQ(p.ShippingMethodID, -1);
  EXPECT_EQ(p.SourceCountry, -1);
  EXPECT_EQ(p.DestCountry, 1);
  EXPECT_EQ(p.MinDistance, 0);
  EXPECT_EQ(p.Discount, 0);
}

TEST_F(ShippingManagerTest, RouteColumnsNameCountriesByIdOrZoneOnlyForInternationalMethods) {
  const CGeoLocation pune{"India", "MH", "Pune"}, toronto{"Canada", "ON", "Toronto"},
      ottawa{"Canada", "ON", "Ottawa"}, chicago{"U.S.A.", "IL", "Chicago"};
  // Among the models whose route fits, the one with the largest start within the distance wins.
  // From Pune to Toronto the rows with tags 60, 61 and 62 fit, starting at 0, 10 and 20 km, so 62
  // is chosen. From Toronto to Pune only the row with -1 on both sides fits, which leaves 60.
  struct Case {
    const CGeoLocation& from;
    const CGeoLocation& to;
    int tag;
  } cases[] = {
      {pune, toronto, 62},     // India by USPS zone to Canada by id
      {chicago, toronto, 64},  // U.S.A. by FedEx zone to anywhere
      {pune, chicago, 63},     // by both ids
      {toronto, pune, 60},     // only the model for any route
      {toronto, ottawa, 61},   // any source to Canada's FedEx zone
  };
  for (const Case& c : cases)
    EXPECT_EQ(Chosen(6, c.from, c.to), c.tag) << c.from.Country << " -> " << c.to.Country;
  // The domestic method's models name India, any and country 7: all apply everywhere.
  EXPECT_EQ(Chosen(1, chicago, pune), 12);
  // Chicago to Toronto is more than 500 km and less than 2000, so the second model applies.
  EXPECT_EQ(Chosen(1, chicago, toronto), 11);
  // The model chosen here names India on both sides, which would rule it out if the route columns
  // counted for this method.
  EXPECT_EQ(Chosen(1, ottawa, ottawa), 10);
}

TEST_F(ShippingManagerTest, AnUnknownCountryIsAPricingErrorNamingIt) {
  TShippingPricingModelProperties p;
  // The surrounding blanks must be gone from the message below.
  const CGeoLocation atlantis{" Atlantis ", "", ""};
  EXPECT_THROW(manager.FindPricingModelProperties(1, atlantis, Eq(0), p), EUnknownCountry);
  try {
    manager.FindPricingModelProperties(1, Eq(0), atlantis, p);
    // Without this line a call that threw nothing would pass unnoticed.
    FAIL();
  } catch (const EUnknownCountry& e) {
    EXPECT_STREQ(e.what(), "Country \"Atlantis\" is not in the price file's list of countries.");
  }
  // Country names are matched with their case: "Canada" is in the table, "canada" is not.
  EXPECT_THROW(manager.IsExtendedArea("canada", 6), EUnknownCountry);
}

TEST_F(ShippingManagerTest, ExtendedAreasAreCountryAndMethodPairs) {
  EXPECT_TRUE(manager.IsExtendedArea("Canada", 6));
  EXPECT_TRUE(manager.IsExtendedArea(" India ", 11));
  // Canada and method 11 both occur in the table, but in different rows; a match needs both in the
  // same row.
  EXPECT_FALSE(manager.IsExtendedArea("Canada", 11));
  EXPECT_FALSE(manager.IsExtendedArea("U.S.A.", 6));
}

TEST_F(ShippingManagerTest, TransitDaysFollowTheMethod) {
  const CGeoLocation chicago{"U.S.A.", "IL", "Chicago"};
  // Truck and ocean times are the hours of travel in days, rounded up, plus the method's delivery
  // days. For the ocean leg 10000 / 42 / 24 x 1.2 is 11.9, which becomes 12, and 3 more make 15.
  // Method 12 gives its 5 delivery days whatever the distance.
  struct Case {
    int method;
    CGeoLocation from, to;
    int days;
  } cases[] = {
      {9, Eq(0), Eq(1000), 2},   // ceil(1000 / 60 / 24) + 1
      {9, Eq(0), Eq(1500), 3},   // ceil(1.04) + 1
      {9, chicago, chicago, 2},  // 0.1 km: one day + 1
      {4, Eq(0), Eq(1000), 2},   // the ground curve; its 7 days are not added
      {4, Eq(0), Eq(50), 1},     {11, Eq(0), Eq(10000), 15},  // ceil(10000 / 42 / 24 x 1.2) + 3
      {12, Eq(0), Eq(10000), 5},                              // fixed days
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager.FindShippingMethodProperties(c.method)->GetShippingDays(c.from, c.to), c.days)
        << c.method << " " << c.to.City;
}

TEST(ShippingManagerTransit, SpeedsComeFromThePriceFileAndMustGiveADayCount) {
  StoreWith price(World() + Shipping(kMethods, kModels) +
                  "[General]\nAverageTruckSpeed=30\nAverageShipSpeed=0\n");
  // This scope reads the speeds from the store, so it must exist before transit days are asked
  // for.
  GeneralConstantsScope constants(&price.store);
  PlainJob job;
  CShippingManager manager(job, &price.store);
  // At 30 km/h the 1000 km take 1.39 days, rounded up to 2, plus 1 delivery day. At the default
  // speed the same leg takes 2 days in all.
  EXPECT_EQ(manager.FindShippingMethodProperties(9)->GetShippingDays(Eq(0), Eq(1000)), 3);
  try {
    // A ship speed of 0 gives no finite travel time, so the method raises an error that names it
    // instead of returning a number of days.
    manager.FindShippingMethodProperties(11)->GetShippingDays(Eq(0), Eq(1000));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "The transit time of shipping method 11 is out of range: the price file's "
                 "shipping constants are damaged.");
  }
}

TEST_F(ShippingManagerTest, LegEndsResolveToTrimmedPlaces) {
  // Blanks, tabs and line breaks around the stored values must not reach the place that is
  // returned.
  job.Address.Country = "  India\t";
  job.Address.State = "\nMH ";
  job.Address.City = " Pune";
  // A fabricator's country is stored as an ID, here 33, and has to be turned into the name Canada
  // through the price file's country table.
  job.Fabricators[12] = {" Toronto ", "ON\r\n", 33};
  // Country 57 is missing from that table, for the error case below.
  job.Fabricators[13] = {"Springfield", "IL", 57};
  // -2 stands for the job's own address, -1 for the hub, which is Chicago when no setting names
  // another city, and other IDs for fabricators.
  struct Case {
    int id;
    const char *country, *state, *city;
  } cases[] = {
      {-2, "India", "MH", "Pune"},
      {-1, "U.S.A.", "IL", "Chicago"},
      {12, "Canada", "ON", "Toronto"},
  };
  for (const Case& c : cases) {
    const CGeoLocation place = manager.GetPointLocation(c.id);
    EXPECT_EQ(place.Country, c.country) << c.id;
    EXPECT_EQ(place.State, c.state) << c.id;
    EXPECT_EQ(place.City, c.city) << c.id;
  }
  // An ID without a fabricator trips a fatal check, whereas a fabricator with an unknown country,
  // tried next, raises an exception that can be caught.
  EXPECT_THAT(FatalText([&] { manager.GetPointLocation(14); }),
              StartsWith(FatalPrefix("Properties != NULL", "src/shipping/shipping_manager.cpp")));
  try {
    manager.GetPointLocation(13);
    FAIL();
  } catch (const EUnknownCountry& e) {
    EXPECT_STREQ(e.what(), "Country ID 57 is not in the price file's list of countries.");
  }
}

TEST(ShippingManagerHub, TheHubIsASettingThatNamesACity) {
  StoreWith price(World() + Shipping(kMethods, kModels));
  PlainJob job;
  {
    // The settings are written before the manager exists and deleted right after its construction.
    // As the hub is read later still, the manager must have taken them over in its constructor.
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kHubStateSetting, " CA ");
    settings.WriteString(kHubCitySetting, "San Jose\t");
  }
  CShippingManager manager(job, &price.store);
  {
    // Deleting them ahead of the first expectation keeps a failed one from leaving the hub changed
    // for later tests.
    CRegistryManager settings(kAppSettingsKey, true);
    settings.DeleteValue(kHubStateSetting);
    settings.DeleteValue(kHubCitySetting);
  }
  const CGeoLocation hub = manager.GetPointLocation(kLocationHub);
  EXPECT_EQ(hub.Country, "U.S.A.");
  EXPECT_EQ(hub.State, "CA");
  EXPECT_EQ(hub.City, "San Jose");
  // State and city match without regard to case, unlike country names. A place and itself are a
  // small fixed distance apart, not 0 km.
  EXPECT_EQ(manager.GetGeoCalculator()->GetDistance(hub, {"U.S.A.", "ca", "san jose"}),
            kSamePlaceDistanceKm);
}

TEST(ShippingManagerLoad, WithoutAValidPriceFileTheManagerIsEmpty) {
  PlainJob job;
  // A null store is accepted and nothing is loaded from it.
  CShippingManager manager(job, nullptr);
  EXPECT_EQ(manager.GetMethodsCount(), 0);
  EXPECT_EQ(manager.GetShippersCount(), 0);
  EXPECT_EQ(manager.FindShippingMethodProperties(1), nullptr);
  EXPECT_EQ(manager.FindShipperProperties(1), nullptr);
  // Without tables there is no calculator either, so callers have to test this pointer before
  // using it.
  EXPECT_EQ(manager.GetGeoCalculator(), nullptr);
  EXPECT_TRUE(manager.GetPricingModels().empty());
  EXPECT_TRUE(manager.GetExtendedAreas().empty());
  // The customer and the hub need no tables.
  EXPECT_EQ(manager.GetPointLocation(kLocationHub).City, "Chicago");
}

TEST(ShippingManagerLoad, DamagedTablesFailAtConstruction) {
  PlainJob job;
  // A methods table without its "PaidBy" column: the price file is out of date.
  std::string noPaidBy = MethodColumns();
  // Seven is the length of ";PaidBy", separator included.
  noPaidBy.replace(noPaidBy.find(";PaidBy"), 7, "");
  // The row is shortened too, so that it keeps the same number of values as the header and the
  // missing column is what fails.
  std::string record = Method(1, {});
  StoreWith old(World() + Shipping({record.substr(0, record.size() - 2)}, {}, noPaidBy));
  // The error comes out of the constructor, so no half-loaded manager can be used.
  EXPECT_THROW({ CShippingManager m(job, &old.store); }, EDataInvalid);

}

TEST(ShippingManagerLoad, ADamagedRowIsThePriceFilesErrorNamingTheTableAndTheRow) {
  PlainJob job;
  GeneralConstantsScope constants;
  // A valid model for the cases that damage only a method, so that nothing else in the file can
  // cause the error.
  const std::string ok = Model(1, 1, 0, -1, -1, 0);
  // The number in the message is the row's ID and not its position: a table whose single row has
  // ID 6 reports row 6. Cases without a model get the valid one.
  struct Case {
    const char* what;
    std::vector<std::string> methods, models;
    std::string expected;
  } cases[] = {
      {"a weight step of 0", {Method(3, {{"RoundWeightTo", "0"}})}, {}, "table \"SHIPPING_METHODS_TABLE\", row 3: RoundWeightTo is 0"},
      {"a negative weight step", {Method(3, {{"RoundWeightTo", "-1"}})}, {}, "row 3: RoundWeightTo is negative (-1)"},
      {"a negative weight limit", {Method(4, {{"MaxWeight", "-150"}})}, {}, "row 4: MaxWeight is negative (-150)"},
      {"a negative density", {Method(4, {{"DimensionalDensity", "-0.006"}})}, {}, "row 4: DimensionalDensity is negative"},
      {"a word for a number", {Method(6, {{"FuelSurcharge", "ten"}})}, {}, "row 6: 'ten' is not a valid floating point value"},
      {"a negative rate weight", {Method(1, {})}, {PricingModel(9, 1, {{"Weight1", "-5"}, {"Cost1", "10"}})},
       "table \"ShippingPricingTable\", row 9: Weight1 is negative (-5)"},
      {"a word in a model", {Method(1, {})}, {PricingModel(8, 1, {{"MinDistance", "far"}})},
       "table \"ShippingPricingTable\", row 8: 'far' is not"},
  };
  for (const Case& c : cases) {
    StoreWith damaged(World() + Shipping(c.methods, c.models.empty() ? std::vector<std::string>{ok} : c.models));
    try {
      CShippingManager m(job, &damaged.store);
      // Records the failure and goes on, so that the remaining cases still run; FAIL would leave
      // the test here.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EDataInvalid& e) {
      EXPECT_THAT(e.Message(), ::testing::HasSubstr(c.expected)) << c.what;
      // Whether the value is out of range or not a number at all, the message has the same
      // opening.
      EXPECT_THAT(e.Message(), StartsWith("Your pricing file is damaged: table ")) << c.what;
    }
  }
}

// The sample price file's shipping data as the program reads it.
TEST(ShippingManagerSample, TheSamplePriceFileHasEveryKindOfShippingData) {
  StoreWith sample(SampleIniText());
  GeneralConstantsScope constants(&sample.store);
  PlainJob job;
  CShippingManager manager(job, &sample.store);
  EXPECT_EQ(manager.FindShippingMethodProperties(5), nullptr);  // the disabled one
  for (int id : {4, 9, 11}) EXPECT_NE(manager.FindShippingMethodProperties(id), nullptr) << id;
  EXPECT_EQ(manager.FindShippingMethodProperties(11)->Type, kOceanShippingType);
  // At least one shipper must use weight system 1, so that the sample covers both kinds of weight
  // units.
  bool kilograms = false;
  for (int i = 0; i < manager.GetShippersCount(); ++i)
    kilograms = kilograms || manager.GetShipper(i)->ShippersWeightUnitsSystem == 1;
  EXPECT_TRUE(kilograms);
  for (int i = 0; i < manager.GetMethodsCount(); ++i) {
    const TShippingMethodProperties* m = manager.GetMethod(i);
    // A method refers to its shipper by ID, and a method left without one would go unnoticed at
    // loading unless it is looked up here.
    EXPECT_NE(manager.FindShipperProperties(m->ShippingCompany), nullptr) << m->ID;
  }

  // The hub names a city of the table: its own city, not a fallback.
  const CGeoLocation hub = manager.GetPointLocation(kLocationHub);
  const TCountryInfo* usa = manager.GetGeoCalculator()->FindCountryByName(hub.Country);
  ASSERT_NE(usa, nullptr);
  EXPECT_TRUE(std::any_of(usa->Cities.begin(), usa->Cities.end(), CGeoCoorEq(hub, 1)));

  // India to the U.S.A.: by air and by sea; within India by truck; across the U.S.A. by ground.
  const CGeoLocation pune{"India", "Maharashtra", "Pune"}, boston{"U.S.A.", "MA", "Boston"},
      chennai{"India", "Tamil Nadu", "Chennai"};
  TShippingPricingModelProperties p;
  EXPECT_TRUE(manager.FindPricingModelProperties(3, pune, hub, p));
  // The source must be India itself: a model for any country would have -1 here.
  EXPECT_EQ(p.SourceCountry, 83);
  EXPECT_TRUE(manager.FindPricingModelProperties(11, pune, hub, p));
  EXPECT_EQ(p.SourceCountry, 83);
  EXPECT_TRUE(manager.FindPricingModelProperties(9, pune, chennai, p));
  // The starting distance tells which of the method's models was chosen; this one begins at 300
  // km.
  EXPECT_EQ(p.MinDistance, 300);
  EXPECT_TRUE(manager.FindPricingModelProperties(1, hub, boston, p));
  EXPECT_EQ(p.MinDistance, 500);
  // 13049 km at 40 km/h with the land factor 1.25: 17 days at sea, then 3 in port.
  EXPECT_EQ(manager.FindShippingMethodProperties(11)->GetShippingDays(pune, hub), 20);
}

}  // namespace
