// The sheet stock chooser: the part against the sheet's two sizes either way round, with a
// ten-thousandth of an inch to spare, and the sheet's thickness against the thickest and the
// thinnest sheet of the bound fabricator machine or, without one, of the kind's enabled ones.
#include <gtest/gtest.h>

#include "machines/material_records.h"
#include "sheet/sheet_shape_chooser.h"
#include "support/sheet_fixture.h"

namespace {

class SheetChooserTest : public SheetTest {
protected:
  SheetChooserTest() {
    // Thinnest and thickest sheets (mm) of two enabled machines and one that takes no work.
    owner.Fabricators.Add(27, 801, {{7, 1.0}, {10, 6.0}, {11, 0.1}});
    owner.Fabricators.Add(27, 802, {{7, 0.5}, {10, 8.0}, {11, 0.1}});
    owner.Fabricators.Add(27, 803, {{7, 0.1}, {10, 0.2}, {11, 0.1}}, false);
    RemakeRouter();
    // A 10 x 5 inch part.
    Rectangle(0, 0, 10 * 25.4, 5 * 25.4);
  }
  std::uint8_t Check(double widthInch, double lengthInch, double thicknessMm) {
    TShapedMaterial sheet;
    sheet.ShapeKind = 2;
    sheet.Width = widthInch * 25.4;
    sheet.Length = lengthInch * 25.4;
    sheet.Thickness = thicknessMm;
    return router->GetShapeChooser()->CheckShapedMaterial(sheet);
  }
};

TEST_F(SheetChooserTest, ThePartFitsEitherWayRoundWithinATenThousandthOfAnInch) {
  ASSERT_NE(dynamic_cast<CSheetShapeChooser*>(router->GetShapeChooser()), nullptr);
  struct Case {
    double Width, Length;
    std::uint8_t Result;
  };
  const Case cases[] = {
      {10, 5, kStockAcceptable},      {5, 10, kStockAcceptable},      {9.99995, 5, kStockAcceptable},
      {5, 9.99995, kStockAcceptable}, {9.9, 5, kStockNotAcceptable},  {10, 4.9, kStockNotAcceptable},
      {48, 96, kStockAcceptable},     {4.9, 96, kStockNotAcceptable},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.Width, c.Length, 3.0), c.Result) << c.Width << " x " << c.Length;
}

TEST_F(SheetChooserTest, TheThicknessLiesWithinWhatTheFabricatorMachinesTake) {
  // Unbound: the smallest thickest sheet (6) and the smallest thinnest one (0.5) of the enabled
  // machines; the disabled one takes no part.
  struct Case {
    double Thickness;
    std::uint8_t Result;
  };
  for (const Case c : {Case{6.0, kStockAcceptable}, Case{6.01, kStockNotAcceptable}, Case{0.5, kStockAcceptable},
                       Case{0.49, kStockTooThin}, Case{0.15, kStockTooThin}})
    EXPECT_EQ(Check(10, 5, c.Thickness), c.Result) << c.Thickness;
  // Bound to the second machine: its own limits.
  PlainSingleFabRecord record(owner.Fabricators.ByMTI[27][1].get(), router.get());
  router->SetSFR(&record);
  for (const Case c : {Case{8.0, kStockAcceptable}, Case{8.1, kStockNotAcceptable}, Case{0.5, kStockAcceptable},
                       Case{0.4, kStockTooThin}})
    EXPECT_EQ(Check(10, 5, c.Thickness), c.Result) << c.Thickness;
  // A stock that does not fit is refused before its thickness is looked at.
  EXPECT_EQ(Check(9, 5, 0.4), kStockNotAcceptable);
  router->SetSFR(nullptr);
}

}  // namespace
