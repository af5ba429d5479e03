// The plate's solid from its Top view, its mirrored Bottom view and the cuts of its side views:
// the base step, the outer boundary, through holes, pockets from the top and from below, bosses,
// outlines left out, the side silhouette and the side cuts. The solids are also handed to admesh
// as closed meshes and their volumes measured by numpy from the written triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "geometry/solid_mesh_export.h"
#include "geometry/spatial_index.h"
#include "part3d/flat_part.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

constexpr double kPiHalf = 1.5707963267948966;

// The Bottom view is drawn as seen from below: mirrored about the middle of the Top view's
// window (0 .. 420 wide).
constexpr double kMirrorAxis = 420.0;
double Under(double x) { return kMirrorAxis - x; }

struct Flat {
  std::unique_ptr<CMachine3DPrimitive> Solid = std::make_unique<CMachine3DPrimitive>();
  bool Built = false;
  double Volume() { return solid_mesh_export::ExactVolume(*Solid); }
  // Faces lying flat at height z, by the side they face.
  int FlatFaces(double z, bool facingUp) {
    int n = 0;
    for (CPolygon* f : Solid->Faces) {
      const TTransformMatrix& m = f->Placement;
      if (std::fabs(std::fabs(m.M[10]) - 1.0) > 1e-6 || std::fabs(m.M[14] - z) > 1e-4) continue;
      const bool up = (m.M[10] > 0) != f->Reversed;
      if (up == facingUp) ++n;
    }
    return n;
  }
  bool Inside(double x, double y, double z) {
    bool onSurface = false;
    Solid->RefreshFaceBounds();
    Solid->UpdateBounds();
    return Solid->ContainsPoint(T3DCoordDef{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                                onSurface, false, true);
  }
};

Flat BuildFlat(Design& d, double step = DBL_MAX) {
  Flat f;
  f.Built = BuildFlatPart3D(*f.Solid, d.collection, step);
  return f;
}

std::string TempDir() {
  const char* dir = std::getenv("TEST_TMPDIR");
  return dir != nullptr ? dir : "/tmp/";
}

// The solid written as STL is one closed shell for admesh (or as many as the pieces the cuts
// leave), and numpy's volume of the written triangles is the expected one within 0.01 %.
void ExpectClosedWithVolume(C3DPrimitive& solid, const std::string& name, double expected, double parts = 1.0) {
  const std::string path = TempDir() + "/flat-" + name + ".stl";
  solid_mesh_export::WriteBinaryStl(solid_mesh_export::ToMesh(solid), path);
  const std::string report = solid_mesh_export::AdmeshReport(path);
  auto value = [&](const std::string& label) { return solid_mesh_export::AdmeshFigure(report, label); };
  ASSERT_NE(report.find("Number of facets"), std::string::npos) << report;
  EXPECT_EQ(value("Total disconnected facets"), 0.0) << name << '\n' << report;
  EXPECT_EQ(value("Number of parts"), parts) << name << '\n' << report;
  EXPECT_EQ(value("Backwards edges"), 0.0) << name << '\n' << report;

  const std::string list = TempDir() + "/flat-" + name + ".txt";
  std::ofstream(list) << path << '\n';
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/part3d/stl_volume_check.py", list, answer), 0)
      << answer;
  std::istringstream read(answer);
  double volume = 0.0;
  read >> volume;
  EXPECT_NEAR(volume, expected, 1e-4 * expected) << name;
}

TEST(FlatPart, ThePlainPlate) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 3);
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  EXPECT_NEAR(f.Solid->BaseStep, 100.0 / 300.0, 1e-12);
  EXPECT_DOUBLE_EQ(f.Solid->Thickness, 3.0);
  EXPECT_TRUE(f.Solid->FlatBuild);
  EXPECT_EQ(f.Solid->Faces.GetCount(), 6);
  EXPECT_EQ(f.FlatFaces(0, false), 1);
  EXPECT_EQ(f.FlatFaces(3, true), 1);
  EXPECT_EQ(f.Solid->Definitions.GetCount(), 0);
  EXPECT_EQ(f.Solid->DroppedOutlines, 0);
  EXPECT_NEAR(f.Volume(), 15000.0, 1e-3);
  ExpectClosedWithVolume(*f.Solid, "plate", 15000.0);
}

TEST(FlatPart, TheOuterOutlinesChamfer) {
  Design d;
  CGroup* plate = d.Rect(Top, 0, 0, 100, 50, 3);
  CMillParams* edge = Design::Params(plate);
  edge->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  edge->FNearSide.NearEdgeSize = 1.0;
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  // Two full layers and a top layer whose section shrinks by 2t each way over t = 0 .. 1.
  const double expected = 2 * 5000.0 + (5000.0 - 150.0 + 4.0 / 3.0);
  EXPECT_NEAR(f.Volume(), expected, 1e-3 * expected);
  ExpectClosedWithVolume(*f.Solid, "chamfer", f.Volume());
}

