// The CNC turret punch as the start-up registers it (code 16, ID 23, "Punch CNC", black): its
// constants, companions and switches; the smallest radius from the smallest round tool and the
// smallest punchable hole; the tolerances; the quarter-inch stock margins, the stock kinds and the
// press force of its stock chooser (a bound fabricator machine's own press); the distances; the
// specification lines and capability fields; line parameters that store nothing and operation
// parameters made once; an operation assignment that changes nothing; and the panel hand-outs,
// none while no property panel is registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/component_stream.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_shape.h"
#include "pricing/support/constant_overrides.h"
#include "sheet/cnc_punch_price_calc.h"
#include "support/cnc_punch_fixture.h"

namespace {

class CNCPunchMachineTest : public CNCPunchTest {
protected:
  CNCPunchMachineTest() {
    AddTurret(22, {{5, 6.35}, {6, 6.35}});
    UseTools({"2;0.0625;0", "2;0.5;0", "1;1;0.25"});
  }
  ConstantOverrides constants;
};

TEST_F(CNCPunchMachineTest, TheStartUpRegistersTheTurretWithItsConstantsAndCompanions) {
  UnregisterMachineKind(mtCNCPunch);
  ASSERT_FALSE(IsMachineKindRegistered(mtCNCPunch));
  RegisterSheetMachineKinds();
  ASSERT_TRUE(IsMachineKindRegistered(mtCNCPunch));
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtCNCPunch, owner);
  auto* turret = dynamic_cast<CCNCPunch*>(made.get());
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->GetMTT(), mtCNCPunch);
  EXPECT_EQ(turret->GetMTI(), 23);
  EXPECT_EQ(turret->GetName(), "Punch CNC");
  EXPECT_EQ(turret->GetProcessName(), "CNC Punching");
  EXPECT_EQ(turret->GetProcessParticiple(), "CNC punched");
  EXPECT_EQ(turret->FConstantsSection, "CNCPunch");
  EXPECT_EQ(turret->GetSubstituteMachinesText(), "Wire EDM, Water Jet, Punch Fixed, Laser Cut");
  EXPECT_EQ(turret->FAppropriateColumn, "PunchAppropriate");
  EXPECT_TRUE(turret->FHasSpecifications);
  EXPECT_TRUE(turret->FSpecsResettable);
  EXPECT_FALSE(turret->FPriceStockSawing);
  EXPECT_FALSE(turret->MachineOptions.Calculator.ReuseCachedPrice);
  const std::array<bool, 5> switches{true, true, true, true, false};
  EXPECT_EQ(turret->MachineOptions.Expert, switches);
  EXPECT_EQ(owner.Colours.GetColor("Punch CNC"), 0u);
  EXPECT_EQ(turret->GetColor(), 0u);
  EXPECT_NE(dynamic_cast<CCNCPunchExpert*>(turret->GetExpert()), nullptr);
  EXPECT_NE(dynamic_cast<CCNCPunchPriceCalculator*>(turret->GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CCNCPunchShapeChooser*>(turret->GetShapeChooser()), nullptr);
  EXPECT_NE(dynamic_cast<CCNCPunchOperationAssigner*>(turret->GetOperationAssigner()), nullptr);
  EXPECT_NE(dynamic_cast<CCNCPunchParams*>(turret->CreateLineParams().get()), nullptr);

  // The five constants and their defaults, in inches or seconds.
  const std::map<AnsiString, double> constants{{"ToleranceOfSinglePunch", 0.005},
                                               {"RoundShapesAccuracy", 0.002},
                                               {"ExtraTimePerDifTools", 10},
                                               {"MaxHeightToAdviseMillingInstead", 0.157},
                                               {"MinPunchableHoleDiam", 0.062}};
  for (const auto& [key, value] : constants) EXPECT_DOUBLE_EQ(turret->GetRealConstant(key), value) << key;
  EXPECT_DOUBLE_EQ(turret->GetToleranceOfSinglePunch(), 0.127);
  EXPECT_DOUBLE_EQ(turret->GetToleranceOfPunchPlacement(), 0.1) << "property 11 of the turret";
}

TEST_F(CNCPunchMachineTest, TheSmallestRadiusIsTheSmallerOfTheHoleLimitAndTheSmallestRoundTool) {
  struct Case {
    const char* What;
    std::vector<std::string> Tools;
    double Radius;
  };
  const Case cases[] = {
      // A 1.5875 mm tool against a 0.062 inch hole: the hole's 0.7874 mm.
      {"a sixteenth of an inch", {"1;1;0.25", "2;0.5;0", "2;0.0625;0"}, 0.7874},
      {"a 0.05 inch tool", {"2;0.5;0", "2;0.05;0"}, 0.635},
      // Without round tools the holes are still limited by the constant.
      {"no round tool", {"1;1;0.25"}, 0.7874},
  };
  for (const Case& c : cases) {
    UseTools(c.Tools);
    EXPECT_NEAR(punch->GetMinRadius(), c.Radius, 1e-9) << c.What;
    ASSERT_NE(punch->GetToolsLibrary(), nullptr);
  }
  // Without a price file: no catalogue, no limit, no placement tolerance.
  owner.PriceStore = nullptr;
  MakePunch();
  EXPECT_EQ(punch->GetToolsLibrary(), nullptr);
  EXPECT_EQ(punch->GetMinRadius(), 0.0);
  EXPECT_EQ(punch->GetToleranceOfPunchPlacement(), 0.0);
  EXPECT_THROW(punch->RequireToolsLibrary(), EDataInvalid);
}

