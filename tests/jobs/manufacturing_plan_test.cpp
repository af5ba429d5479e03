// Manufacturing plans and their fabricator points: points from records and legs, names and
// captions, first and last occurrences, primary fabricator and finishers, the check against the
// design, copying, errors, lateness components and the start date of a stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"
#include "experts/expert_error.h"
#include "foundation/dates.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/support/plan_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The points as "<fab>:<records as machine texts>/<legs as from>to>".
std::vector<std::string> Points(const CManufacturingPlan& plan) {
  // Each separator is written in front of every entry but the first, so a point with neither
  // records nor legs still prints as "-1:/". That keeps the expected strings exact about which
  // record or leg sits in which point.
  std::vector<std::string> points;
  for (std::int32_t i = 0; i < plan.GetFabPointsCount(); ++i) {
    CFabricatorPoint* point = plan.GetFabPoint(i);
    std::string text = std::to_string(point->GetFabID()) + ":";
    for (std::int32_t r = 0; r < point->GetSFRsCount(); ++r) text += (r ? "," : "") + point->GetSFR(r)->GetMachineText();
    text += "/";
    for (std::int32_t l = 0; l < point->GetShippingsCount(); ++l)
      text += (l ? "," : "") + std::to_string(point->GetShipping(l)->SourceID) + ">" +
              std::to_string(point->GetShipping(l)->DestinationID);
    points.push_back(text);
  }
  return points;
}

// Adds nothing to PlanTest; the separate class gives these tests a suite name of their own.
class ManufacturingPlan : public PlanTest {};

TEST_F(ManufacturingPlan, PointsFollowRecordsAndLegs) {
  using LegList = std::vector<std::array<std::int32_t, 3>>;
  // In a record text such as "51" the first digit is the fabricator, so "51" and "52" share stop
  // 5. The first two numbers of a leg are its source and destination, where -1 is the maker, -2
  // the customer and -3 the supplier. A leg from maker to customer that no record claims lands in
  // a point of the customer, while a maker record placed last claims it, as the final case shows.
  const struct {
    const char* Name;
    std::vector<AnsiString> Records;
    LegList Legs;
    std::vector<std::string> Points;
  } cases[] = {
      {"empty plan: only the maker", {}, {}, {"-1:/"}},
      {"a fabricator met again is another stop", {"51", "52", "71", "51"}, {}, {"-1:/", "5:51,52/", "7:71/", "5:51/"}},
      {"legs in and out of a stop, the rest to the next stop and the customer",
       {"51", "71"},
       {{5, 7, 1}, {7, -1, 1}, {-1, -2, 1}},
       {"-1:/", "5:51/5>7", "7:71/7>-1", "-2:/-1>-2"}},
      {"a delivery from the supplier and the maker belong to the first stop",
       {"51", "71"},
       {{-3, 5, -2}, {-1, 5, 1}, {5, 7, 1}},
       {"-1:/", "5:51/-3>5,-1>5,5>7", "7:71/"}},
      {"a leg nobody claims makes a stop of its own between the two",
       {"51", "71"},
       {{9, 7, 1}, {7, -1, 1}},
       {"-1:/", "5:51/", "9:/9>7", "7:71/7>-1"}},
      {"legs left after the last record each make a point of their source",
       {"51"},
       {{5, -1, 1}, {-1, -2, 1}, {-2, 8, 1}},
       {"-1:/", "5:51/5>-1", "-2:/-1>-2", "-2:/-2>8"}},
      {"a maker record claims the leg from the hub", {"51", "-1"}, {{5, -1, 1}, {-1, -2, 1}},
       {"-1:/", "5:51/5>-1", "-1:-1/-1>-2"}},
  };
  for (const auto& c : cases) {
    // MakePlan leaves the points unbuilt, so BuildFabricatorPoints has to run before they are
    // read. The maker's opening point comes out in every case, even for the plan without records
    // or legs.
    auto plan = MakePlan(c.Records, c.Legs);
    plan->BuildFabricatorPoints();
    EXPECT_EQ(Points(*plan), c.Points) << c.Name;
    // Rebuilding starts afresh.
    plan->BuildFabricatorPoints();
    EXPECT_EQ(Points(*plan), c.Points) << c.Name;
  }
}

