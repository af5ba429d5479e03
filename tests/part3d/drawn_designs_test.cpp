// Designs as customers draw them, built as the part's facts and the 3D preview build them and
// checked from outside: the solid closed at the exporter's weld of 1e-4, facing out and not
// crossing itself for CGAL, its volume (and, where the drawing gives it plainly, its area) as
// drawn. Each kind of design is also drawn in seeded variations.
//   - pockets of different depth crossing, the deeper or the shallower cut first;
//   - pockets of one depth crossing (their floors lie in one plane);
//   - holes, pockets and notches keep their drawn walls: the cut grows only out of the part;
//   - stepped pockets sharing an edge, rows of blind holes on one line beside pockets;
//   - plates whose cuts overlap each other or run over the outline (the sheet preview).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/command_output.h"
#include "common/python_output.h"
#include "geometry/solid_mesh_export.h"
#include "mill/mill_params.h"
#include "model3d/design_copy.h"
#include "part3d/flat_part.h"
#include "part3d/machined_part.h"
#include "part3d/part_solid_builder.h"
#include "support/bent_design.h"
#include "support/cgal_check.h"
#include "support/machined_design.h"

namespace {

using part3d_check::Scratch;
using part3d_check::TCgalAnswer;
using machined_design::Design;
using machined_design::Top;
using machined_design::Bottom;

constexpr double kPi = 3.14159265358979323846;

// The builders read a height h without a start as a floor at h - 0.1 and raise the part's main
// outline by 0.01: a block drawn 20 high stands 19.91. The part's facts read the drawing as drawn
// (circles as circles): the figures below give that reading while AsDrawn is set on the thread.
thread_local bool asDrawn = false;
struct TAsDrawn {
  TAsDrawn() { asDrawn = true; }
  ~TAsDrawn() { asDrawn = false; }
};
double Floor(double drawn) { return asDrawn ? drawn : drawn - 0.1; }
double Thickness(double drawn) { return asDrawn ? drawn : drawn - 0.1 + 0.01; }

// The area of the regular polygon a circle of radius r becomes at a step of 1.
double DiscArea(double r) {
  if (asDrawn) return kPi * r * r;
  double a = 1.0 / r;
  if (2 * kPi / a < 16.0) a = kPi / 8.0;
  else if (2 * kPi / a > 96.0) a = 2 * kPi / 96.0;
  const int n = static_cast<int>(2 * kPi / a);
  return 0.5 * n * r * r * std::sin(2 * kPi / n);
}

// The solid's mesh as an exporter welds it, measured by CGAL.
TCgalAnswer AskCgal(C3DPrimitive& solid, const std::string& name) {
  const solid_mesh_export::TMesh mesh = solid_mesh_export::ToMesh(solid);
  const std::string off = Scratch("drawn-" + name + ".off");
  solid_mesh_export::WriteOff(mesh, off);
  return part3d_check::AskCgal(off);
}

// Sound for CGAL, with the drawn volume (relative tolerance) and, when given, the drawn area.
void ExpectSound(C3DPrimitive& solid, const std::string& name, double volume, double tolerance, double area = 0.0) {
  SCOPED_TRACE(name);
  const TCgalAnswer cgal = AskCgal(solid, name);
  EXPECT_EQ(cgal.Closed, 1);
  EXPECT_EQ(cgal.Outward, 1);
  EXPECT_EQ(cgal.Crossing, 0);
  EXPECT_NEAR(cgal.Volume, volume, tolerance * volume);
  if (area > 0.0) {
    EXPECT_NEAR(cgal.Area, area, tolerance * area);
  }
}

// The facts' solid and the preview's solid of one milled design, each sound and as the builders
// read the drawing, nothing left out or given up on; the facts' volume as drawn. volume: the
// figure (in either reading, as the thread's setting asks).
void ExpectMachinedAsDrawn(const std::function<void(Design&)>& draw, const std::string& name,
                           const std::function<double()>& figure, double tolerance, double area = 0.0) {
  SCOPED_TRACE(name);
  const double volume = figure();
  double drawnVolume = 0.0;
  {
    const TAsDrawn reading;
    drawnVolume = figure();
  }
  Design d;
  draw(d);
  std::unique_ptr<CMachinedPartSolid> facts = BuildMachinedPartSolid(d.collection, 0);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->Build().GaveUp, 0);
  EXPECT_EQ(facts->Build().Dropped, 0);
  ExpectSound(facts->Solid(), "facts", volume, tolerance, area);
  // Circles in the facts are of many straights: a few ten-thousandths of their areas.
  EXPECT_NEAR(facts->GetVolume(), drawnVolume, std::max(tolerance, 2e-4) * drawnVolume);
  std::unique_ptr<CCollectionDrawingContainer> copy(CContainersConverter().Convert(&d.collection, true));
  ASSERT_NE(copy, nullptr);
  CMachine3DPrimitive shown;
  const TMachinedBuildResult build = BuildMachinedPart3D(shown, *copy, 1.0, false, true, 0);
  ASSERT_TRUE(build.Built);
  EXPECT_EQ(build.GaveUp, 0);
  EXPECT_EQ(build.Dropped, 0);
  ExpectSound(shown, "preview", volume, tolerance, area);
}

