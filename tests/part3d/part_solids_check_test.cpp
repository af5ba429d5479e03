// Every solid the part's builders make for a table of designs, checked from outside: its faces as
// the triangle mesh an exporter welds at 1e-4, handed to CGAL (closed, facing out, not crossing
// itself, its volume and surface area) and to admesh (one part, no loose facet, no edge walked
// the wrong way). The volume and surface area the program reports for the solid agree with
// CGAL's measure of the same mesh (to a ten-thousandth) and with the drawn part within 0.5 %. And
// the part's facts of each design, built on two threads at once, are the same to the last bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/command_output.h"
#include "geometry/solid_mesh_export.h"
#include "mill/mill_params.h"
#include "model3d/design_copy.h"
#include "part3d/machined_part.h"
#include "part3d/part_solid_builder.h"
#include "support/bent_design.h"
#include "support/cgal_check.h"
#include "support/machined_design.h"

namespace {

constexpr double kPi = std::numbers::pi;

using part3d_check::AskCgal;
using part3d_check::Scratch;
using part3d_check::TCgalAnswer;
using machined_design::Design;
using machined_design::Top;
using machined_design::Bottom;

// ------------------------------------------------------------------------------ the designs

// What the drawing asks for, by the builders' reading of it: a height without a start loses a
// tenth, the part's main outline gains a hundredth, holes are the circles' polygons.
struct TDrawn {
  double Volume = 0.0;
  double Area = 0.0;
};

// The area and perimeter of the regular polygon a circle of radius r becomes at a step of 1 (as
// the builders' base step is for parts under 300 wide): segments of about one unit of arc.
struct TDisc {
  double Area, Perimeter;
};
TDisc DiscOf(double r) {
  double a = 1.0 / r;
  if (2 * kPi / a < 16.0) a = kPi / 8.0;
  else if (2 * kPi / a > 96.0) a = 2 * kPi / 96.0;
  const int n = static_cast<int>(2 * kPi / a);
  return {0.5 * n * r * r * std::sin(2 * kPi / n), 2.0 * n * r * std::sin(kPi / n)};
}

// A box's surface.
double BoxArea(double x, double y, double z) { return 2 * (x * y + x * z + y * z); }

struct TMachinedCase {
  const char* Name;
  std::function<void(Design&)> Draw;
  TDrawn Drawn;
};

std::vector<TMachinedCase> MachinedCases() {
  std::vector<TMachinedCase> cases;
  // 100 x 60 x 20 (19.91 as built), a pocket 30 x 40 to a floor at 11.9, a hole of 16 through.
  {
    const double t = 19.91, depth = t - 11.9;
    const TDisc hole = DiscOf(8);
    cases.push_back({"block with a pocket and a through hole",
                     [](Design& d) {
                       d.Rect(Top, 0, 0, 100, 60, 20);
                       d.Rect(Top, 10, 10, 40, 50, 12);
                       d.Circle(Top, 70, 30, 8, 0);
                     },
                     {100 * 60 * t - 30 * 40 * depth - hole.Area * t,
                      BoxArea(100, 60, t) + 140 * depth - 2 * hole.Area + hole.Perimeter * t}});
  }
  // A pocket 80 x 40 to 9.9 with an island 20 x 20 standing to 15.9 in it.
  {
    const double t = 19.91, depth = t - 9.9, island = 15.9 - 9.9;
    cases.push_back({"island in a pocket",
                     [](Design& d) {
                       d.Rect(Top, 0, 0, 100, 60, 20);
                       d.Rect(Top, 10, 10, 90, 50, 10);
                       d.Rect(Top, 40, 20, 60, 40, 16);
                     },
                     {100 * 60 * t - 80 * 40 * depth + 20 * 20 * island,
                      BoxArea(100, 60, t) + 240 * depth + 80 * island}});
  }
  // Blind holes from the top (to 11.9) and from the bottom (to 19.91 - 7.9), one through.
  {
    const double t = 19.91, top = t - 11.9, bottom = t - 7.9;
    const TDisc blind = DiscOf(5), through = DiscOf(6);
    cases.push_back({"blind holes from either face and a through hole",
                     [](Design& d) {
                       d.Rect(Top, 0, 0, 80, 60, 20);
                       d.Circle(Top, 20, 30, 5, 12);
                       d.Circle(Bottom, 60, 30, 5, 8);
                       d.Circle(Top, 40, 30, 6, 0);
                     },
                     {80 * 60 * t - blind.Area * (top + bottom) - through.Area * t,
                      BoxArea(80, 60, t) + blind.Perimeter * (top + bottom) - 2 * through.Area +
                          through.Perimeter * t}});
  }
  // Two grooves of one depth crossing: their floors lie in one plane.
  {
    const double t = 19.91, depth = t - 11.9;
    cases.push_back({"grooves of equal depth crossing",
                     [](Design& d) {
                       d.Rect(Top, 0, 0, 100, 60, 20);
                       d.Rect(Top, 10, 25, 90, 35, 12);
                       d.Rect(Top, 45, 5, 55, 55, 12);
                     },
                     {100 * 60 * t - (80 * 10 + 10 * 50 - 10 * 10) * depth, BoxArea(100, 60, t) + 260 * depth}});
  }
  // The mill's sample plate: 120 x 80 x 9.91 with a chamfer of 1 round its top edge, four
  // pockets 20 x 20 to 5.9 and a round boss of 8 to 13.9.
  {
    const double t = 9.91, depth = t - 5.9, boss = 13.9 - t;
    const TDisc disc = DiscOf(8);
    cases.push_back({"the sample milled plate", machined_design::SampleMilledPlate,
                     {120 * 80 * t - 0.5 * 400 - 4 * 400 * depth + disc.Area * boss,
                      BoxArea(120, 80, t) - (2 - std::sqrt(2.0)) * 400 + 4 * 80 * depth + disc.Perimeter * boss}});
  }
  // The sample tapped block: 60 x 60 x 29.91 with four drilled holes of 4.25 to 14.9, each
  // ending in a point (a cone whose sides lean 60 degrees from the upright).
  {
    const double t = 29.91, depth = t - 14.9, r = 4.25;
    const TDisc hole = DiscOf(r);
    const double point = r / std::tan(kPi / 3), slant = r / std::sin(kPi / 3);
    cases.push_back({"the sample tapped block", machined_design::SampleTappedBlock,
                     {60 * 60 * t - 4 * (hole.Area * depth + hole.Area * point / 3),
                      BoxArea(60, 60, t) + 4 * (hole.Perimeter * depth + hole.Perimeter * slant / 2 - hole.Area)}});
  }
  return cases;
}

struct TSheetCase {
  const char* Name;
  std::function<void(bent_design::BentDesign&)> Draw;
  TDrawn Drawn;
};

// A plate 100 x 60 x 2 with rows of holes of radius 3: columns x rows from (10, 10), 15 apart; each
// row's centres a few thousandths off one line, so that the bottoms of its holes nearly are.
void PerforatedPlate(bent_design::BentDesign& d, int columns, int rows, bool offLine) {
  d.Rect(0, 0, 100, 60, 2.0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double dy = offLine ? 0.001 * (1 + (c * 7 + r * 3) % 4) : 0.0;
      CCircle* hole = d.Top().AddCircleForMachine(bent_design::kLaser, true, 12.5 + 15 * c, 15 + 15 * r + dy, 3.0);
      hole->MachineType = bent_design::kLaser;
      hole->SetHeight(1, 0.0);
    }
}

std::vector<TSheetCase> SheetCases() {
  std::vector<TSheetCase> cases;
  {
    const TDisc hole = DiscOf(3);
    const double holes = 18;
    cases.push_back({"plate perforated on a grid", [](bent_design::BentDesign& d) { PerforatedPlate(d, 6, 3, false); },
                     {(6000 - holes * hole.Area) * 2, BoxArea(100, 60, 2) - holes * 2 * hole.Area + holes * hole.Perimeter * 2}});
    cases.push_back({"plate perforated on rows nearly in line",
                     [](bent_design::BentDesign& d) { PerforatedPlate(d, 6, 3, true); },
                     {(6000 - holes * hole.Area) * 2, BoxArea(100, 60, 2) - holes * 2 * hole.Area + holes * hole.Perimeter * 2}});
  }
  // The L bracket: a base 60 wide and a flange 40 wide folded up along x = 60, 1.5 thick; the
  // bend zone is the quarter cylinder round the bend line. Each piece is a closed solid of its
  // own, the faces where they meet counted on both.
  {
    const double t = 1.5;
    cases.push_back({"bent L bracket",
                     [](bent_design::BentDesign& d) {
                       d.Rect(0, 0, 100, 60, 1.5);
                       d.Bend(60, 0, 60, 60, 90);
                     },
                     {100 * 60 * t + kPi / 4 * t * t * 60,
                      BoxArea(60, 60, t) + BoxArea(40, 60, t) + 2 * t * 60 + kPi / 2 * t * 60 + 2 * kPi / 4 * t * t}});
  }
  return cases;
}

// ------------------------------------------------------------------------------ the checks

// One solid: closed, outward, whole for CGAL and admesh; the volume and area the program takes
// from it as CGAL measures the mesh. Adds them to the sums.
void CheckSolid(C3DPrimitive& solid, const std::string& name, double& volume, double& area) {
  SCOPED_TRACE(name);
  const solid_mesh_export::TMesh mesh = solid_mesh_export::ToMesh(solid);
  const std::string off = Scratch("part-solid.off"), stl = Scratch("part-solid.stl");
  solid_mesh_export::WriteOff(mesh, off);
  solid_mesh_export::WriteBinaryStl(mesh, stl);
  const TCgalAnswer cgal = AskCgal(off);
  EXPECT_EQ(cgal.Closed, 1);
  EXPECT_EQ(cgal.Outward, 1);
  EXPECT_EQ(cgal.Crossing, 0);
  const std::string report = solid_mesh_export::AdmeshReport(stl);
  auto figure = [&](const char* label) { return solid_mesh_export::AdmeshFigure(report, label); };
  ASSERT_NE(report.find("Number of facets"), std::string::npos) << report;
  EXPECT_EQ(figure("Number of parts"), 1.0) << report;
  EXPECT_EQ(figure("Total disconnected facets"), 0.0) << report;
  EXPECT_EQ(figure("Backwards edges"), 0.0) << report;
  double centre[3];
  const double ours = SolidVolumeFromFaces(solid, centre), ourArea = solid.GetSurfaceArea();
  // The same faces measured twice: the two agree far closer than the drawing's 0.5 %.
  EXPECT_NEAR(ours, cgal.Volume, 1e-4 * cgal.Volume);
  EXPECT_NEAR(ourArea, cgal.Area, 1e-4 * cgal.Area);
  EXPECT_NEAR(figure("Volume"), ours, 0.005 * ours) << report;
  volume += ours;
  area += ourArea;
}

void RegisterLineClasses() {
  RegisterMillParamsClass();
  RegisterBenderParamsClass();
}

TEST(PartSolidsChecked, EveryMachinedSolidIsClosedAndMeasuresAsDrawn) {
  ASSERT_EQ(access((std::string(TESS_BINARY_DIR) + "/cgal_solid_check").c_str(), X_OK), 0) << "no CGAL checker";
  RegisterLineClasses();
  for (const TMachinedCase& c : MachinedCases()) {
    SCOPED_TRACE(c.Name);
    Design d;
    c.Draw(d);
    // The part's facts' solid.
    std::unique_ptr<CMachinedPartSolid> facts = BuildMachinedPartSolid(d.collection, 0);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->Build().GaveUp, 0);
    EXPECT_EQ(facts->Build().Dropped, 0);
    double volume = 0.0, area = 0.0;
    CheckSolid(facts->Solid(), "facts", volume, area);
    EXPECT_NEAR(volume, c.Drawn.Volume, 0.005 * c.Drawn.Volume);
    EXPECT_NEAR(area, c.Drawn.Area, 0.005 * c.Drawn.Area);
    // The preview's solid, with thread relief, from the preview's copy of the design.
    std::unique_ptr<CCollectionDrawingContainer> copy(CContainersConverter().Convert(&d.collection, true));
    ASSERT_NE(copy, nullptr);
    CMachine3DPrimitive shown;
    ASSERT_TRUE(BuildMachinedPart3D(shown, *copy, 1.0, false, true, 0).Built);
    double shownVolume = 0.0, shownArea = 0.0;
    CheckSolid(shown, "preview", shownVolume, shownArea);
  }
}

