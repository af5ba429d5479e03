/*
 * Pins down the state of a price calculator's cached parameters at two moments: just after
 * construction and after a reset. The reset test first fills the fields with values that differ
 * from their defaults, so one that is wrongly cleared or wrongly kept shows up. A reset withdraws
 * validity and the in-use mark but leaves the run time numbers and the cost in place.
 */
#include "pricing/price_calc_params.h"

#include <gtest/gtest.h>

namespace {

// The cache only keeps its owner's address; it never reaches into the calculator.
CPriceCalculator* SomeCalculator() {
  // Static, so that repeated calls give one address; the owner comparison in the first test
  // depends on it.
  static int placeholder;
  return reinterpret_cast<CPriceCalculator*>(&placeholder);
}

TEST(PriceCalcParams, ConstructionStartsUnusedAndEmpty) {
  const CBasicPriceCalcParams params(SomeCalculator());
  EXPECT_EQ(params.Owner, SomeCalculator());
  EXPECT_FALSE(params.InUse);
  EXPECT_FALSE(params.RunTimeValid);
  EXPECT_EQ(params.RunTimeExtra, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(params.Cost.GetQuantity(), 0);
  EXPECT_EQ(params.Cost.GetTotal(), 0.0);
  EXPECT_EQ(params.TimeComponent.Id, -1);
  EXPECT_EQ(params.TimeComponent.Kind, 2);
  EXPECT_EQ(params.TimeComponent.Flag, 1);
}

TEST(PriceCalcParams, ResetInvalidatesTheCachedRunTime) {
  CBasicPriceCalcParams params(nullptr);
  params.Activate();
  EXPECT_TRUE(params.InUse);
  params.RunTime = 0.75;
  params.RunTimeExtra = {0.75, 0.02, 0.0};
  params.RunTimeValid = true;
  params.MachineFlags = {true, true};
  params.MachineValues = {1500.0, 30000.0};
  params.MachineInteger = 4;
  params.Cost = TMfgCost(3);
  params.Cost.SetJobCost(8.0);
  params.TimeComponent.Id = 11;
  params.TimeComponent.Caption = "Tool wear";
  params.TimeComponent.Letter = "B";
  params.TimeComponent.MachineText = "17";
  params.TimeComponent.Days = 1.5;
  params.TimeComponent.FabID = 3;
  params.TimeComponent.Kind = 5;

  params.Reset();
  EXPECT_FALSE(params.InUse);
  // The number stays, but it may no longer be used: the next run-time request computes anew.
  EXPECT_FALSE(params.RunTimeValid);
  EXPECT_EQ(params.RunTime, 0.75);
  EXPECT_EQ(params.RunTimeExtra[1], 0.02);
  EXPECT_EQ(params.MachineFlags, (std::array<bool, 2>{false, false}));
  // The machine values survive a reset, while the flags and the integer beside them go back to
  // false and zero.
  EXPECT_EQ(params.MachineValues[0], 1500.0);
  EXPECT_EQ(params.MachineInteger, 0);
  // The cost is kept as well: 8.0 was set as its job cost before the reset.
  EXPECT_EQ(params.Cost.GetTotal(), 8.0);
  EXPECT_EQ(params.TimeComponent.Id, -1);
  EXPECT_EQ(params.TimeComponent.Caption, "");
  EXPECT_EQ(params.TimeComponent.Letter, "");
  EXPECT_EQ(params.TimeComponent.MachineText, "");
  EXPECT_EQ(params.TimeComponent.Days, 0.0);
  EXPECT_EQ(params.TimeComponent.FabID, 0);
  EXPECT_EQ(params.TimeComponent.Kind, 2);
}

}  // namespace
