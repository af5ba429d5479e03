// The sheet price calculator on the router: the scrap it credits (the cut-outs and what each
// outline's blank holds beyond it, nothing under 2 square mm, nothing when the used material is
// measured by the outlines), the regions it prices (through cuts only), one elementary part per
// outline with the volume and weight of its piece, and the handling of a sheet part (picked up
// once, roughly, never during the run; no run time of its own).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/units.h"
#include "machines/material_shape.h"
#include "pricing/support/pricing_job.h"
#include "sheet/sheet_price_calc.h"
#include "support/sheet_fixture.h"

namespace {

// The router with stock margins (inches), as the laser and the punches add theirs.
class MarginRouter : public CRouterCNC {
public:
  MarginRouter(IMachineOwner& owner, std::int32_t mti) : CRouterCNC(owner, mti) {}
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override {
    result = shape;
    result.Enlarge(Margin, Margin, 0.0);
  }
  double Margin = 0.0;
};

// The job the calculator prices: the test's design as the manufacturing drawing, and the part's
// piece records.
class SheetPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  std::vector<const TPartProperties*> GetPieceRecords() override {
    std::vector<const TPartProperties*> records;
    for (const TPartProperties& piece : Pieces) records.push_back(&piece);
    return records;
  }
  CCollectionDrawingContainer* Design = nullptr;
  std::vector<TPartProperties> Pieces;
};

class SheetPriceCalcTest : public SheetTest {
protected:
  SheetPriceCalcTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    material.Code = 3;
    material.Density = 0.043;  // acrylic, pounds per cubic inch
    owner.RawMaterial = &material;
    owner.Shaped.FRawMaterial = &material;
    owner.Shaped.RawMaterialCode = 3;
    owner.Shaped.Thickness = 3.0;
    owner.Thickness = 3.0;
    UseMachine(router.get());
  }
  ~SheetPriceCalcTest() override { SetPricingJob(previousJob_); }

  void UseMachine(CSheetMachine* machine) {
    process.MT = machine;
    process.Name = "Router CNC";
    machine->SetMfgProcess(&process);
    machine->SetSFR(&record);
    calculator = std::make_unique<CSheetPriceCalc>(*machine);
  }
  // The scrap volume of the design as a calculation sees it.
  double Scrap() {
    calculator->BeginCalculation();
    const double volume = calculator->GetRecycleVolume();
    calculator->EndCalculation();
    return volume;
  }

  SheetPricingJob pricingJob;
  TRawMaterial material;
  TManufacturingProcess process;
  PlainRecord fabricatorMachine{24, {{19, 85}, {21, 8}}};
  PricingRecord record{&fabricatorMachine, nullptr};
  std::unique_ptr<CSheetPriceCalc> calculator;

private:
  IPricingJob* previousJob_ = nullptr;
};

TEST_F(SheetPriceCalcTest, TheScrapIsTheCutOutsAndTheBlanksBeyondTheOutlinesTimesTheThickness) {
  constexpr double t = 3.0, pi = std::numbers::pi;
  struct Case {
    const char* Name;
    double MarginInch;
    bool Hole, PartialHole, PerOutline;
    double Expected;  // cubic mm
  };
  // A 60 x 40 mm plate: its blank is the plate itself unless the machine adds margins; 1 inch of
  // margin on each size adds 100 x 25.4 + 25.4² square mm.
  const double margin = 0.001 * 25.4;
  const Case cases[] = {
      {"a plain plate", 0.0, false, false, false, 0.0},
      {"a round cut-out", 0.0, true, false, false, t * pi * 25.0},
      {"a partial cut takes no material out", 0.0, false, true, false, 0.0},
      {"margins under 2 square mm", 0.0005, false, false, false, 0.0},
      {"margins over 2 square mm", 0.001, false, false, false, t * ((60 + margin) * (40 + margin) - 2400)},
      {"measured by the outlines", 0.001, true, false, true, 0.0},
  };
  std::vector<std::unique_ptr<MarginRouter>> machines;  // alive while the shop names them
  for (const Case& c : cases) {
    calculator.reset();
    FreshDesign();
    pricingJob.Design = design.get();
    machines.push_back(NewMachine<MarginRouter>(owner, 27));
    MarginRouter* machine = machines.back().get();
    machine->Margin = c.MarginInch;
    machine->MachineOptions.Calculator.UsedMaterialCalculationType = c.PerOutline ? umctPerOuterRegionsArea : 0;
    owner.Shop[mtRouterCNC] = machine;
    works.Machines[mtRouterCNC] = machine;
    UseMachine(machine);
    Rectangle(0, 0, 60, 40);
    if (c.Hole) Circle(30, 20, 5.0);
    if (c.PartialHole) Circle(30, 20, 5.0, kPartialDepthCut);
    EXPECT_NEAR(Scrap(), c.Expected, 1e-6 * std::max(1.0, c.Expected)) << c.Name;
  }
  calculator.reset();
  FreshDesign();
  owner.Shop[mtRouterCNC] = router.get();
  works.Machines[mtRouterCNC] = router.get();
}

