// The CNC punch's price calculator: the hits and punching time of a part at the bound turret's
// hit time, region by region or line by line for an irregular one; the distinct tools and their
// mounting time added to the job setup with its breakdown row; the outline lines copies share at
// a larger quantity, timed by the share still cut, and one-hit regions never; the run time and its
// "Machining" row in the run-time breakdown; and the hits the machine's specification line shows.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "drawing/circular.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/info_collection.h"
#include "pricing/support/constant_overrides.h"
#include "pricing/support/pricing_job.h"
#include "sheet/cnc_punch_price_calc.h"
#include "sheet/cnc_punching_info.h"
#include "support/cnc_punch_fixture.h"

namespace {

class CNCPunchPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

class CNCPunchPriceCalcTest : public CNCPunchTest {
protected:
  CNCPunchPriceCalcTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    turret = &AddTurret();
    // 1/2 and 1 inch round tools, a 2 x 1/4 inch rectangular one.
    UseTools({"2;0.5;0", "2;1;0", "1;2;0.25"});
    record = std::make_unique<PricingRecord>(turret, punch.get());
    punch->SetSFR(record.get());
  }
  ~CNCPunchPriceCalcTest() override {
    punch->SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }

  // The machine's own calculator: the one its specification lines read.
  CCNCPunchPriceCalculator& Calculator() {
    return dynamic_cast<CCNCPunchPriceCalculator&>(*punch->GetPriceCalculator());
  }
  // The punching of the drawn part.
  const TCNCPunchToolsUsingInfo& Punch() {
    CCNCPunchPriceCalculator& calculator = Calculator();
    calculator.BeginCalculation();
    calculator.CalculateRegionsPunching();
    calculator.EndCalculation();
    return calculator.GetToolsUsingInfo();
  }
  // A 100 x 60 plate whose top right corner is rounded with radius 10.
  void RoundedPlate() {
    std::vector<CGraphic*> lines{
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 0, 100, 0),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 100, 0, 100, 50),
        Top()->AddArcForMachine(kCNCPunchLine, true, 90, 50, 10, 0, M_PI / 2),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 90, 60, 0, 60),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 60, 0, 0),
    };
    for (CGraphic* line : lines) SetUndoTracked(line, true);
    CGroup* group = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    group->SetLineMachineTool(kCNCPunchLine);
  }
  static double Hours(double hits, double strokesPerMinute) { return hits / strokesPerMinute / 60.0; }

  ConstantOverrides constants;
  CNCPunchPricingJob pricingJob;
  PlainRecord* turret = nullptr;
  std::unique_ptr<PricingRecord> record;

private:
  IPricingJob* previousJob_ = nullptr;
};

}  // namespace

TEST_F(CNCPunchPriceCalcTest, HitsAndToolsOfHolesAndAnIrregularOutline) {
  RoundedPlate();
  for (double x : {20.0, 40.0, 60.0, 80.0}) Hole(x, 30, 6.35);
  const TCNCPunchToolsUsingInfo& info = Punch();
  // Four holes in one hit of the 1/2 inch tool; the outline line by line: its straights shaved
  // with the 50.8 mm tool (2 + 1 + 2 + 2 hits), its convex corner nibbled with the inch tool.
  const double corner = NibbleHitsAsChords(10, 0.0508, M_PI / 2);
  const double hits = 4 + (2 + 1 + 2 + 2) + corner;
  EXPECT_DOUBLE_EQ(info.Hits, hits);
  EXPECT_NEAR(info.Time, Hours(hits, 120), 1e-12) << "0.5 s a hit";
  ASSERT_EQ(info.Tools.size(), 3u) << "the hole tool counts once";
  const CCNCPunchToolsLibrary& tools = *punch->GetToolsLibrary();
  EXPECT_EQ(info.Tools[0], tools.GetTool(2)) << "in the order of first use: the outline's first straight";
  EXPECT_EQ(info.Tools[1], tools.GetTool(1));
  EXPECT_EQ(info.Tools[2], tools.GetTool(0));
  EXPECT_DOUBLE_EQ(info.Tonnage, 20.0);

  // A slower turret: 0.7 s a hit is 85 strokes a minute.
  turret->Properties[36] = 0.7;
  EXPECT_NEAR(Punch().Time, Hours(hits, 85), 1e-12);

  // The run time is the punching time; the run-time breakdown shows it as "Machining" under
  // Parameter, the time under Amount, in the columns Qty, Parameter, Unit, Value, Amount.
  CInfoCollection breakdown(kInfoModeFullTree);
  breakdown.AddNode("Run", false, -1);
  EXPECT_NEAR(Calculator().CalcRunTimeInto(&breakdown), Hours(hits, 85), 1e-12);
  const auto rows = RowsByColumn(breakdown, "Machining");
  ASSERT_EQ(rows.size(), 1u);
  const std::map<AnsiString, AnsiString> expected{{"Qty", ""},   {"Parameter", "Machining"}, {"Unit", ""},
                                                  {"Value", ""}, {"Amount", FormatDuration(Hours(hits, 85))}};
  EXPECT_EQ(rows[0], expected);

  // The machine's specification line shows the hits of the last calculation.
  std::vector<TMachineSpecification> lines;
  punch->GetSpecifications(lines, spPricingInfo);
  EXPECT_EQ(lines.back().Name, "# hits per piece");
  EXPECT_EQ(lines.back().Value, FormatNumber(hits, 0, -1));
}

