/*
 * Checks the cost record of a priced step and the two lists that hold priced and timed components.
 * A record keeps its job, part, first-part and subsequent-part shares beside one quantity and one
 * rate, and its totals follow from these on reading. The managers store components, add them up
 * and copy them. Order matters: the rate goes in before the hours, and the first component with
 * parts fixes the quantity of a sum. Broken rules surface as fatal checks, whose text is compared
 * by its beginning.
 */
#include "pricing/cost_components.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"
#include "foundation/display_settings_guard.h"
#include "pricing/pricing_log.h"

using ::testing::StartsWith;

namespace {

const std::string kSource = "src/pricing/cost_components.cpp";

// Rate 10: job 2 h ($20), each part 0.5 h ($5), first part 0.1 h ($1), each later part $3.
TMfgCost MixedRecord(std::int32_t quantity) {
  // The rate must be set first: SetRate is refused once the record's total is not zero, and the
  // hours below are turned into money at this rate.
  TMfgCost cost(quantity);
  cost.SetRate(10.0);
  cost.SetJobTime(2.0);
  cost.SetPartTime(0.5);
  cost.SetFirstPartTime(0.1);
  cost.SetSubsequentPartCost(3.0);
  return cost;
}

// The money arithmetic must not depend on the user's locale, and the log writes it with ".".
class MfgCostInLocale : public ::testing::TestWithParam<const char*> {
  ScopedProcessLocale locale_{GetParam()};
};

// Five parts give 20 + 5 * 5 = 45 in money and 2 + 5 * 0.5 = 4.5 in hours; the time per part
// leaves the job's 2 hours out.
TEST_P(MfgCostInLocale, JobAndPartSharesTotalForTheQuantity) {
  TMfgCost cost(5);
  cost.SetRate(10.0);
  cost.SetJobTime(2.0);
  cost.SetPartTime(0.5);
  EXPECT_EQ(cost.GetJobCost(), 20.0);
  EXPECT_EQ(cost.GetPartCost(), 5.0);
  EXPECT_EQ(cost.GetTotal(), 45.0);
  EXPECT_EQ(cost.GetTotalTime(), 4.5);
  EXPECT_EQ(cost.GetTimePerPart(), 0.5);
  EXPECT_EQ(PricingLogMoney(cost.GetTotal()), "$45.00");
}

// Names within a suite must differ and hold no punctuation, so the locale name is mapped to a
// plain word. Two locales mapped to the same word would clash.
INSTANTIATE_TEST_SUITE_P(Locales, MfgCostInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param)[0] == 'C' ? "C" : "German"; });

TEST(MfgCost, FirstAndSubsequentSharesFollowTheQuantity) {
  struct Case {
    std::int32_t quantity;
    double total, withoutJob, totalTime, timePerPart;
  } cases[] = {
      // Nothing at all for no parts, the job share included.
      {0, 0.0, 0.0, 0.0, 0.0},
      {-3, 0.0, 0.0, 0.0, 0.0},
      // One part: no subsequent share.
      {1, 26.0, 6.0, 2.6, 0.6},
      // Two parts: the subsequent share once.
      {2, 34.0, 14.0, 3.1, 0.55},
      {5, 58.0, 38.0, 4.6, 0.52},
  };
  // For n parts, n >= 1, the total is 20 + 5n + 1 + 3(n - 1), so 5 parts cost 20 + 25 + 1 + 12 =
  // 58.
  for (const Case& c : cases) {
    const TMfgCost cost = MixedRecord(c.quantity);
    EXPECT_DOUBLE_EQ(cost.GetTotal(), c.total) << c.quantity;
    EXPECT_DOUBLE_EQ(cost.GetCostWithoutJob(), c.withoutJob) << c.quantity;
    EXPECT_DOUBLE_EQ(cost.GetTotalTime(), c.totalTime) << c.quantity;
    // The first part's extra time is spread over the quantity, the job time is not: (5 * 0.5 +
    // 0.1) / 5 = 0.52. No parts give 0, not a division by zero.
    EXPECT_DOUBLE_EQ(cost.GetTimePerPart(), c.timePerPart) << c.quantity;
  }
}

TEST(MfgCost, ChangingTheQuantityKeepsTheShares) {
  TMfgCost cost = MixedRecord(1);
  cost.SetQuantity(2);
  EXPECT_DOUBLE_EQ(cost.GetTotal(), 34.0);
  cost.SetQuantity(0);
  EXPECT_EQ(cost.GetTotal(), 0.0);
  EXPECT_EQ(cost.GetJobCost(), 20.0);
}