// Neighbouring records of one fabricator share a point, so the four records give the maker at 0,
// fabricator 5 at 1, 7 at 2 and 5 again at 3.
TEST_F(ManufacturingPlan, OccurrencesRealFabsAndNeighbours) {
  auto plan = MakePlan({"51", "52", "71", "51"});
  plan->BuildFabricatorPoints();
  ASSERT_EQ(plan->GetFabPointsCount(), 4);
  const struct {
    bool First, Last;
  } occurrences[] = {{true, true}, {true, false}, {true, true}, {false, true}};
  // Fabricator 5 is met twice, so point 1 is its first occurrence and point 3 its last, while the
  // maker and 7 are both at once.
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(plan->GetFabPoint(i)->IsFirstOccurrence(), occurrences[i].First) << i;
    EXPECT_EQ(plan->GetFabPoint(i)->IsLastOccurrence(), occurrences[i].Last) << i;
  }
  // These two queries look at the position among the real fabricators, not among all points: point
  // 1 counts as the first although the maker stands before it.
  EXPECT_TRUE(plan->GetFabPoint(1)->IsFirstRealFab());
  EXPECT_FALSE(plan->GetFabPoint(1)->IsLastRealFab());
  EXPECT_FALSE(plan->GetFabPoint(3)->IsFirstRealFab());
  EXPECT_TRUE(plan->GetFabPoint(3)->IsLastRealFab());
  // Asking this of the maker's point is a broken precondition and stops with a fatal check instead
  // of answering false. Callers must test IsRealFab() first.
  EXPECT_THAT(FatalText([&] { plan->GetFabPoint(0)->IsFirstRealFab(); }), HasSubstr("IsRealFab()"));
  // Constructing a point with a plan does not enter it in that plan's list. Its index is therefore
  // -1, which is fatal for the position query but gives just a null neighbour below.
  CFabricatorPoint stray(plan.get(), 5);
  EXPECT_THAT(FatalText([&] { stray.IsLastRealFab(); }), HasSubstr("Index != -1"));

  EXPECT_EQ(plan->GetNextFabPoint(plan->GetFabPoint(1)), plan->GetFabPoint(2));
  EXPECT_EQ(plan->GetNextFabPoint(plan->GetFabPoint(3)), nullptr);
  EXPECT_EQ(plan->GetNextFabPoint(&stray), nullptr);
  // With two stops of the same fabricator the search returns the earlier one, point 1 and not
  // point 3.
  EXPECT_EQ(plan->FindFabPoint(5), plan->GetFabPoint(1));
  EXPECT_EQ(plan->FindFabPoint(9), nullptr);
  EXPECT_THAT(FatalText([&] { plan->GetFabPoint(0)->AddSFR(nullptr); }), HasSubstr("_SFR != NULL"));
  EXPECT_THAT(FatalText([&] { plan->GetFabPoint(0)->AddShipping(nullptr); }), HasSubstr("_Shipping != NULL"));
}