void RegisterLines() {
  RegisterMillParamsClass();
  RegisterBenderParamsClass();
}

class DrawnDesigns : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(access((std::string(TESS_BINARY_DIR) + "/cgal_solid_check").c_str(), X_OK), 0) << "no CGAL checker";
    RegisterLines();
  }
};

// ------------------------------------------------------------------------------ crossing pockets

// A block 100 x 60 x 20 with a long groove along x and a short one across it, each to its own
// floor (drawn heights); the drawn volume of what is left.
struct TCrossing {
  double X0, X1, Y0, Y1;      // the groove along x: x0..x1, y0..y1
  double U0, U1, V0, V1;      // the groove across: u0..u1, v0..v1
  double Along, Across;       // their drawn heights
};

double CrossingVolume(const TCrossing& c) {
  const double t = Thickness(20), a = Floor(c.Along), b = Floor(c.Across);
  const double along = (c.X1 - c.X0) * (c.Y1 - c.Y0), across = (c.U1 - c.U0) * (c.V1 - c.V0);
  const double both = std::max(0.0, std::min(c.X1, c.U1) - std::max(c.X0, c.U0)) *
                      std::max(0.0, std::min(c.Y1, c.V1) - std::max(c.Y0, c.V0));
  return 100 * 60 * t - along * (t - a) - across * (t - b) + both * (t - std::max(a, b));
}

// A seeded crossing's two grooves (their heights are the caller's): the one along x anywhere
// across the block's middle, the one across it anywhere along it.
TCrossing PickCrossing(const std::function<double(double, double)>& pick) {
  TCrossing c{};
  c.X0 = pick(5, 15), c.X1 = pick(85, 95), c.Y0 = pick(20, 26), c.Y1 = c.Y0 + pick(6, 14);
  const double u = pick(25, 70);
  c.U0 = u, c.U1 = u + pick(6, 15), c.V0 = pick(4, 12), c.V1 = pick(45, 56);
  return c;
}

void DrawCrossing(Design& d, const TCrossing& c) {
  d.Rect(Top, 0, 0, 100, 60, 20);
  d.Rect(Top, c.X0, c.Y0, c.X1, c.Y1, c.Along);
  d.Rect(Top, c.U0, c.V0, c.U1, c.V1, c.Across);
}

TEST_F(DrawnDesigns, CrossingPocketsOfDifferentDepthAreBothCut) {
  // The customer's design: the long groove to 8 is cut first; the short one's middle lies in it.
  const TCrossing drawn{10, 90, 25, 35, 45, 55, 5, 55, 8, 14};
  EXPECT_NEAR(CrossingVolume(drawn), 107448.0, 0.5);
  ExpectMachinedAsDrawn([&](Design& d) { DrawCrossing(d, drawn); }, "as drawn", [&] { return CrossingVolume(drawn); },
                        2e-4);
  // Seeded variations: the longer groove deeper or shallower, the crossing anywhere along it.
  std::mt19937 random(171);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 8; ++k) {
    TCrossing c = PickCrossing(pick);
    const double deep = pick(4, 9), shallow = pick(11, 17);
    c.Along = k % 2 == 0 ? deep : shallow;
    c.Across = k % 2 == 0 ? shallow : deep;
    std::ostringstream name;
    name << "variation " << k << " along " << c.Along << " across " << c.Across << " at " << c.U0;
    ExpectMachinedAsDrawn([&](Design& d) { DrawCrossing(d, c); }, name.str(), [&] { return CrossingVolume(c); }, 2e-4);
  }
}

