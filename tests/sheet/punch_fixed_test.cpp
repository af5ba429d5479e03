// The fixed-tool punch as the start-up registers it: the composite "Punch Fixed" (code 1) of the
// press run (ID 3) and the punch-and-die tool (ID 2), their names, colour, constants and
// companions; the press's stock margins, smallest radius, distances and stock kinds; the
// tolerance line; the design-file block byte by byte (golden bytes from
// punch_blocks_fixtures.py), older blocks without the marker; the tool simulator without a
// panel; and the tool's own fabricator-information lines.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "drawing/component_stream.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "sheet/punch_expert.h"
#include "sheet/punch_price_calc.h"
#include "sheet/sheet_shape_chooser.h"
#include "support/fixture_bytes.h"
#include "support/punch_fixture.h"

namespace {

using sheet_test::Bytes;

Bytes PunchFixture(const std::string& name) { return sheet_test::Fixture(name, "sheet/punch_blocks_fixtures.py"); }

class PunchFixedTest : public PunchTest {};

}  // namespace

TEST_F(PunchFixedTest, TheStartUpRegistersTheCompositeOfThePressRunAndTheTool) {
  UnregisterMachineKind(mtPunch);
  ASSERT_FALSE(IsMachineKindRegistered(mtPunch));
  RegisterSheetMachineKinds();
  ASSERT_TRUE(IsMachineKindRegistered(mtPunch));
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtPunch, owner);
  auto* composite = dynamic_cast<CPunch*>(made.get());
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->GetMTT(), mtPunch);
  EXPECT_EQ(composite->GetMTI(), 3);
  EXPECT_EQ(composite->GetName(), "Punch Fixed");
  EXPECT_TRUE(composite->VisibleInUI);
  EXPECT_TRUE(composite->FHasSpecifications);
  EXPECT_TRUE(composite->FSpecsResettable);
  EXPECT_EQ(composite->GetSubstituteMachinesText(), "Laser Cut");
  EXPECT_EQ(owner.Colours.GetColor("Punch Fixed"), 128u | 0u << 8 | 128u << 16);
  EXPECT_EQ(composite->GetColor(), 128u | 0u << 8 | 128u << 16);

  auto* run = dynamic_cast<CPunchFixedRun*>(composite->RunMachine());
  auto* tool = dynamic_cast<CPunchFixedTool*>(composite->ToolMachine());
  ASSERT_NE(run, nullptr);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(run->GetMTI(), 3);
  EXPECT_EQ(tool->GetMTI(), 2);
  EXPECT_EQ(run->GetName(), "Punch Fixed Run");
  EXPECT_EQ(tool->GetName(), "Punch Fixed Tool");
  EXPECT_EQ(run->GetCompositeMachine(), composite);
  EXPECT_EQ(tool->GetCompositeMachine(), composite);
  EXPECT_EQ(tool->GetPunchRun(), run);
  // Both halves answer the composite's code.
  EXPECT_EQ(run->GetMTT(), mtPunch);
  EXPECT_EQ(tool->GetMTT(), mtPunch);
  EXPECT_EQ(run->FConstantsSection, "PunchRun");
  EXPECT_EQ(tool->FConstantsSection, "PunchTool");
  EXPECT_EQ(run->GetSubstituteMachinesText(), "Punch CNC, Wire EDM");
  EXPECT_TRUE(run->FHasSpecifications);
  EXPECT_FALSE(run->FPriceStockSawing);
  EXPECT_FALSE(run->MachineOptions.Calculator.PriceSetupJob);
  // Material checked per fabricator; narrow places are errors; inner lines allowed; an outer
  // line required; short distances only advice.
  const std::array<bool, 5> switches{false, true, true, true, false};
  EXPECT_EQ(run->MachineOptions.Expert, switches);
  EXPECT_TRUE(tool->MachineOptions.Expert[2]);

  // Process names: the composite "Punching" and "punched", the run "Punching" with the base's
  // participle.
  EXPECT_EQ(composite->GetProcessName(), "Punching");
  EXPECT_EQ(composite->GetProcessParticiple(), "punched");
  EXPECT_EQ(run->GetProcessName(), "Punching");
  EXPECT_NE(run->GetProcessParticiple(), "punched");
}

