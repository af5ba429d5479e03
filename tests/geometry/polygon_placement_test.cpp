// A face placed in 3D: the downward ray that the solids' inside tests rest on, the normal, the
// per-point normal arrays and re-expressing a face in another placement.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/polygon.h"

namespace {

CPolygon Face(const std::vector<T2DCoordDef>& points, double z) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), p.Points.begin());
  p.UpdateProperties();
  TTransformMatrix::Translate(p.Placement, 0.0, 0.0, z);
  return p;
}

CPolygon UnitSquareAt5() { return Face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 5.0); }

struct TRayCase {
  const char* Name;
  T3DCoordDef From;
  bool Inclusive, ComputeHeight;
  bool Hit;
  float HitZ;
  bool OnPlane, OnBoundary;
};

TEST(IntersectRay, UnitSquareAtHeightFive) {
  const TRayCase cases[] = {
      {"wholly below, height not asked", {0.5f, 0.5f, 10}, false, false, true, FLT_MAX, false, false},
      {"wholly below, height asked", {0.5f, 0.5f, 10}, false, true, true, 5.0f, false, false},
      {"in the plane", {0.5f, 0.5f, 5}, false, false, false, FLT_MAX, false, false},
      {"in the plane, inclusive", {0.5f, 0.5f, 5}, true, false, true, 5.0f, true, false},
      {"face above", {0.5f, 0.5f, 1}, false, true, false, FLT_MAX, false, false},
      {"face above, inclusive", {0.5f, 0.5f, 1}, true, true, false, FLT_MAX, false, false},
      {"on the top edge", {0.5f, 1.0f, 10}, false, true, true, 5.0f, false, true},
      {"on the right edge", {1.0f, 0.5f, 10}, false, false, true, FLT_MAX, false, false},
      {"beside the face", {1.5f, 0.5f, 10}, true, true, false, FLT_MAX, false, false},
  };
  for (const bool cached : {false, true}) {
    for (const TRayCase& c : cases) {
      CPolygon face = UnitSquareAt5();
      if (cached) face.RefreshBounds();
      bool onPlane = true, onBoundary = true;
      float hitZ = 0.0f;
      EXPECT_EQ(face.IntersectRay(c.From, onPlane, onBoundary, hitZ, c.Inclusive, c.ComputeHeight), c.Hit)
          << c.Name << (cached ? " (cached)" : "");
      EXPECT_FLOAT_EQ(hitZ, c.HitZ) << c.Name;
      EXPECT_EQ(onPlane, c.OnPlane) << c.Name;
      EXPECT_EQ(onBoundary, c.OnBoundary) << c.Name;
      // A face without a projection of its own borrows one for the call only.
      EXPECT_EQ(face.Projection != nullptr, cached) << c.Name;
    }
  }
}

TEST(IntersectRay, TiltedFaceGivesTheHeightOfItsPlane) {
  // A square turned about the x axis by 30 degrees, then raised by 2: its plane rises with y at
  // tan(30 degrees).
  CPolygon face = Face({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.0);
  TTransformMatrix::SetIdentity(face.Placement);
  TTransformMatrix::Translate(face.Placement, 0.0, 0.0, 2.0);
  TTransformMatrix::Rotate(face.Placement, std::numbers::pi / 6, 2);
  face.RefreshBounds();
  const T3DCoordDef corner = face.GetPoint3D(2);
  const double slope = (corner.z - 2.0) / corner.y;
  bool onPlane = false, onBoundary = false;
  float hitZ = 0.0f;
  ASSERT_TRUE(face.IntersectRay(T3DCoordDef{5.0f, 4.0f, 100.0f}, onPlane, onBoundary, hitZ, false, true));
  EXPECT_NEAR(hitZ, 2.0 + 4.0 * slope, 1e-4);
  EXPECT_FLOAT_EQ(face.LastHitZ, hitZ);
  // Just under the plane there: the face is above.
  EXPECT_FALSE(face.IntersectRay(T3DCoordDef{5.0f, 4.0f, hitZ - 0.01f}, onPlane, onBoundary, hitZ, true, true));
}

TEST(IntersectRay, VerticalFaceIsNeverMet) {
  CPolygon face = Face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.0);
  // Local z turned onto the horizontal: the face stands in the plane y = 0.
  TTransformMatrix::Rotate(face.Placement, std::numbers::pi / 2, 2);
  for (const bool cached : {false, true}) {
    if (cached) face.RefreshBounds();
    bool onPlane = false, onBoundary = false;
    float hitZ = 0.0f;
    for (const T3DCoordDef p : {T3DCoordDef{0.5f, 0.0f, 10.0f}, T3DCoordDef{0.5f, 0.0f, 0.5f}, T3DCoordDef{0.5f, 0.0f, -3.0f}})
      EXPECT_FALSE(face.IntersectRay(p, onPlane, onBoundary, hitZ, true, true));
  }
}

TEST(IntersectRay, CopyWithCachedBoundsIsMetFromItsFirstTest) {
  CPolygon face = UnitSquareAt5();
  face.RefreshBounds();
  CPolygon copy(face);
  ASSERT_TRUE(copy.BoundsCached);
  ASSERT_EQ(copy.Projection, nullptr);
  bool onPlane = false, onBoundary = false;
  float hitZ = 0.0f;
  EXPECT_TRUE(copy.IntersectRay(T3DCoordDef{0.5f, 0.5f, 10.0f}, onPlane, onBoundary, hitZ, false, true));
  EXPECT_FLOAT_EQ(hitZ, 5.0f);
  ASSERT_NE(copy.Projection, nullptr);
  EXPECT_DOUBLE_EQ(copy.Projection->Area, 1.0);
}

