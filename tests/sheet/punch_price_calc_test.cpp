// The fixed punch's price calculators. The press: the tonnage a cut needs and the longest cut a
// stroke makes, the strokes per minute between the tonnage limits (equal limits give the fastest
// rate), the strip the parts are punched from, how many strips a quantity takes, the run time of
// a part and the handling as one stack-up per part. The tool: the costs of a set (contour, holes
// for the wire, sawing by the holder steel's density, drilling, hardening, overhead) with their
// rows for one and for two tools, the component "Cost of Punch Tool", the fabricator
// information's lines of the sets, and one shipped object per set.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "pricing/info_collection.h"
#include "pricing/support/constant_overrides.h"
#include "pricing/support/pricing_job.h"
#include "sheet/punch_price_calc.h"
#include "support/punch_fixture.h"

namespace {

class PunchPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

class PunchPriceCalcTest : public PunchTest {
protected:
  PunchPriceCalcTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    aluminium.Code = 1;
    aluminium.Name = "Aluminium 6061-T6";
    aluminium.Density = 0.0975;
    aluminium.ShearStrength = 50.0;
    owner.RawMaterial = &aluminium;
    owner.Shaped.FRawMaterial = &aluminium;
    owner.Shaped.RawMaterialCode = 1;
    owner.Shaped.Thickness = 2.0;
    owner.Thickness = 2.0;
    constants["WireEDMCost"] = 2.2;
    constants["DrilledHolesCharge"] = 0.12;
    constants["SawingCost"] = 0.035;
    process.MT = &Run();
    process.Name = "Punching";
    Run().SetMfgProcess(&process);
    Run().SetSFR(&runRecord);
    toolProcess.MT = &Tool();
    toolProcess.Name = "Punch Fixed Tool";
    Tool().SetMfgProcess(&toolProcess);
    Tool().SetSFR(&toolRecord);
    Tool().FToolMaterialCode = 91;
    run = std::make_unique<CPunchRunPriceCalculator>(Run());
    tool = std::make_unique<CPunchToolPriceCalculator>(Tool());
  }
  ~PunchPriceCalcTest() override {
    Run().SetSFR(nullptr);
    Tool().SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }

  // The cut length (mm) that needs the tonnage in 2 mm of the 50 ksi aluminium.
  static double LengthForTonnes(double tonnes) {
    return InchToMm(tonnes / (0.00045359702 * 50000.0 * MmToInch(2.0)));
  }
  PlainConstants& RunConstants() {
    for (PlainConstants* c : Constants)
      if (c->Section == "PunchRun") return *c;
    throw Exception("no PunchRun constants");
  }

  ConstantOverrides constants;
  PickupTables pickups;
  PunchPricingJob pricingJob;
  TRawMaterial aluminium;
  TManufacturingProcess process, toolProcess;
  PlainRecord pressMachine{63, {{3, 5}, {17, 30}, {19, 26}, {21, 16}, {44, 1}}};
  PlainRecord dieShop{64, {{3, 5}, {17, 30}, {19, 26}, {21, 16}, {44, 1}}};
  PricingRecord runRecord{&pressMachine, nullptr};
  PricingRecord toolRecord{&dieShop, nullptr};
  std::unique_ptr<CPunchRunPriceCalculator> run;
  std::unique_ptr<CPunchToolPriceCalculator> tool;

private:
  IPricingJob* previousJob_ = nullptr;
};

}  // namespace

