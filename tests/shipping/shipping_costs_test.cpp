/*
 * Checks the cost record of one shipping leg and the sums over lists of shipped objects. The tests
 * set plain fields and then read totals that the getters work out on demand. A leg owns two
 * optional records, its packing and a nested cost record for the single shipment, and the copy and
 * assignment tests show that both are duplicated in depth, kind included. A new record takes its
 * markup percent from the general constants in force at its construction, so a constants scope has
 * to exist first.
 */
#include "shipping/shipping_costs.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/shipping_fixture.h"

using namespace shipping_test;

namespace {

// Builds a packing record whose fields hold distinctive values, so that one lost in a copy shows
// up in a comparison. The divisions by 3600 and 60 bring seconds and minutes to hours, in step
// with the hourly rate.
std::unique_ptr<TPackingAtZovCost> SomeHubPacking() {
  auto p = std::make_unique<TPackingAtZovCost>();
  p->HourlyRate = 14;
  p->PieceCount = 40;
  p->CountTime = 0.25;
  p->WeighBoxTime = 10.0 / 3600;
  p->OverheadTime = 5.0 / 60;
  p->NailCount = 14;
  p->BoxCost = 6.5;
  p->BubbleWrapArea = 2e6;
  // The last two values are the top and bottom wall thickness, 5.0, and the weight, 9.75. The copy
  // test reads them back one by one because comparing boxes does not cover them.
  p->Box = {sbkWood, 600.0f, 400.0f, 150.0f, 15.0, 5.0, 9.75};
  p->UnwrapInspectRewrapTime = 1.5;
  p->PullAndHammerNailTime = 0.4 / 60;
  return p;
}

// The example leg: 3.2 chargeable pounds, the first for $20, each further one $5, $2 surcharge.
TShippingCosts ExampleLeg() {
  TShippingCosts c;
  c.ChargeableQty = 3.2;
  c.FirstUnitQty = 1;
  c.FirstUnitCost = 20;
  c.AdditionalUnitCost = 5;
  c.Surcharge = 2;
  return c;
}

// Keeps the constants in force for the whole test body, since every new record reads its markup
// percent from them.
struct ShippingCosts : ::testing::Test {
  GeneralConstantsScope constants;  // ShippingCoorMarkup 20 %
};

TEST_F(ShippingCosts, ANewRecordCostsNothingAndTakesTheMarkupConstant) {
  const TShippingCosts c;
  EXPECT_EQ(c.GetTotal(true, true), 0.0);
  EXPECT_EQ(c.GetTotalDays(), 0);
  EXPECT_FALSE(c.IsConsolidated());
  EXPECT_TRUE(c.IsWeightBased);
  // A quantity of 1 is the neutral value: a leg counts as consolidated from 2 on.
  EXPECT_EQ(c.ConsolidationQty, 1);
  EXPECT_EQ(c.CoorMarkupPercent, 20.0);
  EXPECT_EQ(c.SingleShipmentCosts, nullptr);
  EXPECT_EQ(c.Packing, nullptr);
}

TEST(ShippingCostsMarkup, TheMarkupPercentIsThePriceFilesWhenANewRecordIsMade) {
  // Held by pointer so that it can be ended before the second scope begins; the two never overlap.
  auto defaults = std::make_unique<GeneralConstantsScope>();
  const TShippingCosts before;
  defaults.reset();
  // Declared before the scope that gets a pointer to its store, and therefore destroyed after it.
  StoreWith price("[General]\nShippingCoorMarkup=18\n");
  GeneralConstantsScope constants(&price.store);
  EXPECT_EQ(TShippingCosts().CoorMarkupPercent, 18.0);
  const TShippingCosts copy(before);  // a copy keeps the source's percent
  EXPECT_EQ(copy.CoorMarkupPercent, 20.0);
}

TEST_F(ShippingCosts, TotalsDiscountExtraChargeAndMarkup) {
  TShippingCosts c = ExampleLeg();
  EXPECT_DOUBLE_EQ(c.GetAdditionalQty(), 2.2);
  // 20 for the first pound, 2.2 x 5 for the further ones and 2 surcharge make 33.
  EXPECT_DOUBLE_EQ(c.GetTotal(false, false), 33.0);
  c.DiscountPercent = 10;
  c.ExtraCharge = 4;
  // The first argument applies the discount, the second adds the extra charge. Ten percent off 33,
  // surcharge included, is 29.7, and the undiscounted 4 brings it to 33.7.
  EXPECT_DOUBLE_EQ(c.GetTotal(true, true), 33.7);  // the discount leaves the extra charge alone
  EXPECT_DOUBLE_EQ(c.GetTotal(true, false), 29.7);
  EXPECT_DOUBLE_EQ(c.GetTotal(false, true), 37.0);
  // The markup is 20 % of the discounted total with the extra charge: 0.2 x 33.7 = 6.74.
  EXPECT_DOUBLE_EQ(c.GetMarkup(), 6.74);
  EXPECT_DOUBLE_EQ(c.GetTotalWithMarkup(true), 40.44);
  // Without the discount the base is 37, and 37 x 1.2 = 44.4.
  EXPECT_DOUBLE_EQ(c.GetTotalWithMarkup(false), 44.4);
  c.DutySurcharge = 1;
  c.DoorDeliveryCharge = 3;
  // The duty surcharge and the door delivery count even with both arguments false: 33 + 1 + 3. The
  // extra charge of 4 stays out.
  EXPECT_DOUBLE_EQ(c.GetTotal(false, false), 37.0);

  c.ChargeableQty = 0.5;  // below the first units: nothing further, never a negative amount
  EXPECT_EQ(c.GetAdditionalQty(), 0.0);
  // The first unit is charged in full even for half a pound: 20 + 2 + 1 + 3 = 26.
  EXPECT_DOUBLE_EQ(c.GetTotal(false, false), 26.0);
}

TEST_F(ShippingCosts, ConsolidationAndDays) {
  TShippingCosts c;
  c.TransitDays = 5;
  c.ConsolidationDelayDays = 4;
  c.CustomsDelayDays = 2;
  EXPECT_EQ(c.GetTotalDays(), 11);
  c.ConsolidationQty = 2;
  EXPECT_TRUE(c.IsConsolidated());
  c.ConsolidationQty = 0;
  EXPECT_FALSE(c.IsConsolidated());
}

TEST_F(ShippingCosts, ACopyOwnsItsRecordsAndKeepsThePackingKind) {
  auto original = std::make_unique<TShippingCosts>(ExampleLeg());
  original->TransitDays = 6;
  original->Reserved = 77;
  original->WeightUnits = 1;
  original->DimensionalWeightApplied = true;
  // Set against its default of true, so that a copy that skipped the field would be noticed.
  original->IsWeightBased = false;
  original->Packing = SomeHubPacking();
  original->EnsureSingleShipmentCosts();
  original->SingleShipmentCosts->FirstUnitCost = 31;
  // The nested record gets the other packing kind, which shows that copying goes down a level and
  // picks the class there as well.
  original->SingleShipmentCosts->Packing = std::make_unique<TPackingAtFabCost>();

  TShippingCosts copy(*original);
  TShippingCosts assigned;
  assigned = *original;
  for (TShippingCosts* c : {&copy, &assigned}) {
    EXPECT_EQ(c->TransitDays, 6);
    EXPECT_EQ(c->Reserved, 77);
    EXPECT_EQ(c->WeightUnits, 1);
    EXPECT_TRUE(c->DimensionalWeightApplied);
    EXPECT_FALSE(c->IsWeightBased);
    EXPECT_DOUBLE_EQ(c->GetTotal(false, false), 33.0);
    ASSERT_NE(c->Packing, nullptr);
    EXPECT_NE(c->Packing, original->Packing);
    EXPECT_EQ(c->Packing->GetType(), tpPackingAtZOV);
    // The cast succeeds only if the copy was made as the derived class and not cut down to its
    // base.
    auto* hub = dynamic_cast<TPackingAtZovCost*>(c->Packing.get());
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->UnwrapInspectRewrapTime, 1.5);
    EXPECT_EQ(hub->NailCount, 14);
    EXPECT_EQ(hub->BubbleWrapArea, 2e6);
    EXPECT_EQ(hub->Box, SomeHubPacking()->Box);
    EXPECT_EQ(hub->Box.Weight, 9.75);  // fields the box comparison leaves out are copied too
    EXPECT_EQ(hub->Box.TopAndBottomWallThickness, 5.0);
    ASSERT_NE(c->SingleShipmentCosts, nullptr);
    EXPECT_NE(c->SingleShipmentCosts, original->SingleShipmentCosts);
    EXPECT_EQ(c->SingleShipmentCosts->FirstUnitCost, 31);
    ASSERT_NE(c->SingleShipmentCosts->Packing, nullptr);
    EXPECT_EQ(c->SingleShipmentCosts->Packing->GetType(), tpPackingAtFab);
    EXPECT_NE(dynamic_cast<TPackingAtFabCost*>(c->SingleShipmentCosts->Packing.get()), nullptr);
  }
  // Taken now because the original is gone by the time the copies are compared with it.
  const double total = original->Packing->GetTotalTime();
  original.reset();  // the copies keep their own records
  EXPECT_EQ(copy.Packing->GetTotalTime(), total);
  EXPECT_EQ(assigned.SingleShipmentCosts->FirstUnitCost, 31);
}

