// The vacuum mold's prices: the times of forming a sheet (and a material without diffusivity
// as a price error naming it), the mold's block for one and several copies and the material it
// is milled from, the sheets and strokes priced per formed sheet while the job keeps its
// quantity, modified mark and price state, the predrying surcharge (component 171) and the
// knives counted once per copy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "forming/vacuum_mold.h"
#include "foundation/units.h"
#include "forming/vacuum_mold_die_cut.h"
#include "forming/vacuum_mold_price_calc.h"
#include "machines/material_records.h"
#include "pricing/support/pricing_job.h"
#include "forming/support/mold_fixture.h"

namespace {

// Hands the calculators the drawing under test through a plain pointer. The job does not own the
// drawing, so Design must be pointed at the fixture's design again whenever a test replaces it.
class VacMoldPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

// Sets up a shop with a vacuum mold, its die cutter, one raw material and a fabricator record for
// each of the two runs. The pricing job is installed globally and the former one put back at the
// end. No record is bound to a machine here; each test binds the ones it prices, since a bound
// record must outlive its use by the machine.
class VacMoldPriceTest : public MoldShopTest {
protected:
  VacMoldPriceTest() {
    RegisterVacMoldParamsClass();
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    mold = NewMachine<CVacMold>(owner, 11);
    dieCut = NewMachine<CVacMoldDieCut>(owner, 18);
    PutInShop(mtVacMold, mold.get());
    PutInShop(mtVacMoldDieCut, dieCut.get());
    owner.SetPartMachines({mold.get(), dieCut.get()});
    TRawMaterial& abs = owner.Materials[20];
    abs.Code = 20;
    abs.Name = "ABS";
    abs.Density = 0.038;
    abs.ThermalDiffusivity = 0.01;
    abs.VacMoldSecondsPerInch = 3.0;
    owner.RawMaterial = &abs;
    // In millimetres, which makes the sheet 0.1 in thick.
    owner.Thickness = 2.54;
    // Keys 8 and 9 are the sheet's sides, 35 the clamping margin in inches and 50 the predrying
    // percentage, which the surcharge test overwrites through this pointer. Both pointers are kept
    // while tests add further fabricators, so the records must stay where they are.
    former = &owner.Fabricators.Add(11, 1, {{3, 5}, {8, 1000}, {9, 800}, {35, 1.0}, {50, 10}});
    stroker = &owner.Fabricators.Add(18, 2, {{3, 5}, {36, 6}});
    Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold);
  }
  // Members are destroyed in reverse order, so runRecord goes before the mold that points at it.
  // Unbinding it first leaves no machine holding a dead record, and restoring the job keeps the
  // global pointer from outliving pricingJob. This also runs when a fatal assertion leaves a test
  // early.
  ~VacMoldPriceTest() override {
    Run().SetSFR(nullptr);
    dieCut->RunMachine()->SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }
  CVacMoldRun& Run() { return *mold->GetRun(); }
  CVacMoldTool& Tool() { return *mold->GetTool(); }
  CVacMoldRunPriceCalc& RunCalculator() { return *dynamic_cast<CVacMoldRunPriceCalc*>(Run().GetPriceCalculator()); }
  // Binds the forming record to the run. The record is held by the fixture rather than by the
  // caller, so it stays valid for the rest of the test; a second call replaces it.
  void BindRun() {
    runRecord = std::make_unique<PricingRecord>(former, &Run());
    Run().SetSFR(runRecord.get());
    Run().SetMfgProcess(owner.CatalogueProcess(&Run()));
  }

  VacMoldPricingJob pricingJob;
  std::unique_ptr<CVacMold> mold;
  std::unique_ptr<CVacMoldDieCut> dieCut;
  PlainRecord* former = nullptr;
  PlainRecord* stroker = nullptr;
  std::unique_ptr<PricingRecord> runRecord;

private:
  IPricingJob* previousJob_ = nullptr;
};

}  // namespace

