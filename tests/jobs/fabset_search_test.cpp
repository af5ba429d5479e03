// The fabricator-set search: thinning to the plans offered, dominance among partial plans that
// owe the same, the required fabricator, the routes through the hub or straight to the
// customer, return visits after a finisher. python3's enumeration of every route checks whole
// searches in plan_search_enumeration_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "foundation/progress.h"
#include "shipping/sequence_countries.h"
#include "jobs/support/search_fixture.h"

namespace {

using namespace works_test;

// ---- thinning

std::vector<std::unique_ptr<CManufacturingPlan>> PlansOfTotals(std::int32_t count) {
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  for (std::int32_t i = 0; i < count; ++i) {
    // Thinning needs just the totals, so the plans are made without a record source.
    auto plan = std::make_unique<CManufacturingPlan>(nullptr);
    plan->OrderCost.GrandTotal = 100.0 + i;  // plan i is the i-th cheapest
    plans.push_back(std::move(plan));
  }
  return plans;
}

// With 25 plans for 10 places, indices 0, 3, 6 and so on to 24 give nine, and index 1, the
// cheapest left, is the tenth. With 11 for 10, every second index gives six, then 1, 3, 5 and 7
// fill up, so 9 is the one dropped. The dearest plan stays in both cases, but not in the case of 5
// to 2.
TEST(PlanThinning, SpreadsOverTheRangeAndFillsWithTheCheapest) {
  struct Case {
    std::int32_t found, wanted;
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {25, 10, {0, 1, 3, 6, 9, 12, 15, 18, 21, 24}},
      {11, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}},
      {10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {3, 10, {0, 1, 2}},
      {25, 1, {0}},
      {5, 2, {0, 1}},  // one pass at step 4, then the cheapest
      {0, 10, {}},
  };
  for (const Case& c : cases) {
    const auto kept = ThinPlans(PlansOfTotals(c.found), c.wanted);
    std::vector<std::int32_t> indices;
    // Subtracting the base of 100 turns a total back into the plan's index; small whole numbers
    // are exact in a double, so the cast cannot land one too low.
    for (const auto& plan : kept) indices.push_back(static_cast<std::int32_t>(plan->OrderCost.GrandTotal - 100.0));
    EXPECT_EQ(indices, c.kept) << c.found << " to " << c.wanted;
  }
}

// ---- dominance, on the customer's combinations

class Dominance : public SearchTest {};

// A plan goes when another is at least as good in both days and total, within the tolerances. In
// the fourth case 9 days at 450 beats both 10 days at 500 and 12 days at 450, so the last plan
// alone remains. In the fifth, 12 days at 450 removes 12 days at 451 but not the faster 10 days at
// 500.
TEST_F(Dominance, EqualOffersKeepTheFirstAndFasterDearerPlansStay) {
  Prepare({mtLaserCutter});
  struct Case {
    const char* what;
    std::vector<std::pair<std::int32_t, double>> offers;  // days, total, in list order
    std::vector<std::size_t> kept;
  };
  const Case cases[] = {
      {"within half a day and half a cent the first survives", {{10, 500.0}, {10, 500.004}, {10, 499.996}}, {0}},
      {"two days faster but dearer survives", {{10, 500.0}, {8, 520.0}}, {0, 1}},
      {"no faster by more than half a day, no cheaper by half a cent", {{10, 500.0}, {10, 500.01}}, {0}},
      {"a later plan beating an earlier one removes it", {{10, 500.0}, {12, 450.0}, {9, 450.0}}, {2}},
      {"a later one beaten by a later one", {{10, 500.0}, {12, 450.0}, {12, 451.0}}, {0, 1}},
  };
  auto customer = Chooser().CreateCustomerFabricator(3);
  for (const Case& c : cases) {
    TCombinationsList& list = customer->GetCombinations();
    // The same customer serves each case, so the survivors of the case before must go first.
    list.clear();
    std::vector<CCombination*> made;
    for (auto [days, total] : c.offers) {
      auto combination = NewCombination(&Records());
      combination->OrderCost.DeliveryTime = days;
      combination->OrderCost.GrandTotal = total;
      // The list takes ownership in the next step, so the raw pointer is kept as the plan's
      // identity. Filtering may destroy the plan, hence these pointers are compared later but
      // never followed.
      made.push_back(combination.get());
      list.push_back(std::move(combination));
    }
    // The -1 means that no fabricator is required, so days and total alone decide here.
    customer->FilterCombinations(-1, true);
    std::vector<std::size_t> kept;
    for (const auto& combination : list)
      kept.push_back(static_cast<std::size_t>(std::find(made.begin(), made.end(), combination.get()) - made.begin()));
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

// ---- partial plans compared only with those that owe the same

// Chicago (3) ships through the hub; Houston (4), Detroit (5) and Toronto (6) ship directly.
class Obligations : public SearchTest {
protected:
  // Each of the four fabricators has a laser (type 8), but only Houston (4) and Toronto (6) have a
  // mill (type 1). All six machines get the same figures.
  Obligations()
      : SearchTest({{3, 1, "IL", "Chicago", 1}, {4, 1, "TX", "Houston"}, {5, 1, "MI", "Detroit"}, {6, 33, "ON", "Toronto"}},
                   {{31, 8, 3}, {41, 8, 4}, {51, 8, 5}, {61, 8, 6}, {42, 1, 4}, {62, 1, 6}}, {}) {
    for (const char* machine : {"31", "41", "51", "61", "42", "62"}) RecordFigures[machine] = {50, 2};
  }

  // A combination at the mill that came from the laser.
  std::unique_ptr<CCombination> FromLaser(CFabricator& laser, CFabricator& mill) {
    CPrevFabInfo link;
    Chooser().BuildMaterialShipping(link, laser);
    // A laser and a mill at one fabricator need no transport, as with machines 41 and 42, both in
    // Houston; any other pair is linked by method 1.
    link.Method.ID = laser.GetFabID() == mill.GetFabID() ? kNoShipmentMethod : 1;
    auto combination = NewCombination(&Records());
    Chooser().AppendPrevFab(*combination, mill, nullptr, nullptr, link);
    return combination;
  }
};

// Admission depends on the countries of the two fabricators and on what the combination already
// owes. Machines 51 and 42 are both in country 1, while 61 is in country 33, so its part may go on
// to mill 62 but not to 42. A laser record from Chicago makes the hub compulsory: the combination
// may enter the hub but not go straight to the customer. A Detroit record gives the opposite
// answers.
TEST_F(Obligations, ARouteContinuesOnlyWhereItCanStillBeOffered) {
  Prepare({mtLaserCutter, mtMill});
  std::map<AnsiString, std::unique_ptr<CFabricator>> at;
  for (const char* machine : {"31", "51", "61"}) at[machine] = Chooser().CreateFabricator(0, RunTime(machine));
  for (const char* machine : {"42", "62"}) at[machine] = Chooser().CreateFabricator(1, RunTime(machine));
  // Step 1.5 places the hub between the mill at step 1 and the customer at step 2.
  at["hub"] = Chooser().CreateHubFabricator(1.5f, {});
  at["customer"] = Chooser().CreateCustomerFabricator(2);
  struct Case {
    const char* what;
    const char* laser;  // the combination's first record; none: the empty combination
    const char* previous;
    const char* into;
    bool admitted;
  };
  const Case cases[] = {
      {"a mill of the laser's country", nullptr, "51", "42", true},
      {"a mill across the border", nullptr, "61", "42", false},
      {"the mill across the border, at home", nullptr, "61", "62", true},
      {"the hub, owed by Chicago's laser", "31", "42", "hub", true},
      {"the hub, owed by nobody", "51", "42", "hub", false},
      {"the customer directly, owing the hub", "31", "42", "customer", false},
      {"the customer directly, owing nothing", "51", "42", "customer", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CCombination> combination;
    // Cases without a laser leave the pointer null, which is how a route's first fabricator is
    // offered to the next step: there are no earlier records yet.
    if (c.laser != nullptr) combination = FromLaser(*at[c.laser], *at[c.previous]);
    EXPECT_EQ(at[c.into]->Admits(combination.get(), *at[c.previous], true), c.admitted) << c.what;
  }
}

// Offers compete only within a group that has the same obligations. In the first case Chicago's 10
// days at 100 is better than both Houston offers but still owes the hub, so Houston's 150 stays
// and removes Houston's 160. In the third case fabricator 4 is required: Detroit's cheaper plan
// lacks it and cannot remove Houston's 150, which again removes the 160.
TEST_F(Obligations, APartialPlanIsDroppedOnlyForOneThatOwesTheSame) {
  Prepare({mtLaserCutter, mtMill});
  struct Case {
    const char* what;
    std::int32_t required;
    std::vector<std::tuple<AnsiString, std::int32_t, double>> arrived;  // laser, days, total
    std::vector<std::size_t> kept;
  };
  const Case cases[] = {
      {"one that must still pass the hub beats none that need not", -1,
       {{"31", 10, 100.0}, {"41", 12, 150.0}, {"41", 13, 160.0}}, {0, 1}},
      {"two that need not pass it compare", -1, {{"51", 10, 100.0}, {"41", 12, 150.0}}, {0}},
      {"one without the required fabricator beats none with it", 4,
       {{"51", 10, 100.0}, {"41", 12, 150.0}, {"41", 13, 160.0}}, {0, 1}},
      {"equal offers owing the same keep the first", -1, {{"51", 12, 150.0}, {"41", 12, 150.004}}, {0}},
  };
  auto mill = Chooser().CreateFabricator(1, RunTime("42"));
  for (const Case& c : cases) {
    TCombinationsList& list = mill->GetCombinations();
    list.clear();
    // These own the lasers until the filtering and its check are over, since records refer to
    // their candidates by plain pointer.
    std::vector<std::unique_ptr<CFabricator>> lasers;
    std::vector<CCombination*> made;
    for (const auto& [laser, days, total] : c.arrived) {
      lasers.push_back(Chooser().CreateFabricator(0, RunTime(laser)));
      auto combination = FromLaser(*lasers.back(), *mill);
      combination->OrderCost.DeliveryTime = days;
      combination->OrderCost.GrandTotal = total;
      made.push_back(combination.get());
      list.push_back(std::move(combination));
    }
    mill->FilterCombinations(c.required, false);
    std::vector<std::size_t> kept;
    for (const auto& combination : list)
      kept.push_back(static_cast<std::size_t>(std::find(made.begin(), made.end(), combination.get()) - made.begin()));
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

// ---- whole searches

class Search : public SearchTest {
protected:
  // Lasers of every fabricator, then their mills.
  std::vector<std::unique_ptr<CManufacturingPlan>> LaserThenMill(std::int32_t maxPlans, const std::int32_t* required) {
    Prepare({mtLaserCutter, mtMill});
    // A search leaves the chooser without steps, so they are added again for each call; a test may
    // therefore call this several times.
    AddSteps({{"51", "61", "71", "81"}, {"52", "62", "72", "82"}});
    return Chooser().ChooseBestPlans(maxPlans, required);
  }
};

TEST_F(Search, OnlySameCountryRoutesAndTheHubOnlyWhereAFabricatorNeedsIt) {
  // Here -1 stands for no requirement and is passed on as a null pointer.
  for (std::int32_t required : {-1, 5, 7, 8}) {
    const auto plans = LaserThenMill(100, required == -1 ? nullptr : &required);
    ASSERT_FALSE(plans.empty()) << required;
    EXPECT_EQ(Chooser().GetStepsCount(), 0) << "the candidates are gone";
    for (const auto& plan : plans) {
      const auto fabs = RecordFabs(*plan);
      const auto legs = CarrierLegs(*plan);
      // The checks below read the first two records and the last leg, so a shorter plan must stop
      // the test here.
      ASSERT_GE(fabs.size(), 2u);
      ASSERT_FALSE(legs.empty());
      if (required != -1) {
        EXPECT_TRUE(std::count(fabs.begin(), fabs.end(), required)) << required;
      }
      // Never from one country to another between real fabricators.
      EXPECT_EQ(shipJob.Fabricators[fabs[0]].CountryID, shipJob.Fabricators[fabs[1]].CountryID) << fabs[0] << fabs[1];
      // Toronto (8) is the fabricator that needs the hub in this data. The hub's record must be
      // there exactly when Toronto's is, and then the last two legs run into the hub (-1) and from
      // it to the customer (-2). Otherwise the mill ships to the customer itself.
      const bool viaToronto = std::count(fabs.begin(), fabs.end(), 8) > 0;
      const bool hubRecord = std::count(fabs.begin(), fabs.end(), -1) > 0;
      EXPECT_EQ(hubRecord, viaToronto) << required;
      EXPECT_EQ(legs.back()[0], viaToronto ? -1 : fabs[1]) << "the last leg leaves the hub or the mill";
      EXPECT_EQ(legs.back()[1], -2);
      if (viaToronto) {
        EXPECT_EQ(legs[legs.size() - 2][1], -1);
      }
    }
    // Every plan's figures as its pricing left them, sorted by total.
    for (std::size_t i = 1; i < plans.size(); ++i)
      EXPECT_LE(plans[i - 1]->OrderCost.GrandTotal, plans[i]->OrderCost.GrandTotal);
  }
}

TEST_F(Search, RequiredFabricatorsKeepTheirPlansThatWouldBeBeaten) {
  // Toronto's plans are beaten by the U.S.A.'s and vanish without the requirement.
  auto free = LaserThenMill(100, nullptr);
  ASSERT_FALSE(free.empty());
  for (const auto& plan : free) {
    const auto fabs = RecordFabs(*plan);
    EXPECT_EQ(std::count(fabs.begin(), fabs.end(), 8), 0);
  }
  const std::int32_t toronto = 8;
  auto required = LaserThenMill(100, &toronto);
  ASSERT_FALSE(required.empty());
  // Laser and mill are both Toronto's, followed by the hub's record, through which its parts must
  // pass.
  EXPECT_EQ(RecordFabs(*required.front()), (std::vector<std::int32_t>{8, 8, -1}));
}

TEST_F(Search, NoStepNoPlansAndAnUnreachableStepNoPlans) {
  Prepare({mtLaserCutter, mtMill});
  EXPECT_TRUE(Chooser().ChooseBestPlans(10, nullptr).empty());
  // Only methods inside India: the U.S.A.'s mills are unreachable from anywhere but home,
  // and nothing reaches the customer in Boston.
  Chooser().ClearShippingMethods();
  Chooser().AddShippingMethod(9);
  // The only laser is in India and the only mill in the U.S.A., so the route already fails between
  // the two steps.
  AddSteps({{"71"}, {"52"}});
  EXPECT_TRUE(Chooser().ChooseBestPlans(10, nullptr).empty());
}

TEST_F(Search, AfterAFinisherOnlyTheMainFabricatorContinuesTheReturnVisit) {
  Prepare({mtLaserCutter}, true);
  // The low figures make the laser of fabricator 5 attractive enough for a plan to survive
  // although its part travels to the finisher at 6 and back.
  RecordFigures["51"] = {1, 1};  // worth the trip to Detroit's finisher and back
  AddSteps({{"51", "61"}, {"F6/31"}});
  const auto plans = Chooser().ChooseBestPlans(100, nullptr);
  ASSERT_FALSE(plans.empty());
  // The checks on the return leg run only for plans whose finisher is not the main fabricator;
  // without this flag the test would pass even if no such plan were found.
  bool crossed = false;
  for (const auto& plan : plans) {
    const auto fabs = RecordFabs(*plan);
    ASSERT_EQ(fabs.size(), 2u) << "a return adds no record";
    const std::int32_t main = fabs[0];
    const std::int32_t finisher = fabs[1];
    EXPECT_EQ(plan->GetPrimaryFabID(), main);
    const auto legs = CarrierLegs(*plan);
    // The leg that leaves the finisher goes back to the main fabricator.
    for (std::int32_t i = 0; i < plan->GetShippingsCount(); ++i) {
      const CShipping& leg = *plan->GetShipping(i);
      // When laser and finisher are both at fabricator 6 there is no return leg, and the part
      // simply leaves for the customer.
      if (leg.SourceID == finisher && finisher != main) {
        EXPECT_EQ(leg.DestinationID, main);
        EXPECT_TRUE(leg.ReturnFromFinisher);
        crossed = true;
      }
    }
    EXPECT_EQ(legs.back()[0], main) << "the part leaves from its main fabricator";
    EXPECT_EQ(legs.back()[1], -2);
  }
  EXPECT_TRUE(crossed) << "a plan finished at the other fabricator";
}

TEST_F(Search, AdvancesTheProgressBarToItsEnd) {
  CProgressManager progress;
  progress.SetRange(0, 40, 1.0);
  // The bar must be attached before the search runs, because the search itself moves the position
  // on to the total.
  Chooser().SetProgress(&progress);
  LaserThenMill(10, nullptr);
  EXPECT_EQ(progress.GetPosition(), progress.GetTotal());
}

TEST_F(Search, ARunOfWoodBoxesAlsoTravelsAsOneConsolidatedBox) {
  // The weight is set before the fabricators are made, and the second half likewise makes new ones
  // after changing it.
  for (std::uint8_t mti : {1, 8}) Objects.ByMTI[mti].PartObjects = SearchWeighing(120.0);
  Prepare({mtLaserCutter, mtMill});
  auto laser = Chooser().CreateFabricator(0, RunTime("51"));
  auto mill = Chooser().CreateFabricator(1, RunTime("62"));
  auto customer = Chooser().CreateCustomerFabricator(2);
  // Builds the link that leaves fabricator p: its material shipping first, then the method by
  // which the part travels on.
  auto link = [&](CFabricator& p, std::int32_t method) {
    CPrevFabInfo made;
    Chooser().BuildMaterialShipping(made, p);
    made.Method.ID = method;
    return made;
  };
  auto atMill = NewCombination(&Records());
  Chooser().AppendPrevFab(*atMill, *mill, nullptr, nullptr, link(*laser, 1));
  // This hands the combination over and adds the leg from mill to customer. Both legs then use
  // wood boxes, so the customer receives the plan as priced leg by leg and a second one in which
  // the two legs share a box.
  customer->ExtendCombination(std::move(atMill), link(*mill, 1));
  TCombinationsList& arrived = customer->GetCombinations();
  ASSERT_EQ(arrived.size(), 2u) << "the plan and its consolidated variant, right after it";
  const CCombination& plain = *arrived[0];
  const CCombination& consolidated = *arrived[1];
  ASSERT_EQ(plain.GetShippingsCount(), 2);
  ASSERT_EQ(consolidated.GetShippingsCount(), 2);
  EXPECT_FALSE(plain.GetShipping(1)->EndsSharedBoxRun);
  EXPECT_FALSE(consolidated.GetShipping(0)->EndsSharedBoxRun);
  // Only the last leg of a shared run carries the mark; the leg before it belongs to the run by
  // having the same box.
  EXPECT_TRUE(consolidated.GetShipping(1)->EndsSharedBoxRun);
  EXPECT_TRUE(consolidated.GetShipping(0)->ShCosts.Packing->Box == consolidated.GetShipping(1)->ShCosts.Packing->Box);
  EXPECT_EQ(RecordFabs(consolidated), RecordFabs(plain));

  // Light parts in corrugated boxes: no variant.
  for (std::uint8_t mti : {1, 8}) Objects.ByMTI[mti].PartObjects = SearchWeighing(10.0);
  auto lightLaser = Chooser().CreateFabricator(0, RunTime("51"));
  auto lightMill = Chooser().CreateFabricator(1, RunTime("62"));
  auto lightCustomer = Chooser().CreateCustomerFabricator(2);
  auto light = NewCombination(&Records());
  Chooser().AppendPrevFab(*light, *lightMill, nullptr, nullptr, link(*lightLaser, 1));
  lightCustomer->ExtendCombination(std::move(light), link(*lightMill, 1));
  // At 10 lb instead of 120 the same route yields one plan, so it is the kind of box, not the
  // number of legs, that brings the variant.
  EXPECT_EQ(lightCustomer->GetCombinations().size(), 1u);
}

// ---- the shipping expert's view of the steps

TEST_F(Search, TheShippingExpertKeepsTheCountriesThatMakeEveryStep) {
  Prepare({mtLaserCutter, mtMill});
  AddSteps({{"51", "71", "81"}, {"52", "72", "92"}});
  // The shipping expert sees the chooser through this interface, and both names refer to one
  // object, so what the restriction removes is gone from the chooser's own groups below.
  IPlanCandidates& candidates = Chooser();
  ASSERT_EQ(candidates.GetStepsCount(), 2);
  EXPECT_EQ(candidates.GetCandidateMachineTypeID(0, 0), 8);
  EXPECT_EQ(candidates.GetCandidateMachineTypeID(1, 0), 1);
  EXPECT_EQ(candidates.GetCandidateLocation(0, 2).Country, "Canada");
  EXPECT_EQ(candidates.GetStepProcessName(0), candidates.GetCandidateProcessName(0, 1));
  EXPECT_FALSE(candidates.GetStepProcessName(0).empty());
  // Canada has no mill: Toronto's laser goes, India keeps both of its fabricators.
  EXPECT_EQ(RestrictToCompleteCountries(candidates), "");
  std::vector<std::vector<std::int32_t>> fabs;
  for (const auto& group : Chooser().GetGroups()) {
    fabs.emplace_back();
    for (const auto& f : group) fabs.back().push_back(f->GetFabID());
  }
  // Completeness is judged by country, not by fabricator: 9 has a mill but no laser among the
  // candidates, yet it stays because India's fabricator 7 supplies the laser step.
  EXPECT_EQ(fabs, (std::vector<std::vector<std::int32_t>>{{5, 7}, {5, 7, 9}}));
  EXPECT_FALSE(Chooser().ChooseBestPlans(10, nullptr).empty());
}

}  // namespace
