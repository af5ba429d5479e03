// Every NC program of a table of designs, and of the sample plate, run by LinuxCNC's rs274 and
// replayed on a heightfield of the stock (support/stock_check.h, written from the design and the
// catalogue alone): no rapid move touches metal still standing, no cutting move enters the
// finished part, and what stands at the end is the part wherever the face's tools fit. The
// designs are planned and sequenced as support/stock_check_fixture.h tells; the seeded random
// pockets are checked in stock_check_random_*_test.cpp, each file a test of its own that runs
// beside this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "toolpaths/support/stock_check_fixture.h"

namespace stock_check_test {
namespace {

// ---------------------------------------------------------------- the table of designs

struct TDesign {
  const char* Name;
  std::function<void(TDraw&)> Draw;
  // The planner's error the design must get (the rest of the part is still checked, but for what
  // stands at the end): null for none.
  const char* Error = nullptr;
};

const TDesign kDesigns[] = {
    {"round pocket round a round boss",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       d.Circle(50, 50, 30, 10);
       d.Circle(50, 50, 7, 20);
     }},
    {"round pocket round a square boss",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       d.Circle(50, 50, 30, 10);
       d.Rect(43, 43, 57, 57, 20);
     }},
    {"round pocket round a low island off its centre",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       d.Circle(50, 50, 30, 8);
       d.Triangle(58, 45, 8, 0.3, 14);
     }},
    {"rectangular pocket with round, square, triangular and half-disc islands",
     [](TDraw& d) {
       d.Rect(0, 0, 130, 100, 20);
       d.Polygon({{10, 10}, {120, 10}, {120, 90}, {10, 90}}, 6, 8);
       d.Circle(30, 30, 6, 20);
       d.Rect(55, 24, 68, 37, 20);
       d.Triangle(95, 32, 10, kPi / 2, 14);
       d.HalfDisc(45, 62, 10, 0, 20);
     }},
    {"islands nearer the wall and each other than the larger roughing mill",
     [](TDraw& d) {
       d.Rect(0, 0, 110, 80, 20);
       d.Polygon({{10, 10}, {100, 10}, {100, 70}, {10, 70}}, 6, 12);
       d.Circle(23, 40, 5, 20);
       d.Circle(50, 40, 5, 20);
       d.Circle(68, 40, 5, 20);
       d.Rect(85, 50, 93, 62, 20);
     }},
    {"islands closer together than any tool",
     [](TDraw& d) {
       d.Rect(0, 0, 110, 80, 20);
       d.Polygon({{10, 10}, {100, 10}, {100, 70}, {10, 70}}, 6, 12);
       d.Circle(45, 40, 5, 20);
       d.Circle(57, 40, 5, 20);
     },
     "Selected lines are too close"},
    {"L pocket with islands",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       d.Polygon({{10, 10}, {90, 10}, {90, 40}, {40, 40}, {40, 90}, {10, 90}}, 6, 9);
       d.Circle(25, 70, 6, 20);
       d.Triangle(70, 25, 7, 0, 15);
     }},
    {"star pocket round a round island",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       d.Star(50, 50, 42, 22, 5, 5, 10);
       d.Circle(50, 50, 6, 20);
     }},
    {"one-arc pocket round islands, lower ones near the boss and the wall",
     [](TDraw& d) {
       d.Rect(0, 0, 130, 130, 20);
       d.OneArc(65, 65, 40, 0.7, 10);
       d.Circle(65, 65, 6, 20);
       d.Rect(84, 60, 90, 70, 20);
       d.Triangle(48, 65, 4, 0.4, 15);
       d.Circle(65, 34.5, 3, 14);
     }},
    {"a tall boss beside a lower island nearer than the roughing mill",
     [](TDraw& d) {
       d.Rect(0, 0, 110, 80, 20);
       d.Polygon({{10, 10}, {100, 10}, {100, 70}, {10, 70}}, 6, 10);
       d.Rect(30, 30, 50, 50, 20);
       d.Circle(63, 40, 5, 16);
     }},
    {"lower islands closer together than the roughing mill, beside a tall boss",
     [](TDraw& d) {
       d.Rect(0, 0, 110, 80, 20);
       d.Polygon({{10, 10}, {100, 10}, {100, 70}, {10, 70}}, 6, 10);
       d.Circle(40, 35, 5, 16);
       d.Circle(58, 35, 5, 17);
       d.Triangle(49, 21, 5, kPi / 2, 14);
       d.Circle(49, 52, 5, 20);
     }},
    {"layered walls and a layered pocket",
     [](TDraw& d) {
       d.Rect(0, 0, 120, 90, 40);
       d.Polygon({{15, 15}, {105, 15}, {105, 75}, {15, 75}}, 8, 16);
       d.Circle(40, 45, 8, 40);
       d.Rect(70, 35, 85, 55, 28);
     }},
    {"a grooved boss in a pocket",
     [](TDraw& d) {
       d.Rect(0, 0, 120, 120, 28);
       d.Polygon({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, 10, 12);
       CCircle* boss = d.Circle(60, 60, 18, 26);
       d.Groove(boss, 5, 4, 1.5);
     }},
    {"drilled and tapped holes",
     [](TDraw& d) {
       d.Rect(0, 0, 120, 60, 20);
       const double diameters[3] = {5.0, 6.8, 12.7};
       for (int k = 0; k < 6; ++k) {
         CCircle* hole = d.Circle(15 + 18 * k, 20, diameters[k % 3] / 2, k % 2 == 0 ? 0.0 : 8.0);
         dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomDrillShape;
       }
       for (int k = 0; k < 2; ++k) {
         const bool m6 = k == 0;
         const double x = 30 + 50 * k, y = 45;
         CCircle* hole = d.Circle(x, y, (m6 ? 5.0 : 6.8) / 2, 0.0);
         dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomDrillShape;
         CCircle* tap = d.View.AddCircleForMachine(10, true, x, y, (m6 ? 6.0 : 8.0) / 2);
         tap->ReplaceMachineParams(TapParams(m6 ? 6.0 : 8.0, m6 ? 1.0 : 1.25), true);
       }
     }},
};


