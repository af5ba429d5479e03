// The mill's processing of a working copy's regions: the marker circle of a tapped hole, the
// outline of a region with a rounded bottom moved by its radius (checked against shapely's round
// buffer), flat hole bottoms, relative heights made absolute, through cuts reaching below the part,
// zero heights lifted, raised outlines set on their bases, side-view boundaries, and what mode 0
// and the design itself are spared.
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/straight.h"
#include "foundation/price_file_fixture.h"
#include "mill/support/milling_lines_fixture.h"

namespace {

using milling_lines::MillingLinesTest;

class MillRegionsTest : public MillingLinesTest {
protected:
  // A working copy of the design, processed by the mill in the mode.
  std::unique_ptr<CCollectionDrawingContainer> Processed(std::uint8_t mode) {
    std::unique_ptr<CCollectionDrawingContainer> copy(Design().CreateCopy(false));
    EXPECT_NE(copy, nullptr);
    Mill().ProcessRegions(copy.get(), mode);
    return copy;
  }
  static CMachineDrawingContainer& ViewOf(CCollectionDrawingContainer& design, int v) {
    return dynamic_cast<CMachineDrawingContainer&>(*design.GetContainer(v));
  }
  // The item of the copy with the ident of an item of the design.
  static CDrawingPrim* Same(CCollectionDrawingContainer& copy, CDrawingPrim* item, int view = 0) {
    return ViewOf(copy, view).FindRegionByIdent(item->GetIdent());
  }
  // The mill circles of the view with the radius.
  static std::vector<CCircle*> CirclesOfRadius(CMachineDrawingContainer& view, double radius) {
    std::vector<CCircle*> found;
    for (int i = 0; i < view.GetRegionCount(mtMill); ++i)
      if (auto* circle = dynamic_cast<CCircle*>(view.GetRegion(mtMill, i));
          circle != nullptr && std::fabs(circle->Radius - radius) < 1e-9)
        found.push_back(circle);
    return found;
  }
  static IMillLineParams& ParamsOf(CDrawingPrim* item) {
    std::vector<CDrawingPrim*> lines;
    Lines(item, lines);
    return *MillParamsOf(lines.front()->GetMachineParams());
  }
  static double Value(CDrawingPrim* item) {
    std::uint8_t mode = 0;
    double value = 0.0;
    item->GetHeight(mode, value);
    EXPECT_EQ(mode, 1);
    return value;
  }
  CCircle* TapCircle(double x, double y, double radius) {
    return Top().AddCircleForMachine(mttTapper, true, x, y, radius);
  }
  CGroup* PlateAt10() { return Rect({0, 0}, {120, 80}, 10.0); }
};

// ---------------------------------------------------------------- tapped holes

TEST_F(MillRegionsTest, ATappedHoleGetsItsMarkerCircleInThePreviewModeOnly) {
  PlateAt10();
  TapCircle(60, 40, 3.5);
  CCircle* hole = Circle(Top(), 60, 40, 3.0, 6.0);

  auto preview = Processed(1);
  CMachineDrawingContainer& top = ViewOf(*preview, 0);
  const std::vector<CCircle*> markers = CirclesOfRadius(top, 0.375);
  ASSERT_EQ(markers.size(), 1u);
  CCircle* marker = markers[0];
  EXPECT_DOUBLE_EQ(marker->PositionX, 60.0);
  EXPECT_DOUBLE_EQ(marker->PositionY, 40.0);
  EXPECT_NEAR(Value(marker), 0.1875, 1e-12);
  EXPECT_NEAR(marker->HeightLimit, 9.875, 1e-12) << "the base just below the plate's surface";
  EXPECT_EQ(marker->GetRegionRole(), 1);
  EXPECT_TRUE(ParamsOf(marker).GetTappedHoleMark());
  CDrawingPrim* copiedHole = Same(*preview, hole);
  ASSERT_NE(copiedHole, nullptr);
  EXPECT_FALSE(ParamsOf(copiedHole).GetTappedHoleMark());
  EXPECT_NEAR(Value(copiedHole), 6.0, 1e-12) << "the hole keeps its depth";

  auto facts = Processed(0);
  EXPECT_TRUE(CirclesOfRadius(ViewOf(*facts, 0), 0.375).empty()) << "mode 0 adds no marker";
  EXPECT_EQ(ViewOf(*facts, 0).GetRegionCount(mtMill), Top().GetRegionCount(mtMill));
}

TEST_F(MillRegionsTest, WhatTheMillCannotMarkInsideATappingCircleIsLeftAsDrawn) {
  // Each used to stop the program: a slot inside a tapping circle (no circle), and a hole in a
  // tapping circle that lies in no region of the mill's own lines.
  PlateAt10();
  TapCircle(30, 40, 4.0);
  CGroup* slot = Rect({29, 39}, {31, 41}, 6.0);
  TapCircle(300, 300, 4.0);
  CCircle* orphan = Circle(Top(), 300, 300, 3.0, 6.0);

  auto preview = Processed(1);
  CMachineDrawingContainer& top = ViewOf(*preview, 0);
  EXPECT_TRUE(CirclesOfRadius(top, 0.375).empty());
  EXPECT_EQ(top.GetRegionCount(mtMill), Top().GetRegionCount(mtMill));
  // Neither stays marked: both are settled as plain regions.
  EXPECT_FALSE(ParamsOf(Same(*preview, slot)).GetTappedHoleMark());
  EXPECT_FALSE(ParamsOf(Same(*preview, orphan)).GetTappedHoleMark());
}

// ---------------------------------------------------------------- rounded bottoms

// Points along every line of the item, for the shapely check.
void WritePieces(std::ostringstream& text, CDrawingPrim* item) {
  std::vector<CDrawingPrim*> lines;
  MillingLinesTest::Lines(item, lines);
  for (CDrawingPrim* line : lines) {
    std::vector<T2DPoint> points;
    if (auto* straight = dynamic_cast<CStraight*>(line)) {
      points = {straight->GetStartPoint(), straight->GetEndPoint()};
    } else if (auto* arc = dynamic_cast<CArc*>(line)) {
      for (int k = 0; k <= 256; ++k) {
        const double a = arc->GetStartAngle() + arc->GetDeltaAngle() * k / 256.0;
        points.push_back({arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)});
      }
    } else if (auto* circle = dynamic_cast<CCircle*>(line)) {
      for (int k = 0; k <= 1024; ++k) {
        const double a = 2 * M_PI * k / 1024.0;
        points.push_back({circle->PositionX + circle->Radius * std::cos(a), circle->PositionY + circle->Radius * std::sin(a)});
      }
    }
    text << "piece " << points.size();
    for (const T2DPoint& p : points) text << ' ' << p.x << ' ' << p.y;
    text << '\n';
  }
}