TEST(MfgCost, ScaledJobTimeIsATenthOfTheJobTime) {
  TMfgCost cost(1);
  cost.SetRate(10.0);
  cost.SetJobTime(2.0);
  EXPECT_DOUBLE_EQ(cost.GetScaledJobTime(), 0.2);
  // Read, add a tenth of an hour, write back: one more hour of job time, at the rate.
  cost.SetScaledJobTime(cost.GetScaledJobTime() + 1.0 * 0.1);
  // Writing 0.2 + 0.1 = 0.3 scaled hours stores 3.0 hours and prices them again at 10 an hour.
  EXPECT_DOUBLE_EQ(cost.GetJobTime(), 3.0);
  EXPECT_DOUBLE_EQ(cost.GetJobCost(), 30.0);
}

// Money setters record no hours even though a rate is set, so nothing is derived backwards from
// cost to time. The total is 7 + 3 * 2 + 1 = 14.
TEST(MfgCost, DirectCostsCarryNoTime) {
  TMfgCost cost(3);
  cost.SetRate(50.0);
  cost.SetJobCost(7.0);
  cost.SetPartCost(2.0);
  cost.SetFirstPartCost(1.0);
  EXPECT_EQ(cost.GetTotal(), 14.0);
  EXPECT_EQ(cost.GetTotalTime(), 0.0);
}

TEST(MfgCost, RateOnlyWhileTheRecordCostsNothing) {
  TMfgCost cost(5);
  cost.SetRate(10.0);
  cost.SetJobTime(2.0);
  // Two hours at 10 already cost 20, so the new rate is refused; the old one staying in place
  // shows that the check comes before the assignment.
  EXPECT_THAT(FatalText([&] { cost.SetRate(20.0); }), StartsWith(FatalPrefix("TotalCost == 0.0", kSource)));
  EXPECT_EQ(cost.GetRate(), 10.0);

  // A record of no parts totals 0 whatever it holds, so its rate may still change.
  TMfgCost none(0);
  none.SetJobCost(5.0);
  EXPECT_EQ(FatalText([&] { none.SetRate(20.0); }), "");
  EXPECT_EQ(none.GetRate(), 20.0);
}

TEST(MfgCost, QuantityOfAClearedRecordIsFatal) {
  // What a lookup of an absent component gives has quantity 0 and takes a quantity.
  CPriceComponentsManager empty;
  TMfgCost absent = empty.GetComponentCost(42);
  EXPECT_EQ(absent.GetQuantity(), 0);
  absent.SetQuantity(4);
  EXPECT_EQ(absent.GetQuantity(), 4);

  // A record built without a quantity holds -1, which differs from 0: it marks a cleared record,
  // and SetQuantity refuses to bring that back into use.
  TMfgCost cleared;
  EXPECT_EQ(cleared.GetQuantity(), -1);
  EXPECT_THAT(FatalText([&] { cleared.SetQuantity(4); }), StartsWith(FatalPrefix("FQuantity != -1", kSource)));
  TMfgCost reset = MixedRecord(5);
  reset.Clear();
  EXPECT_EQ(reset.GetQuantity(), -1);
  EXPECT_EQ(reset.GetJobTime(), 0.0);
  EXPECT_EQ(reset.GetRate(), 0.0);
}

TEST(MfgCost, SumKeepsOneQuantityAndTheLeftRate) {
  const TMfgCost five = MixedRecord(5);
  // A left operand of 0 parts takes over the right one's quantity, which suits the start of a
  // running sum. The rate stays the left one's, here 0.
  TMfgCost sum = TMfgCost(0) + five;
  EXPECT_EQ(sum.GetQuantity(), 5);
  EXPECT_EQ(sum.GetRate(), 0.0);
  EXPECT_DOUBLE_EQ(sum.GetTotal(), five.GetTotal());

  // Adding merges the shares of two operations on the same 5 parts, it does not add parts: job
  // time 2 + 2 = 4, later parts 3 + 3 = 6, total 2 * 58 = 116.
  sum = five + five;
  EXPECT_EQ(sum.GetQuantity(), 5);
  EXPECT_EQ(sum.GetRate(), 10.0);
  EXPECT_DOUBLE_EQ(sum.GetJobTime(), 4.0);
  EXPECT_DOUBLE_EQ(sum.GetSubsequentPartCost(), 6.0);
  EXPECT_DOUBLE_EQ(sum.GetTotal(), 2 * five.GetTotal());

  // The rule is one-sided: 0 parts on the right are refused when the left already has 5.
  EXPECT_THAT(FatalText([&] { (void)(five + TMfgCost(0)); }),
              StartsWith(FatalPrefix("MC_Result.FQuantity == _MfgCost.Quantity", kSource)));
  EXPECT_THAT(FatalText([&] { (void)(five + MixedRecord(4)); }),
              StartsWith(FatalPrefix("MC_Result.FQuantity == _MfgCost.Quantity", kSource)));
}