TEST_F(DrawnDesigns, CrossingPocketsOfOneDepthShareOneFloor) {
  std::mt19937 random(1710);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 10; ++k) {
    TCrossing c = PickCrossing(pick);
    c.Along = c.Across = pick(5, 16);
    std::ostringstream name;
    name << "variation " << k << " at height " << c.Along;
    ExpectMachinedAsDrawn([&](Design& d) { DrawCrossing(d, c); }, name.str(), [&] { return CrossingVolume(c); }, 2e-4);
  }
  // A round pocket over the end of a groove, both to one floor: the circle's area beside the
  // groove comes off at the groove's depth.
  for (int k = 0; k < 12; ++k) {
    const double x1 = pick(60, 80), y0 = pick(22, 26), y1 = y0 + pick(8, 12), r = pick(6, 9), h = pick(5, 16);
    const double cx = x1 + pick(-0.6, 0.6) * r, cy = (y0 + y1) / 2 + pick(-2, 2);
    std::ostringstream name;
    name << "round " << k << " at " << cx << " " << cy << " r " << r << " groove to " << x1 << " y " << y0 << ".."
         << y1 << " height " << h;
    // The drawn circle's area outside the groove, from a fine grid over its box (the builder's
    // polygon of about one unit of arc lacks a few hundredths of a percent of the part).
    double outside = 0.0;
    const int cells = 400;
    const double step = 2 * r / cells;
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        const double x = cx - r + (i + 0.5) * step, y = cy - r + (j + 0.5) * step;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
        if (x >= 10 && x <= x1 && y >= y0 && y <= y1) continue;
        outside += step * step;
      }
    const auto volume = [&] {
      const double t = Thickness(20);
      return 6000 * t - ((x1 - 10) * (y1 - y0) + outside) * (t - Floor(h));
    };
    ExpectMachinedAsDrawn(
        [&](Design& d) {
          d.Rect(Top, 0, 0, 100, 60, 20);
          d.Rect(Top, 10, y0, x1, y1, h);
          d.Circle(Top, cx, cy, r, h);
        },
        name.str(), volume, 5e-4);
  }
}

// ------------------------------------------------------------------------------ drawn walls

// A shallower groove crossing a deeper one near its end: only a strip of it, narrower than the
// builder's grid of probes across it, lies over material at its floor. It is a pocket there (and
// nothing where it lies in the deeper one), not a boss standing in the deeper groove.
TEST_F(DrawnDesigns, APocketOverMaterialOnlyInAStripAlongItsEdgeIsCut) {
  const auto volume = [] {
    const double t = Thickness(9), along = Floor(4.5), across = Floor(2), third = Floor(3);
    // The groove across (18 x 53.5) is the deepest; the long one (48 x 19) beside it, 18 x 19
    // of it in it; the third (3.5 x 43) lies in it but for 3.5 x 2 below it.
    return 105 * 75 * t - 963 * (t - across) - (912 - 342) * (t - along) - 7 * (t - third);
  };
  ExpectMachinedAsDrawn(
      [](Design& d) {
        d.Rect(Top, 0, 0, 105, 75, 9);
        d.Rect(Top, 42, 9, 90, 28, 4.5);
        d.Rect(Top, 47, 6.5, 65, 60, 2);
        d.Rect(Top, 57, 4.5, 60.5, 47.5, 3);
      },
      "a groove standing out of a deeper one by 2", volume, 2e-4);
}

