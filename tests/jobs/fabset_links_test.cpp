/*
 * Checks the rule that decides whether a shipping method may carry a given weight between two
 * places. A method has to pass on weight limits, on the kind of route, on the ocean minimum and on
 * having rates to price it. The fixture loads an edited copy of the sample price file, so that
 * each rule can be seen deciding by itself, and one table of cases runs through them.
 */
#include "jobs/fabset_links.h"

#include <gtest/gtest.h>

#include <string>

#include "shipping/support/shipping_fixture.h"

namespace {

using namespace shipping_test;

// The sample price file's methods, with the ocean method's own minimum weight lifted so that
// only the ocean rule decides, "MinOceanShippingWeight" 1 kg, and no rate tables for method 2.
std::string MethodsText() {
  std::string text = SampleIniText();
  auto replace = [&text](const std::string& from, const std::string& to) {
    // Each edit needs an exact match. If the sample's wording changes, the failed expectation
    // prints the missing text, and the guard keeps replace from throwing on a position that was
    // not found.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  replace("Ocean freight, LCL;1;3;4;1;0;4;40000;150;", "Ocean freight, LCL;1;3;4;1;0;4;40000;0;");
  replace("MinOceanShippingWeight=150", "MinOceanShippingWeight=1");
  // The express method loses its rate tables.
  replace("Express parcel, regional;2;", "Express parcel, regional;98;");
  replace("Express parcel, cross-country;2;", "Express parcel, cross-country;98;");
  return text;
}

class ShippingMethodApplicability : public ::testing::Test {
protected:
  // The manager comes last because it is built from the job and the store, and members are
  // initialized in this order.
  StoreWith store{MethodsText()};
  GeneralConstantsScope constants{&store.store};
  PlainJob job;
  CShippingManager manager{job, &store.store};
};

const CGeoLocation kChicago("U.S.A.", "IL", "Chicago");
const CGeoLocation kSanJose("U.S.A.", "CA", "San Jose");
const CGeoLocation kPune("India", "Maharashtra", "Pune");
const CGeoLocation kChennai("India", "Tamil Nadu", "Chennai");
const CGeoLocation kPaddedPune(" India ", "Maharashtra", "Pune");

TEST_F(ShippingMethodApplicability, WeightRouteOceanAndPricingModel) {
  struct Case {
    const char* what;
    std::int32_t method;
    CGeoLocation source, destination;
    double weight;
    bool applicable;
  };
  // Limits have a small slack: 150.0001 passes a maximum of 150 and 150.0002 does not. For the
  // ocean rule, 0.8 lb is about 0.36 kg and fails, while 2.2046 lb, one kilogram to four decimals,
  // passes. If padding were not ignored, " India " and "India" would look like two countries and
  // method 3 would wrongly apply.
  const Case cases[] = {
      {"domestic U.S.A.", 1, kChicago, kSanJose, 10.0, true},
      {"at the maximum's slack", 1, kChicago, kSanJose, 150.0001, true},
      {"above the maximum", 1, kChicago, kSanJose, 150.0002, false},
      {"at the minimum's slack", 4, kChicago, kSanJose, 69.9999, true},
      {"below the minimum", 4, kChicago, kSanJose, 69.9998, false},
      {"U.S.A. method across the border", 1, kPune, kChicago, 10.0, false},
      {"domestic elsewhere", 9, kPune, kChennai, 10.0, true},
      {"domestic elsewhere, padded country", 9, kPaddedPune, kChennai, 10.0, true},
      {"domestic elsewhere inside the U.S.A.", 9, kChicago, kSanJose, 10.0, false},
      {"domestic elsewhere across the border", 9, kPune, kChicago, 10.0, false},
      {"international", 3, kPune, kChicago, 10.0, true},
      {"international, padded country", 3, kPaddedPune, kChicago, 10.0, true},
      {"international inside one country", 3, kPune, kChennai, 10.0, false},
      {"international inside one country, padded", 3, kPaddedPune, kPune, 10.0, false},
      {"ocean under its weight", 11, kPune, kChicago, 0.8, false},
      {"ocean at its weight", 11, kPune, kChicago, 2.2046, true},
      {"without a pricing model", 2, kChicago, kSanJose, 10.0, false},
      {"a method nobody knows", 77, kChicago, kSanJose, 10.0, false},
      {"a disabled method", 5, kChicago, kSanJose, 10.0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsShippingMethodApplicable(manager, c.method, c.source, c.destination, c.weight),
              c.applicable)
        << c.what;
}

}  // namespace
