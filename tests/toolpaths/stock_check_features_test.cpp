// The stock check (support/stock_check.h) over seeded variations of the features whose programs
// once went wrong: holes finished by end mills after a smaller drill, plateaus standing above a
// lowered part outline, grooves in the walls of round pockets through the part, and a blank that
// stands a little proud of the part. Each design is planned, sequenced and replayed as
// support/stock_check_fixture.h tells, on the blank the price charges for, which reaches beyond
// the outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "toolpaths/support/stock_check_fixture.h"

namespace stock_check_test {
namespace {

CMillParams* ParamsOf(CDrawingPrim* line) { return dynamic_cast<CMillParams*>(line->GetMachineParams()); }

class StockCheckFeatures : public StockCheck {
protected:
  void SetUp() override {
    ASSERT_TRUE(rs274_check::Available()) << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  }

  void NewDesign() {
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
  }

  // The lowest point every end mill's tip reaches in the face's program, in drawing heights.
  static double LowestEndMillTip(const TFace& face, const std::map<int, stock_check::TTool>& tools) {
    double lowest = DBL_MAX;
    for (const stock_check::TMove& m : face.Moves) {
      const auto tool = tools.find(m.Tool);
      if (tool != tools.end() && tool->second.EndMill) lowest = std::min({lowest, m.Z0, m.Z1});
    }
    return lowest;
  }
};

// ---------------------------------------------------------------- holes finished by end mills

// Round holes larger than a drill of the catalogue makes them, or no drill at all: a smaller drill
// opens them and an end mill finishes the wall and, in a flat-bottomed blind hole, the floor. The
// end mill comes down fast only above the surface the hole opens on: off the drill's axis its
// edge reaches past the drilled wall. Through the part, it breaks through the far face by half a
// millimetre, not by a drill's point it does not have.
TEST_F(StockCheckFeatures, HolesFinishedByEndMillsAreEnteredAboveTheSurfaceAndBreakThroughByHalfAMillimetre) {
  std::mt19937 random(170);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  int checked = 0, through = 0;
  for (int part = 0; part < 8; ++part) {
    NewDesign();
    TDraw d = Draw();
    const double height = uniform(12, 30);
    const double length = uniform(60, 90);
    d.Rect(0, 0, length, 50, height);
    struct THole {
      double Diameter, Depth;
      bool Flat, Through;
    };
    std::vector<THole> holes;
    std::string text;
    for (int k = 0; k < 3; ++k) {
      // (A hole as wide as the largest end mill, 12.7 mm, is too narrow for it to contour.)
      const double diameter = random() % 4 == 0 ? uniform(13.2, 14) : uniform(7.5, 12.2);
      const THole hole{diameter, uniform(3, std::min(13.0, height - 2)), random() % 3 != 0, random() % 3 == 0};
      holes.push_back(hole);
      CCircle* circle = d.Circle(14 + k * (length - 28) / 2, 25, hole.Diameter / 2,
                                 hole.Through ? 0.0 : height - hole.Depth);
      ParamsOf(circle)->FNearSide.WallFlag = hole.Flat ? kHoleBottomFlat : kHoleBottomDrillShape;
      char one[96];
      std::snprintf(one, sizeof one, " D%.2f %s", hole.Diameter,
                    hole.Through ? "through" : (std::to_string(hole.Depth) + (hole.Flat ? " flat" : " pointed")).c_str());
      text += one;
      through += hole.Through ? 1 : 0;
    }
    SCOPED_TRACE(::testing::Message() << "part " << part << " (seed 170), height " << height << ":" << text);
    std::map<int, stock_check::TTool> tools;
    const TFace face = Check(&tools);
    EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    ExpectSound(face);
    // Nothing an end mill does goes lower than half a millimetre under the part (and the half
    // hundredth the program's two decimals may add).
    EXPECT_GE(LowestEndMillTip(face, tools), -0.5 - 0.005);
    ++checked;
  }
  EXPECT_GT(through, 0);
  std::printf("%d parts of three holes each, %d holes through\n", checked, through);
}

// ---------------------------------------------------------------- plateaus

// The part's outline at one height, a plateau of several shapes standing above it, near the
// outline or far from it: the stock round the part stands as high as the plateau until the
// outline's wall is cut, and nothing of it may stay along the outline.
TEST_F(StockCheckFeatures, APlateauAboveALoweredOutlineLeavesNoFinAndNoRapidIntoTheStock) {
  std::mt19937 random(1702);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  const char* shapes[] = {"rounded rectangle", "circle", "one arc", "half disc"};
  for (int part = 0; part < 10; ++part) {
    NewDesign();
    TDraw d = Draw();
    const double floor = uniform(5, 14), step = uniform(0.5, 6), gap = uniform(0.6, 9);
    const int shape = part % 4;
    const bool roundOutline = random() % 2 == 0;
    SCOPED_TRACE(::testing::Message() << "part " << part << " (seed 1702): " << shapes[shape] << " plateau " << step
                                      << " mm above a " << (roundOutline ? "rounded" : "square") << " outline at "
                                      << floor << ", " << gap << " mm in");
    const double w = 70, h = 60;
    d.Polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}, roundOutline ? uniform(3, 10) : 0, floor);
    switch (shape) {
      case 0: d.Polygon({{gap, gap}, {w - gap, gap}, {w - gap, h - gap}, {gap, h - gap}}, uniform(4, 12), floor + step); break;
      case 1: d.Circle(w / 2, h / 2, h / 2 - gap, floor + step); break;
      case 2: d.OneArc(w / 2, h / 2, h / 2 - gap, uniform(0, 2 * kPi), floor + step); break;
      default: d.HalfDisc(w / 2, gap, w / 2 - gap, 0, floor + step); break;
    }
    const TFace face = Check();
    EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    ExpectSound(face);
    // The outline's walls are cut from the plateau's top.
    CMillOperationParams* outline = CMillOperationAssigner::OperationsOf(FindPartOuterRegion(Top(), {0}));
    ASSERT_NE(outline, nullptr);
    double top = -DBL_MAX, bottom = DBL_MAX;
    for (int z = 0; z < outline->GetZoneCount(); ++z)
      if (CBaseTreatmentZone* zone = outline->GetZoneAt(z); zone->GetOperationKind() == mzOuterContour) {
        top = std::max(top, zone->TopZ);
        bottom = std::min(bottom, zone->GetBottomZ());
      }
    EXPECT_NEAR(top, floor + step, 1e-9);
    EXPECT_NEAR(bottom, 0.0, 1e-9);
  }
}