TEST_F(ManufacturingPlan, NamesCaptionsAndQuantities) {
  auto plan = MakePlan({"51", "-1"}, {{5, 12, 1}, {12, -1, 1}, {-1, -2, 1}});
  plan->BuildFabricatorPoints();
  EXPECT_EQ(plan->GetFabPoint(0)->GetName(true), "Tessaline");
  // Fabricator 5 is in the table, but without a directory its name is empty: the owner name,
  // whatever the flag.
  EXPECT_NE(plan->FindFabPoint(5)->GetFabricator(), nullptr);
  EXPECT_EQ(plan->FindFabPoint(5)->GetName(false), "Fab 5");
  EXPECT_EQ(plan->FindFabPoint(5)->GetName(true), "Fab 5");
  // Number 12 has no row in the fabricator table, so GetFabricator() is null and the name has to
  // be made from the number alone.
  CFabricatorPoint unknown(plan.get(), 12);
  EXPECT_EQ(unknown.GetFabricator(), nullptr);
  EXPECT_EQ(unknown.GetName(true), "Fab 12");
  EXPECT_EQ(CFabricatorPoint(plan.get(), -2).GetName(true), "customer");

  // The maker's record has no machine: no common quantity.
  CFabricatorPoint* maker = plan->GetFabPoint(plan->GetFabPointsCount() - 1);
  // The maker owns two points here: the opening one, and this last one, which holds the "-1"
  // record. It is taken by index because the search by fabricator would return the opening point.
  ASSERT_EQ(maker->GetFabID(), -1);
  EXPECT_EQ(maker->GetCommonQuantity(), -1);
  EXPECT_EQ(maker->GetTotalCaption(), "(Total for part(s) and tool(s))");
  Job().SetQuantity(25);
  // The quantity was set on the job after the points were built, and the point reports it without
  // a rebuild. A common quantity also changes the caption from a total to a price for each part.
  EXPECT_EQ(plan->FindFabPoint(5)->GetCommonQuantity(), 25);
  EXPECT_EQ(plan->FindFabPoint(5)->GetTotalCaption(), "({pzovoPriceOfEachPart} each)");
  EXPECT_TRUE(plan->FindFabPoint(5)->HasMachineType(8));
  EXPECT_FALSE(plan->FindFabPoint(5)->HasMachineType(1));
  // Leg 0 leaves fabricator 5 and leg 2 leaves the maker. Leg 1 ends at the maker, so it is not
  // the maker's outgoing leg.
  EXPECT_EQ(plan->FindFabPoint(5)->GetOutgoingShipping(), plan->GetShipping(0));
  EXPECT_EQ(maker->GetOutgoingShipping(), plan->GetShipping(2));
  EXPECT_FALSE(plan->FindFabPoint(5)->IsRush());
  // The point asks its records each time, so marking the one record as rush shows at once, with no
  // rebuild.
  static_cast<CSingleFabRecordRT*>(plan->GetSFR(0))->Rush = true;
  EXPECT_TRUE(plan->FindFabPoint(5)->IsRush());
}

TEST_F(ManufacturingPlan, PrimaryFabricatorRealFabsAndFinishers) {
  // Real fabricators are listed once each, in the order they are first met, without the maker:
  // "72", "51", "71" gives 7, 5. The primary one may differ from the first in that list, as the
  // same row shows with 5.
  const struct {
    std::vector<AnsiString> Records;
    std::int32_t Primary;
    std::vector<std::int32_t> RealFabs;
  } cases[] = {
      {{}, 0, {}},
      {{"72", "53"}, 7, {7, 5}},           // tool machines only: the first record's
      {{"72", "51", "71"}, 5, {7, 5}},     // the first plain fabrication machine
      {{"-1", "F7/33", "71"}, 7, {7}},     // the maker counts only while nothing else did
  };
  for (const auto& c : cases) {
    auto plan = MakePlan(c.Records);
    // A plan without records has primary fabricator 0, and IsPrimaryFab(0) is then true, so 0 must
    // not be taken for a real fabricator.
    EXPECT_EQ(plan->GetPrimaryFabID(), c.Primary) << c.Records.size();
    EXPECT_TRUE(plan->IsPrimaryFab(c.Primary));
    // The 99 is there to be removed: GetRealFabIDs replaces what the vector held and does not
    // append to it.
    std::vector<std::int32_t> ids{99};
    plan->GetRealFabIDs(ids);
    EXPECT_EQ(ids, c.RealFabs);
    EXPECT_EQ(plan->HasSeveralRealFabs(), c.RealFabs.size() >= 2);
  }

  // Records of one fabricator are judged together although others stand between them: for 5 these
  // are "51" and twice "F5/31".
  auto plan = MakePlan({"51", "F5/31", "F7/33", "71", "F5/31"});
  EXPECT_FALSE(plan->FabDoesOnlyFinishing(5));  // its own machining comes first
  EXPECT_FALSE(plan->FabDoesOnlyFinishing(9));  // no records
  EXPECT_TRUE(plan->FabHasFinisher(5));
  // The order of the two records makes no difference: one machining record anywhere is enough to
  // deny that fabricator 7 does only finishing.
  auto finishing = MakePlan({"F7/33", "71"});
  EXPECT_FALSE(finishing->FabDoesOnlyFinishing(7));  // finishing followed by machining
  auto only = MakePlan({"51", "F7/33"});
  EXPECT_TRUE(only->FabDoesOnlyFinishing(7));
  EXPECT_FALSE(only->FabHasFinisher(5));
  // One matching fabricator in the list is enough; 9, which has no records here, neither helps nor
  // fails the query.
  EXPECT_TRUE(only->AnyFabHasFinisher({5, 7}));
  EXPECT_FALSE(only->AnyFabHasFinisher({5, 9}));
  EXPECT_EQ(only->FindSFRByMTI(6), only->GetSFR(1));
  EXPECT_EQ(only->FindSFRByMTI(1), nullptr);
  // The maker's "-1" record is left out of the text, and the others keep their order.
  EXPECT_EQ(MakePlan({"51", "-1", "F7/33", "71"})->GetMachineIDsText(), "51, F7/33, 71");
}