TEST_F(StockCheck, NoDesignOfTheTableRapidsIntoMetalOrCutsIntoItsPart) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  if (!IsComponentClassRegistered("CTapParams"))
    RegisterComponentClass("CTapParams", "CMachineParams",
                           [](TComponent* owner) { return new sample_design::CSampleTapParams(owner); });
  for (const TDesign& design : kDesigns) {
    SCOPED_TRACE(design.Name);
    const auto started = std::chrono::steady_clock::now();
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    TDraw draw = Draw();
    design.Draw(draw);
    TFace face = Check();
    if (design.Error != nullptr) {
      EXPECT_TRUE(std::any_of(face.Errors.begin(), face.Errors.end(),
                              [&](const std::string& e) { return e.find(design.Error) != std::string::npos; }))
          << ::testing::PrintToString(face.Errors);
      face.Report.LeftStanding = {};
    } else {
      EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    }
    EXPECT_GT(face.Passes, 0);
    ExpectSound(face);
    // Every pass returns to the machine's reference point in Z alone, from where it stands.
    for (const std::string& line : face.Program) EXPECT_EQ(line.find("G90G28"), std::string::npos) << line;
    std::printf("%-72s %3d passes %5d moves %6.2f s; rapid in %.3f, cut in %.3f, left %.3f\n", design.Name,
                face.Passes, face.Report.Moves,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                face.Report.RapidIntoMetal.Depth, face.Report.CutIntoPart.Depth, face.Report.LeftStanding.Depth);
  }
}

