// What the pricing-mode window lists and writes, without the window: the manager's IDs sorted
// to the part's processes, the list and detail texts, the expanded IDs and the joined lists.
#include <gtest/gtest.h>

#include "jobs/pricing_mode_choice.h"
#include "jobs/support/coordinator_fixture.h"

namespace works_test {
namespace {

using PricingModeChoice = CoordinatorRecordsTest;

TEST_F(PricingModeChoice, TheManagersIDsGoToTheProcessTheirRecordPerforms) {
  UseMachines({mtLaserCutter, mtMill});
  // 77 names no record; 7 is the mill's; f12-3 names nothing either.
  AppPricingModesManager->SetMachineIDsToUse(" 5, 77 ,9,, 7");
  AppPricingModesManager->SetDisallowedMachines("12, f12-3");
  const std::vector<TProcessMachines> pairs = LoadProcessMachines(Job(), *AppPricingModesManager);
  // In the part's order of processes.
  ASSERT_EQ(pairs.size(), 2u);
  ASSERT_EQ(pairs[0].Process->MT, &Laser());
  EXPECT_EQ(pairs[0].Allowed, "5, 9");
  EXPECT_EQ(pairs[0].Disallowed, "12");
  EXPECT_EQ(pairs[1].Allowed, "7");
  EXPECT_EQ(pairs[1].Disallowed, "");
  // Joined again for the manager: the unmatched IDs are gone.
  EXPECT_EQ(JoinProcessMachines(pairs, true), "5, 9, 7");
  EXPECT_EQ(JoinProcessMachines(pairs, false), "12");
}

TEST_F(PricingModeChoice, FinishingOffersGoToTheirMethodsProcess) {
  TManufacturingProcess* anodizing = UseAnodizing();
  // Typed in lower case, the manager keeps them upper-cased.
  AppPricingModesManager->SetDisallowedMachines("f101/31, 5, f102/31");
  const std::vector<TProcessMachines> pairs = LoadProcessMachines(Job(), *AppPricingModesManager);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].Disallowed, "5");
  EXPECT_EQ(pairs[1].Process, anodizing);
  EXPECT_EQ(pairs[1].Disallowed, "F101/31, F102/31");
}

TEST_F(PricingModeChoice, ShortAndLongDescriptions) {
  const struct {
    AnsiString Text;
    bool Allowed;
    AnsiString Short, Long;
  } cases[] = {
      {"", true, " All ", "Allowed all"},
      {"", false, " None ", "None disallowed"},
      {"5, 9", true, "5, 9", "2 Allowed: 5, 9"},
      {"12", false, "12", "1 Disallowed: 12"},
      // Only non-empty items count.
      {" 5, , 9 ,", true, " 5, , 9 ,", "2 Allowed:  5, , 9 ,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortMachinesText(c.Text, c.Allowed), c.Short) << c.Text;
    EXPECT_EQ(LongMachinesText(c.Text, c.Allowed), c.Long) << c.Text;
  }
}

TEST_F(PricingModeChoice, ExpandedIDsNameTheFabricatorAndDropUnknownOnes) {
  EXPECT_EQ(ExpandMachineIDs(Job(), "5, 404, 112, f102/31"),
            "5 - Lakeshore Precision (101), 112 - Deccan Engineering (103), F102/31 - Gone Tooling (102)");
  EXPECT_EQ(ExpandMachineIDs(Job(), ""), "");
}

TEST_F(PricingModeChoice, NothingStoredGivesEmptyTextsForEveryProcess) {
  const std::vector<TProcessMachines> pairs = LoadProcessMachines(Job(), *AppPricingModesManager);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].Process, LaserProcess());
  EXPECT_EQ(pairs[0].Allowed, "");
  EXPECT_EQ(pairs[0].Disallowed, "");
  EXPECT_EQ(JoinProcessMachines(pairs, true), "");
}

}  // namespace
}  // namespace works_test
