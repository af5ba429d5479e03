// The extrusion's prices: the die from the shape of the cross-section (the solid, hollow and
// special-material curves held at their ends, the contour, the lines and the chains); the cut
// of each part by its cross-section and density; the material of a job with its setup waste and
// hopper load; the time per part from the press's pounds per hour (none at a rate of 0); the
// components 41 and 42 with their captions, deleted in a preliminary calculation.
#include <gtest/gtest.h>

#include <memory>

#include "forming/extrusion_price_calc.h"
#include "foundation/number_text.h"
#include "machines/material_records.h"
#include "pricing/info_collection.h"
#include "pricing/support/pricing_job.h"
#include "support/extrusion_fixture.h"

namespace {

// Prices the two halves of an extrusion and compares the figures with sums worked out by hand. The
// pricing job below is installed for the length of each test and gives the calculators the
// fixture's drawing, while the material, quantity and part length come from the owner and the run.
// Tests of the plain formulas call a calculator directly. Tests of times and filed components
// first bind fabricator records, then work between BeginCalculation and EndCalculation. Breakdown
// rows are gathered by the job and looked up by caption.
class ExtrusionPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

class ExtrusionPriceTest : public ExtrusionTest {
protected:
  // Installs the test's job and keeps the one it replaces, so the destructor can put it back. The
  // setup figure of 90 is in minutes and returns in the time test as 1.5 hours.
  ExtrusionPriceTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    TRawMaterial& aluminium = owner.Materials[1];
    aluminium.Ex_SetupPrice = 90;
    owner.RawMaterial = &aluminium;
  }
  // The halves are detached from their records first: the records belong to this class and are
  // destroyed before the fixture's machines, which would otherwise be left with dangling pointers.
  // The earlier job is restored before pricingJob itself goes.
  ~ExtrusionPriceTest() override {
    Run().SetSFR(nullptr);
    Die().SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }
  // The job holds the drawing as a plain pointer, so it has to be taken again after each
  // FreshDesign; otherwise the die would be priced from the earlier drawing.
  void FreshPricedDesign() {
    FreshDesign();
    pricingJob.Design = design.get();
  }
  CExtrusionRunPriceCalculator& RunCalculator() {
    return *dynamic_cast<CExtrusionRunPriceCalculator*>(Run().GetPriceCalculator());
  }
  CExtrusionToolPriceCalculator& DieCalculator() {
    return *dynamic_cast<CExtrusionToolPriceCalculator*>(Die().GetPriceCalculator());
  }
  // Binds records of a press and a die shop to the halves, with their price components.
  void BindRecords() {
    // Key 31 is the press's rate in pounds per hour: the time test divides by its 400 and later
    // sets it to 0. The 1.1 of the die shop below raises a die of 360 to 396.
    press = &owner.Fabricators.Add(5, 16, {{3, 6}, {7, 50}, {10, 6000}, {11, 0.1}, {31, 400}, {44, 1}});
    dieShop = &owner.Fabricators.Add(4, 17, {{3, 8}, {44, 1.1}});
    runRecord = std::make_unique<PricingRecord>(press, &Run());
    dieRecord = std::make_unique<PricingRecord>(dieShop, &Die());
    // The records must exist before they are bound, and the fixture keeps them alive because the
    // halves receive only plain pointers.
    Run().SetSFR(runRecord.get());
    Die().SetSFR(dieRecord.get());
    Run().SetMfgProcess(owner.CatalogueProcess(&Run()));
    Die().SetMfgProcess(owner.CatalogueProcess(&Die()));
  }

  ExtrusionPricingJob pricingJob;
  PlainRecord* press = nullptr;
  PlainRecord* dieShop = nullptr;
  std::unique_ptr<PricingRecord> runRecord;
  std::unique_ptr<PricingRecord> dieRecord;

private:
  IPricingJob* previousJob_ = nullptr;
};

