// Smooth-shading normals: which faces meeting at a shared point average their normals there (one
// surface tag, angle limits by the faces' areas), and which keep their own.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/solid.h"
#include "solid_shapes.h"

namespace {

using namespace solid_shapes;

int MarkedPoints(const CPolygon& face) {
  int n = 0;
  for (std::uint8_t mark : face.VertexHasNormal) n += mark != 0 ? 1 : 0;
  return n;
}

void Smooth(C3DPrimitive& solid) {
  std::unique_ptr<TSharePolygonsPoint3DList> points = solid.CollectSharedPoints();
  EXPECT_EQ(solid.SmoothVertexNormals(25.567, points.get()), points.get());
}

TEST(SmoothVertexNormals, CubeKeepsItsOwnNormals) {
  auto cube = Box(0, 0, 0, 1, 1, 1);
  std::unique_ptr<TSharePolygonsPoint3DList> points = cube->CollectSharedPoints();
  // Every corner of the first five faces is a shared point, each corner of the cube once.
  EXPECT_EQ(points->GetCount(), 8);
  for (TSharePolygonsPoint3DClass* p : *points) EXPECT_EQ(p->Uses.GetCount(), 3);
  cube->SmoothVertexNormals(25.567, points.get());
  for (CPolygon* face : cube->Faces) EXPECT_EQ(MarkedPoints(*face), 0);
}

TEST(SmoothVertexNormals, CylinderSidesAverageAtSeamsNotWithItsEnds) {
  C3DPrimitive cylinder;
  AddPrism(cylinder, RegularPolygon(0, 0, 10, 36), 0, 20);  // bottom, top, then 36 sides
  for (CPolygon* face : cylinder.Faces) face->FaceId = 7;
  cylinder.CacheFaceBounds();
  Smooth(cylinder);
  EXPECT_EQ(MarkedPoints(*cylinder.Faces[0]), 0);
  EXPECT_EQ(MarkedPoints(*cylinder.Faces[1]), 0);
  for (int i = 2; i < 38; ++i) {
    CPolygon& side = *cylinder.Faces[i];
    ASSERT_EQ(MarkedPoints(side), 4) << i;
    // Each corner's normal halves the 10 degrees to the neighbour on that side: 5 degrees off.
    for (int k = 0; k < 4; ++k) {
      const float* n = &side.VertexNormals[3 * k];
      const double dot = n[0] * side.Normal[0] + n[1] * side.Normal[1] + n[2] * side.Normal[2];
      EXPECT_NEAR(std::acos(std::min(1.0, dot)) * 180 / std::numbers::pi, 5.0, 1e-3);
      EXPECT_NEAR(n[2], 0.0, 1e-6);
    }
  }
}

// Two faces hinged on the edge x = 1 (y from 0 to 1), the second turned down by the angle and
// `width` long across the hinge; a big far face of its own tag makes both small when asked.
struct Hinge {
  const char* Name;
  double Degrees;
  double Width;
  int SecondTag;
  bool BigFarFace;
  bool Joined;
};

TEST(SmoothVertexNormals, AngleLimitsByTagAndArea) {
  const Hinge cases[] = {
      {"other surface tag at 5 degrees", 5, 1, 2, false, false},
      {"one tag at 5 degrees", 5, 1, 1, false, true},
      {"equal areas at 20 degrees", 20, 1, 1, false, true},
      {"nearly equal areas at 25 degrees", 25, 1.5, 1, false, true},
      {"one face 2.5 times the other at 20 degrees", 20, 2.5, 1, false, false},
      {"one face 2.5 times the other at 12 degrees", 12, 2.5, 1, false, true},
      {"both small at 30 degrees", 30, 1, 1, true, true},
      {"not small at 30 degrees", 30, 1, 1, false, false},
      {"both small at 40 degrees", 40, 1, 1, true, false},
  };
  for (const Hinge& c : cases) {
    SCOPED_TRACE(c.Name);
    C3DPrimitive solid;
    const double t = c.Degrees * std::numbers::pi / 180, dx = c.Width * std::cos(t), dz = -c.Width * std::sin(t);
    solid.Faces.Add(FaceThrough({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).release());
    solid.Faces.Add(FaceThrough({{1, 0, 0}, {1 + dx, 0, dz}, {1 + dx, 1, dz}, {1, 1, 0}}).release());
    solid.Faces[0]->FaceId = 1;
    solid.Faces[1]->FaceId = c.SecondTag;
    if (c.BigFarFace) {
      solid.Faces.Add(FaceThrough({{-50, -50, -60}, {50, -50, -60}, {50, 50, -60}, {-50, 50, -60}}).release());
      solid.Faces[2]->FaceId = 99;
    }
    solid.CacheFaceBounds();
    Smooth(solid);
    CPolygon& first = *solid.Faces[0];
    CPolygon& second = *solid.Faces[1];
    EXPECT_EQ(MarkedPoints(first), c.Joined ? 2 : 0);
    EXPECT_EQ(MarkedPoints(second), c.Joined ? 2 : 0);
    if (!c.Joined) continue;
    // The hinge's points (1 and 2 of the first face, 0 and 3 of the second) share the mean.
    const double half = t / 2;
    for (int k : {1, 2}) {
      EXPECT_NEAR(first.VertexNormals[3 * k + 0], std::sin(half), 1e-5);
      EXPECT_NEAR(first.VertexNormals[3 * k + 2], std::cos(half), 1e-5);
    }
    for (int k : {0, 3}) EXPECT_NEAR(second.VertexNormals[3 * k + 2], std::cos(half), 1e-5);
  }
}

TEST(SmoothVertexNormals, PointInsideALaterFaceLendsItsNormalOnly) {
  // The first face's corner (1, 0.5, 0) lies on the second face's edge without being one of its
  // points; the second face's normal joins the average there but it receives nothing.
  C3DPrimitive solid;
  solid.Faces.Add(FaceThrough({{0, 0, 0}, {1, 0.5, 0}, {0, 1, 0}}).release());
  const double t = 10 * std::numbers::pi / 180;
  solid.Faces.Add(FaceThrough({{1, -1, 0}, {1 + std::cos(t), -1, -std::sin(t)}, {1 + std::cos(t), 2, -std::sin(t)},
                               {1, 2, 0}})
                      .release());
  for (CPolygon* f : solid.Faces) f->FaceId = 3;
  solid.CacheFaceBounds();
  std::unique_ptr<TSharePolygonsPoint3DList> points = solid.CollectSharedPoints();
  ASSERT_EQ(points->GetCount(), 3);
  const TSharePolygonsPoint3DClass& corner = *points->GetItem(1);
  ASSERT_EQ(corner.Uses.GetCount(), 2);
  EXPECT_EQ(corner.Uses.GetItem(1)->Index, -1);
  solid.SmoothVertexNormals(25.567, points.get());
  EXPECT_EQ(MarkedPoints(*solid.Faces[0]), 1);
  EXPECT_EQ(solid.Faces[0]->VertexHasNormal[1], 1);
  EXPECT_NEAR(solid.Faces[0]->VertexNormals[3 * 1 + 2], std::cos(t / 2), 1e-5);
  EXPECT_EQ(MarkedPoints(*solid.Faces[1]), 0);
}

}  // namespace
