// How the CNC punch makes each line or region: a hole of a standard tool's size in one hit (or
// close to it), a larger or odd hole nibbled from inside, an outline circle nibbled from outside
// with an inch tool, arcs by the side they bend to, straights shaved by the tool their corners
// allow, rectangular cutouts in one hit or in a grid of hits, everything else irregular; the press
// limit that turns a single hit into nibbling; the rate; what happens without a tool, with or
// without the check the price asks for; and the hit counts checked by shapely for crests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/text_objects.h"
#include "foundation/data_table.h"
#include "pricing/fabrication_price_calculator.h"
#include "sheet/cnc_punching_info.h"
#include "support/cnc_punch_fixture.h"

namespace {

// The accuracy of nibbling, 0.002 inch.
constexpr double kA = 0.0508;

class CNCPunchingInfoTest : public CNCPunchTest {
protected:
  CNCPunchingInfoTest() { turret = &AddTurret(); }

  TCNCPunchPrimitiveInfo Info(CDrawingPrim* item, bool check = false, bool rate = false) {
    TCNCPunchPrimitiveInfo info;
    GetCNCPunchPrimitiveInfo(*punch, item, check, info, nullptr, rate);
    return info;
  }
  // The catalogue's tool at a position.
  const TCNCPunchTool* Tool(int index) { return punch->GetToolsLibrary()->GetTool(index); }
  CArc* Arc(double cx, double cy, double r, double start, double sweep) {
    CArc* arc = Top()->AddArcForMachine(kCNCPunchLine, true, cx, cy, r, start, sweep);
    SetUndoTracked(arc, true);
    return arc;
  }

  PlainRecord* turret = nullptr;
};

TEST_F(CNCPunchingInfoTest, HolesArePunchedInOneHitNearAToolsSizeAndNibbledOtherwise) {
  // 1/4, 1/2 and 1 inch round tools, and a rectangular one.
  UseTools({"2;0.25;0", "2;0.5;0", "2;1;0", "1;1;0.25"});
  Plate(200, 100);
  struct Case {
    const char* What;
    double Radius;
    std::uint8_t Class;
    int Tool;
    std::int32_t Hits;
  };
  const Case cases[] = {
      {"12.7 mm, the 1/2 inch tool", 6.35, kPunchShapeStandard, 1, 1},
      {"12.72 mm, within the accuracy", 6.36, kPunchShapeCloseToStandard, 1, 1},
      {"13 mm, nibbled with the largest tool below", 6.5, kPunchShapeSpecial, 1, -1},
      {"25.4 mm, the inch tool", 12.7, kPunchShapeStandard, 2, 1},
  };
  for (const Case& c : cases) {
    CCircle* hole = Hole(100, 50, c.Radius);
    const TCNCPunchPrimitiveInfo info = Info(hole);
    EXPECT_EQ(info.Primitive, hole);
    EXPECT_TRUE(info.IsInner) << c.What;
    EXPECT_EQ(info.ShapeClass, c.Class) << c.What;
    EXPECT_EQ(info.Tool, Tool(c.Tool)) << c.What;
    const std::int32_t hits = c.Hits > 0 ? c.Hits : NibbleHitsFromCentreSide(c.Radius, 6.35, kA, 2 * M_PI);
    EXPECT_EQ(info.Hits, hits) << c.What;
    EXPECT_DOUBLE_EQ(info.StrokeLength, PunchToolLength(*info.Tool)) << c.What;
    EXPECT_EQ(info.StrokesPerMinute, 0) << "no rate asked for";
    Top()->DeleteItem(hole);
  }
}

TEST_F(CNCPunchingInfoTest, CirclesAreNibbledByTheSideTheirMaterialLiesOn) {
  UseTools({"2;0.25;0", "2;1.25;0", "2;1;0"});
  // A hole of R 10 with only the 6.35 mm tool below it: a = 9.9492, b = 6.825, step 0.1373 rad.
  Plate(200, 100);
  CCircle* hole = Hole(50, 50, 10);
  TCNCPunchPrimitiveInfo info = Info(hole);
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Tool, Tool(0));
  EXPECT_EQ(info.Hits, 46);