TEST_F(SheetPriceCalcTest, OnlyThroughCutsArePricedRegions) {
  struct Case {
    int Kind;
    bool Priced;
  };
  const Case cases[] = {
      {kThroughCut, true}, {kPartialDepthCut, false}, {kSecondFractionCut, false}, {kZeroDepthCut, false}};
  for (const Case& c : cases) {
    FreshDesign();
    pricingJob.Design = design.get();
    Rectangle(0, 0, 100, 50);
    CGroup* hole = Rectangle(10, 10, 30, 30, c.Kind);
    calculator->BeginCalculation();
    EXPECT_EQ(calculator->IsRegionCounted(hole), c.Priced) << c.Kind;
    EXPECT_EQ(calculator->GetPrimitivesCount(true), c.Priced ? 2 : 1) << c.Kind;
    calculator->EndCalculation();
  }
}

TEST_F(SheetPriceCalcTest, EachOutlineIsAnElementaryPartWithTheVolumeOfItsPiece) {
  CGroup* first = Rectangle(0, 0, 60, 40);
  CGroup* second = Rectangle(100, 0, 130, 20);
  CGroup* third = Rectangle(200, 0, 210, 10);
  // Several records: each outline takes the last record of its own; the third has none.
  TPartProperties a, b, c;
  a.Volume = 1000.0;
  a.PiecePrimitive = first;
  b.Volume = 2000.0;
  b.PiecePrimitive = second;
  c.Volume = 3000.0;
  c.PiecePrimitive = first;
  pricingJob.Pieces = {a, b, c};
  calculator->BeginCalculation();
  TElementaryPartsContainer& parts = calculator->GetElementaryParts();
  ASSERT_EQ(parts.Count(), 3);
  struct Expected {
    CDrawingPrim* Outline;
    double Width, Height, Volume;
  };
  const Expected expected[] = {{first, 60, 40, 3000.0}, {second, 30, 20, 2000.0}, {third, 10, 10, 0.0}};
  for (int i = 0; i < 3; ++i) {
    const TElementaryPart part = parts.Get(i);
    const Expected& e = expected[i];
    EXPECT_EQ(part.OuterRegion, e.Outline) << i;
    EXPECT_EQ(part.Container, &parts);
    EXPECT_NEAR(part.SizeX, e.Width, 1e-9) << i;
    EXPECT_NEAR(part.SizeY, e.Height, 1e-9) << i;
    EXPECT_DOUBLE_EQ(part.SizeZ, 3.0);
    EXPECT_DOUBLE_EQ(part.Volume, e.Volume) << i;
    // Pounds, by the units' own cubic-inch factor and the density.
    EXPECT_NEAR(part.Weight, CubicMmToCubicInch(e.Volume) * 0.043, 1e-15) << i;
    EXPECT_NEAR(part.Weight, e.Volume / 16387.064 * 0.043, 1e-5 * std::max(part.Weight, 1e-9)) << i;
    EXPECT_EQ(part.RawMaterialCode, 3);
  }
  calculator->EndCalculation();

  // One record stands for the whole part, whatever outline it names.
  TPartProperties whole;
  whole.Volume = 500.0;
  pricingJob.Pieces = {whole};
  calculator->BeginCalculation();
  TElementaryPartsContainer& again = calculator->GetElementaryParts();
  ASSERT_EQ(again.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(again.Get(i).Volume, 500.0) << i;
  calculator->EndCalculation();
}

TEST_F(SheetPriceCalcTest, ASheetPartIsPickedUpOnceRoughlyAndHasNoRunTimeOfItsOwn) {
  Rectangle(0, 0, 60, 40);
  Rectangle(10, 10, 20, 20);
  calculator->BeginCalculation();
  const TElementaryPart part = calculator->GetElementaryParts().Get(0);
  const TPickupCounts handling = calculator->GetPickups(part);
  EXPECT_EQ(handling.Precise, 0);
  EXPECT_EQ(handling.Imprecise, 1);
  EXPECT_EQ(handling.Stackups, 0);
  const TPickupCounts run = calculator->GetRunPickups(part);
  EXPECT_EQ(run.Precise, 0);
  EXPECT_EQ(run.Imprecise, 0);
  EXPECT_EQ(run.Stackups, 0);
  TRunTimeExtra extra;
  EXPECT_EQ(calculator->CalcPartRunTime(extra), 0.0);
  EXPECT_EQ(calculator->GetInnerRegionsCount(), 1);
  calculator->EndCalculation();
  // The router prices with this calculator.
  EXPECT_NE(dynamic_cast<CSheetPriceCalc*>(router->GetPriceCalculator()), nullptr);
}

}  // namespace