TEST_F(ManufacturingPlan, LegQueries) {
  // Legs 1 and 3 both end at the maker, which lets the test see that GetFabShipping() returns the
  // earlier of them.
  auto plan = MakePlan({"51"}, {{-3, 5, -2}, {5, -1, 1}, {-1, -2, 2}, {7, -1, 3}});
  EXPECT_EQ(plan->GetFabShipping(), plan->GetShipping(1));
  EXPECT_EQ(plan->GetZovShipping(), plan->GetShipping(2));
  EXPECT_EQ(plan->FindLastShippingLeg(0), nullptr);  // only the material delivery
  EXPECT_EQ(plan->FindLastShippingLeg(3), plan->GetShipping(3));
  // The start index must be below the number of legs. With four legs, 3 is the last one allowed
  // and 4 stops with a fatal check.
  EXPECT_THAT(FatalText([&] { plan->FindLastShippingLeg(4); }), HasSubstr("StartIndex < ShippingsCount"));
  EXPECT_THAT(FatalText([&] { plan->GetShipping(4); }), HasSubstr("_Index >= 0 && _Index < FShippingsList->Count"));
  EXPECT_EQ(MakePlan({"51"})->GetFabShipping(), nullptr);
  // Direction matters: a leg from the customer back to the maker is not taken for the delivery
  // from maker to customer.
  EXPECT_EQ(MakePlan({"51"}, {{-2, -1, 1}})->GetZovShipping(), nullptr);

  // This plan has no records while the other has one, and they still compare equal, because only
  // the legs are compared. A single different MethodID or a shorter list makes them differ.
  auto same = MakePlan({}, {{-3, 5, -2}, {5, -1, 1}, {-1, -2, 2}, {7, -1, 3}});
  EXPECT_TRUE(plan->HasSameShippings(*same));
  same->GetShipping(2)->MethodID = 4;
  EXPECT_FALSE(plan->HasSameShippings(*same));
  EXPECT_FALSE(plan->HasSameShippings(*MakePlan({}, {{-3, 5, -2}})));
}

TEST_F(ManufacturingPlan, AssignCopiesRecordsLegsAndFiguresButNotErrors) {
  auto source = MakePlan({"51", "71"}, {{5, 7, 1}, {7, -1, 2}, {-1, -2, 3}});
  static_cast<CSingleFabRecordRT*>(source->GetSFR(1))->Rush = true;
  source->OrderCost.GrandTotal = 812.5;
  source->OrderCost.DeliveryTime = 9;
  source->DeliveryDays = 8;
  source->GetShipping(1)->MaterialWeight = 3.5;
  TExpertError error;
  error.Error = true;
  source->SetExpertError(&error);

  CManufacturingPlan copy(&Records());
  // A record is put in beforehand to show that Assign replaces the contents: the copy ends with
  // the source's 2 records, not 3.
  copy.AddSFR(Record("52"));
  copy.Assign(*source);
  EXPECT_THAT(Records().GetSFRsCount(), ::testing::Gt(0));
  ASSERT_EQ(copy.GetSFRsCount(), 2);
  EXPECT_NE(copy.GetSFR(0), source->GetSFR(0));  // its own copies
  EXPECT_TRUE(copy.GetSFR(0)->IsSameAs(source->GetSFR(0)));
  EXPECT_TRUE(copy.GetSFR(1)->IsRush());
  EXPECT_TRUE(copy.HasSameShippings(*source));
  EXPECT_NE(copy.GetShipping(1), source->GetShipping(1));
  EXPECT_DOUBLE_EQ(copy.GetShipping(1)->MaterialWeight, 3.5);
  EXPECT_DOUBLE_EQ(copy.OrderCost.GrandTotal, 812.5);
  EXPECT_EQ(copy.OrderCost.DeliveryTime, 9);
  EXPECT_EQ(copy.DeliveryDays, 8);
  // The source never had its points built, so Assign builds them from the copied records and legs:
  // the maker, 5, 7 and one customer point for the last leg.
  EXPECT_EQ(copy.GetFabPointsCount(), 4);  // built
  EXPECT_EQ(copy.GetExpertError(), nullptr);
  EXPECT_FALSE(copy.HasErrors());

  // From itself: nothing is lost.
  copy.Assign(copy);
  // The target is also the source here, so emptying it before copying would lose all records and
  // legs.
  EXPECT_EQ(copy.GetSFRsCount(), 2);
  EXPECT_EQ(copy.GetShippingsCount(), 3);
  EXPECT_DOUBLE_EQ(copy.OrderCost.GrandTotal, 812.5);

  // Clear drops records and legs, keeps the figures.
  copy.Clear();
  EXPECT_EQ(copy.GetSFRsCount(), 0);
  EXPECT_EQ(copy.GetShippingsCount(), 0);
  EXPECT_EQ(copy.GetFabPointsCount(), 0);
  EXPECT_DOUBLE_EQ(copy.OrderCost.GrandTotal, 812.5);
}

