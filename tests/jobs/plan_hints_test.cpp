// The plan's cost-saving hints: packing legs charged by size (with the bends' nesting ratio and
// the flat-parts advice once), steel shipped by carriers of type 2, small parts wrapped one by
// one, mating parts of dear bent parts, and none on a plan with errors.
#include <gtest/gtest.h>

#include "experts/expert_error.h"
#include "foundation/units.h"
#include "jobs/plan_hints.h"
#include "jobs/support/search_fixture.h"
#include "pricing/named_constants.h"

namespace {

using namespace works_test;

// The defaults, MayHave true and TestFits false, are the one pair that lets the mating parts hint
// through, so in the other tests the bender does not hold it back.
class PlainBender : public IMatingPartsBender {
public:
  bool MayHaveMatingParts() override { return MayHave; }
  bool TestFitsMatingParts() override { return TestFits; }
  bool MayHave = true;
  bool TestFits = false;
};

// The sample price file's fabricators, materials and shipping.
class Hints : public RecordsTest {
protected:
  Hints() {
    store_.FReadOnly = true;
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &store_);
    Fabricators = fabricators_.get();
    PriceFile = &store_;  // the job's shipping reads the sample's methods
    CreateMaterialTables(store_);
    TPlanHintSources sources;
    // The sources read the fixture's members when they are called, so a test can change
    // PartObjects or Bender right up to BuildHints.
    sources.PartShippedObjects = [this](CJob&) { return PartObjects; };
    sources.Bender = [this](CJob&) -> IMatingPartsBender* { return &Bender; };
    previous_ = SetPlanHintSources(std::move(sources));
  }
  ~Hints() override {
    // The sources set in the constructor point into this fixture, so the earlier ones must be back
    // before its members are destroyed.
    SetPlanHintSources(std::move(previous_));
    DestroyWorks();
    FreeMaterialTables();
  }

  // Tests call this again inside their loops, so each call sets the machines, the sheet flag and
  // the quantity anew.
  void Use(const std::vector<std::uint8_t>& machines, std::int32_t quantity) {
    UseMachines(machines);
    Laser().Sheet = true;
    Job().SetQuantity(quantity);
  }
  std::unique_ptr<CManufacturingPlan> Plan() { return std::make_unique<CManufacturingPlan>(&Records()); }
  // A leg whose carrier charged its size when asked, in a box of the volume (mm³), carrying
  // one object of the material volume (mm³).
  static CShipping& Leg(CManufacturingPlan& plan, std::int32_t from, std::int32_t to, std::int32_t method,
                        bool bySize = false, double boxMm3 = 0.0, double materialMm3 = 0.0) {
    CShipping& leg = *plan.AddShipping();
    leg.SourceID = from;
    leg.DestinationID = to;
    leg.MethodID = method;
    leg.ShCosts.DimensionalWeightApplied = bySize;
    // 1728 cubic inches are 12 x 12 x 12, one cubic foot, so the box is stored in cubic feet:
    // about 28,316,847 mm³ becomes 1.
    leg.ShCosts.PackageVolume = boxMm3 / CubicInchToCubicMm(1728.0);
    TShippedObjectInfo object;
    object.Count = 1;
    object.Volume = materialMm3;
    leg.PartObjects = {object};
    return leg;
  }
  static std::vector<AnsiString> Texts(const CManufacturingPlan& plan) {
    std::vector<AnsiString> texts;
    for (int i = 0; i < plan.GetMessages()->GetCount(); ++i) {
      // Hints travel as entries with the error flag set, although the plan itself has no error;
      // this is checked for each text collected.
      EXPECT_TRUE(plan.GetMessages()->GetItem(i)->Error);
      texts.push_back(plan.GetMessages()->GetItem(i)->FMessage);
    }
    return texts;
  }