TEST_F(DrawnDesigns, CutsKeepTheirDrawnWalls) {
  const double t = Thickness(20);
  struct TCase {
    const char* Name;
    std::function<void(Design&)> Draw;
    std::function<double()> Volume;
    double Area;
  };
  const std::vector<TCase> cases = {
      {"a square hole through", [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 40, 20, 60, 40, 0);
       },
       [] { return (6000 - 400) * Thickness(20); }, 2 * (6000 - 400) + 320 * t + 80 * t},
      {"a square pocket", [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 40, 20, 60, 40, 12);
       },
       [] { return 6000 * Thickness(20) - 400 * (Thickness(20) - Floor(12)); },
       2 * 6000 + 320 * t + 80 * (t - Floor(12))},
      {"a notch through, drawn to the edge", [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 37, 0, 63, 8.5, 0);
       },
       [] { return (6000 - 221) * Thickness(20); }, 2 * (6000 - 221) + (320 + 2 * 8.5) * t},
      {"a step along the edge", [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Rect(Top, 0, 0, 30, 60, 12);
       },
       [] { return 6000 * Thickness(20) - 1800 * (Thickness(20) - Floor(12)); },
       2 * 6000 + 320 * t - 60 * (t - Floor(12))},
      {"a round pocket from below", [](Design& d) {
         d.Rect(Top, 0, 0, 100, 60, 20);
         d.Circle(Bottom, 50, 30, 10, 6);
       },
       [] { return 6000 * Thickness(20) - DiscArea(10) * (Thickness(20) - Floor(6)); }, 0.0},
  };
  for (const TCase& c : cases) ExpectMachinedAsDrawn(c.Draw, c.Name, c.Volume, 2e-5, c.Area);
  // Seeded variations: rectangles through, to a floor and over the edge, several in one block.
  std::mt19937 random(17110);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 6; ++k) {
    struct TCut {
      double X0, Y0, X1, Y1, H;
    };
    std::vector<TCut> cuts;
    for (int j = 0; j < 3; ++j) {
      const double x0 = 5 + 32 * j + pick(0, 4), x1 = x0 + pick(8, 22);
      const bool edge = (k + j) % 3 == 0;
      const double y0 = edge ? 0.0 : pick(5, 20), y1 = y0 + pick(8, 30);
      const double h = (k + j) % 2 == 0 ? 0.0 : pick(4, 16);
      cuts.push_back({x0, y0, x1, y1, h});
    }
    const auto volume = [&] {
      const double thick = Thickness(20);
      double removed = 0.0;
      for (const TCut& c : cuts) removed += (c.X1 - c.X0) * (c.Y1 - c.Y0) * (c.H == 0.0 ? thick : thick - Floor(c.H));
      return 6000 * thick - removed;
    };
    std::ostringstream name;
    name << "variation " << k;
    ExpectMachinedAsDrawn(
        [&](Design& d) {
          d.Rect(Top, 0, 0, 100, 60, 20);
          for (const TCut& c : cuts) d.Rect(Top, c.X0, c.Y0, c.X1, c.Y1, c.H);
        },
        name.str(), volume, 2e-5);
  }
}

// ------------------------------------------------------------------------------ stepped blocks

// An L-shaped block with a stepped pocket whose two floors share an edge, beside a counterbore,
// a boss and a round pocket.
void SteppedLBlock(Design& d, double split, double bossX) {
  d.Polygon(Top, {{0, 0}, {255, 0}, {255, 14}, {150, 14}, {150, 30}, {0, 30}}, 5);
  d.Rect(Top, 85.5, 9, split, 27.5, 2.5);
  d.Rect(Top, split, 9, 113.5, 27.5, 2);
  d.Circle(Top, 30, 15, 6, 3.5);
  d.Circle(Top, 30, 15, 3, 0);
  d.Circle(Top, bossX, 7, 3, 7);
  d.Circle(Top, 60, 20, 4, 3);
}

double SteppedLVolume(double split, double bossX) {
  (void)bossX;
  const double t = Thickness(5);
  const double area = 255 * 14 + 150 * 16;
  return area * t - (split - 85.5) * 18.5 * (t - Floor(2.5)) - (113.5 - split) * 18.5 * (t - Floor(2)) -
         DiscArea(6) * (t - Floor(3.5)) - DiscArea(3) * Floor(3.5) - DiscArea(4) * (t - Floor(3)) +
         DiscArea(3) * (Floor(7) - t);
}

// The second pocket's walls that run on in line with the first pocket's are not yet cut where
// they lie: the pass that would leave them out fails, and the pocket is cut from a perturbed
// solid, its walls a few hundredths out. Closed, and within a tenth of a percent.
TEST_F(DrawnDesigns, SteppedPocketsSharingAnEdgeCloseTheSolid) {
  ExpectMachinedAsDrawn([](Design& d) { SteppedLBlock(d, 107, 200); }, "as drawn", [] { return SteppedLVolume(107, 200); },
                        1e-3);
  std::mt19937 random(17111);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 6; ++k) {
    const double split = pick(95, 108), boss = pick(170, 240);
    std::ostringstream name;
    name << "variation " << k << " split " << split << " boss " << boss;
    ExpectMachinedAsDrawn([&](Design& d) { SteppedLBlock(d, split, boss); }, name.str(),
                          [&] { return SteppedLVolume(split, boss); },
                          1e-3);
  }
}

