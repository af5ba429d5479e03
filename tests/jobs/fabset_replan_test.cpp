// A stored plan priced again: its stops stay, its legs are rebuilt by the stored methods where
// they still apply, a return visit after finishing takes the method of the finisher's leg to the
// hub, and stops without a stored leg are linked by a method that applies now or the plan says
// why it cannot be made.
#include <gtest/gtest.h>

#include "experts/expert_error.h"
#include "jobs/support/plan_fixture.h"
#include "jobs/support/search_fixture.h"

namespace {

using namespace works_test;

class Replan : public SearchTest {
protected:
  // A stored plan of the records (machine texts, "-1" the maker) with the legs.
  std::unique_ptr<CManufacturingPlan> Stored(const std::vector<AnsiString>& records,
                                             const std::vector<std::array<std::int32_t, 3>>& legs) {
    auto plan = std::make_unique<CManufacturingPlan>(&Records());
    for (const AnsiString& text : records)
      plan->AddSFR(text == "-1" ? Records().FindSFRRT(Records().FindSFR(kMakerMTI, kMakerFabID), false)
                                : static_cast<CSingleFabRecord*>(RunTime(text)));
    AddLegs(*plan, legs);
    return plan;
  }
};

TEST_F(Replan, AFinishedPartReturnsToItsMainFabricatorBeforeTheHub) {
  // 100 lb: the parcel methods (1, 2) and the freight of shipping company 2 (4) carry it.
  for (std::uint8_t mti : {1, 6, 8}) Objects.ByMTI[mti].PartObjects = SearchWeighing(100.0);
  Prepare({mtLaserCutter}, true);
  struct Case {
    std::int32_t stored, rebuilt;  // the method from Chicago to the finisher in Detroit
  };
  const Case cases[] = {
      {2, 2},  // still applies: kept
      {3, 1},  // international air no longer applies: the first that does
      {5, 4},  // the withdrawn overnight method: one of shipping company 2
  };
  for (const Case& c : cases) {
    auto plan = Stored({"51", "F6/31", "-1"}, {{5, 6, c.stored}, {6, -1, 2}, {-1, -2, 1}});
    Chooser().RecalculatePlan(*plan);
    EXPECT_FALSE(plan->HasErrors());
    EXPECT_EQ(RecordFabs(*plan), (std::vector<std::int32_t>{5, 6, -1})) << "the records stay";
    const std::vector<std::array<std::int32_t, 3>> expected{
        {5, 6, c.rebuilt}, {6, 5, 1}, {5, -1, 2}, {-1, -2, 1}};
    EXPECT_EQ(CarrierLegs(*plan), expected) << c.stored;
    for (std::int32_t i = 0; i < plan->GetShippingsCount(); ++i) {
      const CShipping& leg = *plan->GetShipping(i);
      EXPECT_EQ(leg.ReturnFromFinisher, leg.SourceID == 6 && leg.DestinationID == 5) << i;
      EXPECT_FALSE(leg.EndsSharedBoxRun) << "no stored run, no mark";
      EXPECT_GT(leg.ShCosts.GetTotal(true, true), 0.0) << "priced anew";
    }
  }
}

TEST_F(Replan, StopsWithoutAStoredLegAreLinkedByAMethodThatAppliesNow) {
  Prepare({mtLaserCutter, mtMill});
  // Two fabricators of India: the domestic road method even without a stored leg.
  auto india = Stored({"71", "92"}, {{9, -2, 3}});
  Chooser().RecalculatePlan(*india);
  EXPECT_EQ(CarrierLegs(*india), (std::vector<std::array<std::int32_t, 3>>{{7, 9, 9}, {9, -2, 3}}));

  // Nothing stored inside the U.S.A.: the first applicable method, never a free hop.
  auto home = Stored({"51", "62"}, {});
  Chooser().RecalculatePlan(*home);
  EXPECT_FALSE(home->HasErrors());
  EXPECT_EQ(CarrierLegs(*home), (std::vector<std::array<std::int32_t, 3>>{{5, 6, 1}, {6, -2, 1}}));

  // Two steps at one fabricator travel nowhere.
  auto same = Stored({"51", "52"}, {{5, -2, 2}});
  Chooser().RecalculatePlan(*same);
  EXPECT_EQ(CarrierLegs(*same), (std::vector<std::array<std::int32_t, 3>>{{5, -2, 2}}));
}

TEST_F(Replan, StopsNoMethodLinksMakeAnErrorPlanNamingBoth) {
  Methods = {9};  // inside India only
  Prepare({mtLaserCutter, mtMill});
  auto plan = Stored({"51", "62"}, {{6, -2, 1}});
  Chooser().RecalculatePlan(*plan);
  ASSERT_TRUE(plan->HasErrors());
  const AnsiString message = plan->GetErrorMessage();
  EXPECT_NE(message.find("Fab 5"), AnsiString::npos) << message;
  EXPECT_NE(message.find("Fab 6"), AnsiString::npos) << message;
  EXPECT_EQ(CarrierLegs(*plan), (std::vector<std::array<std::int32_t, 3>>{{6, -2, 1}})) << "the stored legs stay";
}

TEST_F(Replan, AStoredWoodBoxRunIsConsolidatedAgain) {
  // Heavy parts travel in wood boxes all the way.
  for (std::uint8_t mti : {1, 6, 8}) Objects.ByMTI[mti].PartObjects = SearchWeighing(120.0);
  Prepare({mtLaserCutter, mtMill});
  auto plan = Stored({"51", "62"}, {{5, 6, 1}, {6, -2, 1}});
  plan->GetShipping(1)->EndsSharedBoxRun = true;
  Chooser().RecalculatePlan(*plan);
  ASSERT_EQ(plan->GetShippingsCount(), 2);
  const CShipping& first = *plan->GetShipping(0);
  const CShipping& second = *plan->GetShipping(1);
  ASSERT_NE(first.ShCosts.Packing, nullptr);
  ASSERT_NE(second.ShCosts.Packing, nullptr);
  ASSERT_EQ(first.ShCosts.Packing->Box.Kind, sbkWood);
  EXPECT_FALSE(first.EndsSharedBoxRun);
  EXPECT_TRUE(second.EndsSharedBoxRun);
  EXPECT_TRUE(first.ShCosts.Packing->Box == second.ShCosts.Packing->Box) << "one merged box";
}

}  // namespace
