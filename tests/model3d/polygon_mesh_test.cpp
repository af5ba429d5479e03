// The walls of an extruded outline and of a swept edge profile, the cone over a drilled hole's
// floor, and the faces handed over to a solid.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "drawing/circular.h"
#include "geometry/solid.h"
#include "model3d/polygon_mesh.h"

namespace {

CPolygon Outline(const std::vector<T2DCoordDef>& points, double z) {
  CPolygon outline;
  outline.SetPointCount(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), outline.Points.begin());
  outline.UpdateProperties();
  TTransformMatrix::Translate(outline.Placement, 0, 0, z);
  return outline;
}

CPolygon Square(double z = 0.0) { return Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, z); }

struct Box3 {
  T3DCoordDef Lo, Hi;
};

Box3 WorldBox(CPolygon& face) {
  Box3 b;
  face.RefreshBounds();
  face.Get3DBounds(b.Lo, b.Hi);
  return b;
}

// The face's normal points away from the square's middle (5, 5).
void ExpectFacingOut(CPolygon& face) {
  face.UpdateNormal();
  const Box3 b = WorldBox(face);
  const double mx = (b.Lo.x + b.Hi.x) / 2 - 5, my = (b.Lo.y + b.Hi.y) / 2 - 5;
  EXPECT_GT(face.Normal[0] * mx + face.Normal[1] * my, 0.0);
  EXPECT_NEAR(face.Normal[2], 0.0, 1e-6);
}

TEST(PolygonMesh, WallsOfASquare) {
  for (float h : {3.0f, -3.0f}) {
    SCOPED_TRACE(h);
    CPolygonMesh3D mesh;
    ASSERT_TRUE(mesh.ExtrudeWalls(Square(), h, true));
    EXPECT_TRUE(mesh.Orientation);
    ASSERT_EQ(mesh.Faces.GetCount(), 4);
    for (CPolygon* face : mesh.Faces) {
      // A 10 x 3 rectangle in its own plane, between 0 and h.
      T2DCoordDef lo, hi;
      face->GetBounds(lo, hi);
      EXPECT_NEAR(hi.x - lo.x, 10.0, 1e-4);
      EXPECT_NEAR(hi.y - lo.y, 3.0, 1e-4);
      EXPECT_NEAR(face->Area, 30.0, 1e-3);
      EXPECT_FALSE(face->Clockwise);
      const Box3 b = WorldBox(*face);
      EXPECT_NEAR(b.Lo.z, std::min(0.0f, h), 1e-5);
      EXPECT_NEAR(b.Hi.z, std::max(0.0f, h), 1e-5);
      ExpectFacingOut(*face);
    }
  }
  // Clockwise, the same square gives walls turning the same way: still facing out.
  CPolygon clockwise = Outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2.0);
  ASSERT_TRUE(clockwise.Clockwise);
  CPolygonMesh3D mesh;
  ASSERT_TRUE(mesh.ExtrudeWalls(clockwise, 3, false));
  for (CPolygon* face : mesh.Faces) {
    ExpectFacingOut(*face);
    EXPECT_NEAR(WorldBox(*face).Lo.z, 2.0, 1e-5);
  }
  // Nothing to build on.
  CPolygon empty;
  EXPECT_FALSE(mesh.ExtrudeWalls(empty, 3, true));
  EXPECT_FALSE(mesh.SweepProfile(Square(), empty, 0, 0, 0, 5, true, false));
  EXPECT_FALSE(mesh.SweepProfile(empty, Square(), 0, 0, 1, 5, true, false));
  EXPECT_EQ(mesh.Faces.GetCount(), 4);
}

// Per edge of the square: (lowest z, highest z, inset at the lower end, inset at the upper end)
// of each face, in order.
struct Band {
  double Z0, Z1, Inset0, Inset1;
};

