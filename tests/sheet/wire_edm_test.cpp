// The wire EDM machine: the smallest radius as half the smallest hole of the table at the part's
// thickness (the largest over the kind's machines, or the bound machine's own row), the fixed cut
// width and the limits that follow, any stock accepted by the machine while its chooser still
// refuses what does not fit or is too thick, every material passing the expert's speed check,
// and the kind as the start-up registers it.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/circular.h"
#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "machines/material_shape.h"
#include "sheet/wire_edm_price_calc.h"
#include "support/wire_edm_fixture.h"

namespace {

// Speeds 5 and 1 m/min, costs per metre 2, 8 and 20, start costs 1 and 3, smallest holes 0.3 at
// 1 mm and 0.7 at 5 mm.
const std::vector<double> kValues{5, 1, 2, 8, 20, 1, 3, 0.3, 0.7};

class WireEDMMachineTest : public WireEDMTest {};

TEST_F(WireEDMMachineTest, TheSmallestRadiusIsHalfTheSmallestHoleAtThePartsThickness) {
  AddWireMachine(44);
  UseWireRows({WireRow(44, 6, 0, 100, kValues)});
  ASSERT_EQ(wire->GetMinHoleColumns().size(), 2u);
  EXPECT_EQ(wire->GetMaterialCostColumns()[1].Name, "CostOfMat_10mm");
  EXPECT_EQ(wire->GetMaterialCostColumns()[1].Thickness, 10);
  struct Case {
    double Thickness, Radius;
  } cases[] = {{3.0, 0.25}, {10.0, 0.35}, {0.5, 0.15}, {1.0, 0.15}, {5.0, 0.35}};
  for (const Case& c : cases) {
    SetThickness(c.Thickness);
    EXPECT_NEAR(wire->GetMinRadius(), c.Radius, 1e-12) << c.Thickness;
  }
  // No material, or none the table names: no smallest radius.
  owner.RawMaterial = nullptr;
  EXPECT_EQ(wire->GetMinRadius(), 0.0);
  owner.RawMaterial = &material;
  material.GroupCode = 3;
  material.Code = 3;
  EXPECT_EQ(wire->GetMinRadius(), 0.0);
}

TEST_F(WireEDMMachineTest, UnboundItIsTheLargestOverTheMachinesAndBoundItIsTheMachinesOwnRow) {
  PlainRecord& fine = AddWireMachine(44);
  PlainRecord& coarse = AddWireMachine(45);
  AddWireMachine(46);  // no row for the steel
  std::vector<double> coarseValues = kValues;
  coarseValues[7] = 0.5;
  coarseValues[8] = 1.3;
  UseWireRows({WireRow(44, 6, 0, 100, kValues), WireRow(45, 0, 91, 100, coarseValues), WireRow(46, 1, 0, 100, kValues)});
  SetThickness(3.0);
  EXPECT_NEAR(wire->GetMinRadius(), 0.45, 1e-12);
  {
    PricingBinding bind(*wire, &fine);
    // Lookups for another machine and another material just before: the bound machine still
    // reads its own row for the part's material.
    ASSERT_TRUE(wire->FindCostsRow(45, 91, 6));
    ASSERT_TRUE(wire->FindSpeedsRow(46, 1, 1));
    EXPECT_NEAR(wire->GetMinRadius(), 0.25, 1e-12);
  }
  {
    PricingBinding bind(*wire, &coarse);
    EXPECT_NEAR(wire->GetMinRadius(), 0.45, 1e-12);
  }
  PricingBinding bind(*wire, owner.Fabricators.ByMTI[26][2].get());
  EXPECT_EQ(wire->GetMinRadius(), 0.0) << "the bound machine has no row for the steel";
}

TEST_F(WireEDMMachineTest, TheCutWidthIsTheWiresWhateverTheMaterialAndTheSmallestRadiusDrivesTheLimits) {
  AddWireMachine(44, {{11, 0.005}});
  UseWireRows({WireRow(44, 6, 0, 100, kValues), WireRow(44, 3, 0, 100, kValues)});
  struct Case {
    int Group;
    double Thickness;
  } cases[] = {{6, 0.5}, {6, 3.0}, {6, 40.0}, {3, 2.0}, {9, 2.0}};
  for (const Case& c : cases) {
    material.GroupCode = c.Group;
    SetThickness(c.Thickness);
    wire->MaterialChanged();
    EXPECT_EQ(wire->GetCutWidth(), 0.01) << c.Group << " at " << c.Thickness;
    EXPECT_EQ(wire->StoredCutWidth(), 0.01);
    const double r = wire->GetMinRadius();
    EXPECT_NEAR(wire->GetBoundingRegionThinLimit(), 2 * r, 1e-12);
    EXPECT_NEAR(wire->GetInnerRegionThinLimit(), std::max(0.015 + 0.005, 2 * r + 0.005), 1e-12);
    EXPECT_NEAR(wire->GetMinInnerRegionDistance(), 0.015, 1e-12);
    EXPECT_NEAR(wire->GetMinBoundaryDistance(), 0.015, 1e-12);
  }
  // Where the table gives no hole, the slot's own limit is the larger.
  material.GroupCode = 9;
  EXPECT_EQ(wire->GetMinRadius(), 0.0);
  EXPECT_NEAR(wire->GetInnerRegionThinLimit(), 0.02, 1e-12);
}

TEST_F(WireEDMMachineTest, TheMachineTakesAnyStockAndItsChooserRefusesOnlyFitKindAndThickness) {
  AddWireMachine(44);
  // A steel the wire cuts up to 30 mm; the table's speed is 0 from 20 mm on.
  std::vector<double> values = kValues;
  values[1] = 0;
  UseWireRows({WireRow(44, 6, 0, 30, values)});
  Rectangle(0, 0, 10 * 25.4, 5 * 25.4, kThroughCut, mtWireEDM);
  CShapeChooser* chooser = wire->GetShapeChooser();
  ASSERT_NE(dynamic_cast<CWireEMDShapeChooser*>(chooser), nullptr);
  struct Case {
    const char* Name;
    double WidthInch, LengthInch, Thickness;
    std::uint8_t Kind;
    std::uint8_t Expected;
  } cases[] = {
      {"turned either way", 5, 10, 3, 2, kStockAcceptable},
      {"where the table has no speed", 5, 10, 29.5, 1, kStockAcceptable},
      {"as thick as MaxZ", 5, 10, 30, 2, kStockAcceptable},
      {"thicker than MaxZ", 5, 10, 30.5, 2, kStockNotAcceptable},
      {"too short", 5, 9.9, 3, 2, kStockNotAcceptable},
      {"a bar is no sheet", 5, 10, 3, 3, kStockNotAcceptable},
  };
  for (const Case& c : cases) {
    TShapedMaterial stock = owner.Shaped;
    stock.Width = c.WidthInch * 25.4;
    stock.Length = c.LengthInch * 25.4;
    stock.Thickness = c.Thickness;
    stock.ShapeKind = c.Kind;
    EXPECT_EQ(chooser->CheckShapedMaterial(stock), c.Expected) << c.Name;
    EXPECT_TRUE(wire->IsShapedMaterialAcceptable(&stock, false)) << c.Name;
  }
}

TEST_F(WireEDMMachineTest, EveryMaterialPassesTheSpeedCheckAndSmallCirclesFollowTheSmallestHole) {
  AddWireMachine(44);
  UseWireRows({WireRow(44, 6, 0, 100, kValues)});
  SetThickness(3.0);  // smallest radius 0.25
  Rectangle(0, 0, 80, 60, kThroughCut, mtWireEDM);
  CCircle* small = Circle(20, 20, 0.2, kThroughCut, mtWireEDM);
  Circle(40, 20, 0.25, kThroughCut, mtWireEDM);
  auto errors = WireExpert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetErrorPrimRecord(0).Prim, small);
  EXPECT_EQ(errors[0]->FMessage, "Selected circle may be too small (radius is " + FormatLengthInDisplayUnitsDefault(0.2) +
                                     ") for " + FormatLengthInDisplayUnitsDefault(3.0) +
                                     " material thickness.\nPlease enlarge diameter to at least " +
                                     FormatLengthInDisplayUnitsDefault(0.5) + " or reduce material thickness.");