TEST_F(VacMoldPriceTest, FormingASheetHeatsItsWallFormsItAndTheMaterial) {
  struct Case {
    double T, PerTenth, MaterialMinutes, Wall, Diffusivity;
    double Forming, Material, Heating;  // hours
  };
  const double pi = std::numbers::pi;
  // T is in inches, forming is given in seconds per tenth of an inch, and the material's share in
  // minutes per inch. At T = 0.25 forming takes 2.5 x 155.4 = 388.5 s. Heating in minutes is 1.7 x
  // wall² / (pi x diffusivity); the second row's wall of 0.05 differs from its T, so using the
  // sheet's thickness there would fail.
  const Case cases[] = {
      {0.1, 155.4, 3.0, 0.1, 0.01, 155.4 / 3600, 0.3 / 60, 1.7 * 0.01 / (pi * 0.01) / 60},
      {0.25, 155.4, 0.0, 0.05, 0.02, 0.25 * 1554 / 3600, 0.0, 1.7 * 0.0025 / (pi * 0.02) / 60},
      {0.0, 155.4, 3.0, 0.0, 0.01, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const TVacMoldFormingTimes times =
        VacMoldFormingTimes(c.T, c.PerTenth, c.MaterialMinutes, c.Wall, c.Diffusivity, "ABS");
    EXPECT_NEAR(times.Forming, c.Forming, 1e-12) << c.T;
    EXPECT_NEAR(times.Material, c.Material, 1e-12) << c.T;
    EXPECT_NEAR(times.Heating, c.Heating, 1e-12) << c.T;
    EXPECT_NEAR(times.Sum(), c.Forming + c.Material + c.Heating, 1e-12) << c.T;
  }
  // No diffusivity: the record's price fails with the material's name, the program goes on.
  for (double diffusivity : {0.0, -1.0}) {
    // Caught by hand instead of with EXPECT_THROW because the message has to be examined as well.
    // Zero would divide the heating time by nothing, and a negative value is refused in the same
    // way.
    try {
      VacMoldFormingTimes(0.1, 155.4, 3.0, 0.1, diffusivity, "PETG clear");
      ADD_FAILURE() << "no price error at " << diffusivity;
    } catch (const EPriceCalculation& error) {
      EXPECT_NE(std::string(error.what()).find("PETG clear"), std::string::npos) << error.what();
    }
  }
}

TEST_F(VacMoldPriceTest, TheMoldsBlockHoldsItsCopiesOnABasePlateOnlyWhenThereAreSeveral) {
  const TBasePlate plate{300, 200};
  struct Case {
    std::int32_t Copies;
    double Height, Volume;
  };
  // The base thickness passed below is 2. Three copies stand 40 + 2 = 42 high and take 150000 +
  // 120000 = 270000, while a single copy leaves the plate out of both height and volume.
  const Case cases[] = {
      {1, 40, 50000},                      // no base thickness
      {0, 40, 50000},                      // read as one copy
      {3, 40 + 2, 3 * 50000 + 2 * 300 * 200},  // three model volumes and the plate
  };
  for (const Case& c : cases) {
    // Length and width are the plate's own for every count, because the plate passed in is already
    // sized for all the copies.
    const TVacMoldBlock block = VacMoldBlock(plate, 40, 50000, c.Copies, 2.0);
    EXPECT_DOUBLE_EQ(block.Length, 300) << c.Copies;
    EXPECT_DOUBLE_EQ(block.Width, 200) << c.Copies;
    EXPECT_DOUBLE_EQ(block.Height, c.Height) << c.Copies;
    EXPECT_DOUBLE_EQ(block.Volume, c.Volume) << c.Copies;
  }
}

// The mold is milled out of a block and its material is priced by that block: a box of the
// mold's plan and height for each copy, on the base plate's thickness over the block's plan (the
// plate the copies' footprints and the tool room's margin give). The finished mold's volume does
// not count.
TEST_F(VacMoldPriceTest, TheMoldsMaterialIsTheBlockItIsMilledFrom) {
  // Starts from an empty drawing in place of the constructor's rectangle, so the outline below,
  // with its height of 20, is the only one. The job has to be given the new design's pointer.
  FreshDesign();
  pricingJob.Design = design.get();
  Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold)->SetHeight(1, 20.0);
  TRawMaterial& aluminium = owner.Materials[1];
  aluminium.Code = 1;
  aluminium.Name = "Aluminium";
  aluminium.Density = 0.1;
  Tool().SetMaterialCode(1);
  BindRun();  // the forming sheet, 1000 x 800
  PlainRecord& toolRoom = owner.Fabricators.Add(12, 3, {{3, 5}, {35, 0.5}});
  PricingRecord record(&toolRoom, &Tool());
  Tool().SetSFR(&record);
  // Replaces the global source of part facts with fixed ones. The molded volume of 150000 appears
  // in none of the expected values, so a calculator that priced the finished mold would be caught.
  const TVacMoldPartFacts previous = SetVacMoldPartFacts([](bool) {
    TPartProperties facts;
    facts.SurfaceArea = 9000;
    facts.MoldedVolume = 150000;
    return facts;
  });
  auto* calculator = dynamic_cast<CVacMoldToolPriceCalc*>(Tool().GetPriceCalculator());
  ASSERT_NE(calculator, nullptr);
  // The copy's footprint is the mold's 100 x 80 (the allowance of 40 around no trim line is
  // less); the plate adds the margin of 0.5 in on each side; the base is 1 mm thick.
  struct Case {
    std::int32_t Copies;
    double Volume;  // mm³
  };
  // One copy gives 125.4 x 105.4 + 160000 = 173217.16 mm³. Three copies lie in one row, which the
  // 1000 mm sheet has room for, so only the plate's length grows: 325.4 x 105.4 + 480000 =
  // 514297.16 mm³. Here the base counts for a single copy too, unlike in VacMoldBlock.
  const Case cases[] = {
      {1, 1.0 * (100 + 25.4) * (80 + 25.4) + 100 * 80 * 20},
      {3, 1.0 * (3 * 100 + 25.4) * (80 + 25.4) + 3 * 100 * 80 * 20},
  };
  for (const Case& c : cases) {
    Tool().FRepeatCount = c.Copies;
    EXPECT_NEAR(calculator->GetMoldBlockVolume(), c.Volume, 1e-6) << c.Copies;
    // The density is per cubic inch, so the volume is converted before it is multiplied: the
    // single copy's 10.57 in³ weighs about 1.057.
    EXPECT_NEAR(calculator->GetToolMaterialWeight(false), CubicMmToCubicInch(c.Volume) * 0.1, 1e-9) << c.Copies;
  }
  SetVacMoldPartFacts(previous);
  // The record is local to this test and must be unbound before it goes out of scope.
  Tool().SetSFR(nullptr);
}