TEST_F(CNCPunchMachineTest, StockGetsAQuarterInchAndOnlyPlateOrSheetIsTaken) {
  const CMaterialShape part(0, 100, 50, 2, 1);
  CMaterialShape stock;
  punch->AdjustStockShape(stock, part);
  EXPECT_NEAR(stock.X, MmToInch(100) + 0.25, 1e-12);
  EXPECT_NEAR(stock.Y, MmToInch(50) + 0.25, 1e-12);
  EXPECT_NEAR(stock.Z, MmToInch(2), 1e-12);

  for (std::uint8_t kind : {0, 1, 2, 3}) {
    TShapedMaterial shaped;
    shaped.ShapeKind = kind;
    shaped.Width = 100;
    shaped.Length = 200;
    shaped.Thickness = 2.0;
    EXPECT_EQ(punch->IsShapedMaterialAcceptable(&shaped, false), kind == 1 || kind == 2) << int(kind);
  }
  ScopedThrowingAssertions assertions;
  EXPECT_THROW(punch->IsShapedMaterialAcceptable(nullptr, false), EAssertionFailed);

  // Holes keep the sheet's thickness apart, and half of it from the outline.
  for (double thickness : {1.0, 3.0}) {
    SetThickness(thickness);
    EXPECT_DOUBLE_EQ(punch->GetMinInnerRegionDistance(), thickness);
    EXPECT_DOUBLE_EQ(punch->GetMinBoundaryDistance(), thickness / 2.0);
  }
  EXPECT_EQ(punch->GetLineKindText(Plate(10, 10)), "");
}

TEST_F(CNCPunchMachineTest, TheChooserAsksThePressToShearTheSheet) {
  Plate(50, 50);
  // A second turret of 40 tons.
  PlainRecord& big = AddTurret(46, {{31, 40}, {5, 6.35}, {6, 6.35}});
  MakePunch();
  CShapeChooser* chooser = punch->GetShapeChooser();
  struct Case {
    const char* What;
    double Inches;
    double Ksi;
    bool BindSmall;
    std::uint8_t Expected;
  };
  const Case cases[] = {
      // 20 tons is 44092 lb: 50000 x 0.0464 x 19 = 44080 passes, 0.047 inch does not.
      {"20 t, 0.0464 in", 0.0464, 50, true, kStockAcceptable},
      {"20 t, 0.047 in", 0.047, 50, true, kStockNotAcceptable},
      // Unbound, the largest press of the enabled turrets: 40 tons.
      {"40 t, 0.047 in", 0.047, 50, false, kStockAcceptable},
      {"40 t, 0.093 in", 0.093, 50, false, kStockNotAcceptable},
      // A material without a shear strength is never punched.
      {"no shear strength", 0.0464, 0, true, kStockNotAcceptable},
      // The sheet's own limits come first: thicker than property 10, thinner than property 7.
      {"thicker than the turret", MmToInch(7.0), 1, true, kStockNotAcceptable},
      {"thinner than the turret", MmToInch(0.4), 50, true, kStockTooThin},
  };
  for (const Case& c : cases) {
    aluminium.ShearStrength = c.Ksi;
    TShapedMaterial stock;
    stock.FRawMaterial = &aluminium;
    stock.ShapeKind = 2;
    stock.Width = 100;
    stock.Length = 100;
    stock.Thickness = InchToMm(c.Inches);
    std::unique_ptr<PricingBinding> binding;
    if (c.BindSmall) binding = std::make_unique<PricingBinding>(*punch, owner.Fabricators.ByMTI[23][0].get());
    EXPECT_EQ(chooser->CheckShapedMaterial(stock), c.Expected) << c.What;
  }
  (void)big;
  // A sheet the part does not fit on is refused before the press is asked.
  TShapedMaterial small;
  small.FRawMaterial = &aluminium;
  small.ShapeKind = 2;
  small.Width = 40;
  small.Length = 100;
  small.Thickness = 1.0;
  EXPECT_EQ(chooser->CheckShapedMaterial(small), kStockNotAcceptable);
}