TEST(FlatPart, TheBaseStep) {
  struct Case {
    const char* Name;
    bool Grouped;
    double Step, Base;
  };
  for (const Case& c : {Case{"chosen from the size", true, DBL_MAX, 100.0 / 300.0}, Case{"small step", true, 0.5, 1.0},
                        Case{"given step", true, 2.0, 2.0}, Case{"no group in the Top view", false, DBL_MAX, 1.0}}) {
    Design d;
    if (c.Grouped)
      d.Rect(Top, 0, 0, 100, 50, 3);
    else
      d.Circle(Top, 50, 50, 40, 3);
    Flat f = BuildFlat(d, c.Step);
    EXPECT_TRUE(f.Built) << c.Name;
    EXPECT_NEAR(f.Solid->BaseStep, c.Base, 1e-12) << c.Name;
  }
}

TEST(FlatPart, NothingToStandOn) {
  struct Case {
    const char* Name;
    void (*Draw)(Design&);
  };
  const Case cases[] = {
      {"empty design", [](Design&) {}},
      {"only the Bottom view", [](Design& d) { d.Rect(Bottom, Under(100), 0, Under(0), 50, 3); }},
      {"outer outline without a height", [](Design& d) { d.Rect(Top, 0, 0, 100, 50, 0); }},
  };
  for (const Case& c : cases) {
    Design d;
    c.Draw(d);
    Flat f = BuildFlat(d);
    EXPECT_FALSE(f.Built) << c.Name;
    EXPECT_EQ(f.Solid->Faces.GetCount(), 0) << c.Name;
  }
}

// Inner outlines of a 100 x 50 x 3 plate: what each leaves in the plate and the volume it takes.
TEST(FlatPart, InnerOutlines) {
  struct Case {
    const char* Name;
    void (*Draw)(Design&);
    double Removed;  // volume taken away (negative: added)
    double FloorZ;   // a face at this height ...
    bool FloorUp;    // ... facing this way (FloorZ < 0: none looked for)
    double ProbeZ;   // a point over the outline's middle at this height lies outside
  };
  const Case cases[] = {
      {"through hole", [](Design& d) { d.Rect(Top, 40, 20, 60, 30, 0); }, 20 * 10 * 3.0, -1, false, 1.5},
      {"pocket from the top", [](Design& d) { d.Rect(Top, 40, 20, 60, 30, 1); }, 20 * 10 * 2.0, 1, true, 2},
      {"pocket from below", [](Design& d) { d.Rect(Bottom, Under(60), 20, Under(40), 30, 2); }, 20 * 10 * 1.0, 1,
       false, 0.5},
      {"hexagonal through hole",
       [](Design& d) { d.Polygon(Top, {{40, 25}, {45, 17}, {55, 17}, {60, 25}, {55, 33}, {45, 33}}, 0); },
       (20 * 16 - 4 * 0.5 * 5 * 8) * 3.0, -1, false, 1.5},
      {"through hole in a pocket from below",
       [](Design& d) {
         d.Rect(Bottom, Under(80), 10, Under(20), 40, 2);
         d.Rect(Top, 40, 20, 60, 30, 0);
       },
       60 * 30 * 1.0 + 20 * 10 * 2.0, 1, false, 2.5},
      {"outline at its parent's height", [](Design& d) { d.Rect(Top, 40, 20, 60, 30, 3); }, 0.0, -1, false, -1},
      {"hole in a pocket's floor",
       [](Design& d) {
         d.Rect(Top, 20, 10, 80, 40, 1);
         d.Rect(Top, 40, 20, 60, 30, 0);
       },
       60 * 30 * 2.0 + 20 * 10 * 1.0, 1, true, 0.5},
  };
  for (const Case& c : cases) {
    Design d;
    d.Rect(Top, 0, 0, 100, 50, 3);
    c.Draw(d);
    Flat f = BuildFlat(d);
    ASSERT_TRUE(f.Built) << c.Name;
    EXPECT_EQ(f.Solid->DroppedOutlines, 0) << c.Name;
    const double expected = 15000.0 - c.Removed;
    EXPECT_NEAR(f.Volume(), expected, 1e-6 * 15000.0) << c.Name;
    if (c.Removed == 0.0) {
      EXPECT_EQ(f.Solid->Faces.GetCount(), 6) << c.Name;
    }
    if (c.FloorZ >= 0) {
      EXPECT_EQ(f.FlatFaces(c.FloorZ, c.FloorUp), 1) << c.Name;
    }
    if (c.ProbeZ >= 0) {
      EXPECT_FALSE(f.Inside(50.3, 25.2, c.ProbeZ)) << c.Name;
      EXPECT_TRUE(f.Inside(10.3, 10.2, 1.5)) << c.Name;
    }
    ExpectClosedWithVolume(*f.Solid, "inner", expected);
  }
}