// A stepped block 220 x 50 x 10 with two counterbores, an L pocket, a row of blind holes on one
// line beside it, a through circle and a through rectangle.
void RowBesidePocket(Design& d, double rowY, double pitch) {
  d.Rect(Top, 0, 0, 220, 50, 10);
  d.Rect(Top, 0, 0, 25, 50, 6);
  d.Circle(Top, 40, 12, 5, 7);
  d.Circle(Top, 40, 12, 2.5, 0);
  d.Circle(Top, 40, 38, 5, 7);
  d.Circle(Top, 40, 38, 2.5, 0);
  d.Polygon(Top, {{60, 8}, {110, 8}, {110, 20}, {75, 20}, {75, 42}, {60, 42}}, 5);
  for (int k = 0; k < 6; ++k) d.Circle(Top, 120 + pitch * k, rowY, 2, 4);
  d.Circle(Top, 190, 25, 6, 0);
  d.Rect(Top, 200, 10, 212, 40, 0);
}

double RowBesidePocketVolume(double pitch) {
  (void)pitch;
  const double t = Thickness(10);
  return 220 * 50 * t - 25 * 50 * (t - Floor(6)) - 2 * (DiscArea(5) * (t - Floor(7)) + DiscArea(2.5) * Floor(7)) -
         (50 * 12 + 15 * 22) * (t - Floor(5)) - 6 * DiscArea(2) * (t - Floor(4)) - DiscArea(6) * t - 12 * 30 * t;
}

TEST_F(DrawnDesigns, RowsOfBlindHolesBesideAPocketLeaveNoCrack) {
  ExpectMachinedAsDrawn([](Design& d) { RowBesidePocket(d, 14, 11); }, "as drawn", [] { return RowBesidePocketVolume(11); },
                        2e-4);
  std::mt19937 random(17112);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 6; ++k) {
    const double y = pick(5, 45), pitch = pick(8.5, 11.5);
    std::ostringstream name;
    name << "variation " << k << " row at " << y << " pitch " << pitch;
    ExpectMachinedAsDrawn([&](Design& d) { RowBesidePocket(d, y, pitch); }, name.str(),
                          [&] { return RowBesidePocketVolume(pitch); },
                          2e-4);
  }
}

// ------------------------------------------------------------------------------ one model

// The facts of the customers' designs (crossing pockets cut as pockets, stepped pockets whose
// first pass is refused and perturbed, plate cuts) are the same to the last bit on every build,
// also when two threads build them at once.
TEST_F(DrawnDesigns, TheFactsAreTheSameOnAnyThread) {
  struct TFacts {
    double Volume = 0.0, Area = 0.0;
    bool operator==(const TFacts& o) const { return Volume == o.Volume && Area == o.Area; }
  };
  const std::vector<std::function<void(Design&)>> designs = {
      [](Design& d) { DrawCrossing(d, TCrossing{10, 90, 25, 35, 45, 55, 5, 55, 8, 14}); },
      [](Design& d) { SteppedLBlock(d, 107, 200); },
      [](Design& d) { RowBesidePocket(d, 14, 11); },
  };
  auto factsOf = [](const std::function<void(Design&)>& draw) {
    Design d;
    draw(d);
    TFacts f;
    std::unique_ptr<CMachinedPartSolid> solid = BuildMachinedPartSolid(d.collection, 0);
    if (solid == nullptr) return f;
    f.Volume = solid->GetVolume();
    f.Area = solid->GetSurfaceArea();
    return f;
  };
  for (std::size_t k = 0; k < designs.size(); ++k) {
    SCOPED_TRACE(k);
    const TFacts here = factsOf(designs[k]);
    EXPECT_GT(here.Volume, 0.0);
    TFacts first, second;
    std::thread a([&] { first = factsOf(designs[k]); });
    std::thread b([&] { second = factsOf(designs[k]); });
    a.join();
    b.join();
    EXPECT_TRUE(first == here);
    EXPECT_TRUE(second == here);
  }
}