TEST_F(CNCPunchMachineTest, SpecificationsNameBothTolerancesAndTheHitsPerPieceOrSet) {
  punch->SetToleranceOfPunchPlacement(0.0508);
  struct Case {
    std::uint8_t Purpose;
    std::vector<AnsiString> Added;
  };
  const Case cases[] = {
      {spPricingInfo, {"Tolerance of punch shape", "Tolerance of punch placement", "# hits per piece"}},
      {spFabricatorInfo, {"Tolerance of punch shape", "Tolerance of punch placement", "# hits per piece"}},
      {spSpecsPanel, {"Tolerance of punch shape", "Tolerance of punch placement"}},
      {spPlanExport, {}},
  };
  Plate(100, 50);
  for (const Case& c : cases) {
    std::vector<TMachineSpecification> lines, sheetLines;
    punch->GetSpecifications(lines, c.Purpose);
    punch->CSheetMachine::GetSpecifications(sheetLines, c.Purpose);
    ASSERT_EQ(lines.size(), sheetLines.size() + c.Added.size()) << int(c.Purpose);
    for (std::size_t i = 0; i < c.Added.size(); ++i)
      EXPECT_EQ(lines[sheetLines.size() + i].Name, c.Added[i]) << int(c.Purpose);
    if (c.Added.size() >= 2) {
      EXPECT_EQ(lines[sheetLines.size()].Value, FormatLengthSignificant(0.127, 0));
      EXPECT_EQ(lines[sheetLines.size() + 1].Value, FormatLengthSignificant(0.0508, 0));
    }
    if (c.Added.size() == 3) {
      EXPECT_EQ(lines.back().Value, "0") << "nothing priced yet";
    }
  }
  // Two separate pieces on the sheet: the hits are per set.
  Rectangle(200, 0, 260, 40, kThroughCut, kCNCPunchLine);
  std::vector<TMachineSpecification> lines;
  punch->GetSpecifications(lines, spPricingInfo);
  EXPECT_EQ(lines.back().Name, "# hits per set");

  std::vector<TTechFieldDef> fields{{"stale", "stale"}};
  punch->GetTechFields(fields);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].Caption, "Cuts Plastics and other non-metals");
  EXPECT_EQ(fields[1].Caption, "Smallest round tool radius, mm");
  EXPECT_EQ(fields[2].Caption, "Smallest rectangle tool size, mm");
  EXPECT_EQ(fields[2].Description, "Value of the smaller edge of the smallest rectangular tool available at fab");
}

TEST_F(CNCPunchMachineTest, LineParametersStoreNothingAndOperationsChangeNothing) {
  CCircle* hole = Hole(20, 20, 5);
  auto* params = dynamic_cast<CCNCPunchParams*>(hole->GetMachineParams());
  ASSERT_NE(params, nullptr) << "CNC punch lines carry the punch's own parameters";
  EXPECT_EQ(params->GetCutKind(), kThroughCut);
  EXPECT_TRUE(params->IsUnset());
  // Setting and copying change nothing a punched line keeps.
  params->SetDepth(0.5, 0.5);
  CCNCPunchParams other;
  other.Assign(params);
  EXPECT_EQ(other.GetCutKind(), kThroughCut);

  // The operation parameters are made once and kept.
  CMachineOperationParams* operations = params->GetOperationParams();
  ASSERT_NE(dynamic_cast<CCNCPunchOperationParams*>(operations), nullptr);
  EXPECT_EQ(params->GetOperationParams(), operations);
  EXPECT_EQ(operations->OwnerParams, params);
  EXPECT_FALSE(operations->HasOperations());

  // Written as a component, the parameters are their class name only: read back, they are fresh.
  TMemoryStream withOperations, fresh;
  WriteComponent(withOperations, *params);
  CCNCPunchParams plain;
  WriteComponent(fresh, plain);
  EXPECT_EQ(withOperations.Bytes(), fresh.Bytes());
  withOperations.Seek(0, soFromBeginning);
  std::unique_ptr<CMachineParams> back = ReadComponentAs<CMachineParams>(withOperations);
  ASSERT_NE(dynamic_cast<CCNCPunchParams*>(back.get()), nullptr);
  EXPECT_EQ(back->OperationParams, nullptr);
  EXPECT_EQ(withOperations.GetPosition(), withOperations.GetSize());
  TMemoryStream operationBlock;
  params->SaveOperationParams(&operationBlock);
  EXPECT_EQ(operationBlock.GetSize(), 0);

  // Assigning operations succeeds and leaves the design as it was.
  const int regions = Top()->GetRegionCount(kCNCPunchLine);
  const int marks = owner.ModifiedMarks;
  EXPECT_TRUE(punch->AssignOperations(0));
  EXPECT_EQ(Top()->GetRegionCount(kCNCPunchLine), regions);
  EXPECT_EQ(hole->GetMachineParams(), params);
  EXPECT_EQ(hole->Radius, 5.0);
  EXPECT_EQ(owner.ModifiedMarks, marks);
  CCNCPunchOperationAssigner assigner(*punch);
  assigner.AssignOperations(1);
  EXPECT_EQ(assigner.GetCurrentContainer(), Top());

  // No property panel is registered: the pages hand out nothing, the simulator is kept.
  EXPECT_EQ(params->GetPropertiesPanel(), nullptr);
  EXPECT_EQ(operations->GetPropertiesPanel(), nullptr);
  CMachineSimulator* simulator = punch->CreateSimulator();
  ASSERT_NE(dynamic_cast<CCNCPunchSimulator*>(simulator), nullptr);
  EXPECT_EQ(punch->CreateSimulator(), simulator);
  EXPECT_EQ(simulator->TakeControlPanel(), nullptr);
  simulator->ReturnControlPanel();
}

}  // namespace
