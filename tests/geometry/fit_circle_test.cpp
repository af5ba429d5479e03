// The three-point circle and the fitting of curves with arcs and straights.
#include "geometry/fit_circle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"
#include "geometry/bezier.h"
#include "geometry/spline_arc_fit.h"

namespace {

TEST(CFit3PCircle, TableOfCases) {
  struct Case {
    const char* name;
    T2DPoint p1, p2, p3;
    double radius;
    T2DPoint centre;
  } cases[] = {
      {"arch", {0, 0}, {1, 1}, {2, 0}, 1.0, {1, 0}},
      {"right angle at the middle point", {0, 0}, {0, 1}, {1, 1}, std::sqrt(0.5), {0.5, 0.5}},
      {"points given in another order", {2, 0}, {0, 0}, {1, 1}, 1.0, {1, 0}},
      {"vertical first chord", {5, 0}, {5, 10}, {10, 5}, 5.0, {5, 5}},
      {"collinear", {0, 0}, {1, 1}, {2, 2}, -1.0, {0, 0}},
      {"collinear horizontal", {0, 3}, {1, 3}, {7, 3}, -1.0, {0, 0}},
      {"two equal points", {1, 1}, {1, 1}, {3, 1}, -1.0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CFit3PCircle circle(c.p1, c.p2, c.p3);
    EXPECT_NEAR(circle.GetRadius(), c.radius, 1e-9);
    EXPECT_NEAR(circle.GetCentre().x, c.centre.x, 1e-9);
    EXPECT_NEAR(circle.GetCentre().y, c.centre.y, 1e-9);
  }
}

TCurvePointAt Bezier(TBezierCurve curve) {
  return [curve](double t) { return BezierPoint(curve, t); };
}

// Every piece's ends follow on; the first starts at t = 0 and the last ends at t = 1.
void ExpectChained(const std::vector<TArcFitPiece>& pieces, const TCurvePointAt& at) {
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().T0, 0.0);
  EXPECT_EQ(pieces.back().T1, 1.0);
  for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].T0, pieces[i - 1].T1);
  const T2DPoint end = at(1.0);
  EXPECT_EQ(pieces.back().End.x, end.x);
  EXPECT_EQ(pieces.back().End.y, end.y);
}

TEST(FitArcsToCurve, CollinearControlPointsGiveStraights) {
  const auto at = Bezier({{{0, 0}, {3, 1}, {6, 2}, {9, 3}}});
  const auto pieces = FitArcsToCurve(at, kPi / 6, kPi / 6);
  ExpectChained(pieces, at);
  for (const auto& piece : pieces) EXPECT_FALSE(piece.IsArc);
}

TEST(FitArcsToCurve, QuarterCircleIsCutEveryThirtyDegrees) {
  // The usual cubic approximation of a quarter circle of radius 10, counter-clockwise.
  const double k = 0.5522847498 * 10;
  const auto at = Bezier({{{10, 0}, {10, k}, {k, 10}, {0, 10}}});
  const auto pieces = FitArcsToCurve(at, kPi / 6, kPi / 6);
  ExpectChained(pieces, at);
  ASSERT_EQ(pieces.size(), 3u);
  double sweep = 0.0;
  for (const auto& piece : pieces) {
    ASSERT_TRUE(piece.IsArc);
    EXPECT_FALSE(piece.FromEnd);  // turning left: the arcs run with the curve
    EXPECT_NEAR(piece.Radius, 10.0, 0.05);
    EXPECT_NEAR(piece.Centre.x, 0.0, 0.05);
    EXPECT_NEAR(piece.Centre.y, 0.0, 0.05);
    sweep += piece.Sweep;
  }
  // The first pieces turn a little more than 30 degrees, the last less.
  EXPECT_GT(pieces[0].Sweep, kPi / 6);
  EXPECT_LT(pieces[2].Sweep, kPi / 6);
  // The arcs follow the cubic, which is close to but not exactly a quarter circle.
  EXPECT_NEAR(sweep, kPi / 2, 0.01);
}

TEST(FitArcsToCurve, ClockwiseCurveGivesArcsRunningFromTheirEnd) {
  const double k = 0.5522847498 * 10;
  const auto at = Bezier({{{0, 10}, {k, 10}, {10, k}, {10, 0}}});
  const auto pieces = FitArcsToCurve(at, kPi / 6, kPi / 6);
  ExpectChained(pieces, at);
  for (const auto& piece : pieces) {
    ASSERT_TRUE(piece.IsArc);
    EXPECT_TRUE(piece.FromEnd);
  }
}

TEST(FitArcsToCurve, SShapeIsCutAtItsInflection) {
  // x = 30t, y = 60t(1-t)(1-2t): inflection at t = 0.5.
  const auto at = Bezier({{{0, 0}, {10, 20}, {20, -20}, {30, 0}}});
  const auto pieces = FitArcsToCurve(at, kPi / 6, kPi / 6);
  ExpectChained(pieces, at);
  bool cutNearMiddle = false;
  for (const auto& piece : pieces)
    if (std::fabs(piece.T1 - 0.5) <= 0.0201) cutNearMiddle = true;
  EXPECT_TRUE(cutNearMiddle);
  // Pieces on either side of the inflection turn opposite ways.
  EXPECT_NE(pieces.front().FromEnd, pieces.back().FromEnd);
}

TEST(FitArcsToCurve, ArcsPassThroughTheirEndsAndDeviationPoint) {
  const auto at = Bezier({{{0, 0}, {5, 12}, {17, 9}, {20, -4}}});
  for (const auto& piece : FitArcsToCurve(at, kPi / 6, kPi / 12)) {
    if (!piece.IsArc) continue;
    for (const T2DPoint& p : {piece.Start, piece.End, piece.Middle})
      EXPECT_NEAR(std::hypot(p.x - piece.Centre.x, p.y - piece.Centre.y), piece.Radius, 1e-6);
    // The arc's own ends are the piece's ends, in the stated order.
    const T2DPoint& first = piece.FromEnd ? piece.End : piece.Start;
    EXPECT_NEAR(piece.Centre.x + piece.Radius * std::cos(piece.StartAngle), first.x, 1e-6);
    EXPECT_NEAR(piece.Centre.y + piece.Radius * std::sin(piece.StartAngle), first.y, 1e-6);
  }
}

}  // namespace