// ------------------------------------------------------------------------------ plates

// A laser plate: its outline, and cuts through it drawn as polygons or circles.
struct TPlate {
  std::vector<T2DPoint> Outline;
  double Thickness = 1.0;
  std::vector<std::vector<T2DPoint>> Cuts;
  struct TRound {
    double X, Y, R;
  };
  std::vector<TRound> Circles;
};

// A slot from (x0, y0) to (x1, y1) with rounded ends of the half-width w, drawn as straights.
std::vector<T2DPoint> Slot(double x0, double y0, double x1, double y1, double w) {
  const double a = std::atan2(y1 - y0, x1 - x0);
  std::vector<T2DPoint> p;
  constexpr int kArc = 8;
  for (int k = 0; k <= kArc; ++k) {
    const double t = a - kPi / 2 + kPi * k / kArc;
    p.push_back({x1 + w * std::cos(t), y1 + w * std::sin(t)});
  }
  for (int k = 0; k <= kArc; ++k) {
    const double t = a + kPi / 2 + kPi * k / kArc;
    p.push_back({x0 + w * std::cos(t), y0 + w * std::sin(t)});
  }
  return p;
}

void DrawPlate(bent_design::BentDesign& d, const TPlate& plate) {
  d.Outline(plate.Outline, plate.Thickness);
  for (const auto& cut : plate.Cuts) d.Outline(cut, 0.0)->SetHeight(1, 0.0);
  for (const TPlate::TRound& c : plate.Circles) {
    CCircle* hole = d.Top().AddCircleForMachine(bent_design::kLaser, true, c.X, c.Y, c.R);
    hole->MachineType = bent_design::kLaser;
    hole->SetHeight(1, 0.0);
  }
}

// shapely's area of the plate as drawn.
double DrawnArea(const TPlate& plate, const std::string& name) {
  const std::string path = Scratch("plate-" + name + ".txt");
  {
    std::ofstream out(path);
    out.precision(12);
    auto line = [&](char kind, const std::vector<T2DPoint>& points) {
      out << kind;
      for (const T2DPoint& p : points) out << ' ' << p.x << ' ' << p.y;
      out << '\n';
    };
    line('O', plate.Outline);
    for (const auto& cut : plate.Cuts) line('P', cut);
    for (const TPlate::TRound& c : plate.Circles) out << "C " << c.X << ' ' << c.Y << ' ' << c.R << '\n';
  }
  std::string answer;
  EXPECT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/part3d/plate_area_check.py", path, answer), 0)
      << answer;
  return std::atof(answer.c_str());
}

// The plate's preview solid (the sheet's flat piece) and the facts' solid: sound, nothing left
// out, and each as thick as it stands times the drawn area (round cuts are polygons of about one
// unit of arc, a few hundredths of a percent of these plates).
void ExpectPlateAsDrawn(const TPlate& plate, const std::string& name) {
  SCOPED_TRACE(name);
  const double area = DrawnArea(plate, "area");
  ASSERT_GT(area, 0.0);
  auto height = [](C3DPrimitive& solid) {
    T3DCoordDef lo, hi;
    solid.UpdateBounds();
    solid.GetBounds(lo, hi);
    return static_cast<double>(hi.z) - lo.z;
  };
  {
    bent_design::BentDesign d;
    DrawPlate(d, plate);
    CMachine3DPrimitive shown;
    ASSERT_TRUE(BuildFlatPart3D(shown, d.collection, DBL_MAX));
    EXPECT_EQ(shown.DroppedOutlines, 0);
    EXPECT_EQ(shown.GaveUpOperations, 0);
    const double t = height(shown);
    EXPECT_NEAR(t, plate.Thickness, 1e-4);
    ExpectSound(shown, "preview", area * t, 1e-3);
  }
  {
    bent_design::BentDesign d;
    DrawPlate(d, plate);
    std::vector<CDrawingPrim*> none;
    bool failed = false;
    std::unique_ptr<CBentPartSolid> sheet = BuildBentPartSolid(d.collection, none, failed);
    ASSERT_NE(sheet, nullptr);
    sheet->ApplyPendingTransformations();
    ASSERT_EQ(sheet->Solids().GetCount(), 1);
    C3DPrimitive& piece = *sheet->Solids()[0];
    ExpectSound(piece, "sheet piece", area * height(piece), 1e-3);
  }
  {
    bent_design::BentDesign d;
    DrawPlate(d, plate);
    std::unique_ptr<CMachinedPartSolid> facts = BuildMachinedPartSolid(d.collection, -1);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->Build().GaveUp, 0);
    EXPECT_EQ(facts->Build().Dropped, 0);
    ExpectSound(facts->Solid(), "facts", area * height(facts->Solid()), 1e-3);
  }
}

