// A spline's crossing with itself as two intersection records on the spline.
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/spline.h"
#include "support/shapes.h"

namespace {

struct CrossingCase {
  const char* name;
  double xy[8];
};

// Each record must lie on the curve at its own position, at the crossing point.
void ExpectRecordOnCurve(CSpline* spline, const TIntersectPoint2DStruct& r) {
  const T2DPoint p = spline->GetPoint(r.Position1);
  EXPECT_NEAR(p.x + spline->PositionX, r.X, 1e-3);
  EXPECT_NEAR(p.y + spline->PositionY, r.Y, 1e-3);
  EXPECT_EQ(r.Primitive1, spline);
  EXPECT_EQ(r.Primitive2, nullptr);
  EXPECT_EQ(r.Position2, 0.0);
  EXPECT_FALSE(r.AtEnd1);
  EXPECT_FALSE(r.AtEnd2);
}

}  // namespace

TEST(SplineSelfCrossing, TwoRecordsAtTheCrossingWithTheirOwnPositions) {
  // An inner crossing, one on the first chord and one on the last chord of the 60 chords.
  const CrossingCase cases[] = {
      {"loop", {0, 0, 20, 10, -10, 10, 10, 0}},
      {"first chord", {0, 0, 16, -12, 1, 7, -7, -3}},
      {"last chord", {0, 0, 19, -9, -14, -6, 5, -6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shapes s;
    const double* v = c.xy;
    CSpline* spline = s.Spline({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    TIntersectionList results(1);  // records are appended after what the caller holds
    ASSERT_EQ(spline->FindSelfIntersectionPoints(results), 2);
    ASSERT_EQ(results.size(), 3u);
    ExpectRecordOnCurve(spline, results[1]);
    ExpectRecordOnCurve(spline, results[2]);
    EXPECT_EQ(results[1].X, results[2].X);
    EXPECT_EQ(results[1].Y, results[2].Y);
    // Two different stretches of the curve pass through the point.
    EXPECT_GT(results[2].Position1 - results[1].Position1, 1.0 / 60.0);
  }
}

TEST(SplineSelfCrossing, SymmetricLoopCrossesOnItsAxis) {
  Shapes s;
  CSpline* spline = s.Spline({0, 0, 20, 10, -10, 10, 10, 0});
  TIntersectionList results;
  ASSERT_EQ(spline->FindSelfIntersectionPoints(results), 2);
  // The curve is symmetric about x = 5 under t -> 1 - t.
  EXPECT_NEAR(results[0].X, 5.0, 1e-3);
  EXPECT_NEAR(results[0].Position1 + results[1].Position1, 1.0, 1e-3);
}

TEST(SplineSelfCrossing, NoCrossingGivesNothing) {
  Shapes s;
  // x grows monotonically; a closed drop meets itself only where it closes; a straight spline.
  CSpline* splines[] = {s.Spline({0, 0, 10, 10, 0, 10, 10, 0}), s.Spline({0, 0, 10, 10, -10, 10, 0, 0}),
                        s.Spline({0, 0, 1, 0, 2, 0, 3, 0})};
  for (CSpline* spline : splines) {
    TIntersectionList results;
    EXPECT_EQ(spline->FindSelfIntersectionPoints(results), 0);
    EXPECT_TRUE(results.empty());
  }
}