// Pockets of one depth drawn touching or over each other are cut as one, as the part's facts
// cut them (the two used to be nudged apart, or the later one dropped, leaving the preview
// without it); crossing pockets of different depths are still nudged and, when that does not
// part them, dropped and counted.
TEST(FlatPart, PocketsOfOneDepthTouchingOrCrossingAreCutAsOne) {
  // Beside a 20 x 20 pocket from x = 10 to 30, 1 high, a second one as high from x0 to x1.
  struct TCase {
    const char* What;
    double X0, X1, Height;
    int Dropped;
    double Volume;
  };
  const TCase cases[] = {
      {"touching", 30, 50, 1, 0, 15000.0 - 2 * 800.0},  // shares the edge x = 30
      {"crossing", 25, 45, 1, 0, 15000.0 - 2 * 700.0},  // overlaps by 5
      // Overlapping by 5, to another floor: the one reaching further right comes first and
      // stays: 1 deep.
      {"crossing to another floor", 25, 45, 2, 1, 15000.0 - 400.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Design d;
    d.Rect(Top, 0, 0, 100, 50, 3);
    d.Rect(Top, 10, 10, 30, 30, 1);
    d.Rect(Top, c.X0, 10, c.X1, 30, c.Height);
    Flat f = BuildFlat(d);
    ASSERT_TRUE(f.Built);
    EXPECT_EQ(f.Solid->DroppedOutlines, c.Dropped);
    EXPECT_NEAR(f.Volume(), c.Volume, 1e-3);
    if (c.Dropped == 0) ExpectClosedWithVolume(*f.Solid, c.What, f.Volume());
  }
}

// Through cuts meeting closely on a 100 x 50 x 3 plate, and rows of holes on one line or a few
// thousandths off it: the solid is cut as drawn (an island the cuts close round and a piece they
// cut free are built, each a closed shell of its own), every face triangulates covering itself
// once, and its mesh welded at the exporter's tolerance is closed and measures as drawn.
TEST(FlatPart, CutsMeetingCloselyAndRowsOfHolesAreCutAsDrawn) {
  struct TCase {
    const char* What;
    void (*Draw)(Design&);
    double Area;  // of the material seen from above
    double Parts;
    // Of the volume: merging a hair's corners moves the area by the hair's sliver.
    double Slack = 1e-3;
  };
  // A row of 16-sided holes standing on a corner, r 3 at a pitch of 8 from x = 10; dy moves each
  // one a few thousandths off the row (or not), turn turns each a little.
  static auto row = [](Design& d, double y, bool off, bool turn) {
    for (int k = 0; k < 10; ++k) {
      std::vector<T2DPoint> corners;
      const double a0 = -kPiHalf + (turn ? 0.013 * (k % 7) : 0.0);
      const double cy = y + (off ? 0.001 * (1 + (k * 7) % 4) : 0.0);
      for (int i = 0; i < 16; ++i)
        corners.push_back({10 + 8.0 * k + 3 * std::cos(a0 + i * kPiHalf / 4), cy + 3 * std::sin(a0 + i * kPiHalf / 4)});
      std::vector<CGraphic*> lines;
      for (std::size_t i = 0; i < corners.size(); ++i)
        lines.push_back(d.View(Top).AddStraight(true, corners[i], corners[(i + 1) % corners.size()]));
      CGroup* g = d.View(Top).NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      Design::GiveMillParams(g);
      g->SetHeight(1, 0.0);
    }
  };
  static const double hole = 16 * 0.5 * 9 * std::sin(kPiHalf / 4);
  const TCase cases[] = {
      {"four cuts round an island",
       [](Design& d) {
         d.Rect(Top, 20, 20, 30, 22, 0);
         d.Rect(Top, 28, 20, 30, 30, 0);
         d.Rect(Top, 20, 28, 30, 30, 0);
         d.Rect(Top, 20, 20, 22, 30, 0);
       },
       5000 - 64, 2},
      {"a slot across the plate", [](Design& d) { d.Rect(Top, 60, -5, 62, 55, 0); }, 5000 - 100, 2},
      {"holes touching edge to edge and a notch over a corner",
       [](Design& d) {
         d.Rect(Top, 20, 20, 30, 30, 0);
         d.Rect(Top, 30, 20, 40, 30, 0);
         d.Rect(Top, 90, 40, 110, 60, 0);
       },
       5000 - 200 - 100, 1},
      {"rows of holes on one line", [](Design& d) { row(d, 12, false, false), row(d, 25, false, true); }, 5000 - 20 * hole, 1},
      {"rows of holes a few thousandths off one line",
       [](Design& d) { row(d, 12, true, false), row(d, 25, true, true), row(d, 38, true, false); }, 5000 - 30 * hole, 1},
      // An imported hole's hairs: two corners four ten-thousandths apart, a corner three
      // ten-thousandths off the straight through its neighbours; a notch over the edge beside it.
      {"hairs of an imported hole",
       [](Design& d) {
         d.Polygon(Top, {{20, 20}, {30, 20}, {30, 30}, {30.0004, 30.0002}, {25, 30.0003}, {20, 30}}, 0);
         d.Rect(Top, 29, -5, 35, 10, 0);
       },
       5000 - 100.002 - 6 * 10, 1, 3e-3},
      // Three cuts closing round an island 0.03 across, their corners meeting round it: a speck
      // of material is left out, not a ring crossing itself.
      {"three cuts round a speck",
       [](Design& d) {
         d.Polygon(Top, {{20, 20}, {30.03, 20}, {30.03, 30}, {30, 30}, {30, 30.03}, {20, 30.03}}, 0);
         d.Rect(Top, 30.03, 20, 40, 30.03, 0);
         d.Rect(Top, 20, 30.03, 40, 40, 0);
       },
       5000 - 400, 1, 5e-3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Design d;
    d.Rect(Top, 0, 0, 100, 50, 3);
    c.Draw(d);
    Flat f = BuildFlat(d);
    ASSERT_TRUE(f.Built);
    EXPECT_EQ(f.Solid->DroppedOutlines, 0);
    EXPECT_NEAR(f.Volume(), 3 * c.Area, c.Slack);
    for (CPolygon* face : f.Solid->Faces) {
      CPolygon copy(*face);
      copy.UpdateProperties();
      ASSERT_EQ(copy.Triangulate(), 0);
      double cover = 0.0;
      for (std::int32_t t = 0; t < copy.TriangleCount; ++t) {
        const TPolygonTriangle& tri = copy.Triangles[static_cast<std::size_t>(t)];
        const T2DCoordDef &a = copy.Points[tri.a], &b = copy.Points[tri.b], &e = copy.Points[tri.c];
        cover += std::fabs((static_cast<double>(b.x) - a.x) * (static_cast<double>(e.y) - a.y) -
                           (static_cast<double>(b.y) - a.y) * (static_cast<double>(e.x) - a.x)) / 2;
      }
      EXPECT_NEAR(cover, copy.Area, 1e-6 * copy.Area + 1e-9);
    }
    ExpectClosedWithVolume(*f.Solid, c.What, 3 * c.Area, c.Parts);
  }
}

TEST(FlatPart, TheSideSilhouette) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 3);
  d.Circle(Top, 50, 25, 5, 1);  // lower than the plate: adds nothing
  CMachine3DPrimitive s;
  for (int v : {4, 5}) {
    std::unique_ptr<CPolygon> p = BuildSideSilhouette(s, v, d.collection);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->PointCount, 4);
    const T2DCoordDef expected[4] = {{0, 0}, {100, 0}, {100, 3}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(p->Points[i].x, expected[i].x, 1e-4) << v;
      EXPECT_NEAR(p->Points[i].y, expected[i].y, 1e-4) << v;
    }
  }
  // Seen from the left the width is the plate's extent in y.
  std::unique_ptr<CPolygon> left = BuildSideSilhouette(s, 2, d.collection);
  ASSERT_NE(left, nullptr);
  T2DCoordDef lo{}, hi{};
  left->GetBounds(lo, hi);
  EXPECT_NEAR(hi.x - lo.x, 50.0, 1e-4);
  // Nothing with a height: no silhouette.
  Design empty;
  empty.View(Top).AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  EXPECT_EQ(BuildSideSilhouette(s, 4, empty.collection), nullptr);
}