TEST_F(ManufacturingPlan, ErrorsOfThePlanOverrideThoseOfItsRecords) {
  auto plan = MakePlan({"51", "71"});
  EXPECT_FALSE(plan->HasErrors());
  // A message may be read only while HasErrors() is true; asking a plan without an error is fatal.
  EXPECT_THAT(FatalText([&] { plan->GetErrorMessage(); }), HasSubstr("Error"));
  plan->GetSFR(1)->ExpertError->Error = true;
  plan->GetSFR(1)->ExpertError->FMessage = "Too thick\nfor this laser";
  EXPECT_TRUE(plan->HasErrors());
  EXPECT_EQ(plan->GetErrorMessage(), "Too thick\nfor this laser");
  // The single-line form turns the line break into a space, while GetErrorMessage() keeps it.
  EXPECT_EQ(plan->GetErrorSingleLineMessage(), "Too thick for this laser");

  TExpertError own;
  // Once set, the plan's own error object hides those of the records, even when it says there is
  // no error. The failing record 1 is still there but no longer counts.
  own.Error = false;
  plan->SetExpertError(&own);
  EXPECT_FALSE(plan->HasErrors());  // the plan's own error alone decides
  own.Error = true;
  own.FMessage = "No fabricator\ncan bend it";
  plan->SetExpertError(&own);
  EXPECT_EQ(plan->GetErrorSingleLineMessage(), "No fabricator can bend it");
  own.FMessage = "changed";
  EXPECT_EQ(plan->GetErrorMessage(), "No fabricator\ncan bend it");  // a copy was kept

  // A plan that cannot be made prices to nothing.
  plan->OrderCost.GrandTotal = 5.0;
  // Pricing a plan in error still writes the total: the 5.0 set above becomes 0, so no stale
  // amount survives.
  plan->CalculateOrderCost();
  EXPECT_DOUBLE_EQ(plan->OrderCost.GrandTotal, 0.0);
}

TEST_F(ManufacturingPlan, CheckAgainstTheDesign) {
  UseMachines({mtLaserCutter, mtMill});
  // The design uses laser and mill, which "51" and "52" represent. The second row covers both but
  // brings an anodizing record the design lacks. The last row has only the maker's record, which
  // represents no machine, so the laser, first in the design, is reported.
  const struct {
    std::vector<AnsiString> Records;
    bool Valid;
    std::string Message;
  } cases[] = {
      {{"51", "52"}, true, ""},
      {{"71", "-1", "52", "F5/31"}, false, "Manufacturing process \"Anodize\" is not presented in the design"},
      {{"52"}, false, "Fab representing " + Laser().GetName() + " not found"},
      {{"-1"}, false, "Fab representing " + Laser().GetName() + " not found"},
  };
  for (const auto& c : cases) {
    auto plan = MakePlan(c.Records);
    AnsiString message;
    // The message is written only for a failure; for the valid row it stays empty. IsValid() must
    // agree with the check in each row.
    EXPECT_EQ(plan->CheckAgainstDesign(message), c.Valid) << c.Message;
    EXPECT_EQ(message, c.Message);
    EXPECT_EQ(plan->IsValid(), c.Valid);
  }
  // Only the first unrepresented process is named.
  UseMachines({mtMill, mtLaserCutter});
  AnsiString message;
  // The machines are now given with the mill first, and a plan without records misses both, so the
  // name reported follows the order of the design.
  EXPECT_FALSE(MakePlan({})->CheckAgainstDesign(message));
  EXPECT_EQ(message, "Fab representing " + Machine(mtMill).GetName() + " not found");

  // With every process represented, the last record whose process the design lost is named.
  UseMachines({mtLaserCutter});
  // Finishing processes 31 and 33 now belong to the design, so the two finishing records below
  // pass. "52" and "53" are the ones without a counterpart, and the message comes from "53".
  Part().GetProcesses().AddFinishingProcess(31);
  Part().GetProcesses().AddFinishingProcess(33);
  auto plan = MakePlan({"51", "F5/31", "F7/33", "52", "53"});
  EXPECT_FALSE(plan->CheckAgainstDesign(message));
  EXPECT_EQ(message, "Manufacturing process \"" + Record("53")->FindManufacturingProcess()->Name + "\" is not presented in the design");
  EXPECT_THAT(FatalText([&] { plan->AssertValid(); }), HasSubstr("bValid"));
}

