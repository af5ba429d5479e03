// The sheet machine base on the router: the thin-factor ratio and the limits it gives, the
// settings block against bytes packed by python3's struct (version 1003 written, 1003, 1002,
// 1001 and the block without a version word read, one cut short), the heights and roles the
// region processing gives each cut kind, the part and stock shapes with the cut width, the
// status text of a line's cut, the lighter partial cuts, the specification line and the cut
// length.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "foundation/display_settings_guard.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_shape.h"
#include "support/fixture_bytes.h"
#include "support/sheet_fixture.h"

using sheet_test::Fixture;

namespace {

class SheetMachineTest : public SheetTest {
protected:
  TRawMaterial& Material(double hardness, double ownRatio = 0.0) {
    TRawMaterial& m = owner.Materials[1];
    m.Code = 1;
    m.Hardness = hardness;
    m.ThinFactorRatio = ownRatio;
    owner.RawMaterial = &m;
    return m;
  }
  static std::pair<std::uint8_t, double> Height(CDrawingPrim* item) {
    std::uint8_t mode = 0;
    double value = 0.0;
    item->GetHeight(mode, value);
    return {mode, value};
  }
  DisplaySettingsGuard display;
};

class RecordingStatus : public IStatusPanels {
public:
  void SetPanelText(int panel, const AnsiString& text) override { Panels[panel] = text; }
  std::map<int, AnsiString> Panels;
};

// A sheet machine with stock margins, as the laser and the punches add them.
class MarginMachine : public CSheetMachine {
public:
  MarginMachine(IMachineOwner& owner, std::int32_t mti, double margin) : CSheetMachine(owner, mti), Margin(margin) {
    FMTT = mtRouterCNC;
  }
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override {
    result = shape;
    result.Enlarge(Margin, Margin, 0.0);
  }
  double Margin;
};

TEST_F(SheetMachineTest, TheThinFactorRatioComesFromTheMaterialsOwnRatioElseItsHardness) {
  struct Case {
    double Hardness, OwnRatio, Ratio;
  };
  const Case cases[] = {
      {0, 0, 1.5},     {40, 0, 1.2},   {60, 0, 1.2},   {100, 0, 1.35}, {140, 0, 1.5},
      {155, 0, 1.75},  {170, 0, 2.0},  {300, 0, 2.0},  {100, 2.2, 2.2}, {0, 2.2, 2.2},
  };
  owner.Thickness = 3.0;
  for (const Case& c : cases) {
    Material(c.Hardness, c.OwnRatio);
    EXPECT_NEAR(router->GetThinFactorRatio(), c.Ratio, 1e-12) << c.Hardness << " " << c.OwnRatio;
    EXPECT_NEAR(router->GetBoundingRegionThinLimit(), 3.0 * c.Ratio, 1e-12);
    EXPECT_NEAR(router->GetInnerRegionThinLimit(), 3.0 * c.Ratio, 1e-12);
  }
  // A new part: no material, no thickness, and so no thin limits.
  owner.RawMaterial = nullptr;
  owner.Thickness = 0.0;
  EXPECT_DOUBLE_EQ(router->GetThinFactorRatio(), 1.5);
  EXPECT_DOUBLE_EQ(router->GetPartHeight(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetBoundingRegionThinLimit(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetInnerRegionThinLimit(), 0.0);
  // The router keeps the base's other limits: no distances, no radius, no cut width.
  EXPECT_DOUBLE_EQ(router->GetMinInnerRegionDistance(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetMinBoundaryDistance(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetMinRadius(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetMaxRadius(), 0.0);
  EXPECT_DOUBLE_EQ(router->GetCutWidth(), 0.0);
}

TEST_F(SheetMachineTest, TheSettingsBlockIsWrittenInVersion1003) {
  EXPECT_EQ(router->GetEdgeFinish(), DBL_MAX);
  TMemoryStream fresh;
  router->SaveToStream(fresh);
  EXPECT_EQ(fresh.Bytes(), Fixture("sheet-fresh"));

  router->FAccuracy = 0.1;
  router->FFaceChangeAccuracy = 0.2;
  router->SetCutWidth(0.3);
  router->SetEdgeFinish(3.2);
  TMemoryStream out;
  router->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), Fixture("sheet-v1003"));
}

TEST_F(SheetMachineTest, EveryStoredSheetVersionReadsBack) {
  struct Case {
    const char* Name;
    double CutWidth, EdgeFinish;
    bool Stops;
    std::int64_t Left;  // bytes the block leaves unread
  };
  const Case cases[] = {
      {"sheet-v1003", 0.3, 3.2, false, 0},
      // No edge finish: it keeps the value it had (the largest double for a fresh machine).
      {"sheet-v1002", 0.3, DBL_MAX, false, 0},
      // The cut width was stored in inches.
      {"sheet-v1001", 0.254, DBL_MAX, false, 0},
      // No version word: four doubles, the cut width in inches; the marker after them is left.
      {"sheet-unversioned", 0.254, DBL_MAX, false, 4},
      // Cut short after the tolerance: the machine list ends there.
      {"sheet-short", 0.0, DBL_MAX, true, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CRouterCNC> machine = NewMachine<CRouterCNC>(owner, 27);
    const sheet_test::Bytes bytes = Fixture(c.Name);
    TMemoryStream in(bytes);
    EXPECT_EQ(machine->LoadFromStream(in), c.Stops) << c.Name;
    EXPECT_NEAR(machine->GetCutWidth(), c.CutWidth, 1e-12) << c.Name;
    EXPECT_EQ(machine->GetEdgeFinish(), c.EdgeFinish) << c.Name;
    EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.1) << c.Name;
    EXPECT_DOUBLE_EQ(machine->FFaceChangeAccuracy, 0.2) << c.Name;
    EXPECT_EQ(in.GetSize() - in.GetPosition(), c.Left) << c.Name;
  }
}

TEST_F(SheetMachineTest, RegionsGetTheHeightsAndRolesOfTheirCuts) {
  CGroup* outline = Rectangle(0, 0, 100, 50);
  CCircle* hole = Circle(20, 25, 5);
  CGroup* zero = Rectangle(40, 10, 60, 40, kZeroDepthCut);
  CGroup* partial = Rectangle(45, 15, 55, 35, kPartialDepthCut);
  CGroup* second = Rectangle(70, 10, 90, 40, kSecondFractionCut);
  partial->SetHeight(1, 7.0);
  partial->SetRegionRole(0);
  second->SetHeight(2, 0.5);
  for (double t : {2.0, 0.0}) {
    owner.Thickness = t;
    const double expected = t > 0 ? t : 12.7;
    router->ProcessDesignCopy(design.get());
    EXPECT_EQ(Height(outline), std::make_pair(std::uint8_t{1}, expected)) << t;
    EXPECT_EQ(outline->GetRegionRole(), 1);
    EXPECT_EQ(outline->GetItem(2)->GetRegionRole(), 1) << "a region's role goes to its members";
    EXPECT_EQ(Height(outline->GetItem(3)), std::make_pair(std::uint8_t{1}, expected));
    EXPECT_EQ(Height(hole), std::make_pair(std::uint8_t{1}, -1.0));
    EXPECT_EQ(hole->GetRegionRole(), 2);
    EXPECT_EQ(Height(zero), std::make_pair(std::uint8_t{1}, expected));
    EXPECT_EQ(zero->GetRegionRole(), 0) << "kind 3 keeps its role";
    EXPECT_EQ(Height(partial), std::make_pair(std::uint8_t{1}, 7.0));
    EXPECT_EQ(partial->GetRegionRole(), 0);
    EXPECT_EQ(Height(second), std::make_pair(std::uint8_t{2}, 0.5));
  }
}

TEST_F(SheetMachineTest, ARegionWithoutSheetParametersIsSkippedAndTheRestProcessed) {
  owner.Thickness = 3.0;
  Rectangle(0, 0, 100, 50);
  CCircle* foreign = Circle(20, 25, 5);
  foreign->ReplaceMachineParams(new CMachineParams(nullptr), true);
  foreign->SetHeight(1, 4.0);
  CCircle* after = Circle(60, 25, 5);
  after->SetHeight(1, 9.0);
  router->ProcessDesignCopy(design.get());
  EXPECT_EQ(Height(foreign), std::make_pair(std::uint8_t{1}, 4.0));
  EXPECT_EQ(foreign->GetRegionRole(), 0);
  EXPECT_EQ(Height(after), std::make_pair(std::uint8_t{1}, -1.0)) << "no height is left stale";
  EXPECT_EQ(after->GetRegionRole(), 2);
}

// A cut drawn over the outline's edge (or corner) lies in no region, yet it is a cut of the part,
// not an outline of its own: it cuts by its kind. A second part beside the first stays a part.
TEST_F(SheetMachineTest, ACutOverTheOutlinesEdgeCutsByItsKind) {
  owner.Thickness = 2.0;
  CGroup* outline = Rectangle(0, 0, 100, 50);
  CCircle* overEdge = Circle(50, 0, 10);
  CCircle* overCorner = Circle(100, 50, 4);
  CGroup* partialOverEdge = Rectangle(-5, 20, 5, 30, kPartialDepthCut);
  partialOverEdge->SetHeight(1, 7.0);
  CGroup* apart = Rectangle(120, 0, 140, 20);
  router->ProcessDesignCopy(design.get());
  EXPECT_EQ(Height(outline), std::make_pair(std::uint8_t{1}, 2.0));
  EXPECT_EQ(outline->GetRegionRole(), 1);
  for (CDrawingPrim* cut : {static_cast<CDrawingPrim*>(overEdge), static_cast<CDrawingPrim*>(overCorner)}) {
    EXPECT_EQ(Height(cut), std::make_pair(std::uint8_t{1}, -1.0));
    EXPECT_EQ(cut->GetRegionRole(), 2);
  }
  EXPECT_EQ(Height(partialOverEdge), std::make_pair(std::uint8_t{1}, 7.0)) << "a partial cut keeps its depth";
  EXPECT_EQ(Height(apart), std::make_pair(std::uint8_t{1}, 2.0));
  EXPECT_EQ(apart->GetRegionRole(), 1);
}

TEST_F(SheetMachineTest, TheStockIsThePartSizeLargestFirstWithTheCutTwiceOnEachPlanSize) {
  // Drawn upright: the larger size comes first all the same.
  Rectangle(0, 0, 50, 100);
  owner.Thickness = 2.0;
  router->SetCutWidth(0.254);
  CMaterialShape part;
  router->GetPartBlockShape(part);
  EXPECT_NEAR(part.X, 100 / 25.4, 1e-12);
  EXPECT_NEAR(part.Y, 50 / 25.4, 1e-12);
  EXPECT_NEAR(part.Z, 2 / 25.4, 1e-12);
  CMaterialShape stock;
  router->GetStockShape(stock);
  EXPECT_NEAR(stock.X, 100 / 25.4 + 0.02, 1e-12);
  EXPECT_NEAR(stock.Y, 50 / 25.4 + 0.02, 1e-12);
  EXPECT_NEAR(stock.Z, 2 / 25.4, 1e-12);
  EXPECT_DOUBLE_EQ(router->GetBlankThickness(), 2.0);

  // The machine's margins come before the cut: a 4 x 2 inch part, margins 0.05, cut 0.01 inch.
  FreshDesign();
  Rectangle(0, 0, 4 * 25.4, 2 * 25.4);
  std::unique_ptr<MarginMachine> margins = NewMachine<MarginMachine>(owner, 27, 0.05);
  margins->SetCutWidth(0.254);
  margins->GetStockShape(stock);
  // The outline's coordinates are kept in single precision.
  EXPECT_NEAR(stock.X, 4.07, 1e-6);
  EXPECT_NEAR(stock.Y, 2.07, 1e-6);
}

TEST_F(SheetMachineTest, TheStatusBarNamesTheCutOfTheSelectedLine) {
  CGroup* outline = Rectangle(0, 0, 100, 50);
  CCircle* engraved = Circle(20, 20, 5, kPartialDepthCut);
  CCircle* zero = Circle(60, 20, 5, kZeroDepthCut);
  CCircle* second = Circle(80, 20, 5, kSecondFractionCut);
  EXPECT_EQ(router->GetLineKindText(outline), "Thru cut");
  EXPECT_EQ(router->GetLineKindText(engraved), "Partial cut (~0.5 mm depth)");
  EXPECT_EQ(router->GetLineKindText(zero), "");
  EXPECT_EQ(router->GetLineKindText(second), "");

  RecordingStatus status;
  Top()->ClearSelection();
  Top()->SelectItem(engraved);
  router->ShowStatus(status, Top()->ftmpGroup.get());
  EXPECT_EQ(status.Panels[0], "Router CNC");
  EXPECT_EQ(status.Panels[1], "Partial cut (~0.5 mm depth)");

  // The depth is always the laser's, whatever machine the line belongs to.
  std::unique_ptr<DepthLaser> laser = NewMachine<DepthLaser>(owner, 8, 0.8);
  owner.Shop[mtLaserCutter] = laser.get();
  EXPECT_EQ(router->GetLineKindText(engraved), "Partial cut (~0.8 mm depth)");
  CurrentLengthUnit = 1;
  EXPECT_EQ(router->GetLineKindText(engraved), "Partial cut (~0.03\" depth)");
  owner.Shop.erase(mtLaserCutter);
}

TEST_F(SheetMachineTest, PartialCutsAreDrawnLighter) {
  owner.Colours.SetColor("Router CNC", 0);
  CGroup* outline = Rectangle(0, 0, 100, 50);
  CGroup* engraved = Rectangle(10, 10, 40, 40, kPartialDepthCut);
  router->ApplyLineStyles(Top());
  EXPECT_EQ(outline->GetDrawAttributes()->Colour, 0u);
  EXPECT_EQ(engraved->GetDrawAttributes()->Colour, 250u | 250u << 8 | 250u << 16);
}

TEST_F(SheetMachineTest, TheSpecificationsAreTheSheetCurvatureAndTheCutLengthIsTheLinesLength) {
  std::vector<TMachineSpecification> lines;
  router->GetSpecifications(lines, spSpecsPanel);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "Sheet curvature");
  lines.clear();
  router->GetSpecifications(lines, spFabricatorInfo);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "Max sheet curvature radius after fabrication");

  EXPECT_DOUBLE_EQ(router->GetTotalCutLength(), 0.0);
  Rectangle(0, 0, 100, 50);
  Circle(20, 25, 5);
  // A line of another machine inside does not count.
  Rectangle(50, 10, 60, 20, kThroughCut, mtComment);
  EXPECT_NEAR(router->GetTotalCutLength(), 300.0 + 10.0 * std::numbers::pi, 1e-6);
}

}  // namespace