TEST_F(PunchPriceCalcTest, ThePressRunsFastestAtTheSmallestTonnageAndSlowestAtTheLargest) {
  // 100 mm of 2 mm sheet at 50 ksi: 3.937 x 50000 x 0.07874 x 0.00045359702 tons.
  EXPECT_NEAR(run->CalcRequiredTonnage(100.0), 7.0308, 1e-4);
  EXPECT_NEAR(run->GetMaxCutLengthPerStroke(run->CalcRequiredTonnage(100.0)), 100.0, 0.05);

  struct Case {
    double Needed;  // tons
    std::int32_t Strokes;
    double Reported;
  };
  const Case cases[] = {
      {3.0, 120, 5.0}, {5.0, 120, 5.0}, {20.0, 90, 20.0}, {27.5, 75, 27.5}, {50.0, 30, 50.0}, {80.0, 30, 50.0},
  };
  for (const Case& c : cases) {
    const TPunchingRate rate = run->CalcPunchingRate(LengthForTonnes(c.Needed));
    EXPECT_EQ(rate.StrokesPerMinute, c.Strokes) << c.Needed;
    EXPECT_NEAR(rate.Tonnage, c.Reported, 1e-9) << c.Needed;
  }

  // A press of one tonnage works at its fastest rate, whatever the cut needs.
  RunConstants().Defaults["MaxPressTonnage"] = 5.0;
  for (double needed : {1.0, 5.0, 40.0}) {
    const TPunchingRate rate = run->CalcPunchingRate(LengthForTonnes(needed));
    EXPECT_EQ(rate.StrokesPerMinute, 120) << needed;
    EXPECT_DOUBLE_EQ(rate.Tonnage, 5.0) << needed;
  }

  // A material without a shear strength needs no tonnage and sets no limit on the cut.
  aluminium.ShearStrength = 0.0;
  EXPECT_EQ(run->CalcRequiredTonnage(500.0), 0.0);
  EXPECT_EQ(run->GetMaxCutLengthPerStroke(10.0), 99999999999999.0);
}

TEST_F(PunchPriceCalcTest, PartsArePunchedFromStripsAsWideAsTheirStock) {
  // A plate whose stock (with the press's eighth of an inch) is 3 x 5 inches.
  Plate(InchToMm(3.0 - 0.125), InchToMm(5.0 - 0.125));
  const CMaterialShape strip = run->GetStripShape();
  EXPECT_NEAR(strip.X, 48.0, 1e-9);
  EXPECT_NEAR(strip.Y, 3.0, 1e-6);
  EXPECT_NEAR(strip.Z, MmToInch(2.0), 1e-12);

  // Nine pieces of 5 inches fit on 48 inches.
  struct Case {
    std::int32_t Quantity, Strips;
  };
  for (const Case& c : {Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{100, 12}}) {
    owner.Quantity = c.Quantity;
    EXPECT_EQ(run->CountStrips(), c.Strips) << c.Quantity;
  }

  // A piece longer than the strip: one strip each.
  FreshDesign();
  pricingJob.Design = design.get();
  Plate(InchToMm(2.0), InchToMm(60.0));
  owner.Quantity = 100;
  EXPECT_EQ(run->CountStrips(), 100);
}

TEST_F(PunchPriceCalcTest, APartTakesAQuarterOfTheStripsPickupAndOneStrokeWhateverTheQuantity) {
  Plate(100, 50);
  run->BeginCalculation();
  const double pickup = run->GetStripHandlingHours();
  EXPECT_GT(pickup, 0.0);
  const TPunchingRate rate = run->GetPunchingRate();  // the 300 mm of contour in one stroke
  // 21.09 tons: 120 - 16.09 / 45 x 90 = 87.8 strokes a minute.
  EXPECT_EQ(rate.StrokesPerMinute, 87);
  const double expected = 0.25 * pickup + 1.0 / rate.StrokesPerMinute / 60.0;
  for (std::int32_t quantity : {1, 50}) {
    owner.Quantity = quantity;
    TRunTimeExtra extra{};
    EXPECT_NEAR(run->CalcPartRunTime(extra), expected, 1e-12) << quantity;
  }
  // Handled as one stack-up per part, never picked up.
  const TElementaryPart part;
  const TPickupCounts counts = run->GetRunPickups(part);
  EXPECT_EQ(counts.Precise, 0);
  EXPECT_EQ(counts.Imprecise, 0);
  EXPECT_EQ(counts.Stackups, 1);
  const TPickupCounts all = run->GetPickups(part);
  EXPECT_EQ(all.Stackups, 1);
  EXPECT_EQ(all.Precise + all.Imprecise, 0);

  // The run-time breakdown explains the feed, the stroke and the press.
  CInfoCollection breakdown(kInfoModeFullTree);
  breakdown.AddNode("Run", false, -1);
  EXPECT_NEAR(run->CalcRunTimeInto(&breakdown), expected, 1e-12);
  run->EndCalculation();
}