TEST(PriceComponents, SettingAnIdAgainMovesItToTheEnd) {
  CPriceComponentsManager manager;
  manager.SetComponent(7, MixedRecord(1))->Caption = "first";
  TPriceComponent* setup = manager.SetComponent(3, MixedRecord(1));
  setup->Caption = "Drawing, Programming, Planning - 2 hrs";
  setup->CalcTime = 0.25;
  // Setting an id that exists gives a component with a blank caption and zero CalcTime, so values
  // written to the earlier one have to be written again.
  TPriceComponent* again = manager.SetComponent(7, MixedRecord(2));
  EXPECT_EQ(again->Caption, "");
  EXPECT_EQ(again->CalcTime, 0.0);

  ASSERT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.GetComponentByIndex(0)->Id, 3);
  EXPECT_EQ(manager.GetComponentByIndex(1), again);
  EXPECT_EQ(manager.GetComponent(7), again);
  EXPECT_EQ(manager.GetComponentCost(7).GetQuantity(), 2);
  EXPECT_EQ(manager.GetComponent(8), nullptr);
  // GetTotal adds the money of each component at its own quantity, so 1 and 2 parts may mix here;
  // GetSum refuses such a mix.
  EXPECT_DOUBLE_EQ(manager.GetTotal(), 26.0 + 34.0);

  manager.DeleteComponent(3);
  manager.DeleteComponent(99);  // absent: nothing
  ASSERT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.GetComponentByIndex(0), again);
  manager.Clear();
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(manager.GetTotal(), 0.0);
}

TEST(PriceComponents, SumOfComponentsSharesOneQuantity) {
  CPriceComponentsManager manager;
  TMfgCost sum = manager.GetSum();
  EXPECT_EQ(sum.GetQuantity(), 0);
  EXPECT_EQ(sum.GetJobTime(), 0.0);
  EXPECT_EQ(sum.GetTotal(), 0.0);

  // A component of no parts first: the next one fixes the quantity.
  TMfgCost surcharge(0);
  // On its own this record totals 0, having no parts, yet its job share counts once the sum has a
  // quantity: 58 + 4 = 62.
  surcharge.SetJobCost(4.0);
  manager.SetComponent(7, surcharge);
  manager.SetComponent(5, MixedRecord(5));
  sum = manager.GetSum();
  EXPECT_EQ(sum.GetQuantity(), 5);
  EXPECT_DOUBLE_EQ(sum.GetJobCost(), 24.0);
  EXPECT_DOUBLE_EQ(sum.GetTotal(), 62.0);

  // Setting 7 again puts it after 5: 5 then 0 parts is a mix of quantities.
  manager.SetComponent(7, surcharge);
  EXPECT_THAT(FatalText([&] { (void)manager.GetSum(); }),
              StartsWith(FatalPrefix("MC_Result.FQuantity == _MfgCost.Quantity", kSource)));
}

TEST(PriceComponents, IndexOutsideTheListIsFatal) {
  CPriceComponentsManager prices;
  CTimeComponentsManager times;
  prices.SetComponent(5, TMfgCost(1));
  times.AddComponent(TTimeComponent());
  const std::string prefix = FatalPrefix("_Index >= 0 && _Index < FComponentsList->Count", kSource);
  for (std::int32_t index : {-1, 1}) {
    EXPECT_THAT(FatalText([&] { prices.GetComponentByIndex(index); }), StartsWith(prefix)) << index;
    EXPECT_THAT(FatalText([&] { times.GetComponentByIndex(index); }), StartsWith(prefix)) << index;
  }
}