TEST_F(DrawnDesigns, PlateCutsOverEachOtherOrOverTheEdgeAreCutAsDrawn) {
  {
    TPlate keyhole;
    keyhole.Outline = {{0, 0}, {60, 0}, {60, 45}, {0, 45}};
    keyhole.Circles.push_back({21.5, 21.5, 4.75});
    keyhole.Cuts.push_back(Slot(21.5, 23.875, 21.5, 35.75, 2.1375));
    ExpectPlateAsDrawn(keyhole, "keyhole");
  }
  {
    TPlate notch;
    notch.Outline = {{0, 0}, {345, 0}, {345, 85}, {0, 85}};
    notch.Thickness = 20;
    notch.Circles.push_back({98.5, 0, 9.75});
    ExpectPlateAsDrawn(notch, "notch over the edge");
  }
  {
    // At the preview's scale (the design made 300 wide), where the notch's circle meets the edge
    // its corner and the crossing land 0.0006 apart: one point of the outline, or the top face
    // fans overlapping triangles from the pair.
    const double s = 300.0 / 95.0;
    TPlate edges;
    edges.Outline = {{0, 0}, {95 * s, 0}, {95 * s, 60 * s}, {0, 60 * s}};
    edges.Thickness = 5 * s;
    for (const auto& [x, y, r] : {std::tuple{20.81603596, 37.07205663, 11.75}, {35.71969262, 1.97101165, 11.25},
                                  {66.40755022, 39.63172788, 10.5}, {94.78109554, 58.53308518, 10.0}})
      edges.Circles.push_back({x * s, y * s, r * s});
    ExpectPlateAsDrawn(edges, "notches over an edge and a corner, at the preview's scale");
  }
  // Seeded variations: keyholes at any angle, circles and slots over each edge, two slots
  // crossing, holes apart from them all.
  std::mt19937 random(17113);
  auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int k = 0; k < 8; ++k) {
    TPlate p;
    const double w = 150, h = 90;
    p.Outline = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    p.Thickness = pick(0.8, 4);
    const double cx = pick(20, 50), cy = pick(25, 65), r = pick(3, 6), a = pick(0, 2 * kPi);
    p.Circles.push_back({cx, cy, r});
    const double reach = pick(8, 15), half = r * pick(0.3, 0.6);
    p.Cuts.push_back(Slot(cx + 0.5 * r * std::cos(a), cy + 0.5 * r * std::sin(a), cx + reach * std::cos(a),
                          cy + reach * std::sin(a), half));
    // Over an edge: the bottom, the top, the right or the left in turn.
    const double along = pick(70, 120), over = pick(4, 9);
    switch (k % 4) {
      case 0: p.Circles.push_back({along, pick(-3, 3), over}); break;
      case 1: p.Circles.push_back({along, h + pick(-3, 3), over}); break;
      case 2: p.Cuts.push_back(Slot(w - pick(3, 8), pick(20, 70), w + 5, pick(20, 70), pick(2, 4))); break;
      default: p.Circles.push_back({pick(-3, 3), pick(75, 85), over}); break;
    }
    // Two slots crossing, and a hole apart.
    const double sx = pick(90, 110), sy = pick(30, 50);
    p.Cuts.push_back(Slot(sx - 12, sy, sx + 12, sy, pick(1.5, 3)));
    p.Cuts.push_back(Slot(sx + pick(-6, 6), sy - 10, sx + pick(-6, 6), sy + 10, pick(1.5, 3)));
    p.Circles.push_back({pick(125, 140), pick(60, 80), pick(2, 4)});
    std::ostringstream name;
    name << "variation " << k;
    ExpectPlateAsDrawn(p, name.str());
  }
}

}  // namespace