  // An outline circle of R 20 is never one hit: 45 tangent strokes with the smallest tool of an
  // inch or more (the 1 inch one, listed after the larger).
  FreshDesign();
  CCircle* disc = Hole(0, 0, 20);
  info = Info(disc);
  EXPECT_FALSE(info.IsInner);
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Tool, Tool(2));
  EXPECT_EQ(info.Hits, 45);
  // Even an outline of a tool's exact size is nibbled.
  FreshDesign();
  info = Info(Hole(0, 0, 12.7));
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Hits, NibbleHitsAsChords(12.7, kA, 2 * M_PI));

  // The counts themselves.
  EXPECT_EQ(NibbleHitsFromCentreSide(10, 3.175, kA, 2 * M_PI), 46);
  EXPECT_EQ(NibbleHitsAsChords(20, kA, 2 * M_PI), 45);
  EXPECT_EQ(NibbleHitsAsChords(20, kA, M_PI), 23);
}

TEST_F(CNCPunchingInfoTest, ANibbledHoleOfTwoHitsTakesThreeWhenTheyLeaveMoreThanTheAccuracy) {
  // A 6.42 mm hole with the 1/4 inch tool: two hits side by side, a crest between them.
  UseTools({"2;0.25;0", "2;1;0"});
  EXPECT_EQ(NibbleHitsFromCentreSide(3.21, 3.175, kA, 2 * M_PI), 2);
  Plate(100, 100);
  const TCNCPunchPrimitiveInfo info = Info(Hole(50, 50, 3.21));
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Tool, Tool(0));
  EXPECT_EQ(info.Hits, 3) << "6.42 > 6.35 + 0.0508";
}

TEST_F(CNCPunchingInfoTest, ThePressLimitTurnsASingleHitIntoNibbling) {
  UseTools({"2;0.0625;0", "2;0.5;0"});
  Plate(100, 100);
  CCircle* hole = Hole(50, 50, 6.35);
  ASSERT_EQ(Info(hole).Hits, 1) << "20 tons shear 474 mm of 2 mm aluminium";
  // Half a ton shears 11.85 mm at a stroke: less than the 1/2 inch tool's 39.9 mm edge. The hole
  // is nibbled with tools no larger than a stroke cuts round.
  turret->Properties[31] = 0.5;
  const TCNCPunchPrimitiveInfo info = Info(hole);
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Tool, Tool(0));
  EXPECT_EQ(info.Hits, NibbleHitsFromCentreSide(6.35, 0.79375, kA, 2 * M_PI));
  // The bound fabricator machine's own press decides, not the largest of the shop.
  AddTurret(46, {{31, 40}});
  MakePunch();
  EXPECT_EQ(Info(hole).Hits, 1) << "the largest press of the shop";
  PricingBinding bound(*punch, turret);
  EXPECT_GT(Info(hole).Hits, 1) << "the bound half-ton press";
}

