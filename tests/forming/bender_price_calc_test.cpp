// The press brake's price: 12 s a bend as the run time with its rows "Bending #n"; the setup rows
// per external and per internal bend (3 x 5 + 1 x 10 minutes on the template's setup); the
// matchbox surcharge of 30 % on both when the folding test finds the workpiece blocked (asked of
// the test, once per design state, not taken from an earlier expert run); pieces counted only
// when bent, one precise pickup per bend; no bends, nothing; and a bend line off every outline a
// price error of the record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forming/bender_price_calc.h"
#include "foundation/number_text.h"
#include "machines/material_records.h"
#include "pricing/info_collection.h"
#include "pricing/support/pricing_job.h"
#include "support/bender_expert_fixture.h"

namespace {

class BenderPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CMachineTool* GetMainFabricationMachine() override { return Main; }
  CCollectionDrawingContainer* Design = nullptr;
  CMachineTool* Main = nullptr;
};

class BenderPriceTest : public BenderExpertTest {
protected:
  BenderPriceTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    pricingJob.Main = router.get();
    aluminium.Code = 1;
    aluminium.Name = "Aluminium 6061-T6";
    aluminium.Density = 0.0975;
    owner.RawMaterial = &aluminium;
    binding.reset();
    testBender->SetSFR(&record);
  }
  ~BenderPriceTest() override {
    testBender->SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }

  CBenderPriceCalculator& Calculator() {
    auto* calculator = dynamic_cast<CBenderPriceCalculator*>(testBender->GetPriceCalculator());
    calculator->BeginCalculation();
    return *calculator;
  }
  // The plate with two slots from the top: a bend from one slot to the other has outline beyond
  // both of its ends (internal); three more run from edge to edge (external).
  void SlottedPlateWithFourBends() {
    Polygon({{0, 0}, {300, 0}, {300, 100}, {260, 100}, {260, 20}, {250, 20}, {250, 100}, {50, 100}, {50, 20},
             {40, 20}, {40, 100}, {0, 100}});
    BendLine(0, 10, 300, 10);
    BendLine(50, 50, 250, 50);
    BendLine(20, 0, 20, 100);
    BendLine(280, 0, 280, 100);
  }

  BenderPricingJob pricingJob;
  PricingRecord record{press, nullptr};
  TRawMaterial aluminium;

private:
  IPricingJob* previousJob_ = nullptr;
};

TEST_F(BenderPriceTest, ThreeExternalAndOneInternalBendAt12SecondsEach) {
  SlottedPlateWithFourBends();
  CBenderPriceCalculator& calculator = Calculator();
  EXPECT_EQ(calculator.CountExternalBends(), 3);
  EXPECT_EQ(calculator.CountInternalBends(), 1);

  std::vector<TPrimJobSetupTimeInfo> rows;
  calculator.GetPrimJobSetupTimes(rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Count, 3);
  EXPECT_DOUBLE_EQ(rows[0].Time, 5.0 / 60);
  EXPECT_EQ(rows[0].Caption, "SETUP: Extra job time per each external bend");
  EXPECT_EQ(rows[1].Count, 1);
  EXPECT_DOUBLE_EQ(rows[1].Time, 10.0 / 60);
  EXPECT_EQ(rows[1].Caption, "SETUP: Extra job time per each internal & semi-internal bend");

  // Not blocked (no part geometry answers "not blocked"): 4 x 12 s, the template's 30 minutes
  // and 25 minutes of bends.
  CInfoCollection& info = pricingJob.OpenInfo();
  EXPECT_NEAR(calculator.CalcRunTimeInto(&info), 48.0 / 3600, 1e-12);
  EXPECT_EQ(pricingJob.RowsOf("Bending #").size(), 4u);
  EXPECT_TRUE(pricingJob.RowsOf("Matchbox bending adjustment").empty());
  TMfgCost cost(1);
  calculator.CalcJobSetup(cost);
  EXPECT_NEAR(cost.GetJobTime(), (30.0 + 3 * 5 + 10) / 60, 1e-12);
  EXPECT_TRUE(pricingJob.RowsOf("SETUP: Extra job time for matchbox bending").empty());
  calculator.EndCalculation();
}

