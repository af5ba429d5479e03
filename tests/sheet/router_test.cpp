// The CNC router as the start-up registers it: its code and machine-type ID, its name, colour
// and constants section, hidden from the machine chooser, with the sheet expert, the sheet price
// calculator, the sheet chooser and sheet line parameters; the streamed class of its lines.
#include <gtest/gtest.h>

#include "drawing/component_stream.h"
#include "foundation/machine_colors.h"
#include "sheet/sheet_expert.h"
#include "sheet/sheet_price_calc.h"
#include "sheet/sheet_shape_chooser.h"
#include "support/sheet_fixture.h"

namespace {

class RouterTest : public SheetTest {};

TEST_F(RouterTest, TheStartUpRegistersTheRouterAndItsLinesParameters) {
  UnregisterMachineKind(mtRouterCNC);
  ASSERT_FALSE(IsMachineKindRegistered(mtRouterCNC));
  RegisterSheetMachineKinds();
  EXPECT_TRUE(IsMachineKindRegistered(mtRouterCNC));
  EXPECT_TRUE(IsComponentClassRegistered("CSheetParams"));
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtRouterCNC, owner);
  auto* machine = dynamic_cast<CRouterCNC*>(made.get());
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->GetMTT(), mtRouterCNC);
  EXPECT_EQ(machine->GetMTI(), 27);
  EXPECT_EQ(machine->GetName(), "Router CNC");
  EXPECT_EQ(machine->FConstantsSection, "CNCRouter");
  EXPECT_EQ(Constants.back()->GetSection(), "CNCRouter");
  EXPECT_FALSE(machine->VisibleInUI);
  EXPECT_TRUE(machine->IsSheetMachine());
  EXPECT_TRUE(machine->IsSheetMachineOrMill());
  EXPECT_TRUE(machine->FNoFaceChanges);
  EXPECT_EQ(machine->GetSubstituteMachinesText(), "");
  EXPECT_EQ(owner.Colours.GetColor("Router CNC"), 187u | 187u << 8 | 51u << 16);
}

TEST_F(RouterTest, ItsCompanionsAreTheSheetOnes) {
  EXPECT_NE(dynamic_cast<CSheetExpert*>(router->GetExpert()), nullptr);
  EXPECT_NE(dynamic_cast<CSheetPriceCalc*>(router->GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CSheetShapeChooser*>(router->GetShapeChooser()), nullptr);
  std::unique_ptr<CMachineParams> params = router->CreateLineParams();
  auto* sheet = dynamic_cast<CSheetParams*>(params.get());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetCutKind(), kThroughCut);
  EXPECT_EQ(sheet->OwnerLine, nullptr);
  // A line drawn for the router gets them, and the line's text in the line properties names
  // the machine and the cut.
  CCircle* hole = Circle(10, 10, 4);
  ASSERT_NE(SheetParamsOfItem(hole), nullptr);
  EXPECT_EQ(hole->GetPropertyText(101, ""), "Router CNC Thru cut");
}

}  // namespace