TEST(PriceComponents, AssignCopiesEveryComponentInOrder) {
  CPriceComponentsManager source;
  TPriceComponent* c = source.SetComponent(8, MixedRecord(2));
  c->Caption = "Fabricator profit - 10% of $34.00";
  c->CalcTime = 1e-6;
  source.SetComponent(3, MixedRecord(2))->Caption = "setup";

  CPriceComponentsManager copy;
  // The extra entry shows that Assign replaces the old content instead of adding to it.
  copy.SetComponent(99, TMfgCost(1));
  copy.Assign(source);
  ASSERT_EQ(copy.GetCount(), 2);
  const TPriceComponent* first = copy.GetComponentByIndex(0);
  EXPECT_NE(first, source.GetComponentByIndex(0));
  EXPECT_EQ(first->Id, 8);
  EXPECT_EQ(first->Caption, "Fabricator profit - 10% of $34.00");
  EXPECT_EQ(first->CalcTime, 1e-6);
  EXPECT_DOUBLE_EQ(first->Cost.GetTotal(), 34.0);
  EXPECT_EQ(copy.GetComponentByIndex(1)->Caption, "setup");
  EXPECT_EQ(copy.GetComponent(99), nullptr);
}

TEST(TimeComponents, NewComponentDefaults) {
  const TTimeComponent t;
  EXPECT_EQ(t.Id, -1);
  EXPECT_EQ(t.Days, 0.0);
  EXPECT_EQ(t.Tag, 0);
  EXPECT_EQ(t.Kind, 2);
  EXPECT_EQ(t.Flag, 1);
  EXPECT_TRUE(t.Caption.empty() && t.Letter.empty() && t.Status.empty() && t.MachineText.empty());
}

TEST(TimeComponents, LongestDaysOfALetter) {
  CTimeComponentsManager manager;
  EXPECT_EQ(manager.GetMaxDays("A"), 0.0);
  for (auto [letter, days] : {std::pair{"A", 0.5}, {"A", 1.2}, {"", 3.0}, {"B", -2.0}}) {
    TTimeComponent t;
    t.Letter = letter;
    t.Days = days;
    manager.AddComponent(t);
  }
  // The result does not go below 0, so a letter with only negative days and an unknown letter give
  // the same answer.
  EXPECT_EQ(manager.GetMaxDays("A"), 1.2);
  EXPECT_EQ(manager.GetMaxDays(""), 3.0);
  EXPECT_EQ(manager.GetMaxDays("B"), 0.0);  // none positive
  EXPECT_EQ(manager.GetMaxDays("a"), 0.0);  // letters are compared exactly
  EXPECT_EQ(manager.GetMaxDays("C"), 0.0);
}

TEST(TimeComponents, AddAndAssignCopyAllFields) {
  TTimeComponent t;
  t.Id = -1;
  t.Caption = "Availability";
  t.Days = 2.5;
  t.Status = "AV";
  t.MachineText = "F3-2";
  t.FabID = 3;
  t.Tag = 9;
  t.Letter = "A";
  t.Kind = 4;
  t.Flag = 0;
  t.AssignedLetter = "C";
  t.HasAggregate = 1;
  t.Aggregated = 7.25;

  CTimeComponentsManager manager;
  manager.AddComponent(t);
  manager.AddComponent(t);  // ids may repeat
  // A change after adding shows that the manager holds copies: both entries keep the old caption.
  t.Caption = "changed after adding";

  CTimeComponentsManager copy;
  copy.Assign(manager);
  ASSERT_EQ(copy.GetCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    const TTimeComponent& c = *copy.GetComponentByIndex(i);
    EXPECT_EQ(c.Caption, "Availability");
    EXPECT_EQ(c.Days, 2.5);
    EXPECT_EQ(c.Status, "AV");
    EXPECT_EQ(c.MachineText, "F3-2");
    EXPECT_EQ(c.FabID, 3);
    EXPECT_EQ(c.Tag, 9);
    EXPECT_EQ(c.Letter, "A");
    EXPECT_EQ(c.Kind, 4);
    EXPECT_EQ(c.Flag, 0);
    EXPECT_EQ(c.AssignedLetter, "C");
    EXPECT_EQ(c.HasAggregate, 1);
    EXPECT_EQ(c.Aggregated, 7.25);
  }
  EXPECT_NE(copy.GetComponentByIndex(0), manager.GetComponentByIndex(0));
  copy.Clear();
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(manager.GetCount(), 2);
}

}  // namespace