TEST(IntersectRay, FaceWithoutPointsIsNeverMet) {
  CPolygon face;
  bool onPlane = true, onBoundary = true;
  float hitZ = 0.0f;
  EXPECT_FALSE(face.IntersectRay(T3DCoordDef{0, 0, 10}, onPlane, onBoundary, hitZ, true, true));
  EXPECT_FLOAT_EQ(hitZ, FLT_MAX);
  EXPECT_FALSE(onPlane);
}

TEST(FaceNormal, FollowsThePlacedLocalZ) {
  CPolygon flat = UnitSquareAt5();
  flat.UpdateNormal();
  EXPECT_FLOAT_EQ(flat.Normal[0], 0.0f);
  EXPECT_FLOAT_EQ(flat.Normal[1], 0.0f);
  EXPECT_FLOAT_EQ(flat.Normal[2], 1.0f);
  // Rows are the images of the local axes: local z onto world x, local x onto world -z.
  CPolygon side = UnitSquareAt5();
  const double m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, 4, 5, 1};
  std::copy(std::begin(m), std::end(m), side.Placement.M);
  side.UpdateNormal();
  EXPECT_FLOAT_EQ(side.Normal[0], 1.0f);
  EXPECT_NEAR(side.Normal[1], 0.0f, 1e-7);
  EXPECT_NEAR(side.Normal[2], 0.0f, 1e-7);
  // The normal ignores Reversed; a scaled placement still gives a unit vector.
  CPolygon scaled = UnitSquareAt5();
  scaled.Reversed = true;
  TTransformMatrix::Scale(scaled.Placement, 3.0, 3.0, 3.0);
  scaled.UpdateNormal();
  EXPECT_FLOAT_EQ(scaled.Normal[2], 1.0f);
  EXPECT_NEAR(AngleBetweenPolygonNormals(flat, side), std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(AngleBetweenPolygonNormals(flat, scaled), 0.0, 1e-6);
}

TEST(FacePlacement, BoundsCentreAndVertexNormalArrays) {
  CPolygon face = Face({{0, 0}, {2, 0}, {2, 4}, {0, 4}}, 3.0);
  TTransformMatrix::Translate(face.Placement, 1.0, 2.0, 0.0);
  const T3DCoordDef centre = face.GetBoundsCentre3D();
  EXPECT_FLOAT_EQ(centre.x, 2.0f);
  EXPECT_FLOAT_EQ(centre.y, 4.0f);
  EXPECT_FLOAT_EQ(centre.z, 3.0f);

  face.ResetVertexNormalFlags();
  face.ResetVertexNormals();
  ASSERT_EQ(face.VertexHasNormal.size(), 4u);
  ASSERT_EQ(face.VertexNormals.size(), 12u);
  face.VertexHasNormal[2] = 1;
  face.VertexNormals[5] = 0.5f;
  face.ResetVertexNormalFlags();
  face.ResetVertexNormals();
  EXPECT_EQ(face.VertexHasNormal[2], 0);
  EXPECT_EQ(face.VertexNormals[5], 0.0f);
}

TEST(Rebase, KeepsThePlacedPointsAndTurnsTheFaceWithElementTen) {
  struct TCase {
    const char* Name;
    TTransformMatrix Target;
    bool Toggles;
  };
  TTransformMatrix flipped;  // the plane seen from below: element 10 is -1
  // (the operation added last acts first: turned, then raised into the face's plane)
  TTransformMatrix::Translate(flipped, 0.0, 0.0, 5.0);
  TTransformMatrix::Rotate(flipped, std::numbers::pi, 2);
  TTransformMatrix moved;  // the same side up, turned and shifted within the plane
  TTransformMatrix::Translate(moved, 4.0, -2.0, 5.0);
  TTransformMatrix::Rotate(moved, 0.7, 0);
  const TCase cases[] = {{"turned over", flipped, true}, {"moved within the plane", moved, false}};
  for (const TCase& c : cases) {
    CPolygon face = Face({{0, 0}, {3, 0}, {3, 2}, {0, 2}}, 5.0);
    face.RefreshBounds();
    std::vector<T3DCoordDef> before;
    for (int i = 0; i < face.PointCount; ++i) before.push_back(face.GetPoint3D(i));
    face.Rebase(c.Target);
    EXPECT_EQ(face.Reversed, c.Toggles) << c.Name;
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(face.Placement.M[k], c.Target.M[k]) << c.Name;
    for (int i = 0; i < face.PointCount; ++i) {
      const T3DCoordDef p = face.GetPoint3D(i);
      EXPECT_NEAR(p.x, before[static_cast<std::size_t>(i)].x, 1e-5) << c.Name << " point " << i;
      EXPECT_NEAR(p.y, before[static_cast<std::size_t>(i)].y, 1e-5) << c.Name << " point " << i;
      EXPECT_NEAR(p.z, before[static_cast<std::size_t>(i)].z, 1e-5) << c.Name << " point " << i;
    }
    // The properties and the cached bounds follow the new local points.
    EXPECT_NEAR(face.Area, 6.0, 1e-5) << c.Name;
    EXPECT_NEAR(face.Bounds3D[1].x, 3.0, 1e-5) << c.Name;
    EXPECT_NEAR(face.Bounds3D[1].z, 5.0, 1e-5) << c.Name;
    bool onPlane = false, onBoundary = false;
    float hitZ = 0.0f;
    EXPECT_TRUE(face.IntersectRay(T3DCoordDef{1.5f, 1.0f, 9.0f}, onPlane, onBoundary, hitZ, false, true)) << c.Name;
    EXPECT_NEAR(hitZ, 5.0f, 1e-5) << c.Name;
  }
}

}  // namespace