TEST_F(ManufacturingPlan, PointsArePricedThroughTheirCalculatorsOnlyWhenRealOrTheMaker) {
  // The last two legs are claimed by no record, so each makes a customer point. Such points have
  // no calculator, yet they must still end up marked as priced, at 0.
  auto plan = MakePlan({"51", "71"}, {{5, 7, 1}, {7, -1, 1}, {-1, -2, 1}, {-2, -3, 1}});
  // No explicit build precedes this call: CalculateOrderCost makes the points itself before
  // pricing them.
  plan->CalculateOrderCost();
  EXPECT_EQ(Points(*plan), (std::vector<std::string>{"-1:/", "5:51/5>7", "7:71/7>-1", "-2:/-1>-2", "-2:/-2>-3"}));
  const double prices[] = {10.0, 500.0, 700.0, 0.0, 0.0};
  for (std::int32_t i = 0; i < plan->GetFabPointsCount(); ++i) {
    CFabricatorPoint* point = plan->GetFabPoint(i);
    EXPECT_TRUE(point->IsPriced()) << i;
    EXPECT_DOUBLE_EQ(point->GetPrice(), prices[i]) << i;
    EXPECT_EQ(point->GetPriceCalculator() != nullptr, point->IsRealFab() || point->IsTessaline()) << i;
  }
  // The real fabricators' amount is what the legs count as goods.
  EXPECT_DOUBLE_EQ(plan->GetRealFabsAmount(), 1200.0);
  // 500 for fabricator 5 and 700 for 7 make 1200; the maker's own 10 is left out of the goods
  // value.
  EXPECT_DOUBLE_EQ(plan->GetGoodsValue(), 1200.0);
  // Pricing again recalculates.
  plan->GetFabPoint(1)->CalculatePrice();
  // The first calculation came from CalculateOrderCost and the second from the direct call, so a
  // point already marked as priced is not skipped.
  EXPECT_EQ(static_cast<PlainFabCalculator*>(plan->GetFabPoint(1)->GetPriceCalculator())->Calculations, 2);
}

TEST_F(ManufacturingPlan, LatenessComponentsOfTheMachines) {
  // 51: 2.5 days, 52: 0, 71: -1.5, 72: 1e-11 (too small), the maker: no machine row.
  auto plan = MakePlan({"51", "52", "71", "72", "-1", "51"});
  plan->BuildFabricatorPoints();
  CDeliveryTimeCalculator calculator;
  // This entry must be gone afterwards: it is missing from the expected captions, so the
  // calculator is emptied before the plan's components go in.
  calculator.NewTimeComponent()->Caption = "left over";
  plan->AddDeliveryTimeComponents(&calculator);
  std::vector<std::string> captions;
  std::vector<double> days;
  for (std::int32_t i = 0; i < calculator.GetTimeComponentsCount(); ++i) {
    const TTimeComponent& c = calculator.GetTimeComponent(i);
    captions.push_back(c.Caption);
    days.push_back(c.Days);
    if (c.Caption.rfind("Usual ", 0) == 0) {
      EXPECT_EQ(c.Kind, 2);
      EXPECT_EQ(c.Id, -1);
      EXPECT_EQ(c.FabID, -1);
    }
  }
  const std::string lateness = "Usual " + Laser().GetName() + " lateness";
  // The points' own components first (maker, 5, 7, maker, 5), then one per late record.
  EXPECT_THAT(captions, ElementsAre("Work at -1", "Work at 5", "Work at 7", "Work at -1", "Work at 5", lateness,
                                    lateness, lateness));
  // Of six records three give lateness: 2.5 for each "51" and -1.5 for "71", as a negative value
  // counts too. The 0 of "52", the 1e-11 of "72" and the maker's record give none. With the five
  // points that makes 8 components.
  EXPECT_THAT(days, ElementsAre(1, 1, 2, 1, 1, 2.5, -1.5, 2.5));
  EXPECT_THAT(FatalText([&] { plan->AddDeliveryTimeComponents(nullptr); }), HasSubstr("_DeliveryTimeCalculator != NULL"));

  // The job's own calculator receives the same set: 5 point components and 3 for lateness.
  plan->FillJobDeliveryTimeCalculator();
  EXPECT_EQ(JobDelivery->GetTimeComponentsCount(), 8);
}