// The base follows the larger extent. The expected figures fit a line of 2.5 dollars per mm
// between 20 and 60 mm: 150 + 10 x 2.5 = 175 for 30 mm and 150 + 30 x 2.5 = 225 for the 50 mm
// tube. Below and above, the end values 150 and 250 hold. UniqueLines is 5 per closed chain, so a
// bar pays it once although its sides have two lengths, and the tube twice.
TEST_F(ExtrusionPriceTest, TheDieOfABarTubeAndProfilesBeyondTheCurvesNodes) {
  struct Case {
    const char* Name;
    std::vector<double> Bar;    // x0 y0 x1 y1, or empty
    std::vector<double> Radii;  // concentric circles
    double Base, Hollow, OuterContour, InnerContour, Lines, UniqueLines;
  };
  const double kPi = std::acos(-1.0);
  const Case cases[] = {
      // 175 + 160 + 20 + 5 = 360.
      // The contours at 2 dollars per mm.
      {"a 30 x 10 bar of four lines", {0, 0, 30, 10}, {}, 175, 0, 160, 0, 20, 5},
      {"a tube 50 / 30", {}, {25, 15}, 225, 145, 2 * 2 * kPi * 25, 2 * 2 * kPi * 15, 10, 10},
      {"10 mm: held at the first node", {0, 0, 10, 5}, {}, 150, 0, 60, 0, 20, 5},
      {"90 mm: held at the last node", {0, 0, 90, 5}, {}, 250, 0, 380, 0, 20, 5},
  };
  for (const Case& c : cases) {
    FreshPricedDesign();
    // A case gives either a bar or radii and leaves the other empty. For the tube the radius of 25
    // is the outline and the 15 becomes the hole that brings in the hollow cost.
    if (!c.Bar.empty()) Bar(c.Bar[0], c.Bar[1], c.Bar[2], c.Bar[3]);
    for (double r : c.Radii) Round(0, 0, r);
    const TExtrusionDieCost die = DieCalculator().CalcDieCostParts();
    EXPECT_NEAR(die.Base, c.Base, 1e-9) << c.Name;
    EXPECT_NEAR(die.Hollow, c.Hollow, 1e-9) << c.Name;
    EXPECT_NEAR(die.OuterContour, c.OuterContour, 1e-9) << c.Name;
    EXPECT_NEAR(die.InnerContour, c.InnerContour, 1e-9) << c.Name;
    EXPECT_NEAR(die.Lines, c.Lines, 1e-9) << c.Name;
    EXPECT_NEAR(die.UniqueLines, c.UniqueLines, 1e-9) << c.Name;
    EXPECT_EQ(die.Special, 0.0) << c.Name;
  }
  FreshPricedDesign();
  Bar(0, 0, 30, 10);
  EXPECT_NEAR(DieCalculator().CalcDieCostParts().Sum(), 360, 1e-9);
}

// The surcharge depends on the material's code alone here, as the bar stays the same. A part
// without a material is priced like material 91, so it is not quoted too low.
TEST_F(ExtrusionPriceTest, MaterialsSeventyEightAndNinetyOneAndNoMaterialAddTheSpecialCurve) {
  Bar(0, 0, 30, 10);  // extent 30: the special curve gives 160
  // This entry is given its code and name here, while 1 and 91 are used as the fixture provides
  // them.
  owner.Materials[78].Code = 78;
  owner.Materials[78].Name = "Aluminium 7075-T6";
  struct Case {
    const char* Name;
    TRawMaterial* Material;
    double Special;
  };
  const Case cases[] = {
      {"aluminium 6061", &owner.Materials[1], 0},
      {"material 78", &owner.Materials[78], 160},
      {"material 91", &owner.Materials[91], 160},
      {"no material: 91", nullptr, 160},
  };
  for (const Case& c : cases) {
    owner.RawMaterial = c.Material;
    EXPECT_NEAR(DieCalculator().CalcDieCostParts().Special, c.Special, 1e-9) << c.Name;
  }
}