TEST_F(CNCPunchPriceCalcTest, EveryDistinctToolAddsItsMountingTimeToTheJobSetup) {
  RoundedPlate();
  Hole(20, 30, 6.35);
  Hole(50, 30, 6.35);
  Punch();
  pricingJob.OpenInfo();
  CCNCPunchPriceCalculator& calculator = Calculator();
  calculator.BeginCalculation();
  TMfgCost cost(1);
  calculator.CalcJobSetup(cost);
  calculator.EndCalculation();
  // 30 minutes of job setup (property 17), and 3 tools of 10 s each.
  EXPECT_NEAR(cost.GetJobTime(), 0.5 + 3 * 10.0 / 3600.0, 1e-12);
  const auto rows = pricingJob.RowsOf("SETUP: Used tools");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "3");
  bool constant = false;
  for (const AnsiString& cell : rows[0])
    if (cell == "(const) " + FormatDuration(10.0 / 3600.0)) constant = true;
  EXPECT_TRUE(constant) << ::testing::PrintToString(rows[0]);

  punchConstants->Defaults["ExtraTimePerDifTools"] = 25.0;
  EXPECT_NEAR(calculator.GetUsedToolsSetupTime(), 3 * 25.0 / 3600.0, 1e-12);
}

TEST_F(CNCPunchPriceCalcTest, CopiesSharingTheOutlineTimeOnlyItsShareStillCut) {
  // 100 x 50: each straight shaved with the 50.8 mm tool, 2 + 1 + 2 + 1 hits.
  Plate(100, 50);
  owner.Quantity = 1;
  const double alone = Punch().Time;
  EXPECT_NEAR(alone, Hours(6, 120), 1e-12);
  // Ten copies tiled five by five on the metre sheet share their edges: the outline's lines are
  // timed by the share still cut, (50 + 50 + 100 + 100) x 6/10 of 300 mm.
  TPartsTilingInfo tiling;
  owner.Quantity = 10;
  CCNCPunchPriceCalculator& calculator = Calculator();
  calculator.BeginCalculation();
  CalcCommonCutSaving(calculator, &tiling, 1000, 1000);
  calculator.EndCalculation();
  EXPECT_NEAR(tiling.ReductionCoeff, 0.6, 1e-12);
  EXPECT_NEAR(Punch().Time, alone * tiling.ReductionCoeff, 1e-12);
  EXPECT_DOUBLE_EQ(Punch().Hits, 6.0) << "the hits stay";

  // A hole punched in one hit is never shared.
  Hole(50, 25, 6.35);
  EXPECT_NEAR(Punch().Time, alone * tiling.ReductionCoeff + Hours(1, 120), 1e-12);
  owner.Quantity = 1;
  EXPECT_NEAR(Punch().Time, alone + Hours(1, 120), 1e-12);
}

TEST_F(CNCPunchPriceCalcTest, WhatTheTurretCannotPunchFailsThePriceWithAReason) {
  Plate(100, 50);
  // A 3 mm hole with only inch round tools and the 1/2 inch one: no tool nibbles it.
  Hole(50, 25, 1.5);
  EXPECT_THROW(Punch(), EPriceCalculation);
  FreshDesign();
  pricingJob.Design = design.get();
  Plate(100, 50);
  turret->Properties[36] = 90.0;
  EXPECT_THROW(Punch(), EDataInvalid) << "no rate at 90 s a hit";
}