TEST(PartSolidsChecked, EverySheetSolidIsClosedAndMeasuresAsDrawn) {
  ASSERT_EQ(access((std::string(TESS_BINARY_DIR) + "/cgal_solid_check").c_str(), X_OK), 0) << "no CGAL checker";
  RegisterLineClasses();
  for (const TSheetCase& c : SheetCases()) {
    SCOPED_TRACE(c.Name);
    bent_design::BentDesign d;
    c.Draw(d);
    std::vector<CDrawingPrim*> bends(d.bends.begin(), d.bends.end());
    bool failed = false;
    std::unique_ptr<CBentPartSolid> facts = BuildBentPartSolid(d.collection, bends, failed);
    ASSERT_NE(facts, nullptr);
    EXPECT_FALSE(failed);
    facts->ApplyPendingTransformations();
    double volume = 0.0, area = 0.0;
    int k = 0;
    for (C3DPrimitive* solid : facts->Solids()) CheckSolid(*solid, "piece " + std::to_string(k++), volume, area);
    EXPECT_NEAR(volume, c.Drawn.Volume, 0.005 * c.Drawn.Volume);
    EXPECT_NEAR(area, c.Drawn.Area, 0.005 * c.Drawn.Area);
  }
}

// ------------------------------------------------------------------------------ two threads

