// The bent-sheet model: which bend lines count, the sheet thickness, the bend-zone sector, the
// fold of a rectangle about a bend whichever way the line was drawn, crossing bends, a bend
// across a hole only, separate outlines; the bend frames' order and the punch's faces; the L
// bracket's pieces as closed meshes for admesh and its volume measured by numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "geometry/solid_mesh_export.h"
#include "machines/machine_types.h"
#include "part3d/bend_analysis.h"
#include "part3d/bent_sheet.h"
#include "part3d/part_solid_builder.h"
#include "support/bent_design.h"

namespace {

using namespace bent_design;

struct Folded {
  C3DPrimitiveList solids;
  std::unique_ptr<CBuildBend3DPrimitive> builder;
  bool failed = false;
  T3DCoordDef lo{}, hi{};
};

// Folds the design (on itself: the tests' designs are their own), zones on, step 1.
std::unique_ptr<Folded> Fold(BentDesign& d, bool zones = true, bool failedBefore = false) {
  auto f = std::make_unique<Folded>();
  f->failed = failedBefore;
  f->builder = std::make_unique<CBuildBend3DPrimitive>(f->solids, d.bends, &d.collection, f->failed, 1.0, zones);
  f->solids.ApplyTransforms();
  f->solids.GetBounds(f->lo, f->hi);
  return f;
}

}  // namespace

TEST(BentSheet, OnlyPlainStraightsWithAnAngleThatOverlapNoKeptLineAreBendLines) {
  BentDesign d;
  d.Rect(0, 0, 100, 60);
  CStraight* first = d.Bend(30, 0, 30, 60, 90);
  d.Bend(50, 0, 50, 60, 0.5);    // below 0.01 radians
  d.Bend(30, 10, 30, 50, 45);    // overlaps the first
  CStraight* second = d.Bend(70, 60, 70, 0, -45);
  CArc* arc = d.Top().AddArcForMachine(mtBending, true, 50, 30, 10, 0, 1);
  d.bends.Add(arc);
  bool failed = true;
  C3DPrimitiveList solids;
  CBuildBend3DPrimitive builder(solids, TListT<CDrawingPrim>(false, true), &d.collection, failed, 1.0, false);
  builder.CollectBendLines(d.bends);
  ASSERT_EQ(builder.BendLines.GetCount(), 2);
  EXPECT_EQ(builder.BendLines[0]->Line, first);
  EXPECT_NEAR(builder.BendLines[0]->Angle, kPi / 2, 1e-12);
  EXPECT_EQ(builder.BendLines[1]->Line, second);
  EXPECT_NEAR(builder.BendLines[1]->Angle, -kPi / 4, 1e-12);
  EXPECT_TRUE(failed) << "without bend lines the failed flag is left alone";
}

TEST(BentSheet, WithoutBendLinesEveryOutlineIsAFlatPieceAndNothingIsFolded) {
  BentDesign d;
  d.Rect(0, 0, 100, 60);
  d.Rect(150, 0, 200, 60);
  d.Bend(30, 0, 30, 60, 0.2);  // too small to bend
  auto f = Fold(d, true, true);
  EXPECT_TRUE(f->failed) << "untouched";
  EXPECT_EQ(f->solids.GetCount(), 2);
  EXPECT_EQ(f->builder->NormBends.GetCount(), 0);
  for (C3DPrimitive* s : f->solids) EXPECT_NEAR(solid_mesh_export::ExactVolume(*s), s == f->solids[0] ? 9000 : 4500, 1e-2);
}

TEST(BentSheet, ThicknessIsTheLargestHeightOrTwo) {
  struct Case {
    double height;
    double thickness;
  } cases[] = {{-1, 2.0}, {1.5, 1.5}, {3.0, 3.0}};
  for (const Case& c : cases) {
    BentDesign d;
    d.Rect(0, 0, 100, 60, c.height);
    d.Bend(60, 0, 60, 60, 90);
    auto f = Fold(d);
    EXPECT_DOUBLE_EQ(f->builder->Thickness, c.thickness) << c.height;
  }
}