// A plate 100 x 50 x 10 cut from its Front side (the face at y = 0 that the view looks at, the
// view's x along the drawing's x, its y up) or its Right side (the face at x = 100, the view's x
// along the drawing's y). A side outline's height is the material the cut leaves at the far side,
// as a Top outline's height is the floor it leaves: a Front notch of height 5 goes 45 deep.
TEST(FlatPart, SideCuts) {
  struct Case {
    const char* Name;
    void (*Draw)(Design&);
    double Removed;
    int Dropped;
    T3DCoordDef Cut, Kept;  // a point the cut took, one it left (unused when nothing is removed)
  };
  const Case cases[] = {
      {"side view without outlines", [](Design& d) { d.View(Front).AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 5}); },
       0.0, 0, {}, {}},
      {"notch 5 deep", [](Design& d) { d.Rect(Front, 40, 3, 60, 7, 5); }, 20 * 4 * 45.0, 0, {50, 1, 5}, {50, 47, 5}},
      {"hole through", [](Design& d) { d.Rect(Front, 40, 3, 60, 7, 0); }, 20 * 4 * 50.0, 0, {50, 49, 5}, {50, 25, 8}},
      {"notch from the right", [](Design& d) { d.Rect(Right, 10, 2, 30, 6, 8); }, 20 * 4 * 92.0, 0, {95, 20, 4},
       {5, 20, 4}},
      {"outside the silhouette", [](Design& d) { d.Rect(Front, 140, 3, 160, 7, 5); }, 0.0, 1, {}, {}},
      {"crossing the silhouette", [](Design& d) { d.Rect(Front, 40, 3, 60, 12, 5); }, 0.0, 1, {}, {}},
      {"two crossing outlines",
       [](Design& d) {
         d.Rect(Front, 10, 3, 30, 7, 5);
         d.Rect(Front, 25, 3, 45, 7, 5);
       },
       20 * 4 * 45.0, 1, {20, 1, 5}, {40, 1, 5}},
  };
  for (const Case& c : cases) {
    Design d;
    d.Rect(Top, 0, 0, 100, 50, 10);
    c.Draw(d);
    Flat f = BuildFlat(d);
    ASSERT_TRUE(f.Built) << c.Name;
    EXPECT_EQ(f.Solid->DroppedOutlines, c.Dropped) << c.Name;
    EXPECT_EQ(f.Solid->GaveUpOperations, 0) << c.Name;
    EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0) << c.Name;
    const double expected = 50000.0 - c.Removed;
    EXPECT_NEAR(f.Volume(), expected, 1e-6 * 50000.0) << c.Name;
    if (c.Removed == 0.0) {
      EXPECT_EQ(f.Solid->Faces.GetCount(), 6) << c.Name;
    } else {
      EXPECT_FALSE(f.Inside(c.Cut.x, c.Cut.y, c.Cut.z)) << c.Name;
      EXPECT_TRUE(f.Inside(c.Kept.x, c.Kept.y, c.Kept.z)) << c.Name;
    }
    ExpectClosedWithVolume(*f.Solid, "side", expected);
  }
}