TEST_F(CNCPunchingInfoTest, ArcsAreNibbledFromTheSideTheyBendTo) {
  UseTools({"2;0.25;0", "2;1;0", "2;0.5;0"});
  // A plate whose right end is a half circle of R 20 bulging out (convex), with a slot whose ends
  // are half circles of R 5 (each bulging into the slot's outside, so convex seen from the hole).
  std::vector<CGraphic*> outline{
      Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 0, 100, 0),
      Arc(100, 20, 20, -M_PI / 2, M_PI),
      Top()->AddStraightForMachine(kCNCPunchLine, true, 100, 40, 0, 40),
      Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 40, 0, 0),
  };
  for (CGraphic* line : outline) SetUndoTracked(line, true);
  CGroup* plate = Top()->NewGroupFromItems(outline.data(), static_cast<int>(outline.size()));
  SetUndoTracked(plate, true);
  plate->SetLineMachineTool(kCNCPunchLine);
  auto* bulge = dynamic_cast<CArc*>(outline[1]);
  const TCNCPunchPrimitiveInfo outer = Info(bulge);
  EXPECT_FALSE(outer.IsInner);
  EXPECT_EQ(outer.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(outer.Tool, Tool(1)) << "an inch tool along the outline's convex arc";
  EXPECT_EQ(outer.Hits, NibbleHitsAsChords(20, kA, M_PI));

  std::vector<CGraphic*> slot{
      Top()->AddStraightForMachine(kCNCPunchLine, true, 30, 15, 60, 15),
      Arc(60, 20, 5, -M_PI / 2, M_PI),
      Top()->AddStraightForMachine(kCNCPunchLine, true, 60, 25, 30, 25),
      Arc(30, 20, 5, M_PI / 2, M_PI),
  };
  for (CGraphic* line : slot) SetUndoTracked(line, true);
  CGroup* hole = Top()->NewGroupFromItems(slot.data(), static_cast<int>(slot.size()));
  SetUndoTracked(hole, true);
  hole->SetLineMachineTool(kCNCPunchLine);
  auto* end = dynamic_cast<CArc*>(slot[1]);
  const TCNCPunchPrimitiveInfo inner = Info(end);
  EXPECT_TRUE(inner.IsInner);
  EXPECT_EQ(inner.ShapeClass, kPunchShapeSpecial);
  // Cut from its centre side with the largest tool below its diameter.
  EXPECT_EQ(inner.Tool, Tool(0));
  EXPECT_EQ(inner.Hits, NibbleHitsFromCentreSide(5, 3.175, kA, M_PI));
  // The slot as a whole is no rectangle: irregular, punched line by line, no rate.
  const TCNCPunchPrimitiveInfo whole = Info(hole, false, true);
  EXPECT_EQ(whole.ShapeClass, kPunchShapeIrregular);
  EXPECT_EQ(whole.Tool, nullptr);
  EXPECT_EQ(whole.Hits, 1);
  EXPECT_EQ(whole.StrokesPerMinute, 0);
}

TEST_F(CNCPunchingInfoTest, StraightsAreShavedWithTheToolTheirCornersAllow) {
  // 25.4 x 6.35, 50.8 x 6.35 and 12.7 x 3.175 mm.
  UseTools({"1;1;0.25", "1;2;0.25", "1;0.5;0.125", "2;0.25;0"});
  // An L-shaped hole: its straights between two convex corners take the last tool no wider than
  // them; the two that end at the reflex corner the tool nearest their length.
  Plate(200, 200);
  CGroup* hole = Polygon({{20, 20}, {120, 20}, {120, 60}, {60, 60}, {60, 120}, {20, 120}}, kThroughCut, kCNCPunchLine);
  struct Case {
    int Member;
    int Tool;
  };
  // Between convex corners the 12.7 mm tool is smaller both ways than the 50.8 mm one, which
  // stays; at the reflex corner no tool is longer than the 60 mm edges: the longest shorter one.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
  for (const Case& c : cases) {
    CDrawingPrim* side = hole->GetItem(c.Member);
    const TCNCPunchPrimitiveInfo info = Info(side);
    EXPECT_TRUE(info.IsInner);
    EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial) << c.Member;
    EXPECT_EQ(info.Tool, Tool(c.Tool)) << c.Member;
    EXPECT_EQ(info.Hits, static_cast<int>(std::ceil(side->GetLength() / 50.8))) << c.Member;
  }
  // A 15 mm edge ending at a reflex corner: the shortest tool longer than it.
  FreshDesign();
  Plate(200, 200);
  CGroup* notch = Polygon({{20, 20}, {50, 20}, {50, 30}, {35, 30}, {35, 50}, {20, 50}}, kThroughCut, kCNCPunchLine);
  const TCNCPunchPrimitiveInfo reflex = Info(notch->GetItem(2));  // 15 mm, ends at the reflex corner
  EXPECT_EQ(reflex.Tool, Tool(0)) << "the shortest longer than 15 mm";
  EXPECT_EQ(reflex.Hits, 1);
  EXPECT_DOUBLE_EQ(reflex.StrokeLength, 25.4);
}