TEST_F(PunchFixedTest, TheHalvesHaveTheirConstantsColumnsAndCompanions) {
  // The constants of the press (group "Specs") and of the tool ("Pricing").
  struct Constant {
    const char* Key;
    double Default;
  };
  const Constant runConstants[] = {{"MinStrokes", 30},      {"MaxStrokes", 120},          {"MinPressTonnage", 5},
                                   {"MaxPressTonnage", 50}, {"MinPunchableHoleDiam", 0.062}};
  for (const Constant& c : runConstants) EXPECT_DOUBLE_EQ(Run().GetRealConstant(c.Key), c.Default) << c.Key;
  EXPECT_DOUBLE_EQ(Tool().GetRealConstant("ToolOverheadCost"), 50.0);

  Run().InitAppropriateColumn();
  Tool().InitAppropriateColumn();
  EXPECT_EQ(Run().FAppropriateColumn, "PunchAppropriate");
  EXPECT_EQ(Tool().FAppropriateColumn, "PunchToolAppropriate");

  EXPECT_NE(dynamic_cast<CPunchFixedExpert*>(punch->GetExpert()), nullptr);
  // The composite's calculator is the run's; the tool holds its own.
  EXPECT_NE(dynamic_cast<CPunchRunPriceCalculator*>(punch->GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CPunchToolPriceCalculator*>(Tool().GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CSheetShapeChooser*>(punch->GetShapeChooser()), nullptr);
  CCircle* hole = Hole(10, 10, 4);
  ASSERT_NE(SheetParamsOfItem(hole), nullptr) << "the punch's lines carry sheet parameters";
}

TEST_F(PunchFixedTest, ThePressAddsAnEighthInchAndKeepsHolesAThicknessApart) {
  owner.Thickness = 2.0;
  // 0.125 inch on each plan size, nothing on the thickness.
  CMaterialShape margins;
  Run().AdjustStockShape(margins, CMaterialShape(3.0, 5.0, 0.1, 1));
  EXPECT_DOUBLE_EQ(margins.X, 3.125);
  EXPECT_DOUBLE_EQ(margins.Y, 5.125);
  EXPECT_DOUBLE_EQ(margins.Z, 0.1);
  EXPECT_DOUBLE_EQ(Run().GetMinInnerRegionDistance(), 2.0);
  EXPECT_DOUBLE_EQ(Run().GetMinBoundaryDistance(), 1.0);
  EXPECT_DOUBLE_EQ(Run().GetMinRadius(), 0.031 * 25.4);

  // Plate and sheet stock only; the capacity test of the base first.
  owner.Fabricators.Add(3, 63, {{5, 6.35}, {6, 6.35}, {7, 0.5}});
  struct Case {
    std::uint8_t Kind;
    bool Accepted;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {5, false}};
  for (const Case& c : cases) {
    TShapedMaterial stock;
    stock.ShapeKind = c.Kind;
    stock.Width = 100;
    stock.Length = 200;
    stock.Thickness = 2.0;
    EXPECT_EQ(Run().IsShapedMaterialAcceptable(&stock, false), c.Accepted) << int(c.Kind);
    EXPECT_EQ(punch->IsShapedMaterialAcceptable(&stock, false), c.Accepted) << int(c.Kind);
  }
}

TEST_F(PunchFixedTest, TheSpecificationsEndWithTheToleranceExceptInThePlanExport) {
  Run().FAccuracy = 0.127;
  for (std::uint8_t purpose : {spPricingInfo, spFabricatorInfo, spSpecsPanel, spPlanExport}) {
    std::vector<TMachineSpecification> lines;
    punch->GetSpecifications(lines, purpose);
    std::vector<TMachineSpecification> sheetLines;
    Run().CSheetMachine::GetSpecifications(sheetLines, purpose);
    if (purpose == spPlanExport) {
      EXPECT_EQ(lines.size(), sheetLines.size());
      continue;
    }
    ASSERT_EQ(lines.size(), sheetLines.size() + 1) << int(purpose);
    EXPECT_EQ(lines.back().Name, "Tolerance");
    EXPECT_EQ(lines.back().Value, FormatLengthSignificant(0.127, 1));
  }
}

TEST_F(PunchFixedTest, TheBlockIsTheRunsSheetBlockTheToolBlockAndTheMarker) {
  TMemoryStream fresh;
  punch->SaveToStream(fresh);
  EXPECT_EQ(fresh.Bytes(), PunchFixture("punch-fresh"));

  Run().FAccuracy = 0.1;
  Tool().SetToolOrigin(toReuse);
  Tool().FToolStorage = 1;
  Tool().FToolID = "PF-17";
  Tool().FToolMaterialCode = 91;
  Tool().FToolQuantity = 3;
  Tool().FAdjustTooling = true;
  TMemoryStream out;
  punch->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), PunchFixture("punch-set"));
}

