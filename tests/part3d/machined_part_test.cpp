// The machined part's solid from the six views: the base step, the base solid, pockets from the
// top and from below, side views, through cuts and boundary outlines, the order of a milled
// part's outlines, and what a build that lacks an item says. The sample plate is also handed to
// admesh as a closed mesh.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "geometry/solid_mesh_export.h"
#include "part3d/machined_part.h"
#include "part3d/part_solid_builder.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

struct Built {
  std::unique_ptr<CMachine3DPrimitive> Solid = std::make_unique<CMachine3DPrimitive>();
  TMachinedBuildResult Result;
  double Volume() {
    double centre[3];
    return SolidVolumeFromFaces(*Solid, centre);
  }
};

Built Build(Design& design, double step = DBL_MAX, bool baseOnly = false, int mainType = -1) {
  Built b;
  b.Result = BuildMachinedPart3D(*b.Solid, design.collection, step, baseOnly, false, mainType);
  return b;
}

void ExpectBox(C3DPrimitive& s, double x0, double y0, double z0, double x1, double y1, double z1, double e = 1e-3) {
  T3DCoordDef lo, hi;
  s.GetBounds(lo, hi);
  EXPECT_NEAR(lo.x, x0, e);
  EXPECT_NEAR(lo.y, y0, e);
  EXPECT_NEAR(lo.z, z0, e);
  EXPECT_NEAR(hi.x, x1, e);
  EXPECT_NEAR(hi.y, y1, e);
  EXPECT_NEAR(hi.z, z1, e);
}

TEST(MachinedPart, NothingWithAHeightBuildsNothing) {
  Design d;
  d.View(Top).AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  Built b = Build(d);
  EXPECT_FALSE(b.Result.Built);
  EXPECT_EQ(b.Solid->ProgressTotal, 0);
  EXPECT_EQ(b.Solid->Faces.GetCount(), 0);
  ASSERT_NE(b.Solid->Loops, nullptr);
}

TEST(MachinedPart, APlateOfOneRectangle) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete());
  EXPECT_DOUBLE_EQ(b.Solid->BaseStep, 1.0);
  // 10 less the 0.1 of a height without a start, plus the main outline's 0.01.
  EXPECT_NEAR(b.Solid->Thickness, 9.91, 1e-9);
  EXPECT_EQ(b.Solid->ProgressTotal, 1);
  EXPECT_EQ(b.Solid->ProgressDone, 0);
  ExpectBox(*b.Solid, 0, 0, 0, 100, 40, 9.91);
  EXPECT_NEAR(b.Volume(), 100 * 40 * 9.91, 1e-3 * 100 * 40 * 9.91);
  EXPECT_NEAR(b.Solid->GetVolume(), 100 * 40 * 9.91, 0.01 * 100 * 40 * 9.91);
}

TEST(MachinedPart, TheBaseStep) {
  struct Case {
    double Width, Step, Base;
  };
  for (const Case& c : {Case{600, DBL_MAX, 2.0}, Case{100, DBL_MAX, 1.0}, Case{100, 0.5, 1.0}, Case{100, 2.5, 2.5}}) {
    Design d;
    d.Rect(Top, 0, 0, c.Width, 40, 10);
    Built b = Build(d, c.Step, true);
    EXPECT_DOUBLE_EQ(b.Solid->BaseStep, c.Base) << c.Width << " " << c.Step;
  }
  // A Top view without groups leaves the size unknown: the smallest step.
  Design d;
  d.Circle(Top, 0, 0, 400, 10);
  EXPECT_DOUBLE_EQ(Build(d).Solid->BaseStep, 1.0);
}