TEST_F(ShippingCosts, AssigningARecordWithoutOwnedRecordsDropsTheTargets) {
  TShippingCosts target = ExampleLeg();
  target.Packing = SomeHubPacking();
  target.EnsureSingleShipmentCosts();
  TShippingCosts* single = target.SingleShipmentCosts.get();
  target.EnsureSingleShipmentCosts();  // one exists: it stays
  EXPECT_EQ(target.SingleShipmentCosts.get(), single);

  // The target held both records, so an assignment that copied only what the source has would
  // leave them behind.
  target = TShippingCosts();
  EXPECT_EQ(target.Packing, nullptr);
  EXPECT_EQ(target.SingleShipmentCosts, nullptr);
  EXPECT_EQ(target.GetTotal(true, true), 0.0);
}

TEST_F(ShippingCosts, SelfAssignmentAndAssigningFromAnOwnedRecordAreSafe) {
  TShippingCosts c = ExampleLeg();
  c.Packing = SomeHubPacking();
  c.EnsureSingleShipmentCosts();
  c.SingleShipmentCosts->FirstUnitCost = 31;
  // Going through a reference keeps compilers from warning about a plain self-assignment.
  TShippingCosts& same = c;
  // An assignment that dropped the target's records before copying the source's would lose both
  // here.
  c = same;
  ASSERT_NE(c.Packing, nullptr);
  EXPECT_EQ(c.Packing->GetType(), tpPackingAtZOV);
  ASSERT_NE(c.SingleShipmentCosts, nullptr);
  EXPECT_DOUBLE_EQ(c.GetTotal(false, false), 33.0);

  // The single-shipment record becomes the record itself; the old one goes only afterwards.
  c.Assign(*c.SingleShipmentCosts);
  EXPECT_EQ(c.FirstUnitCost, 31);
  // The nested record had no packing and no nested record of its own, so the outer one ends with
  // neither, its former hub packing included.
  EXPECT_EQ(c.SingleShipmentCosts, nullptr);
  EXPECT_EQ(c.Packing, nullptr);
}