TEST_F(CNCPunchingInfoTest, RectangularCutoutsInOneHitOrAGridOfHits) {
  UseTools({"1;1;0.25", "1;0.5;0.375", "2;0.25;0"});
  Plate(200, 200);
  struct Case {
    const char* What;
    double Width, Height;
    std::uint8_t Class;
    int Tool;
    std::int32_t Hits;
  };
  const Case cases[] = {
      {"25.4 x 6.35, the tool's size", 25.4, 6.35, kPunchShapeStandard, 0, 1},
      {"6.35 x 25.4 upright", 6.35, 25.4, kPunchShapeStandard, 0, 1},
      {"25.43 x 6.35, within the accuracy", 25.43, 6.35, kPunchShapeCloseToStandard, 0, 1},
      // 60 x 20: the 25.4 x 6.35 tool (least shortfall), 3 x 4 hits.
      {"60 x 20", 60, 20, kPunchShapeSpecial, 0, 12},
      {"5 x 5, no tool fits", 5, 5, kPunchShapeUndefined, -1, 1},
  };
  for (const Case& c : cases) {
    CGroup* cutout = Cutout(50, 50, 50 + c.Width, 50 + c.Height);
    const TCNCPunchPrimitiveInfo info = Info(cutout);
    EXPECT_TRUE(info.IsInner) << c.What;
    EXPECT_EQ(info.ShapeClass, c.Class) << c.What;
    EXPECT_EQ(info.Tool, c.Tool < 0 ? nullptr : Tool(c.Tool)) << c.What;
    EXPECT_EQ(info.Hits, c.Hits) << c.What;
    EXPECT_NEAR(info.StrokeLength, 2 * (c.Width + c.Height), 1e-9) << c.What;
    Top()->DeleteRegionGroup(cutout);
  }
  // The plate itself is an outer rectangle: irregular.
  EXPECT_EQ(Info(Top()->GetRegion(kCNCPunchLine, 0)).ShapeClass, kPunchShapeIrregular);

  // A press that cannot cut a tool's edge in a stroke takes the square tool it can; none fits
  // here, so there is nothing to count hits by.
  turret->Properties[31] = 0.5;  // 11.85 mm a stroke
  const TCNCPunchPrimitiveInfo weak = Info(Cutout(50, 50, 75.4, 56.35));
  EXPECT_EQ(weak.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(weak.Tool, nullptr);
  EXPECT_EQ(weak.Hits, 0);
}

TEST_F(CNCPunchingInfoTest, TheRateIsTheBoundTurretsHitTime) {
  UseTools({"2;0.5;0", "1;1;0.25"});
  Plate(200, 200);
  CCircle* hole = Hole(50, 50, 6.35);
  PricingBinding bound(*punch, turret);
  struct Case {
    double Seconds;
    std::int32_t Strokes;
  };
  for (const Case& c : {Case{0.5, 120}, Case{0.7, 85}, Case{60, 1}}) {
    turret->Properties[36] = c.Seconds;
    const TCNCPunchPrimitiveInfo info = Info(hole, true, true);
    EXPECT_EQ(info.StrokesPerMinute, c.Strokes) << c.Seconds;
    EXPECT_DOUBLE_EQ(info.Tonnage, 20.0) << "the bound turret's press";
  }
  // A hit of more than a minute, or of no time, gives no rate: the price file's error.
  for (double seconds : {61.0, 0.0, -1.0}) {
    turret->Properties[36] = seconds;
    EXPECT_THROW(Info(hole, true, true), EDataInvalid) << seconds;
  }
  turret->Properties.erase(36);
  EXPECT_THROW(Info(hole, true, true), Exception) << "a turret without its hit time";
}

TEST_F(CNCPunchingInfoTest, WhatNoToolMakesIsAPriceErrorWithTheCheckAndToolLessWithout) {
  // Only inch tools: a 3 mm hole has no tool to nibble it from inside.
  UseTools({"2;1;0", "1;1;0.25"});
  Plate(200, 200);
  CCircle* small = Hole(50, 50, 1.5);
  const TCNCPunchPrimitiveInfo info = Info(small);
  EXPECT_EQ(info.ShapeClass, kPunchShapeSpecial);
  EXPECT_EQ(info.Tool, nullptr);
  EXPECT_EQ(info.Hits, 1);
  EXPECT_THROW(Info(small, true), EPriceCalculation);

  // A text on the punch's layer is no line a turret punches.
  CText* text = Top()->AddText(false, false, T2DPoint{100, 100}, 10.0, "A", nullptr, true);
  if (text != nullptr) {
    text->SetLineMachineTool(kCNCPunchLine);
    const TCNCPunchPrimitiveInfo textInfo = Info(text);
    EXPECT_EQ(textInfo.ShapeClass, kPunchShapeIrregular);
    EXPECT_EQ(textInfo.Tool, nullptr);
    EXPECT_THROW(Info(text, true), EPriceCalculation);
  }

  // No round tool at all, or an accuracy of nothing: the price file's error.
  UseTools({"1;1;0.25"});
  EXPECT_THROW(Info(small), EDataInvalid);
  UseTools({"2;1;0"});
  punchConstants->Defaults["RoundShapesAccuracy"] = 0.0;
  EXPECT_THROW(Info(small), EDataInvalid);
  punchConstants->Defaults["RoundShapesAccuracy"] = -0.001;
  EXPECT_THROW(Info(small), EDataInvalid);

  EXPECT_EQ(GetPunchShapeClassName(kPunchShapeCloseToStandard), "Close to standard");
  EXPECT_EQ(GetPunchShapeClassName(kPunchShapeIrregular), "Irregular");
  EXPECT_EQ(GetPunchShapeClassName(5), "");
}

TEST(CNCPunchNibbling, ShapelyFindsNoCrestOverTheAccuracyAndNoneToSpare) {
  struct Inside {
    double R, t, A;
  };
  const Inside inside[] = {{10, 3.175, kA},  {10, 6.35, kA},   {25, 3.175, kA}, {6.5, 6.35, kA},
                           {50, 12.7, 0.02}, {3.5, 3.175, kA}, {100, 25.4, 0.1}};
  struct Outside {
    double R, A;
  };
  const Outside outside[] = {{20, kA}, {5, kA}, {100, 0.02}, {12.7, kA}};
  const std::string input = testing::TempDir() + "/nibbles.txt";
  {
    std::ofstream out(input);
    for (std::size_t i = 0; i < std::size(inside); ++i) {
      const Inside& c = inside[i];
      out << "I i" << i << ' ' << c.R << ' ' << c.t << ' ' << c.A << ' '
          << NibbleHitsFromCentreSide(c.R, c.t, c.A, 2 * M_PI) << '\n';
    }
    for (std::size_t i = 0; i < std::size(outside); ++i) {
      const Outside& c = outside[i];
      out << "O o" << i << ' ' << c.R << ' ' << c.A << ' ' << NibbleHitsAsChords(c.R, c.A, 2 * M_PI) << '\n';
    }
  }
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/sheet/cnc_punch_nibble_check.py " + input + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  ASSERT_EQ(pclose(pipe), 0) << answer;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = answer.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, std::size(inside) + std::size(outside)) << answer;
  // Every count covers the curve; one hit fewer would not (except two hits, which the punch
  // makes three itself when they leave too much).
  EXPECT_EQ(answer.find(" 0 "), std::string::npos) << answer;
  EXPECT_EQ(answer.find(" 1\n"), std::string::npos) << answer;
}

}  // namespace