TEST(BentSheet, TheZoneSectorHasAPointEveryFiveDegreesAndAtLeastThreeSteps) {
  struct Case {
    double degrees;
    int points;
  } cases[] = {{90, 19}, {10, 6}, {-90, 19}, {15, 6}, {30, 7}, {45, 10}};
  for (const Case& c : cases) {
    BentDesign d;
    d.Rect(0, 0, 100, 60);
    d.Bend(60, 0, 60, 60, c.degrees);
    auto f = Fold(d);
    ASSERT_EQ(f->builder->NormBends.GetCount(), 1) << c.degrees;
    ASSERT_GE(f->solids.GetCount(), 1);
    C3DPrimitive* zone = f->solids[0];
    ASSERT_GE(zone->Faces.GetCount(), 2) << c.degrees;
    int sectors = 0;
    for (CPolygon* face : zone->Faces) sectors += face->PointCount == c.points ? 1 : 0;
    EXPECT_EQ(sectors, 2) << c.degrees << ": both ends of the zone";
    // The zone's volume is the sector polygon's area (its arc cut into chords) along the span.
    const double t = 1.5, steps = c.points - 2, a = std::fabs(c.degrees) * kPi / 180;
    const double volume = steps * t * t / 2 * std::sin(a / steps) * 60;
    EXPECT_NEAR(solid_mesh_export::ExactVolume(*zone), volume, 1e-4 * volume) << c.degrees;
  }
}

TEST(BentSheet, ARectangleFoldsItsLargerXSideUpOrDownWhicheverWayTheLineRuns) {
  // 100 x 40 plate 1.5 thick, bend at x = 60: the 40 wide side on the right moves.
  const double t = 1.5;
  struct Case {
    bool drawnUp;
    double degrees;
    double minZ, maxZ, maxX;
  } cases[] = {
      {true, 90, 0, 40 + t, 60 + t},   // up about the top face
      {false, 90, 0, 40 + t, 60 + t},  // the same, drawn downwards
      {true, -90, -40, t, 60 + t},     // down about the bottom face
      {false, -90, -40, t, 60 + t},
  };
  for (const Case& c : cases) {
    BentDesign d;
    d.Rect(0, 0, 100, 40);
    CStraight* line = c.drawnUp ? d.Bend(60, 0, 60, 40, c.degrees) : d.Bend(60, 40, 60, 0, c.degrees);
    auto f = Fold(d);
    const std::string what = std::to_string(c.degrees) + (c.drawnUp ? " up" : " down");
    EXPECT_FALSE(f->failed) << what;
    EXPECT_EQ(f->solids.GetCount(), 3) << what << ": the zone and two pieces";
    EXPECT_NEAR(f->lo.x, 0, 1e-3) << what;
    EXPECT_NEAR(f->hi.x, c.maxX, 2e-3) << what;
    EXPECT_NEAR(f->lo.z, c.minZ, 2e-3) << what;
    EXPECT_NEAR(f->hi.z, c.maxZ, 2e-3) << what;
    ASSERT_EQ(f->builder->NormBends.GetCount(), 1);
    const TNormBendStruct* frame = f->builder->NormBends[0];
    EXPECT_EQ(frame->LineIdent, line->GetIdent());
    EXPECT_NEAR(frame->HalfLength, 20, 1e-6);
    EXPECT_NEAR(frame->BendAngle, kPi / 2, 1e-12);
    // The frame sits on the hinge at the middle of the bend: x = 60, y = 20, on the inside face.
    EXPECT_NEAR(frame->Frame.M[12], 60, 1e-6) << what;
    EXPECT_NEAR(frame->Frame.M[13], 20, 1e-6) << what;
    EXPECT_NEAR(frame->Frame.M[14], c.degrees > 0 ? t : 0, 1e-6) << what;
  }
}

TEST(BentSheet, OfTwoCrossingBendsTheLaterStaysFlat) {
  BentDesign d;
  d.Rect(0, 0, 100, 100);
  CStraight* first = d.Bend(50, 0, 50, 100, 90);
  d.Bend(0, 50, 100, 50, 90);
  auto f = Fold(d);
  EXPECT_FALSE(f->failed);
  ASSERT_EQ(f->builder->NormBends.GetCount(), 1);
  EXPECT_EQ(f->builder->NormBends[0]->LineIdent, first->GetIdent());
  EXPECT_EQ(f->builder->BendLines.GetCount(), 1);
}