TEST_F(ExtrusionPriceTest, TheDieRowsNameTheSpecialMaterial) {
  Bar(0, 0, 30, 10);
  owner.RawMaterial = &owner.Materials[91];
  CInfoCollection& info = pricingJob.OpenInfo();
  // The breakdown writes rows and returns 0. A part of the cost that does not apply has no row, as
  // with the hollow shape for this solid bar, and the last row carries the name of the material in
  // use.
  EXPECT_EQ(DieCalculator().WriteBreakdown(&info), 0.0);
  ASSERT_EQ(pricingJob.RowsOf("Contour cost").size(), 1u);
  EXPECT_EQ(pricingJob.RowsOf("Base cost for solid shape (curve fit to 20mm, 40mm, 60mm)").size(), 1u);
  EXPECT_TRUE(pricingJob.RowsOf("Extra cost for hollow shape").empty());
  EXPECT_EQ(pricingJob.RowsOf("Cost per line in shape").size(), 1u);
  EXPECT_EQ(pricingJob.RowsOf("Cost per unique line in shape").size(), 1u);
  EXPECT_EQ(pricingJob.RowsOf("Extra cost for special Tool steel D2 material").size(), 1u);
}

// The cost grows with area and density: one square inch at 0.098 lb per cubic inch gives 0.02, and
// twice the density gives 0.04. The allowed error doubles as well, because the rounding of the
// area is multiplied by the same factor.
TEST_F(ExtrusionPriceTest, CuttingASquareInchOfAluminiumCostsTwoCents) {
  Bar(0, 0, 25.4, 25.4);
  owner.Materials[1].Density = 0.098;
  // The outline's area is taken in single precision.
  EXPECT_NEAR(RunCalculator().CalcCuttingCost().GetPartCost(), 0.02, 1e-9);
  owner.Materials[1].Density = 0.196;
  EXPECT_NEAR(RunCalculator().CalcCuttingCost().GetPartCost(), 0.04, 2e-9);
}

TEST_F(ExtrusionPriceTest, TheJobsMaterialCarriesTheSetupWasteAndTheHopperLoad) {
  // Per part 2 lb x 3 = 6. The setup waste and the hopper load are charged once per job: (5 +
  // 0.98) x 3 = 17.94.
  const TMfgCost cost = ExtrusionMaterialCost(10, 2.0, 5.0, 0.98, 3.0);
  EXPECT_EQ(cost.GetQuantity(), 10);
  EXPECT_NEAR(cost.GetPartCost(), 6.0, 1e-12);
  EXPECT_NEAR(cost.GetJobCost(), 17.94, 1e-12);
  // The waste is shared among the parts: 2 + 5 / 10 = 2.5. A quantity of 0 is taken as 1, which
  // avoids the division by zero and gives 2 + 5 = 7.
  EXPECT_NEAR(ExtrusionPoundsPerPart(10, 2.0, 5.0), 2.5, 1e-12);
  EXPECT_NEAR(ExtrusionPoundsPerPart(0, 2.0, 5.0), 7.0, 1e-12) << "no parts counts one";

  // The weights of a 1 sq in section 254 mm long (10 cubic inches) at 0.098 lb per cubic inch.
  Bar(0, 0, 25.4, 25.4);
  Run().SetLength(254);
  owner.Materials[1].Density = 0.098;
  EXPECT_NEAR(RunCalculator().GetPartWeight(), 0.98, 1e-3);
  // The hopper load is 10 cubic inches x 0.098 whatever the section, so it can be held to 1e-12,
  // while the weights that use the drawn area get a wider margin.
  EXPECT_NEAR(RunCalculator().GetHopperWeight(), 0.98, 1e-12);
  EXPECT_NEAR(RunCalculator().GetWasteWeight(), 5 * 0.98, 5e-3);
  owner.Quantity = 0;
  // One part, its waste and the hopper load: 0.98 + 4.9 + 0.98 = 6.86, which is 7 x 0.98.
  EXPECT_NEAR(RunCalculator().GetUncutMaterialWeight(), 0.98 * 7, 1e-2) << "the material for no parts counts one";
}