  TShippedObjects PartObjects;
  PlainBender Bender;

private:
  // Members are destroyed in reverse order, so the store must stay declared before the fabricators
  // manager that is given a pointer to it.
  TCryptIniFile store_{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
  std::unique_ptr<CFabricatorsManager> fabricators_;
  TPlanHintSources previous_;
};

// The second leg is not charged by size and adds nothing. The other three each give a packing
// hint, and the flat-parts advice follows the first of them.
TEST_F(Hints, EveryLegChargedBySizeAndTheFlatPartsAdviceOnce) {
  Use({mtLaserCutter}, 2);
  auto plan = Plan();
  Leg(*plan, 5, 6, 1, true);
  Leg(*plan, 6, 5, 1, false);
  Leg(*plan, 5, -1, 1, true);
  Leg(*plan, -1, -2, 1, true);
  plan->BuildHints();
  EXPECT_EQ(Texts(*plan), (std::vector<AnsiString>{kPackingHintText, kFlatPartsHintText, kPackingHintText,
                                                    kPackingHintText}));

  Job().SetQuantity(0);
  auto none = Plan();
  Leg(*none, 5, -2, 1, true);
  none->BuildHints();
  EXPECT_TRUE(Texts(*none).empty()) << "no quantity, no packing advice";
}

TEST_F(Hints, BendsNestBadlyFromTheRatioOfTheConstant) {
  Use({mtLaserCutter, mtBending}, 2);
  // The ratio compares air with material, (box - material) / material. A box of material * (1 +
  // ratio) is therefore exactly at the limit, whatever value the constant has.
  const double ratio = GeneralRealConst("PackingAirToMaterialRatio");
  ASSERT_GT(ratio, 0.0);
  const double material = 1.0e6;
  struct Case {
    const char* what;
    double box;  // mm³
    bool bends;
  };
  // A hint at the ratio and none 0.0002 below it hold the limit within that narrow band. The last
  // two boxes give negative ratios, -0.5 and -1, which must not count as bad nesting.
  const Case cases[] = {
      {"at the ratio", material * (1.0 + ratio), true},
      {"0.0002 below it", material * (1.0 + ratio - 0.0002), false},
      {"a box no larger than its load", material * 0.5, false},
      {"an empty box", 0.0, false},
  };
  for (const Case& c : cases) {
    auto plan = Plan();
    Leg(*plan, 5, -2, 1, true, c.box, material);
    Leg(*plan, 5, -2, 1, true, material * (2.0 + ratio), material);  // only the first bends hint counts
    plan->BuildHints();
    // The second leg is always past the limit, by 1. If the first leg qualifies, the order is
    // packing, bends, packing; otherwise it is packing, packing, bends.
    std::vector<AnsiString> expected{kPackingHintText};
    if (c.bends) expected.push_back(kBendsHintText);
    expected.push_back(kPackingHintText);
    if (!c.bends) expected.push_back(kBendsHintText);
    EXPECT_EQ(Texts(*plan), expected) << c.what;
  }
}

TEST_F(Hints, SteelShippedByATypeTwoCarrier) {
  Use({mtLaserCutter}, 0);
  struct Case {
    std::int32_t material;  // 1 aluminium, 2 "Stainless steel 304", 91 "Tool steel D2"
    std::int32_t method;    // hub to customer: 12 of carrier type 2, 1 of type 0
    bool hint;
  };
  // The hint needs both a steel and the type 2 carrier: aluminium by method 12 and steel by method
  // 1 each miss one half. Code -1 stands for no material and must give no hint.
  const Case cases[] = {
      {2, 12, true}, {91, 12, true}, {1, 12, false}, {2, 1, false}, {-1, 12, false},
  };
  for (const Case& c : cases) {
    Part().FRawMaterialCode = c.material;
    auto plan = Plan();
    Leg(*plan, 5, -1, 1);
    Leg(*plan, -1, -2, c.method);
    plan->BuildHints();
    EXPECT_EQ(Texts(*plan).size(), c.hint ? 1u : 0u) << c.material << " by " << c.method;
    if (c.hint) {
      EXPECT_EQ(Texts(*plan).front(), kSteelHintText);
    }
  }
}

TEST_F(Hints, ACustomWoodBoxIntoTheHub) {
  Use({mtLaserCutter}, 0);
  struct Case {
    double x, y, z, pounds;
    bool hint;
  };
  const Case cases[] = {{2600, 1300, 900, 400, true}, {200, 150, 20, 2, false}};
  for (const Case& c : cases) {
    auto plan = Plan();
    // Leg already put one object on the leg, so only its sizes and weight are filled in. The leg
    // to the customer keeps an object without sizes and adds no hint of its own.
    CShipping& leg = Leg(*plan, 5, -1, 1);
    leg.PartObjects[0].SizeX = c.x;
    leg.PartObjects[0].SizeY = c.y;
    leg.PartObjects[0].SizeZ = c.z;
    leg.PartObjects[0].Weight = c.pounds;
    Leg(*plan, -1, -2, 1);
    plan->BuildHints();
    const auto texts = Texts(*plan);
    ASSERT_EQ(texts.size(), c.hint ? 1u : 0u) << c.x;
    if (c.hint) {
      EXPECT_EQ(texts[0], kWoodBoxHintText);
    }
  }
}

TEST_F(Hints, SmallPartsWrappedOneByOne) {
  struct Case {
    std::int32_t quantity;
    double largest;  // mm, the last object's first size
    bool hint;
  };
  // The quantity must be at least 25 and the largest size below 300, so 24 pieces or exactly 300.0
  // give nothing.
  const Case cases[] = {{25, 299.99, true}, {24, 299.99, false}, {25, 300.0, false}, {100, 120.0, true}};
  for (const Case& c : cases) {
    Use({mtLaserCutter}, c.quantity);
    TShippedObjectInfo small;
    small.SizeX = 100;
    small.SizeY = 50;
    small.SizeZ = 3;
    TShippedObjectInfo last = small;
    // The varied size goes into Z while X stays at 100, so the limit has to look at the largest
    // side and not just at X. The first object is small in each case, which leaves the decision to
    // the last one.
    last.SizeZ = c.largest;
    PartObjects = {small, last};
    auto plan = Plan();
    plan->BuildHints();
    const auto texts = Texts(*plan);
    ASSERT_EQ(texts.size(), c.hint ? 1u : 0u) << c.quantity << " of " << c.largest;
    if (c.hint) {
      // Searching backwards from position 0 can match only at the start, so this tests how the
      // text begins. The sizes themselves are left open.
      EXPECT_EQ(texts[0].rfind("Parts of this size (", 0), 0u) << texts[0];
      EXPECT_NE(texts[0].find(" x "), AnsiString::npos) << texts[0];
      EXPECT_NE(texts[0].find("wrapping in stacks using Job | Settings | Packing."), AnsiString::npos);
    }
  }
  // The quantity is still 100 from the last case, which did give the hint, so only the missing
  // objects can silence it here.
  PartObjects.clear();
  auto none = Plan();
  none->BuildHints();
  EXPECT_TRUE(Texts(*none).empty()) << "nothing shipped, nothing said";
}

TEST_F(Hints, MatingPartsOfDearBentParts) {
  struct Case {
    double cost;
    bool mayHave, testFits;
    bool hint;
  };
  // The cost must be above 500, not equal to it. The last two rows are dear enough and fail on one
  // bender answer each: no mating parts possible, or the test fits them already.
  const Case cases[] = {
      {500.0, true, false, false}, {500.01, true, false, true}, {900.0, false, false, false}, {900.0, true, true, false},
  };
  for (const Case& c : cases) {
    Use({mtLaserCutter, mtBending}, 1);
    Bender.MayHave = c.mayHave;
    Bender.TestFits = c.testFits;
    auto plan = Plan();
    plan->OrderCost.GrandTotal = c.cost;
    plan->BuildHints();
    const auto texts = Texts(*plan);
    ASSERT_EQ(texts.size(), c.hint ? 1u : 0u) << c.cost;
    if (c.hint) {
      EXPECT_EQ(texts[0], kMatingPartsHintText);
    }
  }
}

TEST_F(Hints, NoneOnAPlanWithErrorsAndTheValidatorsMessagesComeFirst) {
  Use({mtLaserCutter}, 30);
  auto plan = Plan();
  // Both plans get the same leg and quantity, so the error alone explains why the first has no
  // hints.
  Leg(*plan, 5, -2, 1, true);
  CExpertErrorsManager errors;
  plan->SetExpertError(errors.AddError("Nothing can be made"));
  plan->BuildHints();
  EXPECT_TRUE(Texts(*plan).empty());

  auto good = Plan();
  Leg(*good, 5, -2, 1, true);
  good->BuildHints();
  CExpertErrorsManager collected;
  collected.AddError("left over");
  good->CollectMessages(&collected);
  // Collecting adds to what the manager already holds: the entry left over stays at index 0, and
  // the two hints follow in the order they were built.
  ASSERT_EQ(collected.GetCount(), 3);
  EXPECT_EQ(collected.GetItem(1)->FMessage, kPackingHintText);
  EXPECT_EQ(collected.GetItem(2)->FMessage, kFlatPartsHintText);
}

}  // namespace