  // A material without a row, and so without a cutting speed: the wire's expert does not ask.
  material.GroupCode = 4;
  material.Code = 4;
  ASSERT_EQ(wire->GetPartCuttingSpeed(nullptr), 0.0);
  bool passed = false;
  errors = WireExpert().Run(&CBeamCutterExpert::CheckMaterialCutSpeed, memPrice, &passed);
  EXPECT_TRUE(passed);
  EXPECT_TRUE(errors.empty());
  // Still registered where the beam cutters register it.
  EXPECT_NE(WireExpert().FindCheck(&CBeamCutterExpert::CheckMaterialCutSpeed), nullptr);
}

TEST_F(WireEDMMachineTest, TheStartUpRegistersTheWireEDMWithItsCompanionsColourAndConstants) {
  UnregisterMachineKind(mtWireEDM);
  RegisterSheetMachineKinds();
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtWireEDM, owner);
  auto* machine = dynamic_cast<CWireEDM*>(made.get());
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->GetMTT(), mtWireEDM);
  EXPECT_EQ(machine->GetMTT(), 19);
  EXPECT_EQ(machine->GetMTI(), 26);
  EXPECT_EQ(machine->GetName(), "Wire EDM");
  EXPECT_EQ(machine->GetProcessName(), "Wire EDM");
  EXPECT_EQ(machine->FConstantsSection, "WIREEDM_TABLE");
  EXPECT_EQ(machine->GetSpeedsTableName(), "WireEdmSpeedTable");
  EXPECT_TRUE(machine->VisibleInUI);
  EXPECT_FALSE(machine->FPriceStockSawing);
  EXPECT_EQ(owner.Colours.GetColor("Wire EDM"), 16755319u);
  EXPECT_EQ(16755319u, 119u | 170u << 8 | 255u << 16);
  EXPECT_TRUE(machine->MachineOptions.Expert[0]) << "no single outer line required";
  EXPECT_FALSE(machine->MachineOptions.Expert[2]) << "the material is not asked per fabricator";
  EXPECT_TRUE(machine->MachineOptions.Expert[4]) << "distances are errors";
  EXPECT_NE(dynamic_cast<CWireEDMExpert*>(machine->GetExpert()), nullptr);
  EXPECT_NE(dynamic_cast<CWireEDMPriceCalc*>(machine->GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CWireEMDShapeChooser*>(machine->GetShapeChooser()), nullptr);
  const PlainConstants& constants = *Constants.back();
  ASSERT_EQ(constants.Defaults.count("MaxStackHeight"), 1u);
  EXPECT_EQ(constants.Defaults.at("MaxStackHeight"), 2.0);
  EXPECT_EQ(constants.Defaults.count("BeamDiameter"), 0u) << "the wire has no beam";
  EXPECT_EQ(constants.Defaults.count("RegionEntryLength"), 1u) << "the process description reads it";
}

TEST_F(WireEDMMachineTest, ATableWithoutCostColumnsIsThePriceFilesErrorWhenTheCostsAreAsked) {
  AddWireMachine(44);
  UseWireRows({"44;6;0;100;0;0;5;1;0.3;0.7"}, {"CUTSPEEDAT_1MM", "CUTSPEEDAT_50MM", "MINHOLEDIAMAT_1MM", "MINHOLEDIAMAT_5MM"});
  // The machine is made and its smallest radius known; the costs are the price file's error.
  SetThickness(3.0);
  EXPECT_NEAR(wire->GetMinRadius(), 0.25, 1e-12);
  try {
    wire->CheckCostsUsable();
    ADD_FAILURE() << "no error for a table without costs";
  } catch (const EDataInvalid& e) {
    EXPECT_NE(AnsiString(e.what()).find("\"WireEdmSpeedTable\""), AnsiString::npos) << e.what();
  }
}

}  // namespace