TEST(PolygonMesh, SweptProfiles) {
  struct Case {
    const char* Name;
    std::vector<T2DCoordDef> Profile;  // x across (the largest x is the outline), y up
    std::uint16_t Start, End;
    float E;
    std::vector<Band> Bands;
  };
  const Case cases[] = {
      {"plain edge", {{1, 0}, {1, 5}, {-1, 5}, {-1, 0}}, 0, 1, 5, {{0, 5, 0, 0}}},
      {"chamfer of 1 at the top", {{1, 0}, {1, 4}, {0, 5}, {-1, 5}, {-1, 0}}, 0, 2, 5, {{0, 4, 0, 0}, {4, 5, 0, 1}}},
      {"walked from the top for a downward height", {{1, 0}, {1, 4}, {0, 5}, {-1, 5}, {-1, 0}}, 0, 2, -5,
       {{-1, 0, 0, 1}, {-5, -1, 0, 0}}},
      {"height beyond the curve closes back to the outline", {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}}, 0, 1, 5,
       {{0, 1, 0, 1}, {1, 1, 0, 1}, {1, 5, 0, 0}}},
      {"height within the curve stops the walk", {{1, 0}, {1, 4}, {0, 5}, {-1, 5}, {-1, 0}}, 0, 2, 3,
       {{0, 3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CPolygon profile = Outline(c.Profile, 0);
    CPolygonMesh3D mesh;
    ASSERT_TRUE(mesh.SweepProfile(Square(), profile, 0, c.Start, c.End, c.E, true, false));
    ASSERT_EQ(mesh.Faces.GetCount(), 4 * static_cast<int>(c.Bands.size()));
    // The faces of the first edge, the bottom edge y = 0 running along +x (inset means +y).
    for (std::size_t i = 0; i < c.Bands.size(); ++i) {
      SCOPED_TRACE(i);
      CPolygon& face = *mesh.Faces[static_cast<std::int32_t>(i)];
      const Band& band = c.Bands[i];
      const Box3 b = WorldBox(face);
      EXPECT_NEAR(b.Lo.z, band.Z0, 1e-4);
      EXPECT_NEAR(b.Hi.z, band.Z1, 1e-4);
      EXPECT_NEAR(b.Lo.y, std::min(band.Inset0, band.Inset1), 1e-4);
      EXPECT_NEAR(b.Hi.y, std::max(band.Inset0, band.Inset1), 1e-4);
      // The corners placed land on the outline inset by their step's inset.
      for (std::int32_t k = 0; k < face.PointCount && band.Z1 - band.Z0 > 1e-3; ++k) {
        const T3DCoordDef p = face.GetPoint3D(k);
        const double inset = std::fabs(p.z - band.Z0) < 1e-4 ? band.Inset0 : band.Inset1;
        if (std::fabs(p.x - 5) < 4) {
          EXPECT_NEAR(p.y, inset, 1e-4);
        }
      }
    }
  }
  // A curve that starts and ends at one point walks once round the profile: more steps than the
  // profile has points, and the list grows for them.
  CPolygon triangle = Outline({{1, 0}, {1, 2}, {0, 1}}, 0);
  CPolygonMesh3D mesh;
  ASSERT_TRUE(mesh.SweepProfile(Square(), triangle, 0, 0, 0, 6, true, false));
  EXPECT_EQ(mesh.Faces.GetCount() % 4, 0);
  EXPECT_GE(mesh.Faces.GetCount(), 4 * 3);
}

TEST(PolygonMesh, ConeClosesADrilledFloor) {
  CCircle hole(nullptr, -1);
  hole.PositionX = 5, hole.PositionY = 5, hole.Radius = 5;
  CPolygonMesh3D mesh;
  mesh.ConeMode = true;
  mesh.ConeCentre = &hole;
  const std::int32_t before = CurrentFaceGroup();
  ASSERT_TRUE(mesh.ExtrudeWalls(Square(-4), 4, true));
  const std::int32_t group = CurrentFaceGroup();
  EXPECT_GT(group, before);
  ASSERT_EQ(mesh.Faces.GetCount(), 8);  // wall, triangle, wall, triangle, ...
  T3DCoordDef apex{};
  for (int i = 1; i < 8; i += 2) {
    CPolygon& triangle = *mesh.Faces[i];
    EXPECT_EQ(triangle.PointCount, 3);
    EXPECT_TRUE(triangle.Clockwise);
    EXPECT_EQ(triangle.FaceId, group);
    // The two base corners on the floor edge, the apex over the centre.
    EXPECT_NEAR(triangle.GetPoint3D(0).z, -4.0, 1e-4);
    EXPECT_NEAR(triangle.GetPoint3D(1).z, -4.0, 1e-4);
    const T3DCoordDef p = triangle.GetPoint3D(2);
    EXPECT_NEAR(p.x, 5.0, 1e-3);
    EXPECT_NEAR(p.y, 5.0, 1e-3);
    if (i == 1) apex = p;
    EXPECT_NEAR(p.z, apex.z, 1e-3);
  }
  // A cone of 30 degrees under the floor's half width of 5.
  EXPECT_NEAR(std::fabs(apex.z + 4.0), 5.0 * std::tan(std::numbers::pi / 6), 1e-3);
}

TEST(PolygonMesh, FacesMoveToTheSolid) {
  auto make = [](int n) {
    std::vector<CPolygon*> faces;
    for (int i = 0; i < n; ++i) faces.push_back(new CPolygon);
    return faces;
  };
  struct Case {
    int Own, Added;
    bool MeshFirst;
  } cases[] = {{0, 3, false}, {2, 3, true}, {3, 2, false}, {2, 0, false}};
  for (const Case& c : cases) {
    C3DPrimitive solid;
    CPolygonMesh3D mesh;
    const std::vector<CPolygon*> own = make(c.Own), added = make(c.Added);
    for (CPolygon* f : own) solid.Faces.Add(f);
    for (CPolygon* f : added) mesh.Faces.Add(f);
    MovePolygonsToPrimitive(mesh, solid);
    EXPECT_EQ(mesh.Faces.GetCount(), 0);
    std::vector<CPolygon*> expected = c.MeshFirst ? added : own;
    const std::vector<CPolygon*>& rest = c.MeshFirst ? own : added;
    expected.insert(expected.end(), rest.begin(), rest.end());
    ASSERT_EQ(solid.Faces.GetCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(solid.Faces[static_cast<std::int32_t>(i)], expected[i]);
  }
}

TEST(PolygonMesh, FaceGroupsCountedAcrossThreads) {
  const std::int32_t before = CurrentFaceGroup();
  auto count = [] {
    for (int i = 0; i < 20000; ++i) NextFaceGroup();
  };
  std::thread a(count), b(count);
  a.join();
  b.join();
  EXPECT_EQ(CurrentFaceGroup(), before + 40000);
}

}  // namespace