TEST_F(VacMoldPriceTest, TheRunsPriceTheSheetsWhileTheJobKeepsItsQuantityAndMarks) {
  struct Case {
    std::int32_t Quantity, Copies, Sheets;
  };
  // A started set still needs a whole sheet: 101 parts in sets of 4 make 25.25, hence 26 sheets.
  const Case cases[] = {{100, 4, 25}, {101, 4, 26}, {3, 1, 3}};
  BindRun();
  for (const Case& c : cases) {
    owner.Quantity = c.Quantity;
    owner.DesignModified = false;
    Tool().FRepeatCount = c.Copies;
    std::vector<std::int32_t> seen;
    CVacMoldRunPriceCalc& calculator = RunCalculator();
    // The hook reads the quantity while the calculation is under way, the only time the sheet
    // count stands in for the job's quantity. Afterwards the calculator reports parts again, so
    // checking later would show nothing.
    calculator.OnBeforeRun = [&seen](CPriceCalculator& sender) { seen.push_back(sender.GetQuantity()); };
    calculator.Calculate(cmNoMachineSteps);
    // The hook refers to the local list, while the calculator belongs to the run and lives longer.
    calculator.OnBeforeRun = nullptr;
    // Without this check the loop below would pass on an empty list, that is, if the hook had not
    // been called at all.
    ASSERT_FALSE(seen.empty()) << c.Quantity;
    for (std::int32_t q : seen) EXPECT_EQ(q, c.Sheets) << c.Quantity << " parts in sets of " << c.Copies;
    EXPECT_EQ(owner.Quantity, c.Quantity) << "the job's quantity is its own";
    EXPECT_FALSE(owner.DesignModified) << "no unsaved change";
    EXPECT_EQ(Run().GetTotalQuantity(), c.Quantity) << "the job's quantity is priced again afterwards";

    // The die cutter strokes once a sheet.
    PricingRecord strokeRecord(stroker, dieCut->RunMachine());
    dieCut->RunMachine()->SetSFR(&strokeRecord);
    dieCut->RunMachine()->SetMfgProcess(owner.CatalogueProcess(dieCut->RunMachine()));
    // The copies were set on the mold's tool alone, so the die cutter has to take its sheet count
    // from the mold in the shop.
    auto* strokes = dynamic_cast<CVacMoldDieCutRunPriceCalc*>(dieCut->RunMachine()->GetPriceCalculator());
    ASSERT_NE(strokes, nullptr);
    seen.clear();
    strokes->OnBeforeRun = [&seen](CPriceCalculator& sender) { seen.push_back(sender.GetQuantity()); };
    strokes->Calculate(cmNoMachineSteps);
    strokes->OnBeforeRun = nullptr;
    ASSERT_FALSE(seen.empty());
    for (std::int32_t q : seen) EXPECT_EQ(q, c.Sheets) << c.Quantity;
    EXPECT_EQ(owner.Quantity, c.Quantity);
    // Unbinds the stroke record, which ends with this pass of the loop.
    dieCut->RunMachine()->SetSFR(nullptr);
  }
}