TEST_F(PunchPriceCalcTest, TheStripsSetupIsAddedToTheJobTimeOncePerJob) {
  Plate(InchToMm(3.0 - 0.125), InchToMm(5.0 - 0.125));
  owner.Quantity = 100;
  pricingJob.OpenInfo();
  run->BeginCalculation();
  TMfgCost cost(100);
  cost.SetJobTime(1.0);
  run->CalcPartTime(cost);
  run->EndCalculation();
  const double each = run->GetStripHandlingHours();
  EXPECT_NEAR(cost.GetJobTime(), 1.0 + 12 * each, 1e-12);
  const auto rows = pricingJob.RowsOf("Setup strips");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "12");
}

TEST_F(PunchPriceCalcTest, AToolSetCostsItsContourHolesSawingDrillingHardeningAndOverhead) {
  Plate(100, 50);
  const TPunchToolSet set = BuildPunchToolSet(2.0, 50.0, 100.0);
  const double contour = SqMmToSqInch(145.0 * 300.0) * 2.2;
  const double holes = SqMmToSqInch(6.35 * 3 * 85.0 + 6.35 * 3 * 60.0) * 0.12;
  auto sides = [](double l, double w, double h) { return 2.0 * (l + w) * h; };
  const double k = 60.0004;
  const double sawed = SqMmToSqInch(sides(100 + k, 50 + k, 25) + sides(100 + k, 50 + k, 6.35) +
                                    sides(1.25 * (100 + k), 50 + k, 25));
  const double drilled = SqMmToSqInch(50.8 * 25 + 50.8 * 25) * 0.12;

  struct Case {
    const char* Name;
    double Density;  // of the holder steel
    std::int32_t Tools;
    const char* Prefix;
  };
  const Case cases[] = {
      // A holder steel of 0.098 lb/cu in is sawed at exactly "SawingCost".
      {"one tool, reference density", 0.098, 1, ""},
      {"two tools of D2", 0.278, 2, "2 x "},
  };
  for (const Case& c : cases) {
    owner.Materials[91].Density = c.Density;
    Tool().FToolQuantity = c.Tools;
    pricingJob.OpenInfo();
    const double rate = 0.035 * c.Density / 0.098;
    const double sawing = sawed * rate;
    const double total = tool->CalcToolSetCost(3, 300.0, set);
    EXPECT_NEAR(total, contour + holes + sawing + drilled + 2.0 + 50.0, 1e-9) << c.Name;

    struct Row {
      const char* Caption;
      AnsiString Quantity;
      double Amount;
    };
    const Row rows[] = {
        {"Charge per contour", c.Prefix + FormatNumber(SqMmToSqInch(145.0 * 300.0), 0, -1), contour},
        {"Charge per drilled holes for Wire EDM", c.Prefix + FormatNumber(SqMmToSqInch(6.35 * 3 * 145.0), 0, -1), holes},
        {"Charge per sawed edges", c.Prefix + FormatNumber(sawed, 0, -1), sawing},
        {"Charge per drilled holes", c.Prefix + FormatNumber(SqMmToSqInch(2540.0), 0, -1), drilled},
        {"Hardening", AnsiString(c.Prefix) + "2 (punch+die)", 2.0},
        {"Tool overhead cost", c.Prefix, 50.0},
    };
    for (const Row& row : rows) {
      const auto found = pricingJob.RowsOf(row.Caption);
      ASSERT_FALSE(found.empty()) << row.Caption;
      // "Charge per drilled holes" also begins the Wire EDM row: the exact caption is the last.
      const auto& cells = found.back();
      EXPECT_EQ(cells[0], row.Quantity) << c.Name << ": " << row.Caption;
      bool amount = false;
      for (const AnsiString& cell : cells)
        if (cell == FormatMoney(c.Tools * row.Amount, 2)) amount = true;
      EXPECT_TRUE(amount) << c.Name << ": " << row.Caption << " " << ::testing::PrintToString(cells);
    }
    const auto sawRows = pricingJob.RowsOf("Charge per sawed edges");
    bool rateShown = false;
    for (const AnsiString& cell : sawRows.back())
      if (cell == "(const) " + FormatMoney(rate, 2)) rateShown = true;
    EXPECT_TRUE(rateShown) << ::testing::PrintToString(sawRows.back());
  }
}

