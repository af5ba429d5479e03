/*
 * Checks two plain records of pricing results, TOrderCost and TCoorMargin: their initial values,
 * what Clear leaves, and that copies carry the fields over. The order cost tests start from one
 * filled record and compare field by field through a shared helper.
 */
#include "pricing/order_cost.h"

#include <gtest/gtest.h>

namespace {

// The values are non-zero and differ from each other, so a field that is dropped or swapped in a
// copy shows up.
TOrderCost FilledCost() {
  TOrderCost cost;
  cost.PartsQty = 5;
  cost.DeliveryTime = 12;
  cost.ToolingCost = 150.0;
  cost.PartsCost = 82.5;
  cost.OverheadCost = 6.0;
  cost.ShipToCustomerCost = 19.95;
  cost.Tax = 4.25;
  // Agrees with the five amounts above: 150 + 82.5 + 6 + 19.95 + 4.25 = 262.7.
  cost.GrandTotal = 262.7;
  cost.PriceAdjust = 1.5;
  cost.CoorMarkup = 31.25;
  cost.ExpectedFreightCharge = 48.0;
  cost.ExpectedUnconsolidatedFreightCharge = 61.0;
  return cost;
}

// A field added to the record needs a line here and a value in FilledCost, or these tests will not
// notice it.
void ExpectSame(const TOrderCost& a, const TOrderCost& b) {
  EXPECT_EQ(a.PartsQty, b.PartsQty);
  EXPECT_EQ(a.DeliveryTime, b.DeliveryTime);
  EXPECT_EQ(a.ToolingCost, b.ToolingCost);
  EXPECT_EQ(a.PartsCost, b.PartsCost);
  EXPECT_EQ(a.OverheadCost, b.OverheadCost);
  EXPECT_EQ(a.ShipToCustomerCost, b.ShipToCustomerCost);
  EXPECT_EQ(a.Tax, b.Tax);
  EXPECT_EQ(a.GrandTotal, b.GrandTotal);
  EXPECT_EQ(a.PriceAdjust, b.PriceAdjust);
  EXPECT_EQ(a.CoorMarkup, b.CoorMarkup);
  EXPECT_EQ(a.ExpectedFreightCharge, b.ExpectedFreightCharge);
  EXPECT_EQ(a.ExpectedUnconsolidatedFreightCharge, b.ExpectedUnconsolidatedFreightCharge);
}

TEST(OrderCost, ClearKeepsOnlyTheQuantity) {
  TOrderCost cost = FilledCost();
  cost.Clear();
  TOrderCost expected;
  expected.PartsQty = 5;
  ExpectSame(cost, expected);
  // A new record is all zeros.
  TOrderCost zero;
  zero.PartsQty = 0;
  ExpectSame(TOrderCost(), zero);
}

TEST(OrderCost, CopiesCarryEveryFieldAndSelfAssignmentChangesNothing) {
  const TOrderCost original = FilledCost();
  TOrderCost copy(original);
  ExpectSame(copy, original);
  EXPECT_EQ(copy.CoorMarkup, 31.25);
  TOrderCost assigned;
  assigned = original;
  ExpectSame(assigned, original);

  // The reference names the same object, making the next line a self-assignment.
  TOrderCost& alias = assigned;
  assigned = alias;
  ExpectSame(assigned, original);
}

TEST(CoorMargin, NewEntryAndCopies) {
  const TCoorMargin fresh;
  EXPECT_EQ(fresh.Value, 0.0);
  EXPECT_EQ(fresh.Caption, "");
  EXPECT_EQ(fresh.Hint, "");
  EXPECT_EQ(fresh.Kind, 0);
  EXPECT_EQ(fresh.PerPart, 1);
  EXPECT_EQ(fresh.Percent, 0.0);
  EXPECT_EQ(fresh.Base, 0.0);

  TCoorMargin margin;
  margin.Value = 12.5;
  margin.Caption = "Coor percent margin";
  margin.Hint = "10% of the fab price";
  margin.Kind = 1;
  margin.PerPart = 0;
  margin.Percent = 10.0;
  margin.Base = 125.0;
  const TCoorMargin copy = margin;
  // Changing the source afterwards shows that the copy holds its own string.
  margin.Caption = "changed";
  EXPECT_EQ(copy.Caption, "Coor percent margin");
  EXPECT_EQ(copy.Hint, "10% of the fab price");
  EXPECT_EQ(copy.Value, 12.5);
  EXPECT_EQ(copy.Kind, 1);
  EXPECT_EQ(copy.PerPart, 0);
  EXPECT_EQ(copy.Percent, 10.0);
  EXPECT_EQ(copy.Base, 125.0);
}

}  // namespace