TEST_F(BenderPriceTest, ABlockedWorkpieceRaisesSetupAndRunTimeByTheMatchboxPercentage) {
  SlottedPlateWithFourBends();
  PlainBendGeometry geometry;
  geometry.Blocked = true;
  ScopedBendGeometry installed(&geometry);
  // An earlier expert run's answer is not what the price reads.
  testBender->FToolBlocked = false;
  CBenderPriceCalculator& calculator = Calculator();
  CInfoCollection& info = pricingJob.OpenInfo();
  EXPECT_NEAR(calculator.CalcRunTimeInto(&info), 1.3 * 48.0 / 3600, 1e-12);
  const auto bends = pricingJob.RowsOf("Bending #");
  ASSERT_EQ(bends.size(), 4u);
  EXPECT_EQ(bends[3][1], "Bending #4");
  const auto adjustment = pricingJob.RowsOf("Matchbox bending adjustment");
  ASSERT_EQ(adjustment.size(), 1u);
  TMfgCost cost(1);
  calculator.CalcJobSetup(cost);
  EXPECT_NEAR(cost.GetJobTime(), 1.3 * (30.0 + 3 * 5 + 10) / 60, 1e-12);
  EXPECT_EQ(pricingJob.RowsOf("SETUP: Extra job time for matchbox bending").size(), 1u);
  // One folding test for the design state, however often the price asks.
  EXPECT_EQ(geometry.Collisions, 1);
  EXPECT_EQ(geometry.LastDesign, design.get());
  calculator.EndCalculation();
}

TEST_F(BenderPriceTest, TwoPartsOfTwoBendsAreTwoPiecesHandledOncePerBend) {
  CGroup* left = Rectangle(0, 0, 100, 50);
  CGroup* right = Rectangle(200, 0, 300, 50);
  CGroup* flat = Rectangle(400, 0, 500, 50);
  CGraphic* first = BendLine(0, 20, 100, 20);
  BendLine(0, 30, 100, 30);
  BendLine(200, 20, 300, 20);
  BendLine(250, 0, 250, 50);
  CBenderPriceCalculator& calculator = Calculator();
  EXPECT_EQ(calculator.GetPartsCount(), 2);
  for (CGroup* piece : {left, right}) {
    TElementaryPart part;
    part.OuterRegion = piece;
    EXPECT_TRUE(calculator.IsPartPriced(part));
    const TPickupCounts run = calculator.GetRunPickups(part);
    const TPickupCounts each = calculator.GetPickups(part);
    for (const TPickupCounts& counts : {run, each}) {
      EXPECT_EQ(counts.Precise, 2);
      EXPECT_EQ(counts.Imprecise, 1);
      EXPECT_EQ(counts.Stackups, 0);
    }
  }
  TElementaryPart unbent;
  unbent.OuterRegion = flat;
  EXPECT_FALSE(calculator.IsPartPriced(unbent));
  EXPECT_EQ(calculator.GetBendPartRegion(first), left);
  calculator.EndCalculation();
}

TEST_F(BenderPriceTest, APartWithoutBendsCostsNoBendingAndALineOffTheOutlineIsAPriceError) {
  Rectangle(0, 0, 100, 50);
  {
    CBenderPriceCalculator& calculator = Calculator();
    CInfoCollection& info = pricingJob.OpenInfo();
    EXPECT_EQ(calculator.CalcRunTimeInto(&info), 0.0);
    EXPECT_TRUE(pricingJob.RowsOf("Bending #").empty());
    std::vector<TPrimJobSetupTimeInfo> rows;
    calculator.GetPrimJobSetupTimes(rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(calculator.GetPartsCount(), 0);
    calculator.EndCalculation();
  }
  CGraphic* inside = BendLine(10, 20, 90, 20);  // short of both edges
  CBenderPriceCalculator& calculator = Calculator();
  EXPECT_EQ(calculator.GetBendPartRegion(inside), nullptr);
  EXPECT_THROW(calculator.GetPartsCount(), EPriceCalculation);
  calculator.EndCalculation();
}

}  // namespace