TEST_F(PunchFixedTest, OriginMarkAndQuantitySurviveAndOlderBlocksSkipOneByte) {
  struct Case {
    const char* Name;
    bool Stops;
    std::int64_t Left;  // bytes the block leaves unread
    std::int32_t Quantity;
  };
  const Case cases[] = {
      {"punch-set", false, 0, 3},
      // Before the marker one byte followed the tool block: it is skipped, the next block's word
      // is left.
      {"punch-no-marker", false, 4, 3},
      // A tool block cut short ends the machine list with what was read.
      {"punch-short", true, 0, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPunch> machine = NewMachine<CPunch>(owner, 3);
    auto& tool = dynamic_cast<CPunchFixedTool&>(*machine->ToolMachine());
    const Bytes bytes = PunchFixture(c.Name);
    TMemoryStream in(bytes);
    EXPECT_EQ(machine->LoadFromStream(in), c.Stops) << c.Name;
    EXPECT_EQ(in.GetSize() - in.GetPosition(), c.Left) << c.Name;
    EXPECT_DOUBLE_EQ(dynamic_cast<CFabricationMachine&>(*machine->RunMachine()).FAccuracy, 0.1) << c.Name;
    EXPECT_EQ(tool.GetToolOrigin(), toReuse) << c.Name;
    EXPECT_EQ(tool.FToolID, "PF-17") << c.Name;
    EXPECT_EQ(tool.FToolQuantity, c.Quantity) << c.Name;
    if (c.Stops) continue;
    EXPECT_EQ(tool.FToolStorage, 1) << c.Name;
    EXPECT_EQ(tool.FToolMaterialCode, 91) << c.Name;
    EXPECT_TRUE(tool.FAdjustTooling) << c.Name;
    // Written again, it is the current layout.
    TMemoryStream again;
    machine->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), PunchFixture("punch-set")) << c.Name;
  }

  // A block that ends right after the tool block, without marker or byte: complete, and the
  // stream is not stepped back into the block.
  Bytes bytes = PunchFixture("punch-set");
  bytes.resize(bytes.size() - 4);
  std::unique_ptr<CPunch> machine = NewMachine<CPunch>(owner, 3);
  TMemoryStream in(bytes);
  EXPECT_FALSE(machine->LoadFromStream(in));
  EXPECT_EQ(in.GetPosition(), in.GetSize());
}

TEST_F(PunchFixedTest, TheToolSimulatorHandsOutNoPanelUntilThePropertyPanelsFillIt) {
  CMachineSimulator* simulator = Tool().CreateSimulator();
  ASSERT_NE(simulator, nullptr);
  EXPECT_EQ(simulator, Tool().CreateSimulator()) << "made once, kept by the tool";
  EXPECT_EQ(punch->GetControlsForm(), nullptr);
  EXPECT_EQ(simulator->TakeControlPanel(), nullptr);
  simulator->ReturnControlPanel();  // nothing to give back
}

TEST_F(PunchFixedTest, OnlyTheToolComponentIsWrittenByTheTool) {
  LineRecorder composer;
  for (std::int32_t id : {3, 5, 6, 8}) EXPECT_FALSE(Tool().WriteFabInfoComponent(id)) << id;
  EXPECT_TRUE(composer.Lines.empty());
}
