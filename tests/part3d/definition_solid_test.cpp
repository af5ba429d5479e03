// One outline definition as an item solid: its levels by the region role and heights, through
// prisms, the mirrored placement, the drilled floor's cone and the base's role.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "drawing/kernel/polygon_from_items.h"
#include "geometry/solid_shapes.h"
#include "part3d/machined_part.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

// A solid that already holds material: the box 0..100 x 0..40 x 0..10.
std::unique_ptr<CMachine3DPrimitive> Holding() {
  auto s = std::make_unique<CMachine3DPrimitive>();
  auto box = solid_shapes::Box(0, 0, 0, 100, 40, 10);
  for (CPolygon* face : box->Faces) s->Faces.Add(face);
  box->Faces.SetCount(0);
  s->RefreshFaceBounds();
  s->UpdateBounds();
  return s;
}

std::unique_ptr<TPrimitiveDefStruct> DefinitionOf(CDrawingPrim* item, double height, double start = DBL_MAX) {
  auto d = std::make_unique<TPrimitiveDefStruct>();
  d->Outline = std::make_unique<CPolygon>(1.0);
  EXPECT_EQ(BuildFromGroup(*d->Outline, item, true), 0);
  d->Outline->UpdateProperties();
  d->Source = item;
  d->EdgeEffect->SourceItem = item;
  d->EdgeEffect->Outline = d->Outline.get();
  d->Height = height;
  d->StartHeight = start;
  d->FromTop = true;
  return d;
}

struct Levels {
  float Bottom, Top;
};

Levels LevelsOf(C3DPrimitive& t) {
  T3DCoordDef lo, hi;
  t.GetBounds(lo, hi);
  return {lo.z, hi.z};
}