TEST_F(MillRegionsTest, ARoundedBottomMovesThePocketInwardAndTheBossOutwardAsShapelysBufferDoes) {
  PlateAt10();
  const std::vector<T2DPoint> pocketL = {{10, 10}, {50, 10}, {50, 25}, {25, 25}, {25, 50}, {10, 50}};
  const std::vector<T2DPoint> bossL = {{70, 10}, {105, 10}, {105, 22}, {82, 22}, {82, 60}, {70, 60}};
  CGroup* pocket = Outline(Top(), pocketL, 6.0);
  CGroup* boss = Outline(Top(), bossL, 14.0);
  CCircle* round = Circle(Top(), 40, 65, 8.0, 4.0);
  for (CDrawingPrim* item : std::vector<CDrawingPrim*>{pocket, boss, round})
    Shape(item, [](TMillEdgeParams& edge) {
      edge.FarEdgeShape = kFarEdgeRound;
      edge.FarEdgeRadius = 2.0;
    });
  Shape(pocket, [](TMillEdgeParams& edge) { edge.Grooves = {{{1.0, 0.5, 0.5}}}; });

  auto preview = Processed(1);
  CMachineDrawingContainer& top = ViewOf(*preview, 0);
  EXPECT_EQ(Same(*preview, pocket), nullptr) << "replaced";
  EXPECT_EQ(Same(*preview, boss), nullptr);
  EXPECT_EQ(Same(*preview, round), nullptr);
  ASSERT_EQ(top.GetRegionCount(mtMill), 4);
  // The new outlines in the order they were made after the plate.
  std::map<std::string, CDrawingPrim*> made;
  for (int i = 0; i < top.GetRegionCount(mtMill); ++i) {
    CDrawingPrim* region = top.GetRegion(mtMill, i);
    double minX, minY, maxX, maxY;
    region->GetBounds(minX, minY, maxX, maxY);
    if (maxX - minX > 100) continue;
    made[minX < 20 ? "pocket" : minX < 60 ? "round" : "boss"] = region;
  }
  ASSERT_EQ(made.size(), 3u);
  // They carry the regions' heights and parameters.
  EXPECT_NEAR(Value(made["pocket"]), 6.0, 1e-12);
  // The boss then stands 4 mm high on the plate's surface.
  EXPECT_NEAR(made["boss"]->GetLineHeight(), 4.0, 1e-12);
  EXPECT_NEAR(made["boss"]->GetItem(0)->HeightLimit, 10.0, 1e-12);
  EXPECT_NEAR(Value(made["round"]), 4.0, 1e-12);
  EXPECT_EQ(ParamsOf(made["pocket"]).NearEdge().Grooves.size(), 1u);
  EXPECT_EQ(ParamsOf(made["boss"]).NearEdge().FarEdgeShape, kFarEdgeRound);

  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(12);
  const struct {
    const char* Name;
    const std::vector<T2DPoint>* Drawn;
    double Distance;
  } cases[] = {{"pocket", &pocketL, -2.0}, {"boss", &bossL, 2.0}, {"round", nullptr, -2.0}};
  for (const auto& c : cases) {
    text << "case " << c.Name << ' ' << c.Distance << '\n';
    if (c.Drawn != nullptr) {
      text << "polygon " << c.Drawn->size();
      for (const T2DPoint& p : *c.Drawn) text << ' ' << p.x << ' ' << p.y;
      text << '\n';
    } else {
      text << "circle 40 65 8\n";
    }
    WritePieces(text, made[c.Name]);
    text << "end\n";
  }
  price_test::TempFolder dir;
  const std::string file = dir.File("offsets.txt");
  price_test::WriteFile(file, text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/offset_bottoms_check.py", file, answer), 0) << answer;
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  std::string name;
  double distance = 0.0;
  int compared = 0;
  while (lines >> name >> distance) {
    EXPECT_LE(distance, 0.005) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 3) << answer;
}

TEST_F(MillRegionsTest, AnOutlineKeptInPlaceGivesItsRoundedTopEdgeATenthAndModeZeroMovesNothing) {
  PlateAt10();
  CGroup* pocket = Rect({20, 20}, {60, 50}, 6.0);
  Shape(pocket, [](TMillEdgeParams& edge) {
    edge.NearEdgeShape = kNearEdgeRound;
    edge.NearEdgeSize = 1.5;
    edge.FarEdgeShape = kFarEdgeRound;
    edge.FarEdgeRadius = 2.0;
  });
  CGroup* kept = Rect({70, 20}, {100, 50}, 6.0);
  Shape(kept, [](TMillEdgeParams& edge) {
    edge.NearEdgeShape = kNearEdgeChamfer;
    edge.NearEdgeSize = 1.0;
  });

  auto preview = Processed(1);
  EXPECT_NEAR(ParamsOf(Same(*preview, kept)).NearEdge().NearEdgeSize, 0.9, 1e-12);
  CDrawingPrim* moved = nullptr;
  for (int i = 0; i < ViewOf(*preview, 0).GetRegionCount(mtMill); ++i) {
    CDrawingPrim* region = ViewOf(*preview, 0).GetRegion(mtMill, i);
    double minX, minY, maxX, maxY;
    region->GetBounds(minX, minY, maxX, maxY);
    if (std::fabs(minX - 22) < 1e-6) moved = region;
  }
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(ParamsOf(moved).NearEdge().NearEdgeSize, 1.5, 1e-12) << "a replaced outline keeps its edge";

  auto facts = Processed(0);
  ASSERT_NE(Same(*facts, pocket), nullptr) << "mode 0 offsets nothing";
  EXPECT_NEAR(ParamsOf(Same(*facts, pocket)).NearEdge().NearEdgeSize, 1.5, 1e-12);
  EXPECT_NEAR(ParamsOf(Same(*facts, kept)).NearEdge().NearEdgeSize, 1.0, 1e-12);
}

// ---------------------------------------------------------------- heights, bottoms, roles

TEST_F(MillRegionsTest, HeightsAndHoleBottomsAreSettledInEveryMode) {
  CGroup* plate = PlateAt10();
  // A through hole, one whose other face is chamfered, a relative pocket, a blind hole that may
  // keep its drill point, one with a round bottom, a pocket around an island and a boss.
  CCircle* through = Circle(Top(), 10, 10, 3.0, 0.0);
  CCircle* chamferedThrough = Circle(Top(), 25, 10, 3.0, 0.0);
  dynamic_cast<CMillParams*>(chamferedThrough->GetMachineParams())->FFarSide.NearEdgeShape = kNearEdgeChamfer;
  CCircle* relative = Circle(Top(), 40, 10, 3.0, 0.0);
  relative->SetHeight(2, -4.0);
  CCircle* drilled = Circle(Top(), 55, 10, 3.0, 5.0);
  CCircle* roundBottom = Circle(Top(), 70, 10, 3.0, 5.0);
  CGroup* pocket = Rect({10, 30}, {50, 70}, 4.0);
  CCircle* island = Circle(Top(), 30, 50, 5.0, 7.0);
  CGroup* boss = Rect({70, 30}, {100, 60}, 13.0);
  for (CDrawingPrim* item : std::vector<CDrawingPrim*>{plate, drilled, roundBottom, pocket})
    Shape(item, [](TMillEdgeParams& edge) { edge.WallFlag = kHoleBottomDrillShape; });
  Shape(roundBottom, [](TMillEdgeParams& edge) {
    edge.FarEdgeShape = kFarEdgeRound;
    edge.FarEdgeRadius = 1.0;
  });

  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    auto copy = Processed(mode);
    EXPECT_NEAR(Value(Same(*copy, through)), -1.0, 1e-12) << "1 mm below the part";
    EXPECT_EQ(Same(*copy, through)->GetRegionRole(), 2);
    EXPECT_NEAR(Value(Same(*copy, chamferedThrough)), 0.0, 1e-12) << "the chamfer below is cut from there";
    EXPECT_NEAR(Value(Same(*copy, relative)), 6.0, 1e-12) << "4 below the plate's 10";
    EXPECT_EQ(ParamsOf(Same(*copy, drilled)).GetHoleBottom(), kHoleBottomDrillShape);
    if (mode == 0) {
      EXPECT_EQ(ParamsOf(Same(*copy, roundBottom)).GetHoleBottom(), kHoleBottomFlat);
    }
    EXPECT_EQ(ParamsOf(Same(*copy, pocket)).GetHoleBottom(), kHoleBottomFlat) << "an island inside";
    EXPECT_EQ(ParamsOf(Same(*copy, plate)).GetHoleBottom(), kHoleBottomFlat) << "no recess";
    // The island stands on the pocket's floor: 3 mm high over a base of 4.
    CDrawingPrim* risen = Same(*copy, island);
    EXPECT_EQ(risen->GetRegionRole(), 1);
    EXPECT_NEAR(Value(risen), 3.0, 1e-12);
    EXPECT_NEAR(risen->HeightLimit, 4.0, 1e-12);
    CDrawingPrim* raised = Same(*copy, boss);
    EXPECT_NEAR(raised->GetItem(0)->GetLineHeight(), 3.0, 1e-12);
    EXPECT_NEAR(raised->GetItem(0)->HeightLimit, 10.0, 1e-12);
    // The part's outline keeps its height and stands on the floor.
    EXPECT_NEAR(Same(*copy, plate)->GetLineHeight(), 10.0, 1e-12);
    EXPECT_EQ(Same(*copy, plate)->GetItem(0)->HeightLimit, DBL_MAX);
  }
  // The design itself is never processed.
  Mill().ProcessRegions(&Design(), 1);
  EXPECT_NEAR(through->GetLineHeight(), 0.0, 1e-12);
  EXPECT_EQ(relative->GetHeightMode(), 2);
}

TEST_F(MillRegionsTest, AZeroHeightIsLiftedUnlessTheLineCutsThroughOrIsABoundary) {
  // A part whose outline was given no height yet, and a boundary of the Left view.
  CGroup* outline = Rect({0, 0}, {50, 40}, 0.0);
  CCircle* hole = Circle(Top(), 25, 20, 4.0, 0.0);
  CGroup* side = Rect(View(vLeft), {0, 0}, {40, 10}, 0.0);
  side->SetBoundary(true);

  auto copy = Processed(0);
  EXPECT_NEAR(Value(Same(*copy, outline)), 0.001, 1e-12);
  EXPECT_NEAR(Value(Same(*copy, hole)), -1.0, 1e-12);
  CDrawingPrim* boundary = Same(*copy, side, vLeft);
  ASSERT_NE(boundary, nullptr);
  EXPECT_NEAR(Value(boundary), 0.0, 1e-12);
  EXPECT_EQ(boundary->GetRegionRole(), 3) << "the first boundary of a side view";
}

}  // namespace