TEST(MachinedPart, PocketsFromTheTopAndFromBelow) {
  struct Case {
    const char* Name;
    int View;
    double PocketHeight, Removed;  // the pocket's floor and the material it takes (per mm^2)
  };
  // A pocket is cut along its drawn outline: 20 x 20 exactly.
  const Case cases[] = {
      {"top, floor at 6", Top, 6.0, 9.91 - 5.9},
      // The Bottom view's heights run from the top face: up to z = T - h from below.
      {"bottom, floor at 4 from the top face", Bottom, 4.0, 9.91 - 3.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Design d;
    d.Rect(Top, 0, 0, 100, 40, 10);
    d.Rect(c.View, 20, 10, 40, 30, c.PocketHeight);
    Built b = Build(d);
    ASSERT_TRUE(b.Result.Built);
    EXPECT_TRUE(b.Result.Complete()) << b.Result.GaveUp << " " << b.Result.Dropped;
    EXPECT_EQ(b.Solid->ProgressDone, b.Solid->ProgressTotal - 1);
    const double full = 100 * 40 * 9.91;
    EXPECT_NEAR(b.Volume(), full - 20 * 20 * c.Removed, 1e-2);
    ExpectBox(*b.Solid, 0, 0, 0, 100, 40, 9.91);
  }
}

TEST(MachinedPart, APocketWithAChamferedRimWidensAtTheTop) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  CGroup* pocket = d.Rect(Top, 20, 10, 40, 30, 6);
  CMillParams* edge = Design::Params(pocket);
  edge->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  edge->FNearSide.NearEdgeSize = 1.0;
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete()) << b.Result.GaveUp << " " << b.Result.Dropped;
  EXPECT_EQ(b.Solid->NotRealisticEdges[0].GetCount(), 0);
  bool onSurface = false;
  // Half a millimetre outside the pocket, just under the top face: the chamfer took it.
  EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{19.6f, 20.0f, 9.8f}, onSurface, false, true));
  // Lower down the wall stands where it is drawn.
  EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{19.6f, 20.0f, 7.0f}, onSurface, false, true));
  EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{20.5f, 20.0f, 7.0f}, onSurface, false, true));
  // The chamfer's ring: about its width x its height / 2 along the rim.
  const double plain = 100 * 40 * 9.91 - 20 * 20 * 4.01;
  EXPECT_LT(b.Volume(), plain - 0.5 * 4 * 20 * 0.5);
  EXPECT_GT(b.Volume(), plain - 2.0 * 4 * 21 * 0.5);
}

TEST(MachinedPart, SideViewsPlaceTheirOutlines) {
  // A slot 10 deep from the right face (x = 100) drawn in the Right view, whose heights run
  // from x = 0, and one from the left face (x = 0) in the Left view, whose heights run from
  // x = 100 down: each 10 wide along y (the views' x) and 4 high along z (their y). The slot's
  // floor is the material left under it: height 90.
  struct Case {
    const char* Name;
    int View;
    double X0, X1;
  };
  for (const Case& c : {Case{"right", Right, 90, 100}, Case{"left", Left, 0, 10}}) {
    SCOPED_TRACE(c.Name);
    Design d;
    d.Rect(Top, 0, 0, 100, 40, 10);
    CGroup* slot = d.Rect(c.View, 15, 2, 25, 6, 90);
    slot->SetRegionRole(2);
    Built b = Build(d);
    ASSERT_TRUE(b.Result.Built);
    EXPECT_TRUE(b.Result.Complete());
    const double removed = 100 * 40 * 9.91 - b.Volume();
    // 10.1 deep (the 0.1 of a height without a start), 10 x 4 as drawn.
    EXPECT_NEAR(removed, 10.1 * 10 * 4, 1e-2);
    bool onSurface = false;
    const float xm = static_cast<float>((c.X0 + c.X1) / 2);
    EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{xm, 20.0f, 4.0f}, onSurface, false, true));
    EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{xm, 30.0f, 4.0f}, onSurface, false, true));
    EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{50.0f, 20.0f, 4.0f}, onSurface, false, true));
  }
}

TEST(MachinedPart, ThroughCutsAndBoundaryOutlinesComeLast) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  d.Circle(Top, 70, 20, 5, 0);  // a through hole
  // The Front view's boundary: the part seen from the front is only 50 wide (x) and 5 high (z).
  CGroup* boundary = d.Rect(Front, 0, 0, 50, 5, 7);
  boundary->SetRegionRole(3);
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete());
  EXPECT_EQ(b.Solid->ProgressDone, b.Solid->ProgressTotal - 1);
  // Faces of the boundary's prism that lie in the plate's are moved off by the solid
  // operations' small shifts (0.09 to 0.13).
  ExpectBox(*b.Solid, 0, 0, 0, 50, 40, 5, 0.2);
  EXPECT_NEAR(b.Volume(), 50 * 40 * 5, 0.05 * 50 * 40 * 5);  // the hole lay beyond the boundary
  bool onSurface = false;
  EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{70.0f, 30.0f, 2.0f}, onSurface, false, true));
}

TEST(MachinedPart, OpenEndsReachBeyondATallPart) {
  Design d;
  d.Rect(Top, 0, 0, 10, 10, 8000);
  d.Circle(Top, 5, 5, 2, 0);
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_GT(b.Solid->OpenEnd, 8000.0f);
  const double hole = 24 * std::sin(2 * std::numbers::pi / 24) / 2 * 4;  // the hole's polygon, about pi r^2
  EXPECT_LT(b.Volume(), 100 * 8000 - 0.9 * hole * 8000);
}