TEST_F(VacMoldPriceTest, ThePriceErrorLeavesTheJobsQuantityAsItWas) {
  BindRun();
  owner.Quantity = 10;
  Tool().FRepeatCount = 2;
  // Throws at the point where the run is priced for 10 / 2 = 5 sheets, so the quantity has to be
  // put back during unwinding. Setting the hook here and calculating through a second call relies
  // on the run returning the same calculator.
  RunCalculator().OnBeforeRun = [](CPriceCalculator&) { throw EPriceCalculation("failed"); };
  EXPECT_THROW(RunCalculator().Calculate(cmNoMachineSteps), EPriceCalculation);
  RunCalculator().OnBeforeRun = nullptr;
  // With -1 no sheet count stands in, so the total below is the job's 10 again and not 5.
  EXPECT_EQ(Run().GetPricedQuantity(), -1);
  EXPECT_EQ(Run().GetTotalQuantity(), 10);
}

TEST_F(VacMoldPriceTest, PredryingAddsItsShareOfTheMachineCostAsComponent171) {
  BindRun();
  owner.Quantity = 8;
  struct Case {
    const char* Name;
    std::uint8_t Flag;
    double Percent;
    std::uint8_t Mode;
    bool Present;
    double JobCost;
  };
  // Predrying at 10 % of a machining cost of 400 adds 40. A cleared flag or a zero percentage
  // still leaves the component in place at no cost; only the preliminary mode takes it away.
  const Case cases[] = {
      {"predried at 10 %", 1, 10, cmFull, true, 0.1 * 400},
      {"not predried", 0, 10, cmFull, true, 0.0},
      {"no surcharge", 1, 0, cmFull, true, 0.0},
      {"a preliminary calculation removes it", 1, 10, cmPreliminary, false, 0.0},
  };
  for (const Case& c : cases) {
    owner.Materials[20].Flag91 = c.Flag;
    former->Properties[50] = c.Percent;
    // Drops what the previous case left, so a component found afterwards was made by this one.
    runRecord->Prices.DeleteComponent(kVacMoldAdditionalComponentId);
    TMfgCost machining(8);
    machining.SetJobCost(400);
    runRecord->Prices.SetComponent(kMachiningComponentId, machining);
    // Seeded beforehand, so that its absence afterwards proves a removal and not merely that
    // nothing was added.
    if (c.Mode == cmPreliminary) runRecord->Prices.SetComponent(kVacMoldAdditionalComponentId, TMfgCost(8));
    CVacMoldRunPriceCalc& calculator = RunCalculator();
    calculator.BeginCalculation();
    calculator.Mode = c.Mode;
    // Called alone between the begin and the end of a calculation, so the percentage is taken of
    // the seeded 400 and not of a freshly computed machining cost.
    calculator.Surcharges();
    calculator.EndCalculation();
    TPriceComponent* additional = runRecord->Prices.GetComponent(kVacMoldAdditionalComponentId);
    ASSERT_EQ(additional != nullptr, c.Present) << c.Name;
    if (additional == nullptr) continue;
    EXPECT_EQ(additional->Caption, "Additional costs") << c.Name;
    EXPECT_NEAR(additional->Cost.GetJobCost(), c.JobCost, 1e-9) << c.Name;
  }
}

// The knives are multiplied only while the price is calculated: 2 ordered tools for a mold of 3
// copies are priced as 6, and the order itself still says 2.
TEST_F(VacMoldPriceTest, TheKnivesAreOnePerCopyOfTheMold) {
  CVacMoldDieCutTool& knife = *dieCut->GetTool();
  knife.FToolQuantity = 2;
  Tool().FRepeatCount = 3;
  auto* calculator = dynamic_cast<CVacMoldDieCutToolPriceCalc*>(knife.GetPriceCalculator());
  ASSERT_NE(calculator, nullptr);
  std::vector<std::int32_t> seen;
  calculator->OnBeforeRun = [&seen](CPriceCalculator& sender) { seen.push_back(sender.GetQuantity()); };
  PlainRecord& knifeShop = owner.Fabricators.Add(17, 3, {{3, 5}});
  PricingRecord record(&knifeShop, &knife);
  knife.SetSFR(&record);
  knife.SetMfgProcess(owner.CatalogueProcess(&knife));
  calculator->Calculate(cmNoMachineSteps);
  calculator->OnBeforeRun = nullptr;
  knife.SetSFR(nullptr);
  ASSERT_FALSE(seen.empty());
  for (std::int32_t q : seen) EXPECT_EQ(q, 6) << "two tools of three copies: six knives";
  EXPECT_EQ(knife.FToolQuantity, 2) << "the tool order keeps its count";
  // Rejects are reckoned on the 2 ordered tools, so the multiplied count must not linger after the
  // calculation.
  EXPECT_EQ(knife.GetTotalQuantity(), 2 + knife.GetRejectsCount(2));
}