TEST(DefinitionSolid, LevelsByRoleAndHeights) {
  struct Case {
    const char* Name;
    std::uint8_t Role;
    double Height, Start;
    bool Adding;
    float Bottom, Top;
  };
  const Case cases[] = {
      {"boundary, any height", 3, 6.0, DBL_MAX, false, -4999.0f, 4999.0f},
      {"height 1e-11: a through prism", 2, 1e-11, DBL_MAX, false, -4999.0f, 4999.0f},
      {"height 1e-9 is not through", 2, 1e-9, DBL_MAX, false, 1e-9f, 4999.0f},
      {"cut of height 6", 2, 6.0, DBL_MAX, false, 6.0f, 4999.0f},
      {"cut of height 6 from 2", 2, 6.0, 2.0, false, 2.0f, 4999.0f},
      {"add of height -3", 1, -3.0, DBL_MAX, true, -3.0f, 0.0f},
      {"add of height -5 from 2", 1, -5.0, 2.0, true, -3.0f, 2.0f},
      {"auto over material: a pocket", 0, 6.0, DBL_MAX, false, 6.0f, 4999.0f},
      {"auto where there is none: a boss", 0, 15.0, DBL_MAX, true, 0.0f, 15.0f},
      {"a role the drawing never makes acts as auto", 9, 6.0, DBL_MAX, false, 6.0f, 4999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Design d;
    CGroup* g = d.Rect(Top, 20, 10, 40, 30, c.Height);
    g->SetRegionRole(c.Role);
    auto s = Holding();
    auto def = DefinitionOf(g, c.Height, c.Start);
    TTransformMatrix m1, m2;
    bool adding = !c.Adding;
    auto t = BuildDefinitionSolid(*s, *def, m1, m2, 0, adding);
    EXPECT_EQ(adding, c.Adding);
    const Levels l = LevelsOf(*t);
    EXPECT_NEAR(l.Bottom, c.Bottom, 1e-4);
    EXPECT_NEAR(l.Top, c.Top, 1e-4);
    EXPECT_NEAR(t->GetVolume(), 400.0 * (c.Top - c.Bottom), 400.0 * (c.Top - c.Bottom) * 0.01);
    if (c.Role == 0 && !c.Adding) {
      EXPECT_EQ(def->StartHeight, DBL_MAX);
    }
  }
}

TEST(DefinitionSolid, AnAutomaticOutlineIsTestedAtAPointInsideItself) {
  // A U whose box centre lies over the bar it surrounds, while the U itself stands beside it:
  // it adds a boss, where the box centre would have made it cut a pocket that removes nothing.
  Design d;
  CGroup* u = d.Polygon(Top, {{0, 0}, {100, 0}, {100, 40}, {95, 40}, {95, 5}, {5, 5}, {5, 40}, {0, 40}}, 5);
  auto s = std::make_unique<CMachine3DPrimitive>();
  auto bar = solid_shapes::Box(20, 15, 0, 80, 40, 10);
  for (CPolygon* face : bar->Faces) s->Faces.Add(face);
  bar->Faces.SetCount(0);
  s->RefreshFaceBounds();
  s->UpdateBounds();
  auto def = DefinitionOf(u, 5);
  TTransformMatrix m1, m2;
  bool adding = false;
  auto t = BuildDefinitionSolid(*s, *def, m1, m2, 0, adding);
  EXPECT_TRUE(adding);
  EXPECT_NEAR(LevelsOf(*t).Top, 5.0f, 1e-4);
  T2DCoordDef inner{};
  ASSERT_TRUE(InteriorPointOf(*def->Outline, inner));
  bool touch = false;
  EXPECT_TRUE(def->Outline->ContainsPoint(inner.x, inner.y, touch, false));
}

TEST(DefinitionSolid, TheOppositeViewIsMirroredAndItsFacesDrawnReversed) {
  Design d;
  CGroup* g = d.Rect(Bottom, 20, 10, 40, 30, 4);
  g->SetRegionRole(2);
  auto s = Holding();
  auto def = DefinitionOf(g, 4);
  def->Opposite = true;
  TTransformMatrix m1, m2;
  TTransformMatrix::Scale(m2, 1, 1, -1);
  TTransformMatrix::Translate(m2, 0, 0, -10);
  bool adding = true;
  auto t = BuildDefinitionSolid(*s, *def, m1, m2, 0, adding);
  EXPECT_FALSE(adding);
  // Height 4 from the bottom face: everything below z = 10 - 4.
  const Levels l = LevelsOf(*t);
  EXPECT_NEAR(l.Top, 6.0f, 1e-4);
  EXPECT_NEAR(l.Bottom, 10.0f - 4999.0f, 1e-2);
  for (CPolygon* face : t->Faces) EXPECT_TRUE(face->DrawReversed);
}

TEST(DefinitionSolid, ADrilledMillCircleEndsInACone) {
  Design d;
  CCircle* hole = d.Circle(Top, 50, 20, 3, 4);
  hole->SetRegionRole(2);
  auto s = Holding();
  auto def = DefinitionOf(hole, 4);
  def->DrillPoint = true;
  TTransformMatrix m1, m2;
  bool adding = true;
  auto t = BuildDefinitionSolid(*s, *def, m1, m2, 0, adding);
  const int edges = def->Outline->PointCount;
  // The walls, one cone triangle per edge and the top; no floor.
  EXPECT_EQ(t->Faces.GetCount(), 2 * edges + 1);
  int triangles = 0;
  for (CPolygon* face : t->Faces) triangles += face->PointCount == 3 ? 1 : 0;
  EXPECT_EQ(triangles, edges);
  const Levels l = LevelsOf(*t);
  EXPECT_LT(l.Bottom, 4.0f - 0.5f);  // the point lies below the cone's rim
}

TEST(DefinitionSolid, TheFirstSolidIsTheBaseAndAdds) {
  Design d;
  CGroup* g = d.Rect(Top, 0, 0, 100, 40, 10);
  g->SetRegionRole(2);
  CMachine3DPrimitive s;
  auto def = DefinitionOf(g, 10);
  TTransformMatrix m1, m2;
  TTransformMatrix::Scale(m2, 1, 1, -1);
  bool adding = false;
  auto t = BuildDefinitionSolid(s, *def, m1, m2, 0, adding);
  EXPECT_TRUE(adding);
  EXPECT_EQ(g->GetRegionRole(), 1);
  // The Bottom view's placement now carries the base's height: (x, y, h) to (x, y, 10 - h).
  float x, y, z;
  TransformPoint3D(m2, 1, 2, 3, x, y, z);
  EXPECT_NEAR(z, 7.0f, 1e-5);
  EXPECT_NEAR(LevelsOf(*t).Top, 10.0f, 1e-5);
}

}  // namespace