TEST(BentSheet, TwoSeparateOutlinesFailTheFoldAndStayFlat) {
  BentDesign d;
  d.Rect(0, 0, 100, 40);
  d.Rect(150, 0, 250, 40);
  d.Bend(60, 0, 60, 40, 90);
  auto f = Fold(d);
  EXPECT_TRUE(f->failed);
  EXPECT_EQ(f->builder->NormBends.GetCount(), 0);
  EXPECT_NEAR(f->hi.z - f->lo.z, 1.5, 1e-4) << "every piece lies flat";
}

TEST(BentSheet, AHoleOverTheSheetsEdgeIsANotchAndTheSheetStillFolds) {
  const double t = 1.5;
  BentDesign d;
  d.Rect(0, 0, 100, 60, t);
  // Over the right-hand edge, in the piece beyond the bend: drawn, it is not inside the outline.
  // A through cut, as the sheet machines hand their cuts on (below the sheet).
  CCircle* notch = d.Top().AddCircleForMachine(kLaser, true, 98, 30, 5);
  notch->SetHeight(1, -1);
  d.Bend(60, 0, 60, 60, 90);
  auto f = Fold(d);
  EXPECT_FALSE(f->failed) << "the notch is no second outline";
  EXPECT_EQ(f->builder->NormBends.GetCount(), 1);
  EXPECT_NEAR(f->hi.z - f->lo.z, 40 + t, 2e-3) << "the far piece stands up";
  // The standing piece loses the notch's bite: the circle less its segment beyond the edge.
  const double bracket = 100 * 60 * t + kPi / 2 / 2 * t * t * 60;
  const double bite = (kPi * 25 - (25 * std::acos(2.0 / 5) - 2 * std::sqrt(25.0 - 4))) * t;
  EXPECT_NEAR(f->solids.GetVolume(), bracket - bite, 0.02 * bite);
}

TEST(BentSheet, AHoleIsJoinedToTheOutlineByASlit) {
  struct Case {
    const char* name;
    bool circle;
    double area, within;
  } cases[] = {
      // 100 x 60 less the 20 x 20 hole less the slit 0.01 wide from x = 60 to 100.
      {"square hole", false, 6000 - 400 - 0.01 * 40, 0.01},
      // The circle's area as its outline's polygon measures it.
      {"round hole", true, 6000 - kPi * 100 - 0.01 * 40, 1.0},
  };
  for (const Case& c : cases) {
    BentDesign d;
    CGroup* outer = d.Rect(0, 0, 100, 60);
    CDrawingPrim* hole = nullptr;
    if (c.circle) {
      CCircle* circle = d.Top().AddCircleForMachine(kLaser, true, 50, 30, 10);
      circle->SetHeight(1, 1.5);
      hole = circle;
    } else {
      hole = d.Rect(40, 20, 60, 40);
    }
    CGroup* joined = JoinInnerRegionToOuter(hole, outer);
    ASSERT_NE(joined, nullptr) << c.name;
    CMachineDrawingContainer& top = d.Top();
    CRegionMapItemList map(true, true);
    top.FillRegionList(false, &map, mttAllMachines);
    int closed = 0;
    for (CRegionMapItem* e : map) closed += e->Closed ? 1 : 0;
    EXPECT_EQ(closed, 1) << c.name << ": one region runs round both";
    EXPECT_FALSE(joined->FictPolygon) << c.name;
    EXPECT_NEAR(joined->GetArea(), c.area, c.within) << c.name;
  }
}

