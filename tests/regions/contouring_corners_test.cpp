// The largest tool that follows an outline (the narrowest clean chord across its concave runs)
// and the corners sharper than 90 degrees on the side a round tool cannot reach, on polygon
// outlines; both end on chains without a left turn or with a corner at every joint.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "regions/region_analyzer.h"
#include "support/machine_view.h"
#include "support/region_shapes.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A closed saw-tooth round a circle: teeth of depth 2 whose edges are shorter than the
// conversion tolerance, so that every joint of the polygon outline is a sharp corner.
CGroup* SawTooth(MachineView& m, int teeth) {
  std::vector<T2DPoint> points;
  for (int i = 0; i < 2 * teeth; ++i) {
    const double r = i % 2 ? 48 : 50, a = kPi * i / teeth;
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return m.Polygon(points);
}

}  // namespace

TEST(ContouringDiameter, WidthOfTheNarrowestConcaveRun) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> outline;
    float expected;
  } cases[] = {
      {"rectangle", {{0, 0}, {30, 0}, {30, 10}, {0, 10}}, FLT_MAX},
      {"triangle", {{0, 0}, {30, 0}, {10, 20}}, FLT_MAX},
      {"U slot 6 wide", {{0, 0}, {30, 0}, {30, 30}, {18, 30}, {18, 10}, {12, 10}, {12, 30}, {0, 30}}, 6},
      {"two slots", {{0, 0}, {40, 0}, {40, 30}, {30, 30}, {30, 10}, {27, 10}, {27, 30}, {18, 30}, {18, 10},
                     {12, 10}, {12, 30}, {0, 30}}, 3},
      {"V notch", {{0, 0}, {4, 0}, {5, 3}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
      // The widest stretch of an L's concave run: across from end to end of its inner corner.
      {"L", {{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}, static_cast<float>(7 * std::sqrt(2.0))},
  };
  for (const Case& c : cases) {
    MachineView m;
    C2DAnalyzer analyzer;
    EXPECT_NEAR(analyzer.GetMinContouringDiameter(m.Polygon(c.outline), false), c.expected, 1e-4) << c.name;
  }

  // A slot with a round end: its width.
  MachineView m;
  CGroup* slot = m.Draw(0, 0).Line(30, 0).Line(30, 20).Line(18, 20).Line(18, 8).Arc(15, 8, -kPi).Line(12, 20)
                     .Line(0, 20).Line(0, 0).Group();
  C2DAnalyzer analyzer;
  EXPECT_NEAR(analyzer.GetMinContouringDiameter(slot, false), 6, 1e-3);
}

TEST(ContouringDiameter, CirclesEmptyRegionsAndTheCornerCap) {
  MachineView m;
  C2DAnalyzer analyzer;
  EXPECT_EQ(analyzer.GetMinContouringDiameter(m.Circle(0, 0, 5), false), FLT_MAX);
  EXPECT_EQ(analyzer.GetMinContouringDiameter(m.Draw(0, 0).Group(), false), 0.0f);
  // Outside the U the corners are sharp: the cap of the smallest corner is 0.
  CGroup* u = m.Polygon({{0, 0}, {30, 0}, {30, 30}, {18, 30}, {18, 10}, {12, 10}, {12, 30}, {0, 30}});
  EXPECT_EQ(analyzer.GetMinContouringDiameter(u, true), 0.0f);
  // A disc's outline bends round a tool outside it: no corner limits it, nor does the outline.
  EXPECT_EQ(analyzer.GetMinContouringDiameter(m.Circle(50, 0, 5), true), FLT_MAX);
}

// A clockwise chain has no left turn: the walks give up after one lap instead of looping.
TEST(ContouringDiameter, WalksStopAfterOneLap) {
  const auto clockwise = PolygonRegion({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  CEPrimitive* reached = nullptr;
  CEPoint point;
  bool wrapped = false;
  for (bool forward : {true, false}) {
    EXPECT_FALSE(C2DAnalyzer::WalkToTurn(clockwise.get(), clockwise->First, false, 0, reached, point, wrapped, forward));
    EXPECT_TRUE(wrapped);
    // The same chain turns right at every joint.
    ASSERT_TRUE(C2DAnalyzer::WalkToTurn(clockwise.get(), clockwise->First, true, 2, reached, point, wrapped, forward));
    EXPECT_TRUE(Near(point, forward ? CEPoint{0, 10} : CEPoint{0, 0}, 0.0));
  }
  // A collinear joint turns neither way.
  const auto line = PolygonRegion({{0, 0}, {5, 0}, {10, 0}});
  EXPECT_FALSE(C2DAnalyzer::TurnsLeft(line->First, line->First->Next));
  EXPECT_FALSE(C2DAnalyzer::TurnsRight(line->First, line->First->Next));
  // Counter-clockwise, the first joint turns left.
  const auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_TRUE(C2DAnalyzer::WalkToTurn(square.get(), square->First, true, 0, reached, point, wrapped, true));
  EXPECT_EQ(reached, square->First->Next);
  EXPECT_FALSE(wrapped);
}

TEST(ContouringDiameter, CleanChords) {
  // An L: across its inner corner the chord stays inside; one through the corner's outside or
  // along an edge does not.
  const auto l = PolygonRegion({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}});
  EXPECT_TRUE(C2DAnalyzer::IsCleanChord(l.get(), CEStraight({10, 3}, {3, 10})));
  EXPECT_FLOAT_EQ(C2DAnalyzer::GetCleanChordLength(l.get(), {10, 3}, {3, 10}), static_cast<float>(7 * std::sqrt(2.0)));
  EXPECT_FALSE(C2DAnalyzer::IsCleanChord(l.get(), CEStraight({10, 0}, {0, 10})));
  EXPECT_EQ(C2DAnalyzer::GetCleanChordLength(l.get(), {10, 0}, {0, 10}), FLT_MAX);
  EXPECT_FALSE(C2DAnalyzer::IsCleanChord(l.get(), CEStraight({10, 0}, {10, 3})));
  EXPECT_TRUE(C2DAnalyzer::CornerBridgeMisses(CEStraight({0, 0}, {1, 1}), {2, 0}, {3, 0}));
  EXPECT_FALSE(C2DAnalyzer::CornerBridgeMisses(CEStraight({0, 0}, {2, 2}), {2, 0}, {0, 2}));
}

TEST(ContouringDiameter, ProbeChordsMeetAboutTheJoint) {
  CEStraight perpendicular, chord;
  // s of length 5 shortened to t's 3 at its start; the perpendicular through the joint.
  C2DAnalyzer::BuildProbeChord(CEStraight({0, 0}, {5, 0}), CEStraight({5, 0}, {5, 3}), perpendicular, chord, 10);
  EXPECT_TRUE(Near(chord.Start, {2, 0}, 1e-9));
  EXPECT_TRUE(Near(chord.End, {5, 3}, 1e-9));
  EXPECT_NEAR(perpendicular.GetLength(), 22, 1e-9);
  // Through the joint, and across the chord.
  EXPECT_NEAR(perpendicular.A * 5 + perpendicular.B * 0 + perpendicular.C, 0, 1e-9);
  EXPECT_NEAR(perpendicular.A * chord.A + perpendicular.B * chord.B, 0, 1e-9);
  // t longer: its end comes in to s's length.
  C2DAnalyzer::BuildProbeChord(CEStraight({0, 0}, {2, 0}), CEStraight({2, 0}, {2, 6}), perpendicular, chord, 10);
  EXPECT_TRUE(Near(chord.Start, {0, 0}, 1e-9));
  EXPECT_TRUE(Near(chord.End, {2, 2}, 1e-9));
}

TEST(ContouringDiameter, SawToothEnds) {
  MachineView m;
  C2DAnalyzer analyzer;
  // The narrowest clean chord: across a notch's mouth, from tip to tip.
  EXPECT_NEAR(analyzer.GetMinContouringDiameter(SawTooth(m, 160), false), 100 * std::sin(kPi / 160), 1e-4);
}

// The cases of the sheet expert: corners sharper than 90 degrees where the material turns in.
TEST(SharpCornerUnder90, CornersOnTheToolsSide) {
  MachineView m;
  const double fillet = 3;
  // A triangular hole of 60-degree corners, each rounded by a fillet of 3.
  auto filletedTriangle = [&](double cx, double cy, double r) {
    // The corners' fillet centres lie at r - 2 fillet from the centre; tangent points at
    // fillet from them, perpendicular to each side.
    const double rc = r - 2 * fillet;
    auto centre = [&](int k) {
      const double a = kPi / 2 + 2 * kPi * k / 3;
      return T2DPoint{cx + rc * std::cos(a), cy + rc * std::sin(a)};
    };
    auto tangent = [&](int k, double normal) {
      const T2DPoint c = centre(k);
      return T2DPoint{c.x + fillet * std::cos(normal), c.y + fillet * std::sin(normal)};
    };
    // Side k runs from corner k to corner k + 1; its outward normal points away from the centre.
    auto normal = [&](int k) { return kPi / 2 + 2 * kPi * k / 3 + kPi / 3; };
    const T2DPoint start = tangent(0, normal(0));
    auto outline = m.Draw(start.x, start.y);
    for (int k = 0; k < 3; ++k) {
      const T2DPoint end = tangent((k + 1) % 3, normal(k));
      outline.Line(end.x, end.y);
      const T2DPoint c = centre((k + 1) % 3);
      outline.Arc(c.x, c.y, 2 * kPi / 3);
    }
    return outline.Group();
  };
  const double h = std::sqrt(3.0) / 2;
  const double notch95 = 1 / std::tan(95.0 / 2 * kPi / 180);
  struct Case {
    const char* name;
    CDrawingPrim* region;
    bool side;
    bool expected;
    CEPoint location;
  } cases[] = {
      {"V notch", m.Polygon({{0, 0}, {4, 0}, {5, 3}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}), true, true, {5, 3}},
      {"V notch as a hole", m.Polygon({{0, 0}, {4, 0}, {5, 3}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}), false, false, {}},
      {"60-degree hole", m.Polygon({{20, 0}, {30, 0}, {25, 10 * h}}), false, true, {}},
      {"60-degree outer triangle", m.Polygon({{40, 0}, {50, 0}, {45, 10 * h}}), true, false, {}},
      {"filleted 60-degree hole", filletedTriangle(80, 10, 20), false, false, {}},
      {"95-degree notch", m.Polygon({{0, 20}, {4, 20}, {5, 20 + notch95}, {6, 20}, {10, 20}, {10, 30}, {0, 30}}), true,
       false, {}},
      {"circle", m.Circle(0, 50, 5), true, false, {}},
      {"circle as a hole", m.Circle(0, 50, 5), false, false, {}},
  };
  for (const Case& c : cases) {
    C2DAnalyzer analyzer;
    EXPECT_EQ(analyzer.HasSharpCornerUnder90(c.region, c.side), c.expected) << c.name;
    if (c.expected && c.location.x != 0) {
      EXPECT_TRUE(Near(analyzer.Location, c.location, 1e-9)) << c.name;
    }
  }
}

// Every corner of the triangle is found; Location holds the last one in chain order.
TEST(SharpCornerUnder90, GroupsOfATriangle) {
  MachineView m;
  const double h = 10 * std::sqrt(3.0) / 2;
  CGroup* triangle = m.Polygon({{0, 0}, {10, 0}, {5, h}});
  CERegion region;
  C2DAnalyzer::ConvertRegion(triangle, &region, &m.view, kLaser, C2DAnalyzer::kPolygonMode, false);
  std::vector<CEGroup> groups;
  C2DAnalyzer::BuildCornerGroups(&region, groups);
  int corners = 0;
  double sideChords = 0;
  for (const CEGroup& g : groups) {
    if (g.Class == 2) {
      ++corners;
      EXPECT_EQ(g.Primitives.size(), 2u);
      EXPECT_NEAR(g.MeanAngle, kPi / 3, 1e-9);
      EXPECT_FALSE(g.Turn);
    } else {
      EXPECT_EQ(g.Class, 0);
      EXPECT_NEAR(g.MeanAngle, kPi, 1e-9);
      EXPECT_TRUE(C2DAnalyzer::GroupIsAligned(g));
      sideChords += static_cast<double>(g.Primitives.size());
    }
  }
  EXPECT_EQ(corners, 3);
  // Every chord is in one group: three corner groups of two, the rest along the sides.
  int chain = 0;
  for (const CEPrimitive* p = region.First; p; p = p->Next) ++chain;
  EXPECT_EQ(sideChords + 6, chain);

  C2DAnalyzer analyzer;
  ASSERT_TRUE(analyzer.HasSharpCornerUnder90(triangle, false));
  EXPECT_TRUE(Near(analyzer.Location, {5, h}, 1e-9));
}

TEST(SharpCornerUnder90, JointClasses) {
  struct Case {
    double degrees;
    std::uint8_t expected;
  } cases[] = {{180, 0}, {170, 0}, {169.99, 1}, {155, 1}, {154.99, 2}, {90, 2}, {10, 2}};
  for (const Case& c : cases) EXPECT_EQ(C2DAnalyzer::ClassifyJointAngle(c.degrees * kPi / 180), c.expected) << c.degrees;
}

TEST(SharpCornerUnder90, SawToothEnds) {
  MachineView m;
  C2DAnalyzer analyzer;
  // The valleys of the outer outline are right turns of about 27 degrees.
  EXPECT_TRUE(analyzer.HasSharpCornerUnder90(SawTooth(m, 160), true));
  EXPECT_NEAR(std::hypot(analyzer.Location.x, analyzer.Location.y), 48, 1e-6);
}