TEST_F(StockCheck, TheSamplePlatesProgramRapidsIntoNoMetalAndCutsNoPart) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  Design.Clear();
  ASSERT_TRUE(sample_design::ReadSampleMilledDesign(Design));
  const TFace face = Check();
  EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
  ExpectSound(face);
  std::printf("sample plate: %d passes %d moves; rapid in %.3f, cut in %.3f, left %.3f\n", face.Passes,
              face.Report.Moves, face.Report.RapidIntoMetal.Depth, face.Report.CutIntoPart.Depth,
              face.Report.LeftStanding.Depth);
}

// The check of what stands at the end looks into a slot 8 mm wide, where no cell lies farther from
// a wall than the widest tool's radius: the metal left in it is found wherever an end mill of the
// radius asked fits, not where none does, and two passes of such a mill along the slot clear it.
TEST_F(StockCheck, TheEndCheckFindsMetalLeftInASlotNoWideToolEnters) {
  Design.Clear();
  for (int i = 0; i < 6; ++i) Design.AddContainer();
  TDraw d = Draw();
  d.Rect(0, 0, 30, 70, 20);
  d.Rect(10, 10, 18, 60, 10);
  const stock_check::CGrid grid(-3, -3, 33, 73);
  const stock_check::TPart part = stock_check::PartOf(*Top(), grid);
  stock_check::TTool mill;
  mill.Radius = mill.Upper = 3.175;
  mill.EndMill = true;
  mill.Name = "EM 1/4";
  const std::vector<stock_check::TMove> passes = {
      {1, false, false, 13.175, 13.175, 25, 13.175, 13.175, 10, 0, 0, 0, 1},
      {2, false, false, 13.175, 13.175, 10, 13.175, 56.825, 10, 0, 0, 0, 1},
      {3, false, false, 13.175, 56.825, 10, 14.825, 56.825, 10, 0, 0, 0, 1},
      {4, false, false, 14.825, 56.825, 10, 14.825, 13.175, 10, 0, 0, 0, 1},
  };
  struct TCase {
    const char* What;
    bool Cut;
    double Radius;
    double Left;
  };
  const TCase cases[] = {
      {"nothing cut, a 6.35 mm mill fits", false, 3.175, 10},
      {"nothing cut, no 9 mm mill fits", false, 4.5, 0},
      {"the slot cut", true, 3.175, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    stock_check::CStock stock(grid, part, 20);
    stock_check::TReport report;
    if (c.Cut) report = stock.Replay(passes, {{1, mill}});
    stock.CheckEnd(6.35 + 0.2, report);
    EXPECT_EQ(report.LeftStanding.Count, 0) << "no cell of the slot lies that far from its walls";
    stock.CheckEndWhereFits(c.Radius, report);
    EXPECT_NEAR(report.LeftStanding.Depth, c.Left, 1e-4) << report.LeftStanding.Text();
    EXPECT_EQ(report.CutIntoPart.Count, 0) << report.CutIntoPart.Text();
  }
}

// A ring cut down through a plate round a hole frees the core it encloses: a move that comes
// down over the core after the tool has left that run of cuts goes into loose metal, and is told;
// the ring's own last moves, which shave the core as its last web goes, are not; nor is a core
// cleared from the middle out before the ring frees it.
TEST_F(StockCheck, TheReplayTellsAToolThatComesDownOverACoreTheCutsFreed) {
  Design.Clear();
  for (int i = 0; i < 6; ++i) Design.AddContainer();
  TDraw d = Draw();
  d.Rect(0, 0, 40, 40, 10);
  d.Circle(20, 20, 12, 0);
  const stock_check::CGrid grid(-3, -3, 43, 43);
  const stock_check::TPart part = stock_check::PartOf(*Top(), grid);
  stock_check::TTool mill;
  mill.Radius = mill.Upper = 3.175;
  mill.EndMill = true;
  mill.Name = "EM 1/4";
  // Quarter arcs of the ring of radius r round the hole's axis at height z, from (20 + r, 20).
  const auto ring = [](int block, double r, double z) {
    std::vector<stock_check::TMove> moves;
    moves.push_back({block, false, false, 20 + r, 20, 12, 20 + r, 20, z, 0, 0, 0, 1});
    for (int q = 0; q < 4; ++q) {
      const double a0 = q * kPi / 2, a1 = (q + 1) * kPi / 2;
      moves.push_back({block + 1 + q, false, true, 20 + r * std::cos(a0), 20 + r * std::sin(a0), z,
                       20 + r * std::cos(a1), 20 + r * std::sin(a1), z, 20, 20, 1, 1});
    }
    moves.push_back({block + 5, true, false, 20 + r, 20, z, 20 + r, 20, 12, 0, 0, 0, 1});
    return moves;
  };
  const std::vector<stock_check::TMove> plunge = {{20, true, false, 20, 20, 12, 20, 20, 11, 0, 0, 0, 1},
                                                  {21, false, false, 20, 20, 11, 20, 20, 5, 0, 0, 0, 1}};
  struct TCase {
    const char* What;
    std::vector<std::vector<stock_check::TMove>> Runs;
    bool Told;
  };
  const TCase cases[] = {
      {"the ring alone", {ring(1, 8.8, 0)}, false},
      {"the ring, then a plunge at the axis", {ring(1, 8.8, 0), plunge}, true},
      {"the ring over the floor, then a plunge at the axis", {ring(1, 8.8, 2), plunge}, false},
      {"the middle cleared first", {ring(1, 2.5, 0), ring(7, 5.6, 0), ring(13, 8.8, 0), plunge}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<stock_check::TMove> moves;
    for (const std::vector<stock_check::TMove>& run : c.Runs) moves.insert(moves.end(), run.begin(), run.end());
    stock_check::CStock stock(grid, part, 10);
    const stock_check::TReport report = stock.Replay(moves, {{1, mill}});
    EXPECT_EQ(report.LooseCore.Depth > stock_check::kTolerance, c.Told) << report.LooseCore.Text();
    if (c.Told) {
      EXPECT_EQ(report.LooseCore.Block, 21) << report.LooseCore.Text();
    }
    EXPECT_EQ(report.CutIntoPart.Count, 0) << report.CutIntoPart.Text();
  }
}

// The zones of a pocket drawn as one arc of a whole turn are those of the same pocket drawn as a
// circle: the arc nests the islands inside it and is limited by them as the circle is.
TEST_F(StockCheck, APocketOfOneArcIsPlannedAsTheSameCirclesPocket) {
  std::vector<std::string> plans;
  for (const bool arc : {false, true}) {
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    TDraw d = Draw();
    d.Rect(0, 0, 100, 100, 20);
    CDrawingPrim* pocket = arc ? static_cast<CDrawingPrim*>(d.OneArc(50, 50, 30, 0.7, 10))
                               : static_cast<CDrawingPrim*>(d.Circle(50, 50, 30, 10));
    CDrawingPrim* boss = d.Circle(50, 50, 7, 20);
    CDrawingPrim* island = d.Rect(55, 32, 63, 40, 16);
    AluminiumAssigner planner(*Library, &Price, &Design);
    planner.AddMachine(9, 1, 8, 1, 3, 2.5);
    planner.Assign(0);
    std::string plan;
    for (CDrawingPrim* line : {pocket, boss, island}) {
      CMillOperationParams* ops = Ops(line);
      ASSERT_NE(ops, nullptr);
      plan += "[" + std::string(ops->GetPlannerError()) + "]";
      for (int z = 0; z < ops->GetZoneCount(); ++z) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(z);
        char text[160];
        std::snprintf(text, sizeof text, " %d:%d/%d %.3f %.3f %.3f", zone->GetOperationKind(), zone->Layer,
                      zone->LayerCount, zone->Tool.Diameter, zone->TopZ, zone->GetBottomZ());
        plan += text;
      }
      plan += "\n";
    }
    plans.push_back(plan);
  }
  EXPECT_EQ(plans[1], plans[0]);
}

}  // namespace
}  // namespace stock_check_test
