// The polyhedral solid: box, grid volume and centre, areas, the vertical-ray inside test, the
// moves that must let the caches go, slivers and the faces over material.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "checker_report.h"
#include "geometry/solid.h"
#include "geometry/spatial_index.h"
#include "solid_shapes.h"

namespace {

using namespace solid_shapes;

TEST(Solid, UnitCubeMeasures) {
  auto cube = Box(0, 0, 0, 1, 1, 1);
  const C3DPrimitive::TGrid grid = cube->GetSampleGrid();
  // The longest side gets 60 cells. All three sides of this cube are equally long, so each axis
  // gets 60, with a step of 1/60.
  EXPECT_EQ(grid.N[0], 60);
  EXPECT_EQ(grid.N[1], 60);
  EXPECT_EQ(grid.N[2], 60);
  EXPECT_NEAR(cube->GetVolume(), 1.0, 1e-6);
  const T3DCoordDef c = cube->GetCenterOfMass();
  EXPECT_NEAR(c.x, 0.5, 1e-5);
  EXPECT_NEAR(c.y, 0.5, 1e-5);
  EXPECT_NEAR(c.z, 0.5, 1e-5);
  EXPECT_NEAR(cube->GetSurfaceArea(), 6.0, 1e-5);
  T3DCoordDef lo, hi;
  cube->GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, 0.0f);
  EXPECT_FLOAT_EQ(hi.z, 1.0f);
}

TEST(Solid, GridHasAtLeastTenCellsAlongEveryAxis) {
  auto bar = Box(0, 0, 0, 60, 1, 1);
  const C3DPrimitive::TGrid grid = bar->GetSampleGrid();
  EXPECT_EQ(grid.N[0], 60);
  // The long side sets a step of 60 / 60 = 1, which would leave a single cell across each short
  // side. The lower limit raises that to ten, so the step there becomes 1 / 10 and differs from
  // the step along x.
  EXPECT_EQ(grid.N[1], 10);
  EXPECT_EQ(grid.N[2], 10);
  EXPECT_DOUBLE_EQ(grid.Step[0], 1.0);
  EXPECT_DOUBLE_EQ(grid.Step[1], 0.1);
  EXPECT_DOUBLE_EQ(grid.Step[2], 0.1);
  EXPECT_NEAR(bar->GetVolume(), 60.0, 1e-4);

  // Flat along z: ten layers of no height, no volume.
  C3DPrimitive flat;
  // The same square twice, wound in opposite directions, so that one face looks down and the other
  // up: a closed solid of zero height.
  flat.Faces.Add(FaceThrough({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}).release());
  flat.Faces.Add(FaceThrough({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}).release());
  const C3DPrimitive::TGrid flatGrid = flat.GetSampleGrid();
  EXPECT_EQ(flatGrid.N[2], 10);
  EXPECT_EQ(flatGrid.Step[2], 0.0);
  EXPECT_EQ(flat.GetVolume(), 0.0);
}

TEST(Solid, EmptySolid) {
  C3DPrimitive empty;
  T3DCoordDef lo, hi;
  empty.GetBounds(lo, hi);
  // An empty solid reports FLT_MAX in the lower corner as well as the upper, so hi - lo gives 0
  // and does not reveal that there is nothing there. Compare with FLT_MAX before using such
  // bounds.
  for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) EXPECT_EQ(v, FLT_MAX);
  EXPECT_EQ(empty.GetVolume(), 0.0);
  const T3DCoordDef c = empty.GetCenterOfMass();
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(c.z, 0.0f);
  EXPECT_EQ(empty.CachedVolume, DBL_MAX);  // nothing measured is kept
  bool onSurface = true;
  EXPECT_FALSE(empty.ContainsPoint({0, 0, 0}, onSurface, true, true));
  EXPECT_EQ(empty.GetSurfaceArea(), 0.0);
  EXPECT_EQ(empty.GetDrapedArea(), 0.0);
}

