// The assigner's builders of holes, pockets, grooves and edges on a Top view of a milled part:
// which holes are drilled and how deep, the bores, clean-ups, pilot and spot drills; the layers of
// a pocket from island top to island top, the part outline around a boss and a through cut-out
// with a line inside; the groove and edge zones with their tool searches. The layer areas are
// checked against shapely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "foundation/angles.h"
#include "millops/support/assigner_fixture.h"

namespace {

using assigner_test::Inches;
using assigner_test::TestAssigner;
using mill_test::Section;
using mill_test::ToolRow;

// A tool row in millimetres by tool type and subtype.
ToolRow Tool(int code, double diameterMm, const std::string& type = "0", const std::string& subType = "") {
  ToolRow row;
  row.Code = code;
  row.Name = "Tool " + std::to_string(code);
  row.Diameter = row.Upper = row.Shank = Inches(diameterMm);
  row.Type = type;
  row.SubType = subType;
  return row;
}

class FeaturePlanningTest : public assigner_test::AssignerTest {
protected:
  ~FeaturePlanningTest() override { SetTappedHoleQuery(nullptr); }

  // The planning run is the test's: the installed steps unless the test gives its own.
  TestAssigner& Load(const std::vector<ToolRow>& tools, const std::string& more = "") {
    TestAssigner& a = AssignerTest::Load(tools, more);
    a.PlanSteps = GetMillPlanningSteps();
    return a;
  }
  // The run's view facts as the run sets them before the builders.
  void Ready() {
    Assigner->FContainer = Top();
    Assigner->FPartOuterRegion = Assigner->FindViewOuterRegion();
    Assigner->FMaxLineHeight = Top()->GetMaxLineHeight(kMill, true);
  }

  CCircle* Hole(double cx, double cy, double diameter, double height) {
    CCircle* c = Top()->AddCircleForMachine(kMill, true, cx, cy, diameter / 2);
    c->SetHeight(1, height);
    c->ReplaceMachineParams(new CMillParams(), true);
    return c;
  }
  // A closed polygon region through the points.
  CGroup* Polygon(std::initializer_list<T2DPoint> points, double height) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) lines.push_back(Top()->AddStraight(true, p[i], p[(i + 1) % p.size()]));
    CGroup* g = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(kMill);
    g->SetHeight(1, height);
    g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    return g;
  }
  static CMillParams* Params(CDrawingPrim* line) { return dynamic_cast<CMillParams*>(line->GetMachineParams()); }
  static std::vector<int> Kinds(CDrawingPrim* line) {
    std::vector<int> kinds;
    for (int i = 0; i < Ops(line)->GetZoneCount(); ++i) kinds.push_back(Ops(line)->GetZoneAt(i)->GetOperationKind());
    return kinds;
  }
};

// ---------------------------------------------------------------- drills

TEST_F(FeaturePlanningTest, TheDrillPointIsThirtyDegreesUnlessTheCatalogueSaysOtherwise) {
  struct Case {
    double Diameter, Angle, Tip;
  };
  const Case cases[] = {{6, 30, 1.7320508}, {6, 0, 1.7320508}, {6, 90, 1.7320508}, {6, 89.9999999999, 1.7320508},
                        {10, 45, 5}, {8, 59, 6.65712}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    EXPECT_NEAR(CMillOperationAssigner::CalcDrillTipLength(c.Diameter, c.Angle), c.Tip, 1e-4);
  }
}

TEST_F(FeaturePlanningTest, OnlyARoundRecessADrillCanMakeAndNothingElseClaimsIsDrilled) {
  Load({Tool(1, 10, "5"), Tool(2, 6, "5"), Tool(3, 6)});
  Block(0, 0, 100, 100, 20);
  CCircle* wide = Hole(10, 10, 12, 15);
  CCircle* far = Hole(30, 10, 6, 15);
  Params(far)->FEdgeFlags = kFarEdgeChosen;
  CCircle* holding = Hole(50, 10, 10, 15);
  Hole(50, 10, 3, 12);  // a planned line inside the hole
  CCircle* removed = Hole(70, 10, 6, 15);
  dynamic_cast<CMillOperationParams*>(Params(removed)->GetFarSideOperationParams())->FMachined = true;
  CCircle* boss = Hole(90, 10, 6, 25);
  CCircle* plain = Hole(30, 50, 6, 15);
  Params(plain)->FNearSide.WallFlag = kHoleBottomDrillShape;
  Ready();
  ASSERT_TRUE(Assigner->BuildDrillZones());
  for (CDrawingPrim* line : {static_cast<CDrawingPrim*>(wide), static_cast<CDrawingPrim*>(far),
                             static_cast<CDrawingPrim*>(holding), static_cast<CDrawingPrim*>(removed),
                             static_cast<CDrawingPrim*>(boss)}) {
    EXPECT_EQ(Ops(line)->GetZoneCount(), 0) << line->GetIdent();
    EXPECT_NE(Ops(line)->FMainKind, mzDrill);
  }
  ASSERT_EQ(Kinds(plain), std::vector<int>{mzDrill}) << ErrorOf(plain) << int(Assigner->FOperationError.Kind);
  auto* drill = dynamic_cast<CDrillZone*>(Ops(plain)->GetZoneAt(0));
  EXPECT_EQ(drill->Tool.Code, 2);
  EXPECT_EQ(Ops(plain)->FMainKind, mzDrill);
  EXPECT_TRUE(Ops(plain)->FMachined);
  // 5 mm deep, the point 1.732 above the surface and below the floor counted once.
  EXPECT_NEAR(drill->TopZ, 20 + 1.7320508, 1e-6);
  EXPECT_NEAR(drill->ZoneHeight, 5 + 1.7320508, 1e-6);
  EXPECT_NEAR(drill->ToolpathLength, 5 + 1.7320508, 1e-6);
  EXPECT_NEAR(drill->ZonePerimeter, kPi * 6, 1e-9);
  EXPECT_EQ(ErrorOf(plain), "");
}

