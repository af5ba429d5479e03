// The mill's stock chooser: a stock piece against the blank the part needs on the mill, turned
// in any order with the thickness allowance; the thickness it chooses; a thinner stock the mill
// can hold, below a limit; and the chooser the mill makes for itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/assertion.h"
#include "jobs/support/works_fixture.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "mill/mill_shape_chooser.h"

using namespace works_test;

namespace {

// A mill whose required blank, raw material and clamping limit the test gives.
class StockMill : public CMill {
public:
  using CMill::CMill;
  TRawMaterial* GetRawMaterial() override { return Material; }
  void GetStockShape(CMaterialShape& shape) override { shape = Required; }
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool) override {
    return ThickestHeld <= 0.0 || material->Thickness <= ThickestHeld;
  }
  TRawMaterial* Material = nullptr;
  CMaterialShape Required{1.9, 3.9, 0.75, 1};
  double ThickestHeld = 0.0;
};

// The chooser over thicknesses the test gives.
class GivenThicknesses : public CMillShapeChooser {
public:
  using CMillShapeChooser::CMillShapeChooser;
  std::vector<double> Thicknesses;

protected:
  void AvailableThicknesses(TRawMaterial&, std::vector<double>& thicknesses) override { thicknesses = Thicknesses; }
};

TShapedMaterial Stock(double width, double length, double thickness) {
  TShapedMaterial stock;
  stock.ShapeKind = 2;
  stock.Width = width;
  stock.Length = length;
  stock.Thickness = thickness;
  return stock;
}

class MillStockTest : public WorksTest {
protected:
  MillStockTest() {
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<StockMill>(owner, mti);
    });
    Material.Code = 7;
  }
  ~MillStockTest() override { DestroyWorks(); }
  StockMill& Mill() { return Machine<StockMill>(mtMill); }
  TRawMaterial Material;
};

TEST(MillStockSizes, TheStockCoversTheBlankInAnyOrderWithItsAllowances) {
  struct Case {
    const char* What;
    double S1, S2, S3;  // inches, the allowance of 0.001 added to the third
    bool Fits;
  };
  const double mm = 1.0 / 25.4;
  const Case cases[] = {
      {"100 x 50 x 20 mm, turned about", 100 * mm, 50 * mm, 20 * mm + 0.001, true},
      {"100 x 50 x 18 mm", 100 * mm, 50 * mm, 18 * mm + 0.001, false},
      {"third size 0.0005 in short", 3.9, 1.9, 0.75 - 0.0005 + 0.001, true},
      {"third size 0.0012 in short", 3.9, 1.9, 0.75 - 0.0012 + 0.001, false},
      {"first size 0.0001 in short", 3.8999, 1.9, 0.751, true},
      {"first size 0.0002 in short", 3.8998, 1.9, 0.751, false},
  };
  for (const Case& c : cases) EXPECT_EQ(StockCoversBlank(c.S1, c.S2, c.S3, 1.9, 3.9, 0.75), c.Fits) << c.What;
}

TEST_F(MillStockTest, TheChooserJudgesAStockAgainstTheMillsRequiredBlank) {
  auto owned = std::make_unique<CMillShapeChooser>(Mill());
  CMillShapeChooser* chooser = owned.get();
  EXPECT_NE(dynamic_cast<IMillStockChooser*>(chooser), nullptr) << "the milling expert's smaller-stock notice asks it";
  TShapedMaterial large = Stock(100, 50, 20), thin = Stock(100, 50, 18), shortStock = Stock(1.9 * 25.4, 3.9 * 25.4, (0.75 - 0.0005) * 25.4);
  EXPECT_FALSE(chooser->IsStockTooSmall(large));
  EXPECT_EQ(chooser->CheckShapedMaterial(large), 0);
  EXPECT_TRUE(chooser->IsStockTooSmall(thin));
  EXPECT_EQ(chooser->CheckShapedMaterial(thin), 1);
  EXPECT_FALSE(chooser->IsStockTooSmall(shortStock));
  // The required sizes were taken from the machine: second, first, third.
  EXPECT_EQ(chooser->StockY, 3.9);
  EXPECT_EQ(chooser->StockX, 1.9);
  EXPECT_EQ(chooser->StockZ, 0.75);
}

TEST_F(MillStockTest, TheChosenThicknessIsTheFirstThatHoldsThePart) {
  GivenThicknesses chooser(Mill());
  double thickness = -1.0;
  // No raw material: nothing is chosen.
  EXPECT_FALSE(chooser.ChooseThickness(thickness));
  Mill().Material = &Material;
  EXPECT_FALSE(chooser.ChooseThickness(thickness)) << "a material without thicknesses";
  chooser.Thicknesses = {10.0, 18.0, 19.05, 25.0};
  ASSERT_TRUE(chooser.ChooseThickness(thickness));
  EXPECT_EQ(thickness, 19.05);
  chooser.Thicknesses = {10.0, 12.0};
  EXPECT_FALSE(chooser.ChooseThickness(thickness));
}

TEST_F(MillStockTest, AFittingThicknessLiesBelowTheLimitAndIsOneTheMillCanHold) {
  Mill().Material = &Material;
  GivenThicknesses chooser(Mill());
  chooser.Thicknesses = {12.0, 20.0, 25.0};
  TShapedMaterial stock = Stock(100, 50, 30);
  EXPECT_TRUE(chooser.HasFittingThickness(stock, 0, 30.0));
  EXPECT_EQ(stock.Thickness, 20.0);
  // Never the limit itself.
  EXPECT_FALSE(chooser.HasFittingThickness(stock, 0, 20.0));
  EXPECT_TRUE(chooser.HasFittingThickness(stock, 0, 20.0002));
  // Thicknesses the mill cannot clamp do not count.
  Mill().ThickestHeld = 15.0;
  EXPECT_FALSE(chooser.HasFittingThickness(stock, 0, 30.0));
  EXPECT_FALSE(chooser.HasSmallerShape(stock, false, 30.0));
}

TEST_F(MillStockTest, AFittingThicknessWithoutARawMaterialIsAnInternalError) {
  ScopedThrowingAssertions throwing;
  GivenThicknesses chooser(Mill());
  TShapedMaterial stock = Stock(100, 50, 30);
  EXPECT_THROW(chooser.HasFittingThickness(stock, 0, 30.0), EAssertionFailed);
}

}  // namespace
