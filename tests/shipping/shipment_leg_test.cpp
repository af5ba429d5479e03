// A shipment leg's texts, queries and weights.
#include "shipping/shipment_leg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/units.h"
#include "support/leg_fixture.h"

using namespace shipping_test;
using ::testing::StartsWith;

namespace {

// Builds legs in memory from two end ids and a method id and checks what they answer: texts,
// addresses, ownership, payer, weights, rounding steps and copying. A leg holds ids rather than
// records, so questions about names, places or methods take a TShippingLegContext, which a test
// gets from Context() after it has set up the fabricators it needs. The strings below are the
// method records those ids refer to, and later expectations rest on the fields in which they
// differ. Method 42 has no record here and serves the failure path.
const std::vector<std::string> kMethods = {
    Method(1, {{"Names", "Ground parcel"}, {"ShippingCompany", "1"}, {"PaidBy", "1"}}),
    Method(3, {{"Names", "Air express"},
               {"ShippingCompany", "2"},
               {"International", "1"},
               {"MaxWeightOfSmallPackage", "1.1"},
               {"RoundWeightTo", "2.2046"}}),
    Method(11, {{"Names", "Ocean LCL"}, {"Type", "1"}, {"ShippingCompany", "2"}}),
    Method(8, {{"Names", "No shipper"}, {"ShippingCompany", "9"}, {"RoundWeightTo", "5"}}),
};

struct Leg : LegTest {
  Leg() : LegTest(kMethods, {}) {}