TEST(BentSheet, ABendAcrossOnlyAHoleJoinsItAndFoldsAgain) {
  BentDesign d;
  d.Rect(0, 0, 100, 60);
  d.Rect(40, 20, 60, 40);
  d.Bend(30, 30, 70, 30, 90);  // crosses the hole's sides, reaches no edge of the plate
  auto f = Fold(d);
  // The hole now belongs to the outline: one outer region is left, and the fold ran on it.
  CRegionMapItemList map(true, true);
  d.Top().FillRegionList(false, &map, mttAllMachines);
  int outer = 0;
  for (CRegionMapItem* e : map) outer += e->Closed && e->Outer == nullptr ? 1 : 0;
  EXPECT_GE(outer, 1);
  EXPECT_FALSE(f->failed);
  EXPECT_GE(f->solids.GetCount(), 1);
}

TEST(BendFrames, FollowTheLinesAndAFrameWithoutItsLineIsReported) {
  BentDesign d;
  CStraight* a = d.Top().AddStraight(0, 0, 1, 0);
  CStraight* b = d.Top().AddStraight(0, 1, 1, 1);
  TNormBendStructList frames(true, true);
  for (std::int32_t ident : {b->GetIdent(), a->GetIdent(), 9999}) {
    auto* f = new TNormBendStruct;
    f->LineIdent = ident;
    frames.Add(f);
  }
  TListT<CDrawingPrim> lines(false, true);
  lines.Add(a);
  lines.Add(b);
  EXPECT_FALSE(OrderBendFramesByLines(lines, frames)) << "the frame of ident 9999 has no line";
  ASSERT_EQ(frames.GetCount(), 3) << "no frame is lost";
  EXPECT_EQ(frames[0]->LineIdent, a->GetIdent());
  EXPECT_EQ(frames[1]->LineIdent, b->GetIdent());
  EXPECT_EQ(frames[2]->LineIdent, 9999);
  frames.Delete(2);
  EXPECT_TRUE(OrderBendFramesByLines(lines, frames));
}

TEST(BendFrames, StrippingKeepsTheRegionAndTheStraights) {
  BentDesign d;
  CGroup* region = d.Rect(0, 0, 100, 60);
  CStraight* line = d.Top().AddStraight(10, 10, 20, 10);
  CArc* arc = d.Top().AddArcForMachine(kLaser, true, 50, 30, 5, 0, 1);
  CCircle* circle = d.Top().AddCircleForMachine(kLaser, true, 70, 30, 5);
  TListT<TListT<CDrawingPrim>> lists(true, true);
  auto* piece = new TListT<CDrawingPrim>(false, true);
  for (CDrawingPrim* item : std::vector<CDrawingPrim*>{region, arc, line, circle}) piece->Add(item);
  auto* single = new TListT<CDrawingPrim>(false, true);
  CCircle* alone = d.Top().AddCircleForMachine(kLaser, true, 300, 30, 5);
  single->Add(alone);
  lists.Add(piece);
  lists.Add(single);
  const int circles = d.Top().GetGraphObjCount();
  EXPECT_EQ(StripNonStraightItems(lists, d.Top()), 2);
  ASSERT_EQ(piece->GetCount(), 2);
  EXPECT_EQ((*piece)[0], region);
  EXPECT_EQ((*piece)[1], line);
  EXPECT_EQ(single->GetCount(), 1) << "a list of one item keeps it";
  EXPECT_EQ(d.Top().GetGraphObjCount(), circles - 2) << "the arc and the circle are deleted from the view";
}

TEST(BendFrames, ThePunchSidesRiseWithTheBendAngle) {
  struct Case {
    double angle;
  } cases[] = {{1e-6}, {kPi / 2}, {kPi / 3}};
  for (const Case& c : cases) {
    TNormBendStruct bend;
    bend.HalfLength = 20;
    bend.BendAngle = c.angle;
    CPolygon faces[3];
    BuildToolFaces(bend, 10.0, faces);
    // The frame is the identity: the punch stands along +z, its sides at y = +-10.
    const double rise = 10.0 * std::tan(c.angle / 2);
    for (int k = 0; k < 3; ++k) {
      T3DCoordDef lo{}, hi{};
      faces[k].Get3DBounds(lo, hi);
      EXPECT_NEAR(lo.z, 0.1 + (k < 2 ? rise : 0), 1e-3) << c.angle << " face " << k;
      EXPECT_NEAR(lo.x, -20, 1e-4);
      EXPECT_NEAR(hi.x, 20, 1e-4);
      const double y = k == 0 ? -10 : (k == 1 ? 10 : 0);
      EXPECT_NEAR(std::fabs(lo.y), std::fabs(y), 1e-4) << c.angle << " face " << k;
    }
  }
}