// ---------------------------------------------------------------- grooves

// A round pocket through the part, its wall cut by a contour: the core it cuts free may still
// stand in it when the grooving mill comes, so the disc goes down beside the wall at the feed,
// never fast. Grooves of several sizes in pockets of several sizes and plates of several heights.
TEST_F(StockCheckFeatures, AGroovingDiscGoesDownIntoAThroughPocketAtTheFeed) {
  std::mt19937 random(1703);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  for (int part = 0; part < 6; ++part) {
    NewDesign();
    TDraw d = Draw();
    const double height = uniform(10, 18), radius = uniform(14, 26);
    const double below = uniform(1.5, height - 6), width = uniform(3.5, 5), into = uniform(0.8, 2);
    SCOPED_TRACE(::testing::Message() << "part " << part << " (seed 1703): plate " << height << ", pocket R" << radius
                                      << ", groove " << below << " down, " << width << " wide, " << into << " deep");
    d.Rect(0, 0, 2 * radius + 30, 2 * radius + 30, height);
    d.Groove(d.Circle(radius + 15, radius + 15, radius, 0), below, width, into);
    const TFace face = Check();
    EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    // The heightfield keeps the freed core standing: a rapid move into it is found.
    ExpectSound(face);
  }
}

// A groove on a boss drawn lower than the boss's foot cannot be cut: the disc would go into the
// floor round the boss, and below the part's bottom where it reaches that far. The planner
// refuses it on the boss's line in plain words, wherever the groove's bottom lies; a groove on
// the wall is planned.
TEST_F(StockCheckFeatures, AGrooveBelowItsWallsFootIsRefusedInPlainWords) {
  struct TCase {
    const char* What;
    double Below, Width;  // from the boss's top
    const char* Error;    // null: planned
  };
  // The boss stands 8 mm above a floor 2 mm above the part's bottom.
  const TCase cases[] = {
      {"below the foot and the part's bottom", 8, 2.57, "Selected line groove reaches 2.57 mm below the foot of its wall."},
      {"below the foot, above the part's bottom", 6, 3.5, "Selected line groove reaches 1.50 mm below the foot of its wall."},
      {"on the wall", 3, 4, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    NewDesign();
    TDraw d = Draw();
    d.Rect(0, 0, 100, 100, 12);
    d.Polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}}, 8, 2);
    CCircle* boss = d.Circle(50, 50, 12, 10);
    d.Groove(boss, c.Below, c.Width, 1.5);
    const TFace face = Check();
    const std::string error = CMillOperationAssigner::OperationsOf(boss)->GetPlannerError();
    if (c.Error == nullptr) {
      EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
      ExpectSound(face);
    } else {
      EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
      EXPECT_EQ(error.find("DEBUG"), std::string::npos) << error;
    }
  }
}