TEST(FlatPart, ASideOutlineOnTheSilhouetteIsNudgedInside) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 10);
  d.Rect(Front, 40, 3, 60, 10, 5);  // its top edge on the plate's top
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  EXPECT_EQ(f.Solid->DroppedOutlines, 0);
  // Inset by 0.03 along the bisectors: 0.03 / sqrt 2 off every edge.
  const double e = 0.03 / std::sqrt(2.0);
  EXPECT_NEAR(f.Volume(), 50000.0 - (20 - 2 * e) * (7 - 2 * e) * 45.0, 1e-3);
  EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0);
}

TEST(FlatPart, ASideOutlineCrossingANudgedOneIsNudgedFurther) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 10);
  d.Rect(Front, 10, 3, 30, 10, 5);   // on the plate's top: nudged by 0.03 into the silhouette
  // Overlaps it by 0.08 after that: 0.03 would not part them. (A floor of another depth: floors
  // in one plane this near make the solid operation shift the cut.)
  d.Rect(Front, 29.9, 3, 50, 7, 4);
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  EXPECT_EQ(f.Solid->DroppedOutlines, 0);
  const double e = 0.03 / std::sqrt(2.0), g = 0.3 / std::sqrt(2.0);
  const double expected = 50000.0 - (20 - 2 * e) * (7 - 2 * e) * 45.0 - (20.1 - 2 * g) * (4 - 2 * g) * 46.0;
  EXPECT_NEAR(f.Volume(), expected, 1e-2);
  EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0);
  ExpectClosedWithVolume(*f.Solid, "nudged-twice", expected);
}

TEST(FlatPart, AThroughSideCutTakesTheFacesItCovers) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 10);
  d.Rect(Top, 45, 20, 55, 30, 5);   // a pocket whose floor at z 5 ...
  d.Rect(Front, 40, 3, 60, 7, 0);   // ... lies inside the side hole's section
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  for (CPolygon* face : f.Solid->Faces) {
    T3DCoordDef lo{}, hi{};
    face->Get3DBounds(lo, hi);
    const bool within = lo.x > 40 + 1e-3 && hi.x < 60 - 1e-3 && lo.z > 3 + 1e-3 && hi.z < 7 - 1e-3;
    EXPECT_FALSE(within) << "a face left inside the cut at z " << lo.z << " .. " << hi.z;
  }
  const double expected = 50000.0 - 10 * 10 * 5.0 - 20 * 4 * 50.0 + 10 * 10 * 2.0;
  EXPECT_NEAR(f.Volume(), expected, 1e-6 * 50000.0);
  EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0);
  ExpectClosedWithVolume(*f.Solid, "through-side", expected);
}

TEST(FlatPart, OneDesignOneModel) {
  Design a, b;
  for (Design* d : {&a, &b}) {
    d->Rect(Top, 0, 0, 100, 50, 10);
    d->Circle(Top, 30, 25, 6, 0);
    d->Circle(Bottom, Under(70), 25, 8, 4);
    d->Rect(Front, 40, 3, 60, 7, 5);
  }
  Flat x = BuildFlat(a), y = BuildFlat(b);
  ASSERT_EQ(x.Solid->Faces.GetCount(), y.Solid->Faces.GetCount());
  EXPECT_DOUBLE_EQ(x.Volume(), y.Volume());
}

TEST(FlatPart, TheNestingStartsAtTheStartItem) {
  Design d;
  // Two plates of one drawing; the one further right comes first in the nesting order.
  CGroup* first = d.Rect(Top, 0, 0, 100, 50, 3);
  d.Rect(Top, 200, 0, 260, 40, 2);
  CMachine3DPrimitive s;
  ASSERT_TRUE(s.BuildFlatPartFrom(d.collection, first, DBL_MAX));
  EXPECT_EQ(s.StartItem, nullptr);
  EXPECT_DOUBLE_EQ(s.Thickness, 3.0);
  EXPECT_NEAR(solid_mesh_export::ExactVolume(s), 15000.0, 1e-3);
}

}  // namespace