  // Sets just the ends and the method. The lists stay empty and the material code stays -1, so a
  // test adds what its own question needs.
  static CShipping Make(std::int32_t from, std::int32_t to, std::int32_t method) {
    CShipping leg;
    leg.SourceID = from;
    leg.DestinationID = to;
    leg.MethodID = method;
    return leg;
  }
  // A delivery needs both the supplier as its source and kMaterialDeliveryMethod. The rounded
  // weight is 11 whatever the pounds are, so a test can tell the gross weight from the net one.
  static CShipping MaterialDelivery(std::int32_t to, double pounds) {
    CShipping leg = Make(kLocationMaterialSupplier, to, kMaterialDeliveryMethod);
    leg.MaterialCode = 1;
    leg.MaterialWeight = pounds;
    leg.ShCosts.RoundedWeight = 11;
    return leg;
  }
};

TEST(LegDefaults, ANewLegGoesNowhereWithNothing) {
  GeneralConstantsScope constants;
  const CShipping leg;
  EXPECT_EQ(leg.SourceID, 0);
  EXPECT_EQ(leg.DestinationID, 0);
  EXPECT_EQ(leg.MethodID, 0);
  // No material is -1, not 0 as for the ids above.
  EXPECT_EQ(leg.MaterialCode, -1);
  EXPECT_EQ(leg.MaterialWeight, 0.0);
  EXPECT_EQ(leg.Reserved, 0.0);
  EXPECT_FALSE(leg.ReturnFromFinisher);
  EXPECT_FALSE(leg.EndsSharedBoxRun);
  EXPECT_TRUE(leg.PartObjects.empty() && leg.ToolingObjects.empty() && leg.ExtraObjects.empty());
  EXPECT_EQ(leg.ShCosts.GetTotal(true, true), 0.0);
  EXPECT_EQ(leg.GetConsolidationQty(), 1);
}

// The route text uses point names, the short route uses display names, and in these cases the
// description adds "via" and the method just for the leg that ends at the hub. A material delivery
// names its source instead of its destination, since there the supplier is what the reader needs
// to know.
TEST_F(Leg, TextsNameTheEndsTheWayEachReaderNeedsThem) {
  // Fabricator 7 gets a name and 15 does not, so the cases show both the display name and the fall
  // back to "Fab 15". The route text still says "Fab 7".
  fabricators.Names[kSanJoseFab] = "Bay Cutting Works";
  const TShippingLegContext context = Context();
  struct Case {
    CShipping leg;
    const char *route, *shortRoute, *description;
  } cases[] = {
      {Make(kLocationHub, kLocationCustomer, 1), "Ship from Tessaline to customer",
       "Ship to customer", "Ship to customer"},
      {Make(kPuneFab, kLocationHub, 3), "Ship from Fab 12 to Tessaline", "Ship to Tessaline",
       "Ship to Tessaline via Air express"},
      {Make(kPuneFab, kSanJoseFab, 3), "Ship from Fab 12 to Fab 7", "Ship to Bay Cutting Works",
       "Ship to Bay Cutting Works"},
      {Make(kSanJoseFab, kTorontoFab, 1), "Ship from Fab 7 to Fab 15", "Ship to Fab 15",
       "Ship to Fab 15"},  // no name: the point name
      {MaterialDelivery(kSanJoseFab, 10), "Ship from material supplier to Fab 7",
       "Ship from material supplier", "Ship from material supplier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    // This call takes no context, so it cannot know a fabricator's own name.
    EXPECT_EQ(c.leg.GetRouteText(), c.route);
    EXPECT_EQ(c.leg.GetShortRouteText(context), c.shortRoute);
    EXPECT_EQ(c.leg.GetDescription(context), c.description);
  }
  // 0 is the id a new leg starts with; it has a text of its own and is not an error.
  EXPECT_EQ(CShipping::GetPointName(0), "unknown");
  EXPECT_EQ(CShipping::GetPointDisplayName(context, 0), "unknown");
  EXPECT_EQ(Make(kPuneFab, kLocationHub, 3).GetMethodName(context), "Air express");
}

// City, state and country are joined with ", " before the next part whenever some text is already
// there, even if that part is empty. So "Springfield" with no state becomes "Springfield, ,
// U.S.A.", while an empty city adds nothing and gives "MH, India".
TEST_F(Leg, AddressesJoinWhatTheRecordsHave) {
  AddFabricator(21, kHome, "", "Springfield");
  AddFabricator(22, kIndia, "MH", "");
  AddFabricator(23, kCanada, "", "");
  const TShippingLegContext context = Context();
  struct Case {
    std::int32_t id;
    const char* address;
  } cases[] = {
      {kSanJoseFab, "San Jose, CA, U.S.A."},
      {21, "Springfield, , U.S.A."},  // the separator follows any text so far
      {22, "MH, India"},
      {23, "Canada"},
      {99, "-= Unknown =-"},
      {kLocationMaterialSupplier, "-= Unknown =-"},
      {kLocationCustomer, "12 Harbor St, Boston, MA, U.S.A."},
      {kLocationHub, "Receiving dock, Chicago, IL, U.S.A."},
  };
  // An id without a record, such as 99, and the supplier give a placeholder text instead of
  // throwing.
  for (const Case& c : cases) EXPECT_EQ(CShipping::GetPointAddress(context, c.id), c.address) << c.id;

  // A fabricator's country that the price file lacks is the pricing error of any place.
  AddFabricator(24, 57, "", "Nowhere");
  // The context is taken again because fabricator 24 was added after the first one was made. Here
  // the record exists and its country 57 does not, which throws.
  EXPECT_THROW(CShipping::GetPointAddress(Context(), 24), EUnknownCountry);
}

TEST_F(Leg, AMaterialDeliveryWeighsItsMaterialAndIsTheFabricatorsOwn) {
  const TShippingLegContext context = Context();
  const CShipping leg = MaterialDelivery(kPuneFab, 10.4);
  EXPECT_TRUE(leg.IsMaterialDelivery());
  EXPECT_EQ(leg.GetNetWeight(), 10.4);
  // The gross weight of a delivery is ShCosts.RoundedWeight and not a result of the box rules, so
  // that field must be filled in before anyone asks.
  EXPECT_EQ(leg.GetGrossWeight(context), 11.0);  // the rounded weight
  EXPECT_EQ(leg.GetBoxVolume(context), 0.0);
  // The fabricator pays although kMethods holds no record for the delivery method.
  EXPECT_TRUE(leg.IsPaidByFabricator(context));
  EXPECT_FALSE(leg.IsInternational(context));  // the supplier has no place
  EXPECT_TRUE(leg.BelongsToFabricator(kPuneFab));
  // The method is -2 only together with the supplier.
  EXPECT_FALSE(Make(kLocationMaterialSupplier, kPuneFab, 3).IsMaterialDelivery());
  // The other half of the rule: the delivery method from a source other than the supplier is no
  // delivery either.
  EXPECT_FALSE(Make(kSanJoseFab, kPuneFab, kMaterialDeliveryMethod).IsMaterialDelivery());
}

TEST_F(Leg, EndsDecideWhoseLegItIsAndWhetherItCrossesABorder) {
  const TShippingLegContext context = Context();
  struct Case {
    // The payer follows the method record and not the ends. Method 1 has PaidBy 1, so even hub to
    // customer counts as paid by the fabricator; 3 and 11 leave the field out and give false.
    std::int32_t from, to, method;
    bool toCustomer, toHub, fromHub, international, paidByFabricator;
  } cases[] = {
      {kLocationHub, kLocationCustomer, 1, true, false, true, false, true},
      {kPuneFab, kLocationHub, 3, false, true, false, true, false},
      {kSanJoseFab, kLocationHub, 1, false, true, false, false, true},
      {kTorontoFab, kPuneFab, 3, false, false, false, true, false},
      {kSanJoseFab, kLocationCustomer, 11, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    const CShipping leg = Make(c.from, c.to, c.method);
    EXPECT_EQ(leg.IsShipToCustomer(), c.toCustomer);
    EXPECT_EQ(leg.IsShipToHub(), c.toHub);
    EXPECT_EQ(leg.IsShipFromHub(), c.fromHub);
    EXPECT_EQ(leg.IsInternational(context), c.international);
    EXPECT_EQ(leg.IsPaidByFabricator(context), c.paidByFabricator);
  }

  // A leg belongs to the fabricator it leaves, or to the one it reaches from a place that is no
  // fabricator.
  struct Belongs {
    // The source always matches. The destination matches only when the source is below 0: -3 -> 12
    // belongs to 12, but 7 -> 12 does not. A source of 0 is not below 0, so 0 -> 5 does not belong
    // to 5.
    std::int32_t from, to, fabricator;
    bool belongs;
  } owners[] = {{7, 12, 7, true},  {7, 12, 12, false}, {-3, 12, 12, true}, {-1, 12, 12, true},
                {-1, -2, -2, true}, {-1, -2, -1, true},  {0, 5, 5, false},   {-3, 12, 7, false}};
  for (const Belongs& b : owners)
    EXPECT_EQ(Make(b.from, b.to, 1).BelongsToFabricator(b.fabricator), b.belongs)
        << b.from << " -> " << b.to << " of " << b.fabricator;
}

// Counts decide, not the number of records: a tooling record with count 0 is no tooling. A leg is
// a parts shipment if it has a part to ship or has no tooling, so an empty leg is one, and {0, 1}
// tooling with {0} parts is not.
TEST_F(Leg, ToolingAndPartsDecideWhatKindOfShipmentItIs) {
  // Makes one record per count with the same size and weight, so nothing but the counts can change
  // the answer.
  auto objects = [](std::vector<std::int32_t> counts) {
    TShippedObjects list;
    for (std::int32_t n : counts) list.push_back(Object(10, 10, 10, 1, n));
    return list;
  };
  struct Case {
    std::vector<std::int32_t> tooling, parts;
    bool hasTooling, partsShipment;
  } cases[] = {
      {{}, {}, false, true},      {{}, {5}, false, true},       {{2}, {}, true, false},
      {{2}, {5}, true, true},     {{0}, {0}, false, true},      {{0, 1}, {0}, true, false},
  };
  for (const Case& c : cases) {
    CShipping leg;
    leg.ToolingObjects = objects(c.tooling);
    leg.PartObjects = objects(c.parts);
    EXPECT_EQ(leg.HasTooling(), c.hasTooling);
    EXPECT_EQ(leg.IsPartsShipment(), c.partsShipment);
  }
}

TEST_F(Leg, TheObjectsTravelToolingFirstAndWeighWithTheirPacking) {
  CShipping leg = Make(kPuneFab, kLocationHub, 3);
  leg.ToolingObjects = {Object(200, 150, 80, 12, 2, true)};
  leg.PartObjects = {Object(120, 80, 2, 0.4, 30), Object(60, 40, 2, 0.1, 50)};
  // The list starts with an object in it to show that GetShippedObjects appends and does not
  // clear. The tooling then lands at index 1 and the parts at 2 and 3.
  TShippedObjects all = {Object(1, 1, 1, 1, 1)};
  leg.GetShippedObjects(all);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].Weight, 12.0);
  EXPECT_EQ(all[3].Count, 50);
  // 24 + 12 + 5 = 41 lb: weights are per piece and are multiplied by the count.
  EXPECT_DOUBLE_EQ(leg.GetNetWeight(), 2 * 12 + 30 * 0.4 + 50 * 0.1);

  // Gross weight and box volume are the box rules' for the objects, wood on an ocean leg.
  const TShippedObjects objects(all.begin() + 1, all.end());
  const CShippingBox& box = calculator->GetShippingBox();
  const TShippingLegContext context = Context();
  EXPECT_EQ(leg.GetGrossWeight(context), box.GetShippedWeight(objects, false));
  EXPECT_EQ(leg.GetBoxVolume(context), box.GetBoxVolume(objects, false));
  // Method 11 has Type 1, which turns the ocean flag of the box rules on; method 3 has no Type.
  leg.MethodID = 11;
  EXPECT_EQ(leg.GetGrossWeight(context), box.GetShippedWeight(objects, true));
  EXPECT_EQ(leg.GetBoxVolume(context), box.GetBoxVolume(objects, true));
  // Without a difference between the two weights, the comparisons above could not show that the
  // leg passes the right flag.
  EXPECT_GT(box.GetShippedWeight(objects, true), box.GetShippedWeight(objects, false));
}

// Method 3 has a small package limit of 1.1 lb, about 0.499 kg, and a step of 2.2046 lb, about 1
// kg. Method 1 gives no RoundWeightTo and gets a step of 1.
TEST_F(Leg, TheRoundingStepIsInTheShippersUnit) {
  const TShippingLegContext context = Context();
  struct Case {
    std::int32_t method;
    double pieceWeight;
    double step;
    bool kilograms;
  } cases[] = {
      {3, 0.05, LbToKg(1.1), true},     // a small package: its limit, in kilograms
      {3, 5, LbToKg(2.2046), true},     // else the rounding step
      {1, 5, 1, false},                 // a shipper by the pound
      {8, 5, 5, false},                 // no shipper record: pounds
  };
  for (const Case& c : cases) {
    CShipping leg = Make(kSanJoseFab, kLocationHub, c.method);
    leg.PartObjects = {Object(50, 50, 5, c.pieceWeight, 1)};
    // Starts as the opposite of the expected value, so the check fails if the call leaves the flag
    // untouched.
    bool kilograms = !c.kilograms;
    EXPECT_DOUBLE_EQ(leg.GetWeightRoundingStep(context, kilograms), c.step) << c.method;
    EXPECT_EQ(kilograms, c.kilograms) << c.method;
  }
}

TEST_F(Leg, AMethodWithoutARecordIsAnInternalErrorButForWhoPays) {
  const TShippingLegContext context = Context();
  const CShipping leg = Make(kPuneFab, kLocationHub, 42);
  const std::string file = "src/shipping/shipment_leg.cpp";
  // The expected text holds the checked expression and its source path, so renaming the variable
  // or moving the file breaks these checks.
  EXPECT_THAT(FatalText([&] { leg.GetMethodName(context); }),
              StartsWith(FatalPrefix("SHMethodProperties != NULL", file)));
  // The leg ends at the hub because that is the case in which the description needs the method's
  // name.
  EXPECT_THAT(FatalText([&] { leg.GetDescription(context); }),
              StartsWith(FatalPrefix("SHMethodProperties != NULL", file)));
  // Nobody but the maker pays a leg of a method the tables lack, nor an unpriced one.
  EXPECT_FALSE(leg.IsPaidByFabricator(context));
  EXPECT_FALSE(Make(kPuneFab, kLocationHub, kUnpricedShippingMethod).IsPaidByFabricator(context));
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types, and the loop's braced list needs one.
  for (auto query : {+[](const CShipping& l, const TShippingLegContext& c) { l.GetGrossWeight(c); },
                     +[](const CShipping& l, const TShippingLegContext& c) { l.GetBoxVolume(c); }})
    EXPECT_THAT(FatalText([&] { query(leg, context); }),
                StartsWith(FatalPrefix("SHMProperties != NULL", file)));
}

TEST_F(Leg, ACopyOwnsItsListsAndCosts) {
  CShipping leg = Make(kPuneFab, kLocationHub, 3);
  leg.PartObjects = {Object(120, 80, 2, 0.4, 30)};
  leg.ExtraObjects = {Object(1, 1, 1, 1, 1)};
  leg.Reserved = 1.25;
  leg.ReturnFromFinisher = true;
  leg.ShCosts.ConsolidationQty = 3;
  // Must come before the next line, which writes through the SingleShipmentCosts pointer.
  leg.ShCosts.EnsureSingleShipmentCosts();
  leg.ShCosts.SingleShipmentCosts->FirstUnitCost = 40;
  auto packing = std::make_unique<TPackingAtZovCost>();
  packing->BoxCost = 6.5;
  leg.ShCosts.Packing = std::move(packing);

  CShipping copy;
  // Assigning to a leg that already exists runs the assignment operator; the copy constructor is
  // tried separately at the end.
  copy = leg;
  EXPECT_EQ(copy.GetConsolidationQty(), 3);
  EXPECT_EQ(copy.Reserved, 1.25);
  EXPECT_TRUE(copy.ReturnFromFinisher);
  ASSERT_EQ(copy.ExtraObjects.size(), 1u);
  ASSERT_NE(copy.ShCosts.Packing, nullptr);
  // Different addresses show that the packing was duplicated, and the IsAtHub check that its kind
  // came along with it.
  EXPECT_NE(copy.ShCosts.Packing.get(), leg.ShCosts.Packing.get());
  EXPECT_TRUE(copy.ShCosts.Packing->IsAtHub());
  EXPECT_NE(copy.ShCosts.SingleShipmentCosts.get(), leg.ShCosts.SingleShipmentCosts.get());
  // Changes the copy and then reads the source leg, which would show the change if the two shared
  // a list or a cost record.
  copy.PartObjects[0].Count = 1;
  copy.ShCosts.SingleShipmentCosts->FirstUnitCost = 1;
  EXPECT_EQ(leg.PartObjects[0].Count, 30);
  EXPECT_EQ(leg.ShCosts.SingleShipmentCosts->FirstUnitCost, 40.0);
  const CShipping constructed(leg);
  EXPECT_EQ(constructed.ShCosts.Packing->BoxCost, 6.5);
}

}  // namespace
