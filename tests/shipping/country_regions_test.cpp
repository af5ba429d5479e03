// Raw materials priced by the delivery region of the countries table.
#include "shipping/country_regions.h"

#include <gtest/gtest.h>

#include "machines/support/material_tables.h"
#include "support/shipping_fixture.h"

using namespace shipping_test;

// Austria's region 3 selects PriceSpecialCountries.
TEST(CountryRegions, TheCountriesTableGivesTheRegionOfAMaterialsPrice) {
  StoreWith price{CountriesTable({"1;U.S.A.;0;500;600", "40;Austria;3;0;0", "83;India;2;506;606"})};
  CGeoDistanceCalculator geo{price.store};
  CGeoCountryRegions regions(geo);
  std::int32_t region = -1;
  ASSERT_TRUE(regions.FindCountryRegion(83, region));
  EXPECT_EQ(region, 2);
  // Country 77 has no row, so the lookup answers false here, while GetPriceForCountry below turns
  // the same gap into an EDataInvalid.
  EXPECT_FALSE(regions.FindCountryRegion(77, region));

  CMaterialsList list(nullptr, &regions, nullptr);
  TRawMaterial steel(&list);
  // Four different prices show which field answered: region 0 gives 10, region 2 gives 12, region
  // 3 gives 16. An 11 would mean that BasePricePerKg was used.
  steel.PriceRegion0 = 10;
  steel.BasePricePerKg = 11;
  steel.PriceRegion2 = 12;
  steel.PriceSpecialCountries = 16;
  std::uint8_t source = 0;
  EXPECT_DOUBLE_EQ(steel.GetPriceForCountry(1, source), 10);
  EXPECT_DOUBLE_EQ(steel.GetPriceForCountry(83, source), 12);
  EXPECT_EQ(source, 8);
  EXPECT_DOUBLE_EQ(steel.GetPriceForCountry(40, source), 16);
  EXPECT_EQ(source, 12);
  EXPECT_THROW(steel.GetPriceForCountry(77, source), EDataInvalid);
}