TEST_F(FeaturePlanningTest, ABlindHoleNoDeeperThanHalfThePointLosesItsDrill) {
  struct Case {
    double Depth;
    bool Drilled;
  };
  for (const Case& c : {Case{1.0, true}, Case{0.8, false}}) {
    SCOPED_TRACE(c.Depth);
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    Load({Tool(1, 6, "5")});
    Assigner->FToolLists[cttDrill].at(0).AddDimension = 30;
    Block(0, 0, 100, 100, 20);
    CCircle* hole = Hole(50, 50, 6, 20 - c.Depth);
    Params(hole)->FNearSide.WallFlag = kHoleBottomDrillShape;
    Ready();
    Assigner->BuildDrillZones();
    EXPECT_EQ(Ops(hole)->FindZoneByKind(mzDrill) != nullptr, c.Drilled);
    EXPECT_EQ(Ops(hole)->FMainKind, c.Drilled ? std::uint8_t{mzDrill} : kNoZoneKind);
    EXPECT_EQ(Ops(hole)->FMachined, c.Drilled);
    if (c.Drilled) {
      EXPECT_NEAR(Ops(hole)->FindZoneByKind(mzDrill)->ToolpathLength, 2.7320508, 1e-6);
    }
  }
}

TEST_F(FeaturePlanningTest, ABoreFollowsADrillThatIsNotTheHoleUnlessTurnedSmallOrTapped) {
  struct Case {
    const char* What;
    double Hole;
    bool Turned;
    bool Tapped;
    bool Bore;
  };
  const Case cases[] = {
      {"6 mm, not turned", 6.0, false, false, true},
      {"6 mm, turned", 6.0, true, false, false},
      {"6.1 mm, turned", 6.1, true, false, true},
      {"6.1 mm, not turned", 6.1, false, false, true},
      {"tapped", 6.1, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    Load({Tool(1, 5.5, "5"), Tool(2, 5, "5"), Tool(3, 10, "5")});
    Assigner->Turned = c.Turned;
    SetTappedHoleQuery(c.Tapped ? TTappedHoleQuery([](CDrawingPrim*, double* drill) {
      if (drill != nullptr) *drill = 5.0;
      return true;
    })
                                : TTappedHoleQuery());
    Block(0, 0, 100, 100, 20);
    CCircle* hole = Hole(50, 50, c.Hole, 15);
    Params(hole)->FNearSide.WallFlag = kHoleBottomDrillShape;
    Ready();
    Assigner->BuildDrillZones();
    auto* drill = dynamic_cast<CDrillZone*>(Ops(hole)->FindZoneByKind(mzDrill));
    ASSERT_NE(drill, nullptr);
    EXPECT_NEAR(drill->Tool.Diameter, c.Tapped ? 5.0 : 5.5, 1e-3) << "a tapped hole is drilled at its tap drill";
    auto* bore = dynamic_cast<CVerticalZone*>(Ops(hole)->FindZoneByKind(mzInnerContour));
    ASSERT_EQ(bore != nullptr, c.Bore);
    if (c.Bore) {
      // A finishing pass from the rim over what the drill's 0.8 leaves.
      EXPECT_EQ(bore->FullWidth, 0);
      EXPECT_NEAR(bore->RadialWidth, (c.Hole - 0.8 * 5.5) / 2, 1e-3);
      EXPECT_NEAR(bore->TopZ, 20, 1e-9);
    }
  }
}

TEST_F(FeaturePlanningTest, AFlatBottomKeepsItsCleanUpAreaOfHalfPiDSquared) {
  Load({Tool(1, 6, "5"), Tool(2, 5, "0", "R")});
  Block(0, 0, 100, 100, 20);
  CCircle* hole = Hole(50, 50, 6, 15);
  ASSERT_EQ(Params(hole)->FNearSide.WallFlag, kHoleBottomFlat) << "the default bottom";
  Ready();
  Assigner->BuildDrillZones();
  auto* cleanUp = dynamic_cast<CVolumeRemovalZone*>(Ops(hole)->FindZoneByKind(mzVolumeRemoval));
  ASSERT_NE(cleanUp, nullptr);
  // Pinned on purpose: pi D^2 / 2, not the disc's pi D^2 / 4.
  EXPECT_NEAR(cleanUp->Area, kPi * 6 * 6 * 0.5, 1e-9);
  EXPECT_NEAR(cleanUp->ZoneHeight, 1.7320508, 1e-6);
  EXPECT_NEAR(cleanUp->TopZ, 15 + 1.7320508, 1e-6);
  EXPECT_NEAR(cleanUp->MaxToolDiameter, 0.95 * 6, 1e-9);
  EXPECT_EQ(cleanUp->Tool.Code, 2);
  EXPECT_EQ(Ops(hole)->IndexOfZoneKind(mzDrill), 0) << "the clean-up follows the drill";
}

// ---------------------------------------------------------------- helper and spot drills

TEST_F(FeaturePlanningTest, ALargeDrillGetsAPilotAndEveryDrillASpotDrill) {
  const std::string table = Section(kMillOperationsTimeTable, {"defaulttoolcode"}, {{"6", "Drill", "2"}});
  Load({Tool(1, 10, "5"), Tool(2, 5, "5"), Tool(3, 3, "8")}, table);
  Block(0, 0, 100, 100, 20);
  CCircle* large = Hole(30, 30, 10, 5);
  Params(large)->FNearSide.WallFlag = kHoleBottomDrillShape;
  CCircle* small = Hole(70, 70, 5, 10);
  Params(small)->FNearSide.WallFlag = kHoleBottomDrillShape;
  Ready();
  Assigner->BuildDrillZones();
  ASSERT_EQ(Kinds(large), (std::vector<int>{mzHelperDrill, mzDrill}));
  auto* pilot = dynamic_cast<CHelperDrillZone*>(Ops(large)->GetZoneAt(0));
  EXPECT_EQ(pilot->Tool.Code, 2);
  EXPECT_EQ(pilot->Comment, "Helper drill");
  EXPECT_DOUBLE_EQ(pilot->CentreX, 30);
  EXPECT_DOUBLE_EQ(pilot->CentreY, 30);
  EXPECT_EQ(Kinds(small), std::vector<int>{mzDrill}) << "a drill below twice the default drill has no pilot";

  Assigner->BuildCenteringDrills();
  EXPECT_EQ(Kinds(large), (std::vector<int>{mzCenteringDrill, mzHelperDrill, mzCenteringDrill, mzDrill}));
  EXPECT_EQ(Kinds(small), (std::vector<int>{mzCenteringDrill, mzDrill}));
  auto* spot = dynamic_cast<CCenteringDrillZone*>(Ops(small)->GetZoneAt(0));
  EXPECT_EQ(spot->Comment, "Centering drill");
  // It starts where its drill starts, the drill's point (30 degrees: 1.443 mm for 5 mm) above the
  // face at 20, and goes into the face the smallest of the drill's height, half the spot drill
  // and a quarter of the drill: 1.25 mm.
  const double point5 = std::tan(kPi / 6) * 5 / 2;
  EXPECT_NEAR(spot->TopZ, Ops(small)->GetZoneAt(1)->TopZ, 1e-9);
  EXPECT_NEAR(spot->TopZ, 20 + point5, 1e-3);
  EXPECT_NEAR(spot->GetBottomZ(), 20 - 1.25, 1e-3);
  EXPECT_NEAR(spot->ToolpathLength, point5 + 1.25, 1e-3);
  // The pilot of the large hole starts above its drill's start by its own point; both spots go
  // into the face at 20: a quarter of the 5 mm pilot, and half the 3 mm spot drill for the 10 mm
  // drill.
  auto* pilotSpot = Ops(large)->GetZoneAt(0);
  auto* drillSpot = Ops(large)->GetZoneAt(2);
  EXPECT_NEAR(pilotSpot->TopZ, pilot->TopZ, 1e-9);
  EXPECT_GT(pilot->TopZ, Ops(large)->GetZoneAt(3)->TopZ);
  EXPECT_NEAR(pilotSpot->GetBottomZ(), 20 - 1.25, 1e-3);
  EXPECT_NEAR(drillSpot->TopZ, 20 + std::tan(kPi / 6) * 10 / 2, 1e-3);
  EXPECT_NEAR(drillSpot->GetBottomZ(), 20 - 1.5, 1e-3);
}

TEST_F(FeaturePlanningTest, TheSpotDrillIsWellInsideTheDrillOrTheSmallestBelowIt) {
  struct Case {
    double Drill;
    std::vector<double> Spots;
    double Chosen;  // 0: none
    double Depth;   // for a 20 mm drill zone, into the face its point's length below its start
  };
  const Case cases[] = {
      {8, {3}, 3, 1.5},
      {4, {5, 2.5}, 2.5, 1.0},
      {4, {1.9, 5}, 1.9, 0.95},
      {2, {2.5}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drill);
    std::vector<ToolRow> rows = {Tool(1, c.Drill, "5")};
    for (double d : c.Spots) rows.push_back(Tool(static_cast<int>(rows.size()) + 1, d, "8"));
    Load(rows);
    CMillOperationParams ops;
    auto* drill = static_cast<CHelperDrillZone*>(ops.CreateZone(mzHelperDrill));
    ops.InsertZone(drill, -1);
    drill->SetTool(Assigner->FToolLists[cttDrill].at(0));
    drill->ZoneHeight = 20;
    drill->TopZ = 12;
    EXPECT_EQ(Assigner->AddCenteringDrill(drill), c.Chosen != 0);
    if (c.Chosen == 0) continue;
    CBaseTreatmentZone* spot = ops.GetZoneAt(0);
    EXPECT_EQ(spot->GetOperationKind(), mzCenteringDrill);
    EXPECT_NEAR(spot->Tool.Diameter, c.Chosen, 1e-3);
    EXPECT_NEAR(spot->TopZ, 12, 1e-9);
    EXPECT_NEAR(spot->GetBottomZ(), 12 - std::tan(kPi / 6) * c.Drill / 2 - c.Depth, 1e-3);
  }
}

// ---------------------------------------------------------------- pockets

TEST_F(FeaturePlanningTest, APocketIsCutFromIslandTopToIslandTop) {
  Load({Tool(1, 6, "0", "R"), Tool(2, 3, "0", "R"), Tool(3, 3)});
  Block(0, 0, 100, 100, 20);
  CGroup* pocket = Block(10, 10, 90, 90, 10);
  CGroup* high = Block(20, 20, 40, 40, 16);
  CGroup* low = Block(60, 60, 70, 80, 13);
  CGroup* level = Block(20, 60, 30, 70, 20);  // level with the rim: no layer, its area not cut
  // The high island's wall, which stands in the layers below 16, has no tool yet.
  auto* wall = static_cast<CVerticalZone*>(Ops(high)->CreateZone(mzOuterContour));
  Ops(high)->InsertZone(wall, -1);
  Ready();
  ASSERT_TRUE(Assigner->BuildVolumeRemovalZones());
  ASSERT_EQ(Kinds(pocket), (std::vector<int>{mzVolumeRemoval, mzVolumeRemoval, mzVolumeRemoval}));
  const double pocketArea = 80 * 80, highArea = 20 * 20, lowArea = 10 * 20, levelArea = 10 * 10;
  struct Layer {
    double Top, Height, Area;
  };
  const Layer expected[] = {{20, 4, pocketArea - levelArea},
                            {16, 3, pocketArea - levelArea - highArea},
                            {13, 3, pocketArea - levelArea - highArea - lowArea}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* layer = static_cast<CVolumeRemovalZone*>(Ops(pocket)->GetZoneAt(i));
    EXPECT_NEAR(layer->TopZ, expected[i].Top, 1e-9);
    EXPECT_NEAR(layer->ZoneHeight, expected[i].Height, 1e-9);
    EXPECT_NEAR(layer->Area, expected[i].Area, 1e-6);
    EXPECT_TRUE(layer->HasTool());
  }
  // The islands are machined with the pocket, and their walls know the layer's tool.
  for (CDrawingPrim* island : {static_cast<CDrawingPrim*>(high), static_cast<CDrawingPrim*>(low)}) {
    EXPECT_TRUE(Ops(island)->FMachined);
    // ... but from their outside, as the experts and the mill ask (their corners are convex).
    EXPECT_FALSE(Ops(island)->IsMachinedInside());
  }
  EXPECT_TRUE(Ops(pocket)->IsMachinedInside());
  EXPECT_NEAR(wall->PrevToolDiameter, Ops(pocket)->GetZoneAt(2)->Tool.Diameter, 1e-9);
  EXPECT_TRUE(wall->HasTool()) << "the wall without a tool takes the layer's limit and a tool";
  EXPECT_EQ(Ops(level)->GetZoneCount(), 0);
}

// A boss's wall that no tool fits beside a lower island keeps its own limit when the layer above
// the island, which counts only the boss, looks for its tool again: a tool the layer's limit
// allows would cut into the island.
TEST_F(FeaturePlanningTest, ALayerNeverWidensTheLimitOfAWallLeftWithoutATool) {
  Load({Tool(1, 6, "0", "R"), Tool(2, 12), Tool(3, 3)});
  Block(0, 0, 100, 100, 20);
  Block(10, 10, 90, 90, 10);
  CGroup* boss = Block(30, 30, 50, 50, 20);
  Block(52, 30, 70, 50, 16);  // 2 mm beside the boss
  Ready();
  ASSERT_TRUE(Assigner->BuildContourZones());
  auto* wall = dynamic_cast<CVerticalZone*>(Ops(boss)->FindZoneByKind(mzOuterContour));
  ASSERT_NE(wall, nullptr);
  ASSERT_FALSE(wall->HasTool()) << "no tool fits the gap";
  ASSERT_NE(ErrorOf(boss), "");
  ASSERT_TRUE(Assigner->BuildVolumeRemovalZones());
  EXPECT_FALSE(wall->HasTool()) << "the layer's limit allowed " << wall->Tool.Diameter;
  EXPECT_LE(wall->MaxToolDiameter, 2 + 1e-6);
}

TEST_F(FeaturePlanningTest, AroundABossThePartOutlineHasOneLayerOverItsWholeArea) {
  Load({Tool(1, 6, "0", "R")});
  CGroup* outline = Block(0, 0, 100, 50, 0.5);
  Block(20, 20, 40, 30, 10.5);
  Ready();
  ASSERT_EQ(Assigner->FPartOuterRegion, outline);
  Assigner->BuildVolumeRemovalZones();
  ASSERT_EQ(Kinds(outline), std::vector<int>{mzVolumeRemoval});
  auto* layer = static_cast<CVolumeRemovalZone*>(Ops(outline)->GetZoneAt(0));
  EXPECT_NEAR(layer->TopZ, 10.5, 1e-9);
  EXPECT_NEAR(layer->ZoneHeight, 10, 1e-9);
  EXPECT_NEAR(layer->Area, 100 * 50, 1e-6);
}

TEST_F(FeaturePlanningTest, ListsOfRegionsByHeight) {
  Load({Tool(1, 6)});
  CGroup* a = Block(0, 0, 10, 10, 5);
  CGroup* b = Block(20, 0, 30, 10, 5 + 5e-10);
  CGroup* c = Block(40, 0, 50, 10, 3);
  std::vector<CDrawingPrim*> list = {a, b, c};
  EXPECT_EQ(CMillOperationAssigner::PopSameHeightRegions(list), (std::vector<CDrawingPrim*>{a, b}));
  EXPECT_EQ(list, std::vector<CDrawingPrim*>{c});
  std::vector<CDrawingPrim*> empty;
  EXPECT_TRUE(CMillOperationAssigner::PopSameHeightRegions(empty).empty());
  EXPECT_EQ(CMillOperationAssigner::SelectRegionsAboveHeight({a, c, a, b}, 3 + 5e-10),
            (std::vector<CDrawingPrim*>{a, b}));
  EXPECT_EQ(CMillOperationAssigner::CompareLengths(1.0, 1.0 + 5e-10), 0);
  EXPECT_EQ(CMillOperationAssigner::CompareLengths(1.0, 1.1), -1);
  EXPECT_EQ(CMillOperationAssigner::CompareLengths(1.1, 1.0), 1);
}

// shapely: each layer's area is the pocket less the islands standing through it.
TEST_F(FeaturePlanningTest, LayerAreasAgreeWithShapely) {
  Load({Tool(1, 3, "0", "R")});
  Block(0, 0, 120, 100, 30);
  CGroup* pocket = Polygon({{10, 10}, {110, 10}, {110, 90}, {60, 60}, {10, 90}}, 12);
  Block(20, 20, 35, 30, 25);
  CCircle* round = Top()->AddCircleForMachine(kMill, true, 80, 25, 7);
  round->SetHeight(1, 18);
  round->ReplaceMachineParams(new CMillParams(), true);
  Block(40, 15, 50, 25, 18);
  Ready();
  Assigner->BuildVolumeRemovalZones();

  const std::string input =
      std::string(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") + "/pocket_layers_input.txt";
  {
    std::ofstream out(input);
    out << "P 10 10 110 10 110 90 60 60 10 90\n";
    out << "R 25 20 35 20 30\nC 18 80 25 7\nR 18 40 50 15 25\n";
    for (int i = 0; i < Ops(pocket)->GetZoneCount(); ++i) {
      auto* layer = dynamic_cast<CVolumeRemovalZone*>(Ops(pocket)->GetZoneAt(i));
      if (layer != nullptr) out << "L " << layer->TopZ << ' ' << layer->Area << '\n';
    }
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/millops/pocket_layers_check.py", input, answer), 0)
      << answer;
  std::istringstream read(answer);
  int layers = 0;
  double worst = 1;
  read >> layers >> worst;
  EXPECT_EQ(layers, 3) << answer;
  EXPECT_LT(worst, 1e-4) << answer;
}

// ---------------------------------------------------------------- grooves and edges

TEST_F(FeaturePlanningTest, EachGrooveOfALineIsAZoneInGrooveOrder) {
  Load({Tool(1, 6, "2")});
  Block(0, 0, 100, 100, 0.5);
  CGroup* boss = Block(20, 20, 60, 60, 10);
  TGrooveParameters first, second;
  first.Values[0] = 2, first.Values[1] = 1, first.Values[2] = 0.5;
  second.Values[0] = 5, second.Values[1] = 1.5, second.Values[2] = 0.8;
  Params(boss)->FNearSide.Grooves = {first, second};
  Ready();
  Assigner->BuildGrooveZones();
  ASSERT_EQ(Kinds(boss), (std::vector<int>{mzGroove, mzGroove}));
  auto* a = static_cast<CGrooveZone*>(Ops(boss)->GetZoneAt(0));
  auto* b = static_cast<CGrooveZone*>(Ops(boss)->GetZoneAt(1));
  EXPECT_NEAR(a->TopZ, 8, 1e-9) << "a boss's groove is measured from its own top";
  EXPECT_NEAR(a->GetHeight(), 1, 1e-9);
  EXPECT_NEAR(a->Depth, 0.5, 1e-9);
  EXPECT_NEAR(a->ZonePerimeter, 160, 1e-6);
  EXPECT_NEAR(b->TopZ, 5, 1e-9);
  EXPECT_NEAR(b->GrooveWidth, 1.5, 1e-9);
  EXPECT_NEAR(b->GrooveHorizDepth, 0.8, 1e-9);
}

TEST_F(FeaturePlanningTest, AChamferDeeperThanItsWallIsReportedWithoutATool) {
  ToolRow chamfer = Tool(1, 1, "4", "C");
  chamfer.Angle = "45";
  chamfer.Upper = Inches(12);
  chamfer.Length = Inches(5);
  Load({chamfer});
  Block(0, 0, 100, 100, 20);
  CGroup* pocket = Block(20, 20, 60, 60, 19.5);
  Params(pocket)->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  Params(pocket)->FNearSide.NearEdgeSize = 1;
  Params(pocket)->FNearSide.ChamferAngle = kPi / 4;
  // The wall the pocket's contour builder made: 0.5 mm high.
  auto* wall = static_cast<CVerticalZone*>(Ops(pocket)->CreateZone(mzInnerContour));
  Ops(pocket)->InsertZone(wall, -1);
  wall->TopZ = 20;
  wall->ZoneHeight = 0.5;
  Ready();
  Assigner->BuildEdgeEffectZones();
  auto* edge = dynamic_cast<CEdgeEffectZone*>(Ops(pocket)->FindZoneByKind(mzEdgeEffect));
  ASSERT_NE(edge, nullptr);
  EXPECT_FALSE(edge->HasTool());
  EXPECT_EQ(Assigner->FOperationError.Kind, 9);
  EXPECT_NEAR(Assigner->FOperationError.ActualValue, 1, 1e-9);
  EXPECT_NEAR(Assigner->FOperationError.RequiredValue, 0.5, 1e-9);
  EXPECT_NE(ErrorOf(pocket), "");
}

// A mill region of the Top view from the lines, at the height.
CGroup* RegionOf(CMachineDrawingContainer* view, const std::vector<CGraphic*>& lines, double height) {
  CGroup* g = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  g->SetLineMachineTool(kMill);
  g->SetHeight(1, height);
  g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
  return g;
}

// A 1 x 45 degree chamfer on the region's top edge.
void Chamfer(CDrawingPrim* region) {
  auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
  params->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  params->FNearSide.NearEdgeSize = 1;
  params->FNearSide.ChamferAngle = kPi / 4;
}

// An angular mill of 1 mm, 12 mm across its top and 5 mm long.
ToolRow AngularMill() {
  ToolRow mill = Tool(1, 1, "4", "C");
  mill.Angle = "45";
  mill.Upper = Inches(12);
  mill.Length = Inches(5);
  return mill;
}

// A region with neither a wall zone nor a region around it gives its chamfer the whole default
// height of 10 mm: on an L 3 mm high whose inner corner (radius 4) limits the tool to 7.2 mm, the
// angular mill goes 3.1 mm deep, which the region's own 3 mm would refuse.
TEST_F(FeaturePlanningTest, AChamferWithoutWallOrRegionAroundSearchesTheDefaultHeight) {
  Load({AngularMill()});
  CMachineDrawingContainer* v = Top();
  CGroup* l = RegionOf(v,
                       {v->AddStraight(true, {0, 0}, {40, 0}), v->AddStraight(true, {40, 0}, {40, 20}),
                        v->AddStraight(true, {40, 20}, {24, 20}), v->AddArcForMachine(kMill, true, 24, 24, 4, kPi, kPi / 2),
                        v->AddStraight(true, {20, 24}, {20, 40}), v->AddStraight(true, {20, 40}, {0, 40}),
                        v->AddStraight(true, {0, 40}, {0, 0})},
                       3);
  Chamfer(l);
  Ready();
  ASSERT_EQ(Ops(l)->GetPrincipalZone(), nullptr);
  ASSERT_EQ(Top()->FindEnclosingRegionOfMachines(l, {kMill}), nullptr);
  Assigner->BuildEdgeEffectZones();
  auto* edge = dynamic_cast<CEdgeEffectZone*>(Ops(l)->FindZoneByKind(mzEdgeEffect));
  ASSERT_NE(edge, nullptr);
  EXPECT_NEAR(edge->TopZ, 3, 1e-9);
  EXPECT_NEAR(edge->MaxToolDiameter, 7.2, 1e-6);
  ASSERT_TRUE(edge->HasTool()) << ErrorOf(l);
  EXPECT_EQ(edge->Tool.Code, 1);
  // 1 mm of chamfer below the top, then the cone: tan 45 x (7.2 - 1) / 2.
  EXPECT_NEAR(edge->GetBottomZ(), 3 - 1 - 3.1, 1e-6);
  EXPECT_EQ(ErrorOf(l), "");
}

// The chamfer of a pocket with rounded corners: its angular mill fits the pocket, but an island
// 0.3 mm off the wall, too low for the pocket's own limit, stands in the cone's way: the
// clearance check cuts the limit to nothing and the search ends with kind 18.
TEST_F(FeaturePlanningTest, AChamferSearchEndsWithKind18OnceTheClearanceLeavesNoTool) {
  for (const bool island : {false, true}) {
    SCOPED_TRACE(island);
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    Load({AngularMill()});
    CMachineDrawingContainer* v = Top();
    Block(0, 0, 100, 100, 20);
    const double r = 5;
    CGroup* pocket = RegionOf(
        v,
        {v->AddStraight(true, {20 + r, 20}, {60 - r, 20}), v->AddArcForMachine(kMill, true, 60 - r, 20 + r, r, 3 * kPi / 2, kPi / 2),
         v->AddStraight(true, {60, 20 + r}, {60, 60 - r}), v->AddArcForMachine(kMill, true, 60 - r, 60 - r, r, 0, kPi / 2),
         v->AddStraight(true, {60 - r, 60}, {20 + r, 60}), v->AddArcForMachine(kMill, true, 20 + r, 60 - r, r, kPi / 2, kPi / 2),
         v->AddStraight(true, {20, 60 - r}, {20, 20 + r}), v->AddArcForMachine(kMill, true, 20 + r, 20 + r, r, kPi, kPi / 2)},
        10);
    Chamfer(pocket);
    if (island) Block(20.3, 30, 30, 40, 18.5);
    Ready();
    Assigner->FOperationError.Reset();
    Assigner->BuildEdgeEffectZones();
    auto* edge = dynamic_cast<CEdgeEffectZone*>(Ops(pocket)->FindZoneByKind(mzEdgeEffect));
    ASSERT_NE(edge, nullptr);
    EXPECT_NEAR(edge->TopZ, 20, 1e-9) << "the pocket's rim";
    if (!island) {
      ASSERT_TRUE(edge->HasTool()) << ErrorOf(pocket);
      EXPECT_EQ(edge->Tool.Code, 1);
      continue;
    }
    EXPECT_FALSE(edge->HasTool());
    EXPECT_EQ(Assigner->FOperationError.Kind, 18);
    EXPECT_EQ(Assigner->FOperationError.Region, pocket);
    EXPECT_NE(ErrorOf(pocket), "");
  }
}

TEST_F(FeaturePlanningTest, AHoleRimNeverTakesAReamerAsLargeAsTheHole) {
  std::vector<ToolRow> rows;
  for (double d : {7.0, 6.0, 5.0}) {
    ToolRow reamer = Tool(static_cast<int>(rows.size()) + 1, d, "6");
    reamer.Angle = "45";
    reamer.Upper = Inches(d + 4);
    reamer.Length = Inches(3);
    rows.push_back(reamer);
  }
  Load(rows);
  Block(0, 0, 100, 100, 20);
  CCircle* hole = Hole(50, 50, 6, 10);
  Params(hole)->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  Params(hole)->FNearSide.NearEdgeSize = 1;
  Ready();
  CMillOperationParams* ops = Ops(hole);
  auto* edge = static_cast<CEdgeEffectZone*>(ops->CreateZone(mzEdgeEffect));
  ops->InsertZone(edge, -1);
  edge->Edge = kTopEdgeEffect;
  edge->TopZ = 20;
  double z = 1;
  // The 5 mm reamer fits; its upper part (9 mm) is wider than the 8 mm chamfer, so it goes in
  // only as deep as its cone allows: tan 45 x (6 - 5) / 2.
  ASSERT_TRUE(Assigner->ChooseHoleChamferTool(edge, static_cast<CCircle*>(hole), z, 10, 5, kPi / 4, 1));
  EXPECT_EQ(edge->Tool.Code, 3);
  EXPECT_NEAR(z, -0.5, 1e-9);
  // Without it only tools of 6 mm and more are left: none is taken.
  Assigner->FToolLists[cttReamer].pop_back();
  edge->ClearTool();
  EXPECT_FALSE(Assigner->ChooseHoleChamferTool(edge, static_cast<CCircle*>(hole), z, 10, 5, kPi / 4, 1));
  EXPECT_FALSE(edge->HasTool());
}

TEST_F(FeaturePlanningTest, AnEdgeChamferSearchTakesTheSmallestFittingAngularMill) {
  ToolRow small = Tool(1, 1, "4", "C"), large = Tool(2, 3, "4", "C"), wrongAngle = Tool(3, 2, "4", "C"),
          angled = Tool(4, 1.5, "4", "G");
  small.Angle = large.Angle = angled.Angle = "45";
  wrongAngle.Angle = "30";
  for (ToolRow* row : {&small, &large, &wrongAngle, &angled}) {
    row->Upper = Inches(10);
    row->Length = Inches(4);
  }
  Load({small, large, wrongAngle, angled});
  Block(0, 0, 100, 100, 20);
  Ready();
  CMillOperationParams ops;
  auto* edge = static_cast<CEdgeEffectZone*>(ops.CreateZone(mzEdgeEffect));
  ops.InsertZone(edge, -1);
  struct Case {
    double MaxDiameter;
    int Chosen;
    double Z;
  };
  // Unlimited: the smallest fitting, at once, z 0; within 12 mm its full length down; at 2 mm
  // the 1 mm mill goes in by its cone: tan 45 x (2 - 1) / 2.
  const Case cases[] = {{DBL_MAX, 1, 0}, {12, 1, -4}, {2, 1, -0.5}, {0.5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.MaxDiameter);
    edge->ClearTool();
    Assigner->FOperationError.Reset();
    double z = 7;
    EXPECT_EQ(Assigner->ChooseEdgeChamferTool(edge, cttAngularMill, z, 10, 5, "C", kPi / 4, 1, c.MaxDiameter),
              c.Chosen != 0);
    EXPECT_EQ(edge->Tool.Code, c.Chosen != 0 ? c.Chosen : -1);
    EXPECT_NEAR(z, c.Z, 1e-4);
    if (c.Chosen == 0) {
      EXPECT_EQ(Assigner->FOperationError.Kind, 18);
    }
  }
}

}  // namespace

namespace {

// The steps installed at start-up plan a view in their order: the hole is drilled with a spot
// drill in front, the pocket layered before its wall, and the circle inside the through cut-out
// is the cut-out's error.
TEST_F(FeaturePlanningTest, TheInstalledStepsPlanAViewInTheirOrder) {
  const TMillPlanningSteps before = GetMillPlanningSteps();
  InstallWallPlanningSteps();
  InstallMillFeaturePlanners();
  Load({Tool(1, 6, "0", "R"), Tool(2, 6), Tool(3, 5, "5"), Tool(4, 2, "8")});
  // 15 mm high: the tools reach 19.05 mm below the chuck.
  Block(0, 0, 100, 100, 15);
  CCircle* hole = Hole(80, 80, 5, 10);
  Params(hole)->FNearSide.WallFlag = kHoleBottomDrillShape;
  CGroup* pocket = Block(10, 10, 50, 50, 7);
  // A round cut-out: a sharp corner would be the wall's error first.
  CCircle* cutout = Hole(75, 25, 30, 0);
  Hole(75, 25, 4, 0);
  Ready();
  bool ok = true;
  ASSERT_TRUE(Assigner->PlanView(ok, 0));
  SetMillPlanningSteps(before);
  EXPECT_EQ(Kinds(hole), (std::vector<int>{mzCenteringDrill, mzDrill}));
  const std::vector<int> pocketKinds = Kinds(pocket);
  ASSERT_FALSE(pocketKinds.empty());
  EXPECT_EQ(pocketKinds.front(), mzVolumeRemoval) << "the layer comes before the wall it leaves";
  EXPECT_EQ(ErrorOf(cutout),
            "Error: Lines are found inside holes or cutouts.\nPlease move the line outside the hole or cutout.");
  EXPECT_EQ(Ops(cutout)->FindZoneByKind(mzVolumeRemoval), nullptr);
  EXPECT_TRUE(Assigner->FErrorReported);
}

// A round cut-out is cleared by its wall: a full-width ring and a finishing pass, which free its
// core. One whose wall carries a groove is cleared as a pocket first, its wall only finished: the
// grooving disc comes down beside the wall, over where that core would stand.
TEST_F(FeaturePlanningTest, AGroovedCutOutIsClearedAsAPocketAPlainOneByItsWallsRing) {
  const TMillPlanningSteps before = GetMillPlanningSteps();
  InstallWallPlanningSteps();
  InstallMillFeaturePlanners();
  // A disc of 19 mm, 3 mm thick on a neck of 8, that cuts 5 mm deep.
  ToolRow disc = Tool(4, 19, "2");
  disc.Length = Inches(3), disc.Upper = disc.Shank = Inches(8), disc.AddDimension = Inches(5);
  Load({Tool(1, 12, "0", "R"), Tool(2, 12), Tool(3, 6), disc, Tool(5, 5, "5"), Tool(6, 2, "8")});
  Block(0, 0, 200, 100, 8);
  CCircle* plain = Hole(50, 50, 59, 0);
  CCircle* grooved = Hole(140, 50, 59, 0);
  TGrooveParameters groove;
  groove.Values[0] = 2.27, groove.Values[1] = 3.5, groove.Values[2] = 2;
  Params(grooved)->FNearSide.Grooves = {groove};
  Ready();
  bool ok = true;
  ASSERT_TRUE(Assigner->PlanView(ok, 0));
  SetMillPlanningSteps(before);
  const auto walls = [](CDrawingPrim* line) {
    std::vector<CBaseTreatmentZone*> found;
    for (int i = 0; i < Ops(line)->GetZoneCount(); ++i)
      if (Ops(line)->GetZoneAt(i)->GetOperationKind() == mzInnerContour) found.push_back(Ops(line)->GetZoneAt(i));
    return found;
  };
  EXPECT_EQ(Ops(plain)->FindZoneByKind(mzVolumeRemoval), nullptr);
  ASSERT_EQ(walls(plain).size(), 2u);
  EXPECT_FALSE(walls(plain)[0]->IsFinishing()) << "the ring cuts with the whole tool";
  EXPECT_TRUE(walls(plain)[1]->IsFinishing());

  const std::vector<int> kinds = Kinds(grooved);
  const auto at = [&](int kind) { return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin(); };
  ASSERT_NE(Ops(grooved)->FindZoneByKind(mzVolumeRemoval), nullptr);
  EXPECT_TRUE(Ops(grooved)->FindZoneByKind(mzVolumeRemoval)->HasTool());
  ASSERT_EQ(walls(grooved).size(), 1u);
  EXPECT_TRUE(walls(grooved)[0]->IsFinishing());
  EXPECT_LT(at(mzVolumeRemoval), at(mzInnerContour));
  ASSERT_NE(Ops(grooved)->FindZoneByKind(mzGroove), nullptr);
  EXPECT_TRUE(Ops(grooved)->FindZoneByKind(mzGroove)->HasTool());
  EXPECT_LT(at(mzVolumeRemoval), at(mzGroove)) << "the groove waits for the clearing";
  EXPECT_EQ(ErrorOf(plain), "");
  EXPECT_EQ(ErrorOf(grooved), "");
}

}  // namespace