TEST_F(ExtrusionPriceTest, TheTimePerPartComesFromThePressRateAndNoneWithoutARate) {
  Bar(0, 0, 25.4, 25.4);
  Run().SetLength(254);
  owner.Materials[1].Density = 0.098;
  owner.Quantity = 10;
  BindRecords();
  CExtrusionRunPriceCalculator& calculator = RunCalculator();
  calculator.BeginCalculation();
  // About 0.98 + 4.9 / 10 = 1.47 lb per part, so at 400 lb per hour roughly 0.0037 hours.
  const double pounds = ExtrusionPoundsPerPart(10, calculator.GetPartWeight(), calculator.GetWasteWeight());
  CInfoCollection& info = pricingJob.OpenInfo();
  EXPECT_NEAR(calculator.CalcRunTimeInto(&info), pounds / 400, 1e-12);
  EXPECT_EQ(pricingJob.RowsOf("Productivity").size(), 1u);
  EXPECT_EQ(pricingJob.RowsOf("Extrude time, lbs").size(), 1u);
  // The job's extra setup: the material's 90 minutes.
  EXPECT_NEAR(calculator.ExtraJobTime, 1.5, 1e-12);
  EXPECT_EQ(calculator.ExtraJobTimeCaption, "SETUP: Material");
  calculator.EndCalculation();

  // The rate is changed between two calculations, and the new one begins after the change. A rate
  // of 0 must give no time instead of a division by zero.
  press->Properties[31] = 0;
  calculator.BeginCalculation();
  EXPECT_EQ(calculator.CalcRunTimeInto(&info), 0.0);
  calculator.EndCalculation();
}

// Goes through the modes in order on the same records: the full calculation files the component,
// mode cmNoMachineSteps leaves it alone, and the preliminary one removes it. The order matters,
// since the later steps need the component filed by the first.
TEST_F(ExtrusionPriceTest, TheComponentsAreFiledWithTheirCaptionsAndDeletedInAPreliminaryRun) {
  Bar(0, 0, 30, 10);
  Run().SetLength(500);
  BindRecords();
  CExtrusionRunPriceCalculator& run = RunCalculator();
  CExtrusionToolPriceCalculator& die = DieCalculator();

  run.BeginCalculation();
  run.Mode = cmFull;
  run.AfterRun();
  TPriceComponent* cutting = runRecord->Prices.GetComponent(kExtrusionCuttingComponentId);
  ASSERT_NE(cutting, nullptr);
  EXPECT_EQ(cutting->Caption, "Cutting cost");
  run.Mode = cmNoMachineSteps;
  run.AfterRun();
  EXPECT_NE(runRecord->Prices.GetComponent(kExtrusionCuttingComponentId), nullptr) << "mode 4 leaves it";
  run.Mode = cmPreliminary;
  run.AfterRun();
  // The component is looked up again, as the pointer taken earlier may no longer be used once it
  // has been deleted.
  EXPECT_EQ(runRecord->Prices.GetComponent(kExtrusionCuttingComponentId), nullptr);
  run.EndCalculation();

  die.BeginCalculation();
  die.Mode = cmFull;
  die.Run();
  TPriceComponent* tool = dieRecord->Prices.GetComponent(kExtrudeToolComponentId);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Caption, "Extrude tool cost");
  // 360 with the die shop's adjustment of 10 %; no rejection on the die.
  EXPECT_NEAR(tool->Cost.GetPartCost(), 396, 1e-9);
  die.Mode = cmPreliminary;
  die.Run();
  EXPECT_EQ(dieRecord->Prices.GetComponent(kExtrudeToolComponentId), nullptr);
  die.EndCalculation();

  // The die ships as one piece of its own size.
  TElementaryPartsContainer& parts = die.GetElementaryParts();
  ASSERT_EQ(parts.Count(), 1);
  EXPECT_DOUBLE_EQ(parts.Get(0).SizeX, 30);
  EXPECT_DOUBLE_EQ(parts.Get(0).SizeY, 10);
  // Five times the larger side would be 150, so the least thickness of 250 applies.
  EXPECT_DOUBLE_EQ(parts.Get(0).SizeZ, 250);
}

}  // namespace