TEST_F(ShippingCosts, ShippedWeightCopiesReplaceBothLists) {
  TShippedWeight a;
  a.ToolingObjects.resize(1);
  a.ToolingObjects[0].Name = "Die";
  a.PartObjects.resize(2);
  TShippedWeight b;
  // Starts longer than the source, so that appending or merging would leave a size other than 2.
  b.PartObjects.resize(5);
  b = a;
  ASSERT_EQ(b.ToolingObjects.size(), 1u);
  EXPECT_EQ(b.ToolingObjects[0].Name, "Die");
  EXPECT_EQ(b.PartObjects.size(), 2u);
}

TEST(ShippedObjects, ANewRecordWeighsAndCountsNothing) {
  const TShippedObjectInfo o;
  EXPECT_EQ(o.Weight, 0.0);
  EXPECT_EQ(o.Count, 0);
  EXPECT_EQ(o.MaterialCode, -1);
  EXPECT_FALSE(o.WrapIndividually);
  EXPECT_FALSE(o.Bent);
  EXPECT_EQ(o.Name, "");
  const TShippedObjects none;
  EXPECT_EQ(GetShippedObjectsWeight(none), 0.0);
  EXPECT_EQ(GetShippedObjectsVolume(none), 0.0);
  EXPECT_EQ(GetShippedObjectsCount(none), 0);
}

TEST(ShippedObjects, SumsCountEveryPiece) {
  TShippedObjects objects(2);
  objects[0].Count = 3;
  objects[0].Weight = 2;
  objects[0].Volume = 1000;
  objects[1].Count = 1;
  objects[1].Weight = 0.5;
  objects[1].Volume = 250;
  // Weight and volume are per piece and are multiplied by the count: 3 x 2 + 1 x 0.5 = 6.5, and 3
  // x 1000 + 250 = 3250.
  EXPECT_DOUBLE_EQ(GetShippedObjectsWeight(objects), 6.5);
  EXPECT_DOUBLE_EQ(GetShippedObjectsVolume(objects), 3250);
  EXPECT_EQ(GetShippedObjectsCount(objects), 4);
  EXPECT_DOUBLE_EQ(objects[0].GetTotalWeight(), 6);
  EXPECT_DOUBLE_EQ(objects[1].GetTotalVolume(), 250);
}

TEST(ShippedObjects, PiecesFromTheMinimumWeightOnAreWrappedIndividually) {
  StoreWith price("[General]\nMinWeightOfIndividuallyWrappedFlatPiece=0.75\n");
  GeneralConstantsScope constants(&price.store);
  // The limit of 0.75 has a small tolerance below it: 0.74991 still counts as reaching it, 0.7498
  // does not.
  struct Case {
    double weight;
    bool wrapped;
  } cases[] = {{0.75, true}, {0.75 - 0.00009, true}, {0.75 - 0.0002, false}, {3, true}, {0, false}};
  for (const Case& c : cases) {
    TShippedObjectInfo o;
    o.Weight = c.weight;
    EXPECT_EQ(IsWrappedIndividually(o), c.wrapped) << c.weight;
  }
}

}  // namespace