// The L bracket (a 100 x 60 base with a 40 flange up at 90 degrees): each member is a closed
// mesh for admesh, the bracket stands flange plus thickness high, and numpy's volume of all
// members is the flat volume plus the bend zone's wedge.
TEST(BentSheet, TheLBracketIsClosedAndHasTheFoldedVolume) {
  const double t = 1.5;
  BentDesign d;
  d.Rect(0, 0, 100, 60, t);
  d.Bend(60, 0, 60, 60, 90);
  auto f = Fold(d);
  ASSERT_FALSE(f->failed);
  ASSERT_EQ(f->solids.GetCount(), 3);
  EXPECT_NEAR(f->hi.z - f->lo.z, 40 + t, 2e-3);
  const char* dir = std::getenv("TEST_TMPDIR");
  const std::string folder = dir != nullptr ? dir : "/tmp/";
  const std::string list = folder + "/bent-l-bracket.txt";
  std::ofstream paths(list);
  for (std::int32_t i = 0; i < f->solids.GetCount(); ++i) {
    const std::string path = folder + "/bent-l-bracket-" + std::to_string(i) + ".stl";
    solid_mesh_export::WriteBinaryStl(solid_mesh_export::ToMesh(*f->solids[i]), path);
    paths << path << '\n';
    const std::string report = solid_mesh_export::AdmeshReport(path);
    auto value = [&](const std::string& label) { return solid_mesh_export::AdmeshFigure(report, label); };
    ASSERT_NE(report.find("Number of facets"), std::string::npos) << report;
    EXPECT_EQ(value("Total disconnected facets"), 0.0) << i << '\n' << report;
    EXPECT_EQ(value("Number of parts"), 1.0) << i << '\n' << report;
    EXPECT_EQ(value("Backwards edges"), 0.0) << i << '\n' << report;
  }
  paths.close();
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/part3d/stl_volume_check.py", list, answer), 0)
      << answer;
  std::istringstream read(answer);
  double total = 0.0, volume = 0.0;
  int triangles = 0;
  while (read >> volume >> triangles) total += volume;
  const double expected = 100 * 60 * t + kPi / 2 / 2 * t * t * 60;
  EXPECT_NEAR(total, expected, 0.005 * expected);
}

// The part's facts: the bent half of the part-solid builder folds a copy of the drawing and
// measures the pieces and the zone exactly; the drawing itself is left as it was.
TEST(BentSheet, ThePartsSolidIsTheFoldedModelOfACopy) {
  const double t = 1.5;
  BentDesign d;
  d.Rect(0, 0, 100, 60, t);
  CStraight* line = d.Bend(60, 0, 60, 60, 90);
  const int groups = d.Top().GetGroupObjCount(), lines = d.Top().GetGraphObjCount();
  bool failed = true;
  std::unique_ptr<CBentPartSolid> solid = BuildBentPartSolid(d.collection, {line}, failed);
  ASSERT_NE(solid, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(d.Top().GetGroupObjCount(), groups);
  EXPECT_EQ(d.Top().GetGraphObjCount(), lines);
  solid->ApplyPendingTransformations();
  double lo[3], hi[3], centre[3];
  solid->GetBounds(lo, hi);
  EXPECT_NEAR(hi[2] - lo[2], 40 + t, 2e-3);
  EXPECT_NEAR(hi[0] - lo[0], 60 + t, 2e-3);
  const double steps = 17, flat = 100 * 60 * t, zone = steps * t * t / 2 * std::sin(kPi / 2 / steps) * 60;
  EXPECT_NEAR(solid->GetVolume(), flat + zone, 1e-4 * flat);
  solid->GetCenterOfMass(centre);
  EXPECT_NEAR(centre[1], 30, 1e-3);
  EXPECT_GT(centre[2], t / 2) << "the flange lifts the centre";
}