TEST(MachinedPart, AnOutlineWithoutGroundIsDroppedAndSaidSo) {
  // Without a Top or Bottom base, the Front view's first outline (largest, through) cannot be a
  // base: it is dropped and the next one becomes the base.
  Design d;
  d.Rect(Front, 0, 0, 60, 30, 0);
  d.Rect(Front, 0, 0, 40, 20, 5);
  Built b = Build(d);
  EXPECT_TRUE(b.Result.Built);
  EXPECT_EQ(b.Result.Dropped, 1);
  EXPECT_FALSE(b.Result.Complete());
  EXPECT_NEAR(b.Solid->Thickness, 4.9, 1e-9);
}

TEST(MachinedPart, BaseOnlyKeepsTheBaseAndCountsTheRest) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  d.Rect(Top, 20, 10, 40, 30, 6);
  d.Circle(Top, 70, 20, 5, 0);
  Built b = Build(d, DBL_MAX, true);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_EQ(b.Solid->ProgressDone, 2);
  EXPECT_NEAR(b.Volume(), 100 * 40 * 9.91, 1.0);
}

// The sample: a 120 x 80 x 10 plate with four pockets, a chamfered outline and a boss.
void SamplePlate(Design& d) {
  CGroup* plate = d.Rect(Top, 0, 0, 120, 80, 10);
  CMillParams* edge = Design::Params(plate);
  edge->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  edge->FNearSide.NearEdgeSize = 1.0;
  for (int k = 0; k < 4; ++k) d.Rect(Top, 10 + 27 * k, 10, 30 + 27 * k, 30, 6);
  d.Circle(Top, 60, 60, 8, 14);
}

TEST(MachinedPart, TheSamplePlateIsAClosedShellOfTheDrawnVolume) {
  Design d;
  SamplePlate(d);
  Built b = Build(d, DBL_MAX, false, 0);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete()) << b.Result.GaveUp << " " << b.Result.Dropped;
  const double ours = b.Volume();
  // Drawn: the plate with its top edge chamfered by 1, less four pockets 20 x 20 x 4, plus the
  // boss of radius 8 from 10 to 14.
  const double drawn = 120 * 80 * 9.91 - 0.5 * 2 * (120 + 80) - 4 * 20 * 20 * 4.01 +
                       std::numbers::pi * 64 * (13.9 - 9.91);
  EXPECT_NEAR(ours, drawn, 0.02 * drawn);
  EXPECT_NEAR(solid_mesh_export::ExactVolume(*b.Solid), ours, 1e-6 * ours);
  // The boss stands to 13.9; the chamfer takes the plate's top edge; the pockets' floors at 5.9.
  ExpectBox(*b.Solid, 0, 0, 0, 120, 80, 13.9, 0.2);
  bool onSurface = false;
  EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{60.0f, 60.0f, 12.0f}, onSurface, false, true));
  EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{0.2f, 40.0f, 9.8f}, onSurface, false, true));
  EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{1.5f, 40.0f, 9.8f}, onSurface, false, true));
  EXPECT_FALSE(b.Solid->ContainsPoint(T3DCoordDef{20.0f, 20.0f, 8.0f}, onSurface, false, true));
  EXPECT_TRUE(b.Solid->ContainsPoint(T3DCoordDef{20.0f, 20.0f, 5.0f}, onSurface, false, true));
  const char* dir = std::getenv("TEST_TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/machined-sample-plate.stl";
  solid_mesh_export::WriteBinaryStl(solid_mesh_export::ToMesh(*b.Solid), path);
  const std::string report = solid_mesh_export::AdmeshReport(path);
  auto value = [&](const std::string& label) { return solid_mesh_export::AdmeshFigure(report, label); };
  ASSERT_NE(report.find("Number of facets"), std::string::npos) << report;
  EXPECT_EQ(value("Total disconnected facets"), 0.0) << report;
  EXPECT_EQ(value("Number of parts"), 1.0) << report;
  EXPECT_NEAR(value("Volume"), ours, 0.01 * ours) << report;
}

TEST(MachinedPart, OneDesignOneModel) {
  Design a, b;
  SamplePlate(a);
  SamplePlate(b);
  Built x = Build(a, DBL_MAX, false, 0), y = Build(b, DBL_MAX, false, 0);
  ASSERT_EQ(x.Solid->Faces.GetCount(), y.Solid->Faces.GetCount());
  EXPECT_DOUBLE_EQ(x.Volume(), y.Volume());
}

}  // namespace