namespace {

// The faces of a perforated plate come out the same whether the holes are merged and the
// relations found through the indexes or by the plain scans.
TEST(FlatPart, TheIndexesBuildThePlainScansModel) {
  auto build = [](bool plain) {
    Design d;
    d.Rect(Top, 0, 0, 330, 330, 10);
    for (int k = 0; k < 1000; ++k) d.Circle(Top, 10 + 10.0 * (k % 32), 10 + 10.0 * (k / 32), 3, 0);
    auto s = std::make_unique<CMachine3DPrimitive>();
    if (plain) {
      CPlainScans scans;
      BuildFlatPart3D(*s, d.collection, DBL_MAX);
    } else {
      BuildFlatPart3D(*s, d.collection, DBL_MAX);
    }
    return s;
  };
  std::unique_ptr<CMachine3DPrimitive> a = build(false), b = build(true);
  ASSERT_EQ(a->Faces.GetCount(), b->Faces.GetCount());
  for (std::int32_t i = 0; i < a->Faces.GetCount(); ++i) {
    const CPolygon& f = *a->Faces[i];
    const CPolygon& g = *b->Faces[i];
    ASSERT_EQ(f.PointCount, g.PointCount) << i;
    for (std::int32_t k = 0; k < f.PointCount; ++k) {
      ASSERT_EQ(f.Points[k].x, g.Points[k].x) << i << ' ' << k;
      ASSERT_EQ(f.Points[k].y, g.Points[k].y) << i << ' ' << k;
    }
  }
}

}  // namespace

namespace {

// Every face of the model, bit for bit: how many points, the points, the placement and the side
// it faces.
void ExpectSameFaces(C3DPrimitive& a, C3DPrimitive& b, const char* name) {
  ASSERT_EQ(a.Faces.GetCount(), b.Faces.GetCount()) << name;
  for (std::int32_t i = 0; i < a.Faces.GetCount(); ++i) {
    const CPolygon& f = *a.Faces[i];
    const CPolygon& g = *b.Faces[i];
    ASSERT_EQ(f.PointCount, g.PointCount) << name << ' ' << i;
    EXPECT_EQ(f.Reversed, g.Reversed) << name << ' ' << i;
    EXPECT_EQ(std::memcmp(f.Placement.M, g.Placement.M, sizeof f.Placement.M), 0) << name << ' ' << i;
    EXPECT_EQ(std::memcmp(f.Points.data(), g.Points.data(), f.Points.size() * sizeof(T2DCoordDef)), 0)
        << name << ' ' << i;
  }
}

// The nesting pass finds each outline's parents among the earlier outlines whose boxes a grid
// finds near it; the plain scan compares it with every earlier one. Enough outlines for the grid,
// nested from the top and from below, touching ones nudged apart, crossing ones and ones on a
// crossing's far side dropped: the same faces either way.
TEST(FlatPart, TheNestingThroughTheGridBuildsThePlainScansModel) {
  struct Case {
    const char* Name;
    void (*Draw)(Design&);
  };
  const Case cases[] = {
      {"pockets with holes, from the top and from below",
       [](Design& d) {
         d.Rect(Top, 0, 0, 200, 120, 10);
         for (int k = 0; k < 12; ++k) {
           const double x = 10 + 45 * (k % 4), y = 10 + 38 * (k / 4);
           if (k % 3 == 0)
             d.Rect(Bottom, Under(x + 30), y, Under(x), y + 25, 4);
           else
             d.Rect(Top, x, y, x + 30, y + 25, 6);
           d.Circle(Top, x + 15, y + 12.5, 4, k % 2 == 0 ? 0 : 8);
           d.Circle(Top, x + 6, y + 6, 2, 0);
         }
       }},
      {"touching, crossing and stacked outlines",
       [](Design& d) {
         d.Rect(Top, 0, 0, 300, 60, 5);
         for (int k = 0; k < 8; ++k) {
           const double x = 10 + 36 * k;
           d.Rect(Top, x, 10, x + 18, 28, 3);       // a row of pockets ...
           d.Rect(Top, x + 18, 10, x + 30, 28, 2);  // ... each touched by the next: nudged
           d.Rect(Top, x + 4, 34, x + 22, 50, 2);
           d.Rect(Top, x + 14, 40, x + 28, 54, 2);  // crosses the one before: dropped
           d.Rect(Top, x + 6, 36, x + 10, 40, 2);   // at its parent's height: nothing
         }
       }},
  };
  for (const Case& c : cases) {
    auto build = [&](bool plain) {
      Design d;
      c.Draw(d);
      Flat f;
      if (plain) {
        CPlainScans scans;
        f.Built = BuildFlatPart3D(*f.Solid, d.collection, DBL_MAX);
      } else {
        f.Built = BuildFlatPart3D(*f.Solid, d.collection, DBL_MAX);
      }
      return f;
    };
    Flat grid = build(false), plain = build(true);
    ASSERT_TRUE(grid.Built) << c.Name;
    ASSERT_TRUE(plain.Built) << c.Name;
    EXPECT_GT(grid.Solid->Faces.GetCount(), 150) << c.Name;
    EXPECT_EQ(grid.Solid->DroppedOutlines, plain.Solid->DroppedOutlines) << c.Name;
    ExpectSameFaces(*grid.Solid, *plain.Solid, c.Name);
  }
}

// The walls' bounds are cached as they are made and the other faces' at the hand-over: every
// face's cached box and projection are those a fresh refresh gives, and the solid's box holds
// them all.
TEST(FlatPart, EveryFacesCachedBoundsAreCurrent) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 10);
  d.Rect(Top, 10, 10, 40, 40, 6);
  d.Circle(Top, 25, 25, 5, 0);
  d.Circle(Bottom, Under(70), 25, 8, 4);
  d.Circle(Top, 85, 40, 3, 2);
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  T3DCoordDef lo{}, hi{};
  f.Solid->GetBounds(lo, hi);
  int walls = 0;
  for (CPolygon* face : f.Solid->Faces) {
    ASSERT_TRUE(face->BoundsCached);
    CPolygon fresh(*face);
    fresh.RefreshBounds();
    // The projections are made when first asked, from the placed points.
    CPolygon& projection = face->GetProjection();
    CPolygon& freshProjection = fresh.GetProjection();
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(face->Bounds2D[k].x, fresh.Bounds2D[k].x);
      EXPECT_EQ(face->Bounds2D[k].y, fresh.Bounds2D[k].y);
      EXPECT_EQ(face->Bounds3D[k].x, fresh.Bounds3D[k].x);
      EXPECT_EQ(face->Bounds3D[k].y, fresh.Bounds3D[k].y);
      EXPECT_EQ(face->Bounds3D[k].z, fresh.Bounds3D[k].z);
    }
    ASSERT_EQ(projection.PointCount, freshProjection.PointCount);
    EXPECT_EQ(std::memcmp(projection.Points.data(), freshProjection.Points.data(),
                          freshProjection.Points.size() * sizeof(T2DCoordDef)),
              0);
    EXPECT_EQ(projection.Area, freshProjection.Area);
    EXPECT_GE(face->Bounds3D[0].z, lo.z);
    EXPECT_LE(face->Bounds3D[1].z, hi.z);
    if (std::fabs(face->Placement.M[10]) < 1e-6) ++walls;
  }
  EXPECT_GT(walls, 40);
  EXPECT_NEAR(lo.z, 0.0, 1e-5);
  EXPECT_NEAR(hi.z, 10.0, 1e-5);
  // The box the build left (joined from the walls' boxes as they were made) is, bit for bit, the
  // one a walk over the faces measures.
  f.Solid->UpdateBounds();
  T3DCoordDef walkedLo{}, walkedHi{};
  f.Solid->GetBounds(walkedLo, walkedHi);
  EXPECT_EQ(std::memcmp(&lo, &walkedLo, sizeof lo), 0);
  EXPECT_EQ(std::memcmp(&hi, &walkedHi, sizeof hi), 0);
}

}  // namespace