TEST_F(PunchPriceCalcTest, TheToolIsOneComponentAndItsSetsAreShippedAndListed) {
  Plate(100, 50);
  Tool().FToolQuantity = 2;
  // Without holes: the outer set only.
  TElementaryPartsContainer& parts = tool->GetElementaryParts();
  ASSERT_EQ(parts.Count(), 1);
  const TPunchToolSet outer = BuildPunchToolsSet(Tool()).Outer;
  const TElementaryPart shipped = parts.Get(0);
  EXPECT_NEAR(shipped.SizeX, std::max(outer[ptDieHolder].Length, outer[ptPunchHolder].Length), 1e-9);
  EXPECT_NEAR(shipped.SizeY, outer[ptDieHolder].Width, 1e-9);
  EXPECT_NEAR(shipped.SizeZ, 201.35, 1e-9);
  const double punchAndDie = outer[ptPunch].Volume() + outer[ptDie].Volume();
  const double holders = outer[ptPunchHolder].Volume() + outer[ptStripper].Volume() + outer[ptDieHolder].Volume();
  EXPECT_NEAR(shipped.Volume, punchAndDie + holders, 1e-6);
  EXPECT_NEAR(shipped.Weight, CubicMmToCubicInch(punchAndDie + holders) * 0.278, 1e-9);
  EXPECT_EQ(shipped.RawMaterialCode, 91);

  // With three holes the inner set is shipped too, and its holes counted for the wire.
  Hole(20, 25, 5);
  Hole(50, 25, 5);
  Hole(80, 25, 5);
  EXPECT_EQ(tool->GetElementaryParts().Count(), 2);

  tool->BeginCalculation();
  tool->Mode = cmFull;
  tool->Run();
  tool->EndCalculation();
  TPriceComponent* component = toolRecord.Prices.GetComponent(kPunchToolComponentId);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Caption, "Cost of Punch Tool");
  EXPECT_EQ(component->Cost.GetQuantity(), 2);
  EXPECT_GT(component->Cost.GetPartCost(), 2 * (2.0 + 50.0));
  EXPECT_EQ(toolRecord.Prices.GetComponent(kMachiningComponentId), nullptr) << "no machining step";
  // The lengths the panel shows.
  EXPECT_NEAR(Tool().FOuterRegionLength, 300.0, 1e-9);
  EXPECT_NEAR(Tool().FInnerRegionsLength, 3 * 10.0 * M_PI, 1e-6);

  // The fabricator information lists each set's six costs for both tools, then the rejection.
  LineRecorder composer;
  EXPECT_TRUE(Tool().WriteFabInfoComponent(kPunchToolComponentId));
  std::vector<AnsiString> texts;
  for (const auto& line : composer.Lines) texts.push_back(line.Text);
  const std::vector<AnsiString> expected = {
      "Outer set. Contour cost (EDM or Mill)", "Outer set. Pre-wire EDM drilling holes", "Outer set. Sawing edges",
      "Outer set. Drilling holes",             "Outer set. Hardening",                   "Outer set. Tool overhead cost",
      "Inner set. Contour cost (EDM or Mill)", "Inner set. Pre-wire EDM drilling holes", "Inner set. Sawing edges",
      "Inner set. Drilling holes",             "Inner set. Hardening",                   "Inner set. Tool overhead cost",
      "Rejection",
  };
  EXPECT_EQ(texts, expected);
  EXPECT_NEAR(composer.Lines[4].Amount, 4.0, 1e-12) << "hardening of two tools";
  EXPECT_NEAR(composer.Lines[7].Amount, 2 * SqMmToSqInch(6.35 * 3 * 145.0) * 0.12, 1e-9) << "three wire holes";
}