// A cube whose top and bottom are each two triangles meeting on the diagonal x = y.
std::unique_ptr<C3DPrimitive> CubeWithSplitLids() {
  // Both lids are cut on the same diagonal, so a vertical through a point with x = y meets two
  // triangles at one height, in the top and again in the bottom. The pair has to count as a single
  // crossing, or the inside test would come out wrong there. The bottom triangles run clockwise
  // seen from above so that they face down.
  auto solid = std::make_unique<C3DPrimitive>();
  solid->Faces.Add(FaceThrough({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}).release());
  solid->Faces.Add(FaceThrough({{0, 0, 1}, {1, 1, 1}, {0, 1, 1}}).release());
  solid->Faces.Add(FaceThrough({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}).release());
  solid->Faces.Add(FaceThrough({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}).release());
  solid->Faces.Add(FaceThrough({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}).release());
  solid->Faces.Add(FaceThrough({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}).release());
  solid->Faces.Add(FaceThrough({{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}).release());
  solid->Faces.Add(FaceThrough({{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}).release());
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

TEST(Solid, InsideTestByVerticalRays) {
  auto cube = Box(0, 0, 0, 1, 1, 1);
  auto lids = CubeWithSplitLids();
  struct TCase {
    const char* Name;
    C3DPrimitive* Solid;
    T3DCoordDef P;
    bool SurfaceInside;
    bool Inside;
    bool OnSurface;
  };
  // The pairs on the top and bottom differ only in SurfaceInside: the answer follows that flag
  // while onSurface stays true. The points 0.005 off a face ask with the flag set, so a surface
  // tolerance that reached them would turn the answer to inside and be noticed.
  const TCase cases[] = {
      {"centre", cube.get(), {0.5f, 0.5f, 0.5f}, false, true, false},
      {"beside", cube.get(), {1.5f, 0.5f, 0.5f}, true, false, false},
      {"above", cube.get(), {0.5f, 0.5f, 1.5f}, true, false, false},
      {"on top, surface inside", cube.get(), {0.5f, 0.5f, 1.0f}, true, true, true},
      {"on top, surface outside", cube.get(), {0.5f, 0.5f, 1.0f}, false, false, true},
      {"on bottom, surface inside", cube.get(), {0.5f, 0.5f, 0.0f}, true, true, true},
      {"on bottom, surface outside", cube.get(), {0.5f, 0.5f, 0.0f}, false, false, true},
      {"0.005 above the top", cube.get(), {0.5f, 0.5f, 1.005f}, true, false, false},
      {"0.005 beside a side", cube.get(), {1.005f, 0.5f, 0.5f}, true, false, false},
      {"under the lids' shared edge", lids.get(), {0.5f, 0.5f, 0.5f}, false, true, false},
      {"beside the lids' shared edge", lids.get(), {0.25f, 0.75f, 0.5f}, false, true, false},
      {"under the lids' shared corner", lids.get(), {0.999f, 0.999f, 0.5f}, false, true, false},
      {"above the lids' shared edge", lids.get(), {0.3f, 0.3f, 1.5f}, false, false, false},
  };
  for (const TCase& c : cases) {
    for (bool plain : {false, true}) {
      // The plain scan is in force on this thread for as long as the object lives, so it is held
      // until the end of the pass. The null pointer of the first pass leaves the index in use.
      std::unique_ptr<CPlainScans> scans = plain ? std::make_unique<CPlainScans>() : nullptr;
      bool onSurface = false;
      EXPECT_EQ(c.Solid->ContainsPoint(c.P, onSurface, c.SurfaceInside, true), c.Inside) << c.Name << (plain ? " (plain)" : "");
      EXPECT_EQ(onSurface, c.OnSurface) << c.Name;
    }
  }
}

// Many stacked boxes in one solid: a vertical meets far more faces than a fixed table would hold.
TEST(Solid, InsideTestThroughMoreThanTwoHundredFaces) {
  C3DPrimitive stack;
  // Box i fills z from 2i to 2i + 1 with a gap of 1 above it, so a vertical through the stack
  // meets 150 * 2 = 300 level faces.
  for (int i = 0; i < 150; ++i) AddPrism(stack, Rectangle(0, 0, 1, 1), 2.0 * i, 2.0 * i + 1.0);
  stack.CacheFaceBounds();
  stack.UpdateBounds();
  bool onSurface = false;
  // 298.5 lies in the last box (298 to 299) and 297.5 in the gap under it. The point at 0.5 is in
  // the lowest box, so the queries cover both ends of the stack.
  EXPECT_TRUE(stack.ContainsPoint({0.5f, 0.5f, 298.5f}, onSurface, false, true));
  EXPECT_FALSE(stack.ContainsPoint({0.5f, 0.5f, 297.5f}, onSurface, false, true));
  EXPECT_TRUE(stack.ContainsPoint({0.5f, 0.5f, 0.5f}, onSurface, false, true));
  EXPECT_GE(stack.Crossings.size(), 1u);
  // The stack is 299 high, so 60 layers are about 5 apart, more than a box and its gap together.
  // Hence the wide allowance of 3 percent.
  EXPECT_NEAR(stack.GetVolume(), 150.0, 150.0 * 0.03);
}

TEST(Solid, IndexedInsideTestsAnswerAsThePlainScan) {
  auto cylinder = FacetedCylinder(0, 0, 5, -2, 3, 150, 0.1);
  auto tiled = TiledBox(-1, -2, -3, 4, 5, 6, 6);
  std::mt19937 random(1191);
  // The range reaches past both solids on every side, so the points fall inside and outside. The
  // cylinder fills about 390 of the 14^3 = 2744 units of volume and the box 315, which makes some
  // 50 insides expected in 400 points.
  std::uniform_real_distribution<float> coordinate(-7.0f, 7.0f);
  for (C3DPrimitive* solid : {cylinder.get(), tiled.get()}) {
    int insides = 0;
    for (int i = 0; i < 400; ++i) {
      const T3DCoordDef p{coordinate(random), coordinate(random), coordinate(random)};
      bool s1 = false, s2 = false;
      const bool indexed = solid->ContainsPoint(p, s1, true, true);
      bool plain;
      {
        // The inner block ends the plain scan before the next point, whose first query must go
        // through the index again.
        CPlainScans scans;
        plain = solid->ContainsPoint(p, s2, true, true);
      }
      EXPECT_EQ(indexed, plain) << p.x << ' ' << p.y << ' ' << p.z;
      insides += indexed;
    }
    EXPECT_GT(insides, 20);
  }
  // On grid points the ray runs along shared edges and through shared corners of the tiles.
  for (float x = -0.5f; x < 4.0f; x += 5.0f / 6.0f) {
    // y starts on the first seam between tiles, -2 + 7/6, and advances by one tile, so the ray
    // meets edges that two tiles share in the top and bottom.
    for (float y = -2.0f + 7.0f / 6.0f; y < 5.0f; y += 7.0f / 6.0f) {
      bool onSurface = false;
      EXPECT_TRUE(tiled->ContainsPoint({x, y, 1.0f}, onSurface, false, true)) << x << ' ' << y;
    }
  }
}

TEST(Solid, MovesScalesAndGrowthLetTheCachesGo) {
  auto box = Box(0, 0, 0, 1, 1, 1);
  // Asking for the volume and centre before each change fills the caches. Without that, a change
  // that failed to drop them would go unnoticed.
  EXPECT_NEAR(box->GetVolume(), 1.0, 1e-6);
  EXPECT_NEAR(box->GetCenterOfMass().x, 0.5, 1e-5);

  box->ScaleAbout(2, 2, 2, 0, 0, 0);
  EXPECT_NEAR(box->GetVolume(), 8.0, 1e-5);
  EXPECT_NEAR(box->GetCenterOfMass().x, 1.0, 1e-5);

  box->Translate(10, 0, -1);
  T3DCoordDef lo, hi;
  box->GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, 10.0f);
  EXPECT_FLOAT_EQ(hi.z, 1.0f);
  const T3DCoordDef c = box->GetCenterOfMass();
  EXPECT_NEAR(c.x, 11.0, 1e-4);
  EXPECT_NEAR(c.z, 0.0, 1e-4);
  bool onSurface = false;
  EXPECT_TRUE(box->ContainsPoint({11.0f, 1.0f, 0.0f}, onSurface, false, true));
  // This was the centre of the box before the move, so stale face bounds or a stale index would
  // still call it inside.
  EXPECT_FALSE(box->ContainsPoint({1.0f, 1.0f, 1.0f}, onSurface, false, true));

  // Grown by 2 along x only, about the centre of the box: 4 x 2 x 2.
  box->Grow(2.0f, true, false, false);
  box->GetBounds(lo, hi);
  // The growth is the total along the axis, half of it at each end: 10 to 12 becomes 9 to 13, and
  // the centre stays at 11.
  EXPECT_FLOAT_EQ(lo.x, 9.0f);
  EXPECT_FLOAT_EQ(hi.x, 13.0f);
  EXPECT_NEAR(box->GetVolume(), 16.0, 1e-4);
  EXPECT_NEAR(box->GetCenterOfMass().x, 11.0, 1e-4);
}

TEST(Solid, SliversAndFacesOverMaterial) {
  auto cube = Box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(cube->RemoveSliverFaces(), 0);
  EXPECT_EQ(cube->Faces.GetCount(), 6);
  auto speck = Box(0, 0, 0, 0.005, 0.005, 0.005);
  EXPECT_EQ(speck->RemoveSliverFaces(), 6);
  EXPECT_EQ(speck->Faces.GetCount(), 0);

  auto box = Box(0, 0, 0, 3, 2, 1);
  const std::unique_ptr<TListT<CPolygon>> draped = box->GetDrapedFaces();
  ASSERT_EQ(draped->GetCount(), 1);
  // The list only refers to faces that the box still owns. It must not delete them, and it is of
  // use only while the box keeps them.
  EXPECT_FALSE(draped->OwnsItems);
  T3DCoordDef lo, hi;
  draped->GetItem(0)->Get3DBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.z, 1.0f);
  EXPECT_FLOAT_EQ(hi.z, 1.0f);
  EXPECT_NEAR(box->GetDrapedArea(), 6.0, 1e-5);
  // Inside out, every face's outer side looks into the box: all but the bottom lie over material.
  box->FlipFaces();
  const std::unique_ptr<TListT<CPolygon>> flipped = box->GetDrapedFaces();
  EXPECT_EQ(flipped->GetCount(), 5);
  for (CPolygon* face : *flipped) {
    face->Get3DBounds(lo, hi);
    // Only the bottom face has its highest point at z = 0, so this shows that it is the one left
    // out.
    EXPECT_GT(hi.z, 0.0f);
  }
}

// ------------------------------------------------------------------ against the exact measures

TEST(SolidAgainstExactMeasures, GridVolumeAndCentreWithinOnePercent) {
  std::map<std::string, std::unique_ptr<C3DPrimitive>> solids;
  solids["box"] = Box(-1, 2, 0.5, 3, 4.5, 7);
  solids["tiled box"] = TiledBox(0, 0, 0, 10, 3, 2, 4);
  solids["cylinder"] = FacetedCylinder(1, 2, 4, -1, 5, 96);
  // Thin on purpose: the width of 20 gives a step of 1/3, which would put fewer than two layers in
  // the height of 0.5. The lower limit of ten makes them 0.05 high.
  solids["flat cylinder"] = FacetedCylinder(0, 0, 10, 0, 0.5, 240, 0.3);
  {
    auto ell = std::make_unique<C3DPrimitive>();
    AddPrism(*ell, {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, 0, 3);
    solids["ell prism"] = std::move(ell);
    auto hexagon = std::make_unique<C3DPrimitive>();
    AddPrism(*hexagon, RegularPolygon(3, -2, 2.5, 6, 0.2), -4, 1);
    solids["hexagonal prism"] = std::move(hexagon);
    auto turned = Box(0, 0, 0, 2, 3, 4);
    // Turned about a slanted axis: no face is level any more.
    TTransformMatrix::RotateAboutAxis(turned->PendingTransform, 0.7, 1, 2, 3);
    // The rotation is first gathered in PendingTransform and reaches the faces here. The bounds
    // are taken again afterwards, from the turned faces.
    turned->ApplyTransform();
    turned->RefreshFaceBounds();
    turned->UpdateBounds();
    solids["turned box"] = std::move(turned);
  }
  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-solids-" + std::to_string(::getpid()) + ".txt";
  std::map<std::string, std::pair<double, T3DCoordDef>> ours;
  {
    // The block closes the stream, so the file is completely written before the checker reads it.
    // Ten digits are more than the nine a float needs to be read back unchanged.
    std::ofstream out(in);
    out.precision(10);
    for (auto& [name, solid] : solids) {
      // The ell and the hexagonal prism come straight from AddPrism, which caches no bounds, so it
      // is done here for every solid before measuring.
      solid->CacheFaceBounds();
      ours[name] = {solid->GetVolume(), solid->GetCenterOfMass()};
      out << "S " << name << '\n';
      for (CPolygon* face : solid->Faces) {
        out << "F " << face->PointCount;
        for (std::int32_t i = 0; i < face->PointCount; ++i) {
          const T3DCoordDef p = face->GetPoint3D(i);
          out << ' ' << p.x << ' ' << p.y << ' ' << p.z;
        }
        out << '\n';
      }
    }
  }
  const std::string report = RunChecker("solid_measures_check.py", in);
  // Both files go before the first assertion, so a failing test leaves nothing behind. The report
  // is already held in memory.
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  std::istringstream lines(report);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    const std::size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << report;
    const std::string name = line.substr(0, bar);
    std::istringstream values(line.substr(bar + 1));
    double volume, cx, cy, cz, size;
    values >> volume >> cx >> cy >> cz >> size;
    // Checked first because ours[name] would quietly add a zero entry for an unknown name.
    ASSERT_TRUE(ours.count(name)) << name;
    const auto& [v, c] = ours[name];
    EXPECT_NEAR(v, volume, 0.01 * volume) << name;
    // The centre's error is measured against the solid's size, not against the coordinate: the
    // flat cylinder's centre has x = 0, and one percent of that would allow no error at all.
    EXPECT_NEAR(c.x, cx, 0.01 * size) << name;
    EXPECT_NEAR(c.y, cy, 0.01 * size) << name;
    EXPECT_NEAR(c.z, cz, 0.01 * size) << name;
    ++checked;
  }
  // The loop checks only the lines it is given, so an empty or shortened report would pass without
  // this count.
  EXPECT_EQ(checked, static_cast<int>(solids.size())) << report;
}

}  // namespace