namespace {

// A side notch through the flat builder: the Front outline 40..60 x 3..7 of height 5 on the
// plate 100 x 50 x 10 leaves its floor at y = 45 facing the viewer, four walls from the front face
// to the floor along the outline's edges, and the front face split round the opening.
TEST(FlatPart, ASideNotchsWallsFloorAndSplitFace) {
  Design d;
  d.Rect(Top, 0, 0, 100, 50, 10);
  d.Rect(Front, 40, 3, 60, 7, 5);
  Flat f = BuildFlat(d);
  ASSERT_TRUE(f.Built);
  EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0);
  using TCorners = std::vector<std::array<double, 3>>;
  auto corners = [](CPolygon& face) {
    TCorners out;
    for (std::int32_t i = 0; i < face.PointCount; ++i) {
      const T3DCoordDef p = face.GetPoint3D(i);
      out.push_back({std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000, std::round(p.z * 1000) / 1000});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const TCorners walls[4] = {{{40, 0, 3}, {40, 0, 7}, {40, 45, 3}, {40, 45, 7}},
                             {{60, 0, 3}, {60, 0, 7}, {60, 45, 3}, {60, 45, 7}},
                             {{40, 0, 3}, {40, 45, 3}, {60, 0, 3}, {60, 45, 3}},
                             {{40, 0, 7}, {40, 45, 7}, {60, 0, 7}, {60, 45, 7}}};
  const TCorners floor = {{40, 45, 3}, {40, 45, 7}, {60, 45, 3}, {60, 45, 7}};
  int wallsFound = 0, floorsFound = 0, frontFaces = 0;
  for (CPolygon* face : f.Solid->Faces) {
    const TCorners c = corners(*face);
    for (const TCorners& w : walls) wallsFound += c == w ? 1 : 0;
    if (c == floor) {
      ++floorsFound;
      // Its outward side looks out of the notch, towards the front.
      EXPECT_LT(solid_mesh_export::OutwardNormal(*face).y, -0.999);
    }
    if (std::all_of(c.begin(), c.end(), [](const std::array<double, 3>& p) { return p[1] == 0.0; })) {
      ++frontFaces;
      face->UpdateProperties();
      EXPECT_NEAR(face->Area, 100 * 10 - 20 * 4, 1e-3);  // the opening bridged into its outline
    }
  }
  EXPECT_EQ(wallsFound, 4);
  EXPECT_EQ(floorsFound, 1);
  EXPECT_EQ(frontFaces, 1);
  EXPECT_EQ(f.Solid->Faces.GetCount(), 6 - 1 + 1 + 1 + 4);
  ExpectClosedWithVolume(*f.Solid, "notch-walls", 50000.0 - 20 * 4 * 45.0);
}

// Side cuts meeting the other cuts of the solid, from every side. Each solid is closed with the
// exact volume; where the cut's walls and faces close it they are the cut (traced), else the
// prism subtraction stands in (a cut whose floor crosses faces of the solid).
TEST(FlatPart, SideCutsMeetingOtherCuts) {
  struct Case {
    const char* Name;
    void (*Draw)(Design&);
    double Expected;  // 0: from the circle's area
    bool Traced;
  };
  const Case cases[] = {
      {"left notch", [](Design& d) { d.Rect(Left, 10, 2, 30, 6, 8); }, 50000 - 20 * 4 * 92.0, true},
      {"back notch", [](Design& d) { d.Rect(Back, 10, 3, 30, 7, 5); }, 50000 - 20 * 4 * 45.0, true},
      {"a notch through a pocket's void",
       [](Design& d) {
         d.Rect(Top, 30, 5, 70, 45, 2);
         d.Rect(Front, 40, 3, 60, 7, 5);
       },
       50000 - 40 * 40 * 8 - 20 * 4 * 5.0, true},
      {"a notch ending in a pocket",
       [](Design& d) {
         d.Rect(Top, 30, 20, 70, 30, 2);
         d.Rect(Front, 40, 3, 60, 7, 25);
       },
       50000 - 40 * 10 * 8 - 20 * 4 * 20.0, true},
      {"front and right holes crossing",
       [](Design& d) {
         d.Rect(Front, 40, 3, 60, 7, 0);
         d.Rect(Right, 20, 4, 30, 8, 0);
       },
       50000 - 20 * 4 * 50 - 10 * 4 * 100 + 20 * 10 * 3.0, true},
      {"a hole through a pocket from below",
       [](Design& d) {
         d.Rect(Bottom, Under(60), 10, Under(40), 40, 6);
         d.Rect(Front, 30, 3, 70, 7, 0);
       },
       50000 - 20 * 30 * 4 - 40 * 4 * 50 + 20 * 30 * 1.0, true},
      {"a hole through a boss",
       [](Design& d) {
         d.Rect(Top, 40, 20, 60, 30, 14);
         d.Rect(Front, 45, 11, 55, 13, 0);
       },
       50000 + 20 * 10 * 4 - 10 * 2 * 10.0, true},
      {"a hole across a round hole", [](Design& d) {
         d.Circle(Top, 50, 25, 5, 0);
         d.Rect(Front, 40, 3, 60, 7, 0);
       },
       0.0, true},
      {"a notch whose floor crosses a pocket",
       [](Design& d) {
         d.Rect(Top, 50, 20, 70, 30, 2);
         d.Rect(Front, 40, 3, 60, 7, 25);
       },
       50000 - 20 * 10 * 8 - (20 * 4 * 25 - 10 * 5 * 4.0), false},
      {"front and right notches crossing",
       [](Design& d) {
         d.Rect(Front, 40, 3, 60, 7, 25);
         d.Rect(Right, 20, 4, 30, 8, 50);
       },
       50000 - 20 * 4 * 25 - 10 * 4 * 50 + 10 * 5 * 3.0, false},
  };
  // The round hole's area as the builder approximates it.
  Design round;
  round.Rect(Top, 0, 0, 100, 50, 10);
  round.Circle(Top, 50, 25, 5, 0);
  const double circle = (50000.0 - BuildFlat(round).Volume()) / 10.0;
  ASSERT_GT(circle, 70.0);
  for (const Case& c : cases) {
    Design d;
    d.Rect(Top, 0, 0, 100, 50, 10);
    c.Draw(d);
    Flat f = BuildFlat(d);
    ASSERT_TRUE(f.Built) << c.Name;
    EXPECT_EQ(f.Solid->DroppedOutlines, 0) << c.Name;
    EXPECT_EQ(f.Solid->GaveUpOperations, 0) << c.Name;
    if (c.Traced) {
      EXPECT_EQ(f.Solid->SideCutsBySubtraction, 0) << c.Name;
    }
    const double expected = c.Expected != 0.0 ? c.Expected : 50000.0 - 10 * circle - 20 * 4 * 50 + 4 * circle;
    EXPECT_NEAR(f.Volume(), expected, 1e-4 * expected) << c.Name;
    ExpectClosedWithVolume(*f.Solid, "side-meeting", expected);
  }
}

}  // namespace
