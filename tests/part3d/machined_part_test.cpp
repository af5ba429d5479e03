// The machined part's solid from the six views: the base step, the base solid, pockets, bosses,
// opposite and side views, through cuts and boundary outlines, the order of a mill part's
// outlines, and what a build that lacks an item says.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "part3d/machined_part.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

struct Built {
  std::unique_ptr<CMachine3DPrimitive> Solid = std::make_unique<CMachine3DPrimitive>();
  TMachinedBuildResult Result;
};

Built Build(Design& design, double step = DBL_MAX, bool baseOnly = false, int mainType = -1) {
  Built b;
  b.Result = BuildMachinedPart3D(*b.Solid, design.collection, step, baseOnly, false, mainType);
  return b;
}

TEST(MachinedPart, APlateOfOneRectangle) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete());
  EXPECT_DOUBLE_EQ(b.Solid->BaseStep, 1.0);
  EXPECT_NEAR(b.Solid->Thickness, 9.91, 1e-9);
  EXPECT_EQ(b.Solid->ProgressTotal, 1);
  EXPECT_EQ(b.Solid->ProgressDone, 0);
  T3DCoordDef lo, hi;
  b.Solid->GetBounds(lo, hi);
  EXPECT_NEAR(lo.z, 0.0, 1e-4);
  EXPECT_NEAR(hi.z, 9.91, 1e-4);
  EXPECT_NEAR(hi.x - lo.x, 100.0, 1e-3);
  EXPECT_NEAR(b.Solid->GetVolume(), 100 * 40 * 9.91, 100 * 40 * 9.91 * 0.01);
}

TEST(MachinedPart, APocketFromTheTop) {
  Design d;
  d.Rect(Top, 0, 0, 100, 40, 10);
  d.Rect(Top, 20, 10, 40, 30, 6);
  Built b = Build(d);
  ASSERT_TRUE(b.Result.Built);
  EXPECT_TRUE(b.Result.Complete()) << b.Result.GaveUp << " " << b.Result.Dropped;
  const double pocket = 20.1 * 20.1 * (9.91 - 5.9);
  EXPECT_NEAR(b.Solid->GetVolume(), 100 * 40 * 9.91 - pocket, 60.0);
}

}  // namespace
