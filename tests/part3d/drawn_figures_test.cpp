// A milled part measured on its drawing: volume, surface and centre of a table of blocks worked
// out by hand, loose lines that close an outline read as it, and the parts it leaves to the
// solid (outlines in a side view, an edge effect on a wall).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/straight.h"
#include "mill/mill_params.h"
#include "part3d/drawn_figures.h"
#include "part3d/loose_outlines.h"
#include "support/machined_design.h"

namespace {

using machined_design::Bottom;
using machined_design::Design;
using machined_design::Front;
using machined_design::Top;

constexpr double kPi = std::numbers::pi;

// A box's surface.
double BoxArea(double x, double y, double z) { return 2 * (x * y + x * z + y * z); }

// Loose straights round the polygon, each of the mill at the height.
void LooseOutline(Design& d, const std::vector<T2DPoint>& points, double height) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    CGraphic* line = d.View(Top).AddStraight(true, points[i], points[(i + 1) % points.size()]);
    Design::GiveMillParams(line);
    line->SetHeight(1, height);
  }
}

struct TCase {
  const char* Name;
  std::function<void(Design&)> Draw;
  double Volume, Area;
  double Centre[3];
};

TEST(DrawnFigures, BlocksMeasureAsDrawn) {
  RegisterMillParamsClass();
  const double hole = kPi * 25;  // a circle of radius 5
  const std::vector<TCase> cases = {
      {"a pocket and a hole through",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 10, 10, 40, 50, 12);
         d.Circle(Top, 70, 30, 5, 0);
       },
       100 * 60 * 20 - 30 * 40 * 8 - hole * 20, BoxArea(100, 60, 20) + 140 * 8 - 2 * hole + 2 * kPi * 5 * 20, {-1}},
      {"an island standing in a pocket",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 10, 10, 90, 50, 10);
         d.Rect(Top, 40, 20, 60, 40, 16);
       },
       100 * 60 * 20 - 80 * 40 * 10 + 20 * 20 * 6, BoxArea(100, 60, 20) + 240 * 10 + 80 * 6, {50, 30, -1}},
      {"a boss above the block and a hole from below",
       [](Design& d) {
         d.Rect(Top, 0, 0, 80, 60, 20);
         d.Rect(Top, 10, 10, 20, 20, 30);
         d.Circle(Bottom, 60, 30, 5, 8);  // 12 deep into the 20 block
       },
       80 * 60 * 20 + 10 * 10 * 10 - hole * 12, BoxArea(80, 60, 20) + 40 * 10 + 2 * kPi * 5 * 12, {-1}},
      {"grooves of one depth crossing",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 10, 25, 90, 35, 12);
         d.Rect(Top, 45, 5, 55, 55, 12);
       },
       100 * 60 * 20 - (80 * 10 + 10 * 50 - 10 * 10) * 8, BoxArea(100, 60, 20) + 260 * 8, {-1}},
      {"stepped pockets sharing an edge",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 10, 10, 30, 50, 12);
         d.Rect(Top, 30, 10, 60, 50, 16);
       },
       // Each pocket's three outer walls, and the step between their floors.
       100 * 60 * 20 - 20 * 40 * 8 - 30 * 40 * 4, BoxArea(100, 60, 20) + 80 * 8 + 100 * 4 + 40 * 4, {-1}},
      {"a shoulder drawn over the edge and a notch through to it",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 20, -5, 40, 10, 15);
         d.Rect(Top, 70, 0, 80, 8, 0);
       },
       // The notch's top and bottom and its opening in the front gone, its three walls; the
       // shoulder's opening in the front gone, its three walls.
       100 * 60 * 20 - 20 * 10 * 5 - 10 * 8 * 20,
       BoxArea(100, 60, 20) - 2 * 80 - 10 * 20 - 20 * 5 + (8 + 10 + 8) * 20 + (10 + 10 + 20) * 5, {-1}},
      {"a pocket of loose lines crossing another",
       [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         LooseOutline(d, {{10, 10}, {50, 10}, {50, 30}, {10, 30}}, 16);
         LooseOutline(d, {{30, 20}, {70, 20}, {70, 40}, {30, 40}}, 12);
       },
       // Each pocket's rim outside the other, and the step where the first's floor meets the
       // crossing at the second's.
       100 * 60 * 20 - 40 * 20 * 4 - 40 * 20 * 8 + 20 * 10 * 4, BoxArea(100, 60, 20) + 90 * 4 + 90 * 8 + 30 * 4, {-1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Design d;
    c.Draw(d);
    TDrawnFigures f;
    ASSERT_TRUE(MeasureDrawnPart(d.collection, f));
    // Circles are polygons of 256 straights: a few ten-thousandths of their areas.
    EXPECT_NEAR(f.Volume, c.Volume, 2e-5 * c.Volume);
    EXPECT_NEAR(f.SurfaceArea, c.Area, 2e-5 * c.Area);
    for (int k = 0; k < 3; ++k) {
      if (c.Centre[0] >= 0 && c.Centre[k] >= 0) {
        EXPECT_NEAR(f.Centre[k], c.Centre[k], 1e-6) << k;
      }
    }
  }
}