struct TFacts {
  double Volume = 0.0, Area = 0.0, Draped = 0.0, Centre[3] = {0, 0, 0}, Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
  bool operator==(const TFacts& o) const {
    auto same = [](const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
    return Volume == o.Volume && Area == o.Area && Draped == o.Draped && same(Centre, o.Centre) && same(Min, o.Min) &&
           same(Max, o.Max);
  }
};

std::ostream& operator<<(std::ostream& out, const TFacts& f) {
  out.precision(17);
  return out << "volume " << f.Volume << " area " << f.Area << " draped " << f.Draped << " centre " << f.Centre[0] << ' '
             << f.Centre[1] << ' ' << f.Centre[2];
}

TFacts FactsOf(const TMachinedCase& c) {
  Design d;
  c.Draw(d);
  TFacts f;
  std::unique_ptr<CMachinedPartSolid> solid = BuildMachinedPartSolid(d.collection, 0);
  if (solid == nullptr) return f;
  f.Volume = solid->GetVolume();
  f.Area = solid->GetSurfaceArea();
  f.Draped = solid->GetFacingFacesArea();
  solid->GetCenterOfMass(f.Centre);
  solid->GetBounds(f.Min, f.Max);
  return f;
}

TEST(PartSolidsChecked, TheFactsOfADesignBuiltOnTwoThreadsAtOnceAreTheSame) {
  RegisterLineClasses();
  for (const TMachinedCase& c : MachinedCases()) {
    SCOPED_TRACE(c.Name);
    const TFacts here = FactsOf(c);
    EXPECT_GT(here.Volume, 0.0);
    // Several rounds: the builds on the two threads meet at different places each time.
    for (int round = 0; round < 3; ++round) {
      TFacts first, second;
      std::thread a([&] { first = FactsOf(c); });
      std::thread b([&] { second = FactsOf(c); });
      a.join();
      b.join();
      EXPECT_EQ(first, here) << "round " << round;
      EXPECT_EQ(second, here) << "round " << round;
    }
  }
}

}  // namespace