TEST_F(ManufacturingPlan, AStopStartsAfterTheBusinessDaysOfTheStopsBefore) {
  // A stop's own working days do not delay its own start; only the points before it count. For
  // point 3 these are 1 + 1 + 2 = 4 days.
  auto plan = MakePlan({"51", "71", "51"});
  plan->BuildFabricatorPoints();  // -1 (1 day), 5 (1), 7 (2), 5 (1)
  const TDateTime friday = EncodeDate(2026, 12, 11);
  const TDateTime saturday = EncodeDate(2026, 12, 12);
  const struct {
    TDateTime Today;
    std::int32_t Point;
    TDateTime Start;
  } cases[] = {
      {friday, 0, friday},                          // nothing before the maker
      {friday, 1, EncodeDate(2026, 12, 14)},        // one day: Monday
      {friday, 3, EncodeDate(2026, 12, 17)},        // four days: Thursday
      {saturday, 0, EncodeDate(2026, 12, 14)},      // a weekend start moves to Monday
      {saturday, 2, EncodeDate(2026, 12, 16)},
  };
  // From Saturday the count begins on Monday the 14th, and the two days of the maker and the first
  // stop lead to Wednesday the 16th. From Friday, four days pass over the weekend and reach
  // Thursday the 17th.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(plan->GetPointStartDate(plan->GetFabPoint(c.Point), c.Today), c.Start) << c.Point;
  // A point of no plan counts every point: five days.
  CFabricatorPoint stray(plan.get(), 5);
  // The search for the stray point never meets it, so all the days are added: 1 + 1 + 2 + 1 = 5
  // business days from Friday the 11th is Friday the 18th.
  EXPECT_DOUBLE_EQ(plan->GetPointStartDate(&stray, friday), EncodeDate(2026, 12, 18));
}

TEST_F(ManufacturingPlan, BindingAndThePriceCacheOfTheRecords) {
  auto plan = MakePlan({"-1", "51", "F7/33"});
  // The laser wants to be unbound after use, the finisher stays bound, the maker has no machine.
  EXPECT_TRUE(plan->BindSFRs(true));
  EXPECT_EQ(Laser().GetSFR(), plan->GetSFR(1));
  EXPECT_EQ(Finisher().GetSFR(), plan->GetSFR(2));
  // The result tells whether this call bound anything new, not whether the records are bound, so a
  // repeated call returns false.
  EXPECT_FALSE(plan->BindSFRs(true));  // already bound: nothing new
  EXPECT_FALSE(plan->BindSFRs(false));
  EXPECT_EQ(Laser().GetSFR(), nullptr);

  EXPECT_DOUBLE_EQ(plan->GetSFR(1)->GetPrice(), 51.0);
  EXPECT_DOUBLE_EQ(plan->GetSFR(1)->GetPrice(), 51.0);
  EXPECT_EQ(Laser().Calculations, 1);  // kept
  // Clearing the priced mark makes the next GetPrice() calculate again; without it the kept 51.0
  // would be returned and the count would stay at 1.
  plan->SetSFRsPriced(false);
  plan->GetSFR(1)->GetPrice();
  EXPECT_EQ(Laser().Calculations, 2);
  plan->SetSFRsPriced(true);
  // The mark is set on every kind of record, including the maker's, which has no machine to price
  // it.
  EXPECT_TRUE(plan->GetSFR(0)->Priced);
}

}  // namespace