// ---------------------------------------------------------------- a blank not faced to size

// A blank that stands up to 0.9 mm above the part's top, where no facing is planned: every fast
// move down ends a millimetre above the top it comes onto, and no fast move meets the blank
// (the rest of the way is fed). Designs with pockets and islands, holes, a plateau and a groove.
TEST_F(StockCheckFeatures, NoRapidMeetsABlankStandingProudOfThePart) {
  const std::function<void(TDraw&)> designs[] = {
      [](TDraw& d) {
        d.Rect(0, 0, 100, 80, 20);
        d.Polygon({{10, 10}, {90, 10}, {90, 70}, {10, 70}}, 6, 10);
        d.Circle(30, 40, 6, 20);
        d.Rect(60, 30, 72, 45, 15);
      },
      [](TDraw& d) {
        d.Rect(0, 0, 90, 50, 25);
        for (int k = 0; k < 4; ++k) {
          CCircle* hole = d.Circle(15 + 20 * k, 25, (k % 2 == 0 ? 6.8 : 10.0) / 2, k < 2 ? 15.0 : 0.0);
          ParamsOf(hole)->FNearSide.WallFlag = k == 0 ? kHoleBottomDrillShape : kHoleBottomFlat;
        }
      },
      [](TDraw& d) {
        d.Polygon({{0, 0}, {70, 0}, {70, 60}, {0, 60}}, 6, 10);
        d.Circle(35, 30, 24, 14);
      },
      [](TDraw& d) {
        d.Rect(0, 0, 80, 80, 12);
        d.Groove(d.Circle(40, 40, 20, 0), 3, 4, 1.5);
      },
  };
  int index = 0;
  for (const auto& draw : designs) {
    SCOPED_TRACE(::testing::Message() << "design " << index++);
    NewDesign();
    TDraw d = Draw();
    draw(d);
    const TFace face = Check(nullptr, 0.9, false);
    EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    EXPECT_TRUE(face.Rs274.empty()) << face.Rs274;
    EXPECT_TRUE(face.Stock.empty()) << Describe(face);
    EXPECT_GT(face.Report.CheckedMoves, 0);
    EXPECT_LE(face.Report.RapidIntoMetal.Depth, stock_check::kTolerance) << Describe(face);
    EXPECT_LE(face.Report.RapidNearMetal.Depth, stock_check::kTolerance) << Describe(face);
    EXPECT_LE(face.Report.CutIntoPart.Depth, stock_check::kTolerance) << Describe(face);
  }
}

}  // namespace
}  // namespace stock_check_test
