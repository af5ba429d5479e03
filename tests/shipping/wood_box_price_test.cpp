// The price of a wood shipping box: nails, plywood and oak at the packing country's prices, and
// its making.
#include "shipping/wood_box_price.h"

#include <gtest/gtest.h>

#include "common/fatal_check.h"
#include "shipping/country_regions.h"
#include "shipping/packing_cost.h"
#include "shipping/shipping_box.h"
#include "support/box_fixture.h"

using namespace shipping_test;

namespace {

// Checks the calculator's parts one by one, then that the price is their sum: nails, plywood, oak
// and making. The first tests work on the fixture's materials with known prices, one builds
// fixtures that lack a wood, and the last loads the sample price file through global tables that
// have to be set up and taken down in order. Expected wood costs go from cubic inches to pounds by
// density, to kilograms by this factor, then to money by the country's price. The factor is 1 /
// 2.2046, not the exact 0.45359237: the gap of ten parts in a million would exceed the 1e-6
// tolerances.
constexpr double kLbToKg = 0.45359702440351988;

using WoodBoxPrice = BoxTest;

TEST_F(WoodBoxPrice, ABoxOf600By400By300) {
  const CWoodBoxPriceCalculator wood(Materials.get());
  // 5200 mm of edges at a nail every 152.4 mm: 34.12, so 35 nails.
  EXPECT_EQ(wood.GetNailsCount(600, 400, 300), 35);
  // 35 nails at 0.002926 each.
  EXPECT_NEAR(wood.GetNailsCost(600, 400, 300), 0.10241, 1e-12);
  // 2 x 600 + 2 x 400 + 4 x 300 = 3200 mm = 125.98 in at $0.03 on $2.
  EXPECT_NEAR(wood.GetManufacturingCost(600, 400, 300), 5.779527559, 1e-9);
  // 5 mm plywood top and bottom: 2,400,000 mm³ = 146.458 in³; oak sides 15 mm: 549.216 in³.
  EXPECT_NEAR(wood.GetPlywoodWeightForLeg(false, 600, 400, 300), 146.4575578 * kPlywoodDensity, 1e-6);
  // The sides are the whole perimeter times the height with nothing taken off at the corners: 2 x
  // (600 + 400) x 300 x 15 = 9,000,000 mm³.
  EXPECT_NEAR(wood.GetOakWeight(600, 400, 300), 549.2158418 * kOakDensity, 1e-6);
  EXPECT_NEAR(wood.GetPlywoodCost(false, kHome, 600, 400, 300),
              146.4575578 * kPlywoodDensity * kLbToKg * kPlywoodPriceHome, 1e-6);
  EXPECT_NEAR(wood.GetOakCost(kHome, 600, 400, 300),
              549.2158418 * kOakDensity * kLbToKg * kOakPriceHome, 1e-6);
  EXPECT_NEAR(wood.GetMaterialsCost(false, kHome, 600, 400, 300), 0.10241 + 2.883179719 + 27.004897602,
              1e-8);
  // The materials' 29.990487321 and the making's 5.779527559 together.
  EXPECT_NEAR(wood.GetPrice(false, kHome, 600, 400, 300), 35.770014881, 1e-8);
}

TEST_F(WoodBoxPrice, OceanPlywoodIsTwiceAsThickAndTheOakStaysTheSame) {
  const CWoodBoxPriceCalculator wood(Materials.get());
  const double land = wood.GetPlywoodWeightForLeg(false, 600, 400, 300);
  EXPECT_DOUBLE_EQ(wood.GetPlywoodWeightForLeg(true, 600, 400, 300), 2 * land);
  // Here the first argument is the thickness in mm: 10 gives what the ocean flag gives, against 5
  // for land.
  EXPECT_DOUBLE_EQ(wood.GetPlywoodWeight(10, 600, 400, 300), 2 * land);
  EXPECT_DOUBLE_EQ(wood.GetPlywoodCost(true, kHome, 600, 400, 300),
                   2 * wood.GetPlywoodCost(false, kHome, 600, 400, 300));
  // Nails, oak and making cancel in the difference, which leaves the second 5 mm of plywood, equal
  // in cost to the first.
  EXPECT_DOUBLE_EQ(wood.GetPrice(true, kHome, 600, 400, 300) - wood.GetPrice(false, kHome, 600, 400, 300),
                   wood.GetPlywoodCost(false, kHome, 600, 400, 300));
}

TEST_F(WoodBoxPrice, ThePackingCountryChangesThePricesOnly) {
  const CWoodBoxPriceCalculator wood(Materials.get());
  const double plywood = wood.GetPlywoodWeightForLeg(false, 600, 400, 300);
  const double oak = wood.GetOakWeight(600, 400, 300);
  EXPECT_NEAR(wood.GetPlywoodCost(false, kIndia, 600, 400, 300),
              plywood * kLbToKg * kPlywoodPriceIndia, 1e-9);
  EXPECT_NEAR(wood.GetOakCost(kIndia, 600, 400, 300), oak * kLbToKg * kOakPriceIndia, 1e-9);
  // Nails and making do not depend on the country, so they cancel and just the two woods' price
  // differences remain.
  EXPECT_DOUBLE_EQ(wood.GetPrice(false, kHome, 600, 400, 300) - wood.GetPrice(false, kIndia, 600, 400, 300),
                   plywood * kLbToKg * (kPlywoodPriceHome - kPlywoodPriceIndia) +
                       oak * kLbToKg * (kOakPriceHome - kOakPriceIndia));
  // A country the price file lacks is its fault.
  EXPECT_THROW(wood.GetPrice(false, 77, 600, 400, 300), EDataInvalid);
}

TEST_F(WoodBoxPrice, NailsEveryFullSpacingAndOneForAPartOfOne) {
  const CWoodBoxPriceCalculator wood(Materials.get());
  // The count is 4 x (l + w + h) / 152.4 rounded up, so 15.75 gives 16 and a box without edges
  // takes no nails.
  struct Case {
    double l, w, h;
    std::int32_t nails;
  } cases[] = {
      {200, 120, 61, 10},      // 1524 mm of edges: exactly ten spacings, no extra nail
      {200, 120, 61.001, 11},  // a little more takes one more
      {300, 200, 100, 16},     // 2400 / 152.4 = 15.75
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wood.GetNailsCount(c.l, c.w, c.h), c.nails) << c.h;
}

TEST(WoodBoxWoods, AWoodMissingFromTheMaterialsIsAnInternalError) {
  struct Case {
    bool plywood, oak;
    const char* missing;
  } cases[] = {{false, true, "PlywoodRawMaterial != NULL"}, {true, false, "OakRawMaterial != NULL"}};
  for (const Case& c : cases) {
    // Deriving from the fixture lets each case choose its woods through the constructor. TestBody
    // is pure virtual in the base and needs a body before an object can be made; the test
    // framework does not run this object, so no SetUp is called.
    struct Missing : BoxTest {
      Missing(bool plywood, bool oak) : BoxTest("", plywood, oak) {}
      void TestBody() override {}
    } test(c.plywood, c.oak);
    const CWoodBoxPriceCalculator wood(test.Materials.get());
    const std::string prefix = FatalPrefix(c.missing, "src/shipping/wood_box_price.cpp");
    // rfind from position 0 can match just at the start, so this asks whether the text begins with
    // the prefix.
    EXPECT_EQ(FatalText([&] { wood.GetPrice(false, kHome, 600, 400, 300); }).rfind(prefix, 0), 0u);
    // Asks for the weight of the missing wood directly: with plywood present it is the oak that is
    // missing.
    EXPECT_EQ(FatalText([&] {
                c.plywood ? wood.GetOakWeight(600, 400, 300)
                          : wood.GetPlywoodWeight(5, 600, 400, 300);
              }).rfind(prefix, 0),
              0u);
  }
  // No materials list at all: the plywood is missing.
  const CWoodBoxPriceCalculator none(nullptr);
  EXPECT_NE(FatalText([&] { none.GetPlywoodWeight(5, 1, 1, 1); }).find("PlywoodRawMaterial != NULL"),
            std::string::npos);
}

// The sample price file holds what a wood box and the packing labour need: both woods with
// their prices in the fabricators' countries, and handling tables that give a time.
TEST(WoodBoxSample, TheSamplePriceFilePricesAWoodBoxAndItsPacking) {
  TCryptIniFile store(price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys());
  store.FReadOnly = true;
  GeneralConstantsScope constants(&store);
  // The source of constants is global, so the previous one is kept and put back at the end for the
  // tests that follow.
  const TRealConstantSource previous = SetRealConstantSource(GeneralRealConst);
  CreateMaterialTables(store);
  {
    // The inner block ends the lives of these objects, the materials first, before the tables are
    // freed.
    CGeoDistanceCalculator geo(store);
    CGeoCountryRegions regions(geo);
    CMaterialsList materials(nullptr, &regions, nullptr);
    ASSERT_NE(materials.GetPlywoodRawMaterial(), nullptr);
    ASSERT_NE(materials.FindRawMaterial(68), nullptr);
    EXPECT_GT(materials.FindRawMaterial(68)->Density, materials.GetPlywoodRawMaterial()->Density);
    const CWoodBoxPriceCalculator wood(&materials);
    // Each price is compared with the one before it, so the check is that neighbours in the list
    // differ, not all four.
    double previousPrice = 0;
    for (std::int32_t country : {1, 33, 40, 83}) {  // the fabricators' countries
      const double price = wood.GetPrice(true, country, 600, 400, 300);
      // Nails and making cost the same in each country, so a price above their sum shows that the
      // woods add a cost there.
      EXPECT_GT(price, wood.GetManufacturingCost(600, 400, 300) + wood.GetNailsCost(600, 400, 300))
          << country;
      EXPECT_NE(price, previousPrice) << country;
      previousPrice = price;
    }
    const CShippingBox box(&materials);
    TShippedObjects leg{Object(300, 200, 6, 4, 20)};
    TShippingBox made;
    box.MakeBox(leg, true, made);
    EXPECT_EQ(made.Kind, sbkWood);
    EXPECT_GT(made.Weight, 0);

    // The interpolator is global too: it is created before the handling times are asked for and
    // destroyed once they have been used.
    CreateAppPickupTimeInterpolator();
    EXPECT_GT(GetPartHandlingHours(4, 93), 0);
    TPackingAtFabCost fab;
    // The box goes in before Calculate, which works out the packing of this leg.
    fab.Box = made;
    fab.Calculate(leg, ReadPackingConstants(*AppGeneralConstants), jptWrappedStacks);
    EXPECT_GT(fab.PackTime, 0);
    EXPECT_GT(fab.NailCount, 0);
    DestroyAppPickupTimeInterpolator();
  }
  FreeMaterialTables();
  SetRealConstantSource(previous);
}

}  // namespace