TEST(DrawnFigures, TheCentreLiesWhereTheMaterialIs) {
  RegisterMillParamsClass();
  // A block 100 x 60 x 20 with its right half lowered to 10: three quarters of the material on
  // the left half.
  Design d;
  d.Rect(Top, 0, 0, 100, 60, 20);
  d.Rect(Top, 50, 0, 100, 60, 10);
  TDrawnFigures f;
  ASSERT_TRUE(MeasureDrawnPart(d.collection, f));
  EXPECT_NEAR(f.Volume, 50 * 60 * 20 + 50 * 60 * 10, 1e-6);
  EXPECT_NEAR(f.Centre[0], (60000 * 25.0 + 30000 * 75.0) / 90000, 1e-6);
  EXPECT_NEAR(f.Centre[1], 30, 1e-6);
  EXPECT_NEAR(f.Centre[2], (60000 * 10.0 + 30000 * 5.0) / 90000, 1e-6);
}

// What the drawing alone cannot tell is left to the solid.
TEST(DrawnFigures, PartsNotOfTopAndBottomOutlinesAreLeftToTheSolid) {
  RegisterMillParamsClass();
  {
    Design d;
    d.Rect(Top, 0, 0, 100, 60, 20);
    d.Rect(Front, 10, 5, 30, 15, 8);
    TDrawnFigures f;
    EXPECT_FALSE(MeasureDrawnPart(d.collection, f)) << "an outline in a side view";
  }
  {
    Design d;
    machined_design::SampleMilledPlate(d);
    TDrawnFigures f;
    EXPECT_FALSE(MeasureDrawnPart(d.collection, f)) << "a chamfered edge";
  }
  {
    Design d;
    TDrawnFigures f;
    EXPECT_FALSE(MeasureDrawnPart(d.collection, f)) << "nothing drawn";
  }
}

// Loose lines that close an outline of one height become one group; lines of another height, a
// chain left open and a chain that branches stay loose.
TEST(LooseOutlines, ClosedChainsOfOneHeightAreGrouped) {
  RegisterMillParamsClass();
  Design d;
  LooseOutline(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5);
  // Another height crossing it, and an open chain.
  LooseOutline(d, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 8);
  CMachineDrawingContainer& top = d.View(Top);
  for (const auto& [a, b] : {std::pair<T2DPoint, T2DPoint>{{20, 0}, {30, 0}}, {{30, 0}, {30, 10}}}) {
    CGraphic* line = top.AddStraight(true, a, b);
    Design::GiveMillParams(line);
    line->SetHeight(1, 5);
  }
  // A closed square with a spur off one corner: it branches.
  LooseOutline(d, {{40, 0}, {50, 0}, {50, 10}, {40, 10}}, 3);
  CGraphic* spur = top.AddStraight(true, T2DPoint{50, 10}, T2DPoint{55, 15});
  Design::GiveMillParams(spur);
  spur->SetHeight(1, 3);
  EXPECT_EQ(GroupLooseClosedOutlines(top), 2);
  ASSERT_EQ(top.GetGroupObjCount(), 2);
  for (int i = 0; i < 2; ++i) {
    CGroup* group = top.GetGroupObj(i);
    EXPECT_EQ(group->GetItemsCount(), 4);
    EXPECT_TRUE(group->IsClosedWP());
  }
  EXPECT_EQ(GroupLooseClosedOutlines(top), 0) << "nothing left to group";
}

}  // namespace
