// A part's solids totalled: the common box, volumes, the volume-weighted centre, areas, the
// pending moves applied, and a solid listed twice.
#include <gtest/gtest.h>

#include <cfloat>

#include "geometry/solid_shapes.h"
#include "part3d/solids_list.h"

namespace {

using namespace solid_shapes;

TEST(SolidsList, TotalsOverTheMembers) {
  C3DPrimitiveList list;
  // Volumes 1 and 3 with centres at x 0 and x 4.
  list.Add(Box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5).release());
  list.Add(Box(2.5, -0.5, -0.5, 5.5, 0.5, 0.5).release());
  list.ApplyTransforms();
  EXPECT_NEAR(list.GetVolume(), 4.0, 1e-4);
  const T3DCoordDef c = list.GetCenterOfMass();
  EXPECT_NEAR(c.x, 3.0, 1e-4);
  EXPECT_NEAR(c.y, 0.0, 1e-4);
  EXPECT_NEAR(c.z, 0.0, 1e-4);
  EXPECT_NEAR(list.GetSurfaceArea(), 6.0 + 14.0, 1e-4);
  T3DCoordDef lo, hi;
  list.GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, -0.5f);
  EXPECT_FLOAT_EQ(hi.x, 5.5f);
  EXPECT_NEAR(list.GetBoundingBoxVolume(), 6.0, 1e-6);
  EXPECT_EQ(list.GetGaveUpOperations(), 0);
}

TEST(SolidsList, EmptyListsAndMembersAndVolumesThatCancel) {
  C3DPrimitiveList empty;
  T3DCoordDef lo, hi;
  empty.GetBounds(lo, hi);
  for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) EXPECT_EQ(v, FLT_MAX);
  EXPECT_EQ(empty.GetBoundingBoxVolume(), 0.0);
  EXPECT_EQ(empty.GetVolume(), 0.0);
  EXPECT_EQ(empty.GetSurfaceArea(), 0.0);
  const T3DCoordDef none = empty.GetCenterOfMass();
  EXPECT_EQ(none.x, 0.0f);

  // A member without faces adds nothing, not even to the box.
  C3DPrimitiveList list;
  list.Add(new C3DPrimitive);
  list.Add(Box(1, 1, 1, 2, 2, 2).release());
  list.GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, 1.0f);
  EXPECT_FLOAT_EQ(hi.z, 2.0f);
  EXPECT_NEAR(list.GetVolume(), 1.0, 1e-4);

  // A box and its cavity-inverted twin: volumes of opposite sign that sum to nothing.
  C3DPrimitiveList cancelling;
  cancelling.Add(Box(0, 0, 0, 1, 1, 1).release());
  auto inside_out = Box(0, 0, 0, 1, 1, 1);
  inside_out->CachedVolume = -cancelling[0]->GetVolume();
  cancelling.Add(inside_out.release());
  const T3DCoordDef centre = cancelling.GetCenterOfMass();
  EXPECT_EQ(centre.x, 0.0f);
  EXPECT_EQ(centre.y, 0.0f);
}

TEST(SolidsList, PendingMovesAppliedAndBoxesKeptOrLeft) {
  C3DPrimitiveList list;
  auto measured = Box(0, 0, 0, 1, 1, 1);  // its box computed
  TTransformMatrix::Translate(measured->PendingTransform, 10, 0, 0);
  auto unmeasured = std::make_unique<C3DPrimitive>();
  AddPrism(*unmeasured, Rectangle(0, 0, 1, 1), 0, 1);
  TTransformMatrix::Translate(unmeasured->PendingTransform, 0, 20, 0);
  C3DPrimitive* second = unmeasured.get();
  list.Add(measured.release());
  list.Add(unmeasured.release());
  list.ApplyTransforms();
  EXPECT_TRUE(list[0]->BoundsValid);
  EXPECT_FALSE(second->BoundsValid);
  T3DCoordDef lo, hi;
  list[0]->GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, 10.0f);
  // The box of the unmeasured member comes from its faces as placed now.
  list.GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(hi.x, 11.0f);
  EXPECT_FLOAT_EQ(hi.y, 21.0f);
}

TEST(SolidsList, ASolidListedTwiceCountsTwiceAndIsDeletedOnce) {
  auto list = std::make_unique<C3DPrimitiveList>();
  C3DPrimitive* box = Box(0, 0, 0, 2, 1, 1).release();
  list->Add(box);
  list->Add(box);
  EXPECT_NEAR(list->GetVolume(), 4.0, 1e-4);
  EXPECT_NEAR(list->GetSurfaceArea(), 20.0, 1e-4);
  list.reset();  // one delete: a second would free the solid twice
}

}  // namespace
