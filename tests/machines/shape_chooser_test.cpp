// The stock choosers' base: made once by its fabrication machine, knowing the machine and the
// part; it suggests nothing, chooses no thickness, and forgets its stock sizes on Reset.
#include <gtest/gtest.h>

#include "support/plain_shop.h"

namespace {

// A kind that refuses stock thinner than 2 mm.
class ThicknessChooser : public CShapeChooser {
public:
  explicit ThicknessChooser(CFabricationMachine& owner) : CShapeChooser(owner) {}
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override { return material.Thickness < 2 ? 1 : 0; }
};

class ChooserKind : public PlainRunMachine {
public:
  ChooserKind(IMachineOwner& owner, std::int32_t mti, TMachineToolTypes code) : PlainRunMachine(owner, mti, code) {
    FShapeChooserClass = [this](CFabricationMachine& machine) {
      ++Made;
      return std::make_unique<ThicknessChooser>(machine);
    };
  }
  int Made = 0;
};

using ShapeChooserTest = MachinesTest;

}  // namespace

TEST_F(ShapeChooserTest, TheMachineMakesItsChooserOnceAndTheBaseAnswersNo) {
  auto machine = NewMachine<ChooserKind>(owner, 8, mtLaserCutter);
  CShapeChooser* chooser = machine->GetShapeChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(machine->GetShapeChooser(), chooser);
  EXPECT_EQ(machine->Made, 1);
  EXPECT_EQ(chooser->GetFabMachine(), machine.get());
  EXPECT_EQ(chooser->Part, &owner);

  TShapedMaterial stock;
  stock.Thickness = 1;
  EXPECT_EQ(chooser->CheckShapedMaterial(stock), 1);
  EXPECT_FALSE(chooser->SuggestStock(stock, 0, 3));
  double thickness = 5;
  EXPECT_FALSE(chooser->ChooseThickness(thickness));
  EXPECT_EQ(thickness, 5);

  chooser->StockX = 10;
  chooser->StockY = 20;
  chooser->StockZ = 3;
  chooser->Reset();
  EXPECT_EQ(chooser->StockX, 0);
  EXPECT_EQ(chooser->StockY, 0);
  EXPECT_EQ(chooser->StockZ, 0);

  // A kind without a chooser answers null.
  EXPECT_EQ(NewMachine<PlainRunMachine>(owner, 25, mtWaterJet)->GetShapeChooser(), nullptr);
}
