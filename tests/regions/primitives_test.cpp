// The region geometry's points, straights, circles and arcs: comparisons, line equations,
// offsets, point tests, arc updates and refits, the crossing-point set and arcs through three
// points.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"
#include "regions/ce_primitives.h"
#include "support/region_shapes.h"

namespace {

// The two predicates are not each other's opposite: a gap of exactly 0.001 makes both false, so
// code must not swap !PointsEqual for PointsDiffer. One axis past the tolerance is enough to
// differ, as with 0.0009 in x and 0.0011 in y.
TEST(RegionPoints, ComparisonsAtTheirTolerances) {
  struct Case {
    CEPoint a, b;
    bool equal, differ;
  } cases[] = {
      {{0, 0}, {0.0005, -0.0005}, true, false},
      {{0, 0}, {0.002, 0}, false, true},
      {{0, 0}, {0.001, 0}, false, false},  // exactly the tolerance: neither
      {{0, 0}, {0, -0.001}, false, false},
      {{0, 0}, {0.0009, 0.0011}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsEqual(c.a, c.b), c.equal) << c.a << ' ' << c.b;
    EXPECT_EQ(PointsDiffer(c.a, c.b), c.differ) << c.a << ' ' << c.b;
  }
}

// The tolerance on x works one way. An x larger by up to 0.001 counts as equal and leaves the
// answer to y, but an x smaller by just 0.0001 decides at once, so (0.9999, 9) comes before (1, 0)
// despite its larger y.
TEST(RegionPoints, LessIsLeftFirstThenLowerWithinTheTolerance) {
  struct Case {
    CEPoint a, b;
    bool less;
  } cases[] = {
      {{1.0005, 5}, {1, 0}, false},  // x within 0.001, y larger
      {{1.0005, -5}, {1, 0}, true},  // x within 0.001, y smaller
      {{0.9999, 9}, {1, 0}, true},   // x smaller decides
      {{1.002, -5}, {1, 0}, false},  // x clearly larger
  };
  for (const Case& c : cases) EXPECT_EQ(PointLess(c.a, c.b), c.less) << c.a << ' ' << c.b;
}

TEST(RegionPoints, DirectionAnglesRunFromZeroToTwoPi) {
  const CEPoint o{0, 0};
  EXPECT_DOUBLE_EQ(DirectionAngle(o, {1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(DirectionAngle(o, {0, 2}), kPi / 2);
  // std::atan2 gives -3π/4 for this direction; the expected angle is that plus a full turn, 5π/4,
  // which keeps results from 0 up to 2π.
  EXPECT_DOUBLE_EQ(DirectionAngle(o, {-1, -1}), 5 * kPi / 4);
  EXPECT_DOUBLE_EQ(DirectionAngle(o, {1, -1}), 7 * kPi / 4);
  EXPECT_DOUBLE_EQ(PointDistance({1, 1}, {4, 5}), 5.0);
}

TEST(RegionPoints, LeftOfAnswersBySideOffTheLineAndByTheLineOnIt) {
  struct Case {
    CEPoint p, a, b;
    bool left;
  } cases[] = {
      {{5, 0.01}, {0, 0}, {10, 0}, true},  // just above a line towards +x
      {{5, -0.01}, {0, 0}, {10, 0}, false},
      {{5, 0.05}, {0, 0}, {0.2, 0}, true},  // beyond a short line, well off it
      {{-1, 5}, {0, 0}, {0, 10}, true},
      {{1, 5}, {0, 0}, {0, 10}, false},
      // Within 0.0001 of the line the answer is the line's own: true when it rises or runs
      // towards -x.
      {{5, 0.00005}, {0, 0}, {10, 0}, false},
      {{5, 0}, {10, 0}, {0, 0}, true},
      {{20, 0}, {0, 0}, {10, 0}, false},
      {{0, 5}, {0, 0}, {0, 10}, true},
      {{0, 5}, {0, 10}, {0, 0}, false},
  };
  // On the line the order of a and b matters: (0, 5) is left of the upward line and not left of
  // the same line taken downward. The line also counts beyond its ends, as (20, 0) shows for a
  // line ending at x = 10.
  for (const Case& c : cases) EXPECT_EQ(IsLeftOf(c.p, c.a, c.b), c.left) << c.p << ' ' << c.a << ' ' << c.b;
}

TEST(RegionStraight, LineEquationSignsAndAngle) {
  // The coefficients follow from the travel vector (10, 0): A is its y part and B its negated x
  // part, so B is -10. They are not scaled to unit length, which matters for the residuals in the
  // point test.
  const CEStraight s({0, 0}, {10, 0});
  EXPECT_EQ(s.GetKind(), 'S');
  EXPECT_STREQ(s.GetKindName(), "Straight");
  EXPECT_EQ(s.A, 0.0);
  EXPECT_EQ(s.B, -10.0);
  EXPECT_EQ(s.C, 0.0);
  EXPECT_EQ(s.SignA, 0.0);
  EXPECT_EQ(s.SignB, -1.0);
  EXPECT_EQ(s.GetAngle(), 0.0);
  EXPECT_DOUBLE_EQ(s.GetLength(), 10.0);

  struct Case {
    CEPoint to;
    double angle;
  } cases[] = {{{1, 1}, kPi / 4},      {{-1, 1}, 3 * kPi / 4}, {{-1, -1}, 5 * kPi / 4},
               {{1, -1}, 7 * kPi / 4}, {{0, 3}, kPi / 2},      {{0, -3}, 4.71238898038469},
               {{-3, 0}, kPi},         {{3, 0.00005}, 0.0}};  // within 0.0001: horizontal
  // The last case shows a real snap to 0: the exact angle of (3, 0.00005) is about 0.0000167, far
  // more than the 1e-12 allowed here.
  for (const Case& c : cases) EXPECT_NEAR(CEStraight({0, 0}, c.to).GetAngle(), c.angle, 1e-12) << c.to;
}

// With both axis differences under 0.0001 there is no direction to compute. A straight that
// shrinks to this size keeps its last angle, here π/2, while one built with equal ends starts at
// 0. The signed distance is 0 too, although (3, 4) lies about 5 away.
TEST(RegionStraight, ADegenerateStraightKeepsItsAngleAndHasNoDistance) {
  CEStraight s({0, 0}, {0, 5});
  s.SetEndPoint({0.00005, 0.00005});
  EXPECT_DOUBLE_EQ(s.GetAngle(), kPi / 2);
  EXPECT_EQ(s.SignedDistance({3, 4}), 0.0);
  EXPECT_FALSE(s.IsNonDegenerate());
  EXPECT_EQ(CEStraight({1, 1}, {1, 1}).GetAngle(), 0.0);
}

// The shift is d times the unit normal to the right of travel, (dy, -dx) / length. From (0, 0) to
// (3, 4) with d = 5 that is (4, -3), so the end lands on (7, 1). A negative d moves left.
TEST(RegionStraight, OffsetMovesToTheRightOfTravel) {
  struct Case {
    CEPoint start, end;
    double d;
    CEPoint newStart, newEnd;
  } cases[] = {
      {{0, 0}, {10, 0}, 2, {0, -2}, {10, -2}},
      {{0, 0}, {10, 0}, -2, {0, 2}, {10, 2}},
      {{0, 0}, {0, 5}, 1.5, {1.5, 0}, {1.5, 5}},
      {{0, 5}, {0, 0}, 1.5, {-1.5, 5}, {-1.5, 0}},
      {{0, 0}, {3, 4}, 5, {4, -3}, {7, 1}},
      {{3, 4}, {0, 0}, 5, {-1, 7}, {-4, 3}},
  };
  for (const Case& c : cases) {
    const CEStraight s(c.start, c.end);
    const auto copy = s.OffsetCopy(c.d);
    ASSERT_EQ(copy->GetKind(), 'S');
    EXPECT_TRUE(Near(copy->Start, c.newStart, 1e-12)) << c.start << ' ' << c.end << ' ' << c.d;
    EXPECT_TRUE(Near(copy->End, c.newEnd, 1e-12)) << c.start << ' ' << c.end << ' ' << c.d;
    EXPECT_TRUE(copy->OffsetMark);
    // Offset and signed distance share one sign: right of travel is positive, so measuring the
    // moved start from the original gives d back, negative d included.
    EXPECT_NEAR(s.SignedDistance(copy->Start), c.d, 1e-12);
  }
}

TEST(RegionStraight, PointTestAndSignedDistance) {
  const CEStraight s({0, 0}, {10, 0});
  // The residual is the line equation's raw value, the distance times the length: 0.00005 * 10 =
  // 0.0005. A longer straight therefore accepts a narrower band around itself than a short one.
  EXPECT_FALSE(s.IsPointOn({5, 0.00005}));  // residual 0.0005
  EXPECT_TRUE(s.IsPointOn({5, 0.000005}));  // residual 0.00005
  EXPECT_TRUE(s.IsPointOn({10.00005, 0}));  // within the end margin
  EXPECT_FALSE(s.IsPointOn({10.001, 0}));
  EXPECT_NEAR(s.SignedDistance({5, 0.01}), -0.01, 1e-12);  // left of travel
  EXPECT_NEAR(s.SignedDistance({5, -3}), 3.0, 1e-12);
  EXPECT_NEAR(s.SignedDistance({-4, 3}), -3.0, 1e-12);  // beyond the start: the line's distance
  EXPECT_DOUBLE_EQ(CEStraight({0, 0}, {10, 5}).YAtX(4), 2.0);
  // A vertical line has no single y for a given x; the result here is the start's y.
  EXPECT_DOUBLE_EQ(CEStraight({1, 7}, {1, 9}).YAtX(4), 7.0);

  double minX, minY, maxX, maxY;
  // The ends run right to left and upwards, so the box has to sort each axis by itself instead of
  // taking Start as the minimum.
  CEStraight({4, -1}, {-2, 3}).GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, -2);
  EXPECT_EQ(minY, -1);
  EXPECT_EQ(maxX, 4);
  EXPECT_EQ(maxY, 3);
}

TEST(RegionStraight, PointsAtADistanceFromTheStart) {
  CEPoint first, second;
  const CEStraight slanted({0, 0}, {3, 4});
  // A line has two points at a given distance from the start. The first lies in the direction of
  // travel, the second behind the start, and callers depend on that order.
  slanted.PointsAtDistanceFromStart(5, first, second);
  EXPECT_TRUE(Near(first, {3, 4}, 1e-12));
  EXPECT_TRUE(Near(second, {-3, -4}, 1e-12));

  struct Case {
    CEPoint start, end;
    double d;
    CEPoint expected;
  } cases[] = {
      {{0, 0}, {3, 4}, 2.5, {1.5, 2}},    {{3, 4}, {0, 0}, 2.5, {1.5, 2}},
      {{0, 0}, {10, 0}, 4, {4, 0}},       {{10, 0}, {0, 0}, 4, {6, 0}},
      {{0, 0}, {0, 10}, 4, {0, 4}},       {{0, 10}, {0, 0}, 4, {0, 6}},
      {{0, 0}, {3, 4}, 10, {6, 8}},  // beyond the end: the first of the two
  };
  // The distance is not cut at the end point: 10 along a straight of length 5 gives (6, 8) on its
  // extension.
  for (const Case& c : cases)
    EXPECT_TRUE(Near(CEStraight(c.start, c.end).PointAtDistanceFromStart(c.d), c.expected, 1e-9))
        << c.start << ' ' << c.end << ' ' << c.d;
}

// A copy must not look like a member of the region it came from, or walking or changing the chain
// through it would reach the original's neighbours. The region holds two straights so that the
// first one has a neighbour to leave out.
TEST(RegionStraight, CopiesTakeGeometryButNoChainLinks) {
  CERegion region;
  region.Append(Straight(0, 0, 10, 0));
  region.Append(Straight(10, 0, 0, 0));
  const auto* s = static_cast<const CEStraight*>(region.First);
  const CEStraight copy = *s;
  EXPECT_EQ(copy.Region, nullptr);
  EXPECT_EQ(copy.Next, nullptr);
  EXPECT_EQ(copy.B, -10.0);
  // The vector copies its elements from the initializer list, so the angle checked below has been
  // through the copy constructor as well.
  std::vector<CEStraight> candidates{copy, CEStraight({1, 1}, {2, 2})};
  EXPECT_EQ(candidates[1].GetAngle(), kPi / 4);
}

TEST(RegionCircle, OffsetPointTestAndAngles) {
  const CECircle c({0, 0}, -1);  // the radius is taken by size
  EXPECT_EQ(c.Radius, 1.0);
  EXPECT_TRUE(Near(c.Start, {1, 0}));
  EXPECT_TRUE(Near(c.End, {0, 1}));
  EXPECT_STREQ(c.GetKindName(), "Circle");
  // The offset has to stop at 0 before a circle is built from it. The constructor takes a radius
  // by its size, so 1 - 2 = -1 passed on as it is would come back as a circle of radius 1.
  for (double d : {-1.00005, -2.0}) EXPECT_EQ(static_cast<CECircle&>(*c.OffsetCopy(d)).Radius, 0.0) << d;
  const auto grown = c.OffsetCopy(1);
  EXPECT_EQ(static_cast<CECircle&>(*grown).Radius, 2.0);
  EXPECT_TRUE(grown->OffsetMark);
  EXPECT_TRUE(c.IsPointOn({1.0009, 0}));
  EXPECT_FALSE(c.IsPointOn({1.0011, 0}));
  // Distance from the centre less the radius, 3 - 1 = 2: positive outside the circle.
  EXPECT_DOUBLE_EQ(c.SignedDistance({3, 0}), 2.0);
  EXPECT_DOUBLE_EQ(c.AngleOfPoint({0, -1}), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(c.AngleOfPoint({-1, 0}), kPi);
  EXPECT_FALSE(CECircle({0, 0}, 0.0001).IsNonDegenerate());
  // A circle without a radius answers 0 for every direction tested here; the same point on the
  // unit circle above gives 3π/2.
  EXPECT_EQ(CECircle({0, 0}, 0).AngleOfPoint({0, -1}), 0.0);
}

TEST(RegionArc, EndAngleRisesAboveTheStart) {
  const CEArc arc({0, 0}, 2, 3 * kPi / 2, kPi / 2, true);
  EXPECT_EQ(arc.GetKind(), 'A');
  EXPECT_STREQ(arc.GetKindName(), "Arc");
  // An end angle below the start is raised by a full turn, π/2 to 5π/2, so that the range from
  // start to end ascends. Sweep keeps the difference of the angles passed in, π/2 - 3π/2 = -π, and
  // so differs from the extent π that the arc covers.
  EXPECT_DOUBLE_EQ(arc.EndAngle, 5 * kPi / 2);
  EXPECT_DOUBLE_EQ(arc.Sweep, -kPi);  // as given
  // The point's own angle is 0, which is inside the range 3π/2 to 5π/2 only when counted as 2π.
  // The point test must allow for that extra turn.
  EXPECT_TRUE(arc.IsPointOn({2, 0}));
  EXPECT_FALSE(arc.IsPointOn({-2, 0}));
  EXPECT_TRUE(Near(arc.Start, {0, -2}, 1e-12));
  EXPECT_TRUE(Near(arc.End, {0, 2}, 1e-12));
}

TEST(RegionArc, PointTestReachesPastTheEndsByADistance) {
  // 0.0001 along the arc past each end: a fixed angle of 0.0001 rad would reach 0.1 past the
  // end of an arc of radius 1,000 and 0.0015 past one of radius 15, beyond the point tolerance.
  const struct {
    double radius, past;  // past the end, along the circle
    bool on;
  } cases[] = {
      {1000, 0.00009, true}, {1000, 0.0012, false}, {1000, 0.05, false},
      {15, 0.00009, true},   {15, 0.0012, false},   {15, 0.5, false},
  };
  for (const auto& c : cases) {
    const CEArc arc({0, 0}, c.radius, 0, kPi / 3, true);
    // Arc length divided by the radius gives the angle: 0.0012 past the end is 0.0000012 rad at
    // radius 1000 and 0.00008 rad at radius 15. The point lies on the circle itself, so the end
    // margin alone decides.
    const double a = kPi / 3 + c.past / c.radius;
    const CEPoint p{c.radius * std::cos(a), c.radius * std::sin(a)};
    EXPECT_EQ(arc.IsPointOn(p), c.on) << c.radius << ' ' << c.past;
  }
}

// Start and End hold the arc's ends in counter-clockwise order whichever way it travels.
// GetStartPoint and GetEndPoint swap them for a clockwise arc, so code that follows a contour must
// use these and not the fields.
TEST(RegionArc, TravelDirectionDecidesEndsProbesAndOffset) {
  const CEArc ccw({0, 0}, 5, 0, kPi / 2, true);
  const CEArc cw({0, 0}, 5, 0, kPi / 2, false);
  EXPECT_TRUE(Near(ccw.GetStartPoint(), {5, 0}, 1e-12));
  EXPECT_TRUE(Near(ccw.GetEndPoint(), {0, 5}, 1e-12));
  EXPECT_TRUE(Near(cw.GetStartPoint(), {0, 5}, 1e-12));
  EXPECT_TRUE(Near(cw.GetEndPoint(), {5, 0}, 1e-12));
  // The probe lies 0.1 rad inside the arc, measured from the travel start for true and from the
  // travel end for false.
  EXPECT_TRUE(Near(ccw.GetDirectionPoint(true), {5 * std::cos(0.1), 5 * std::sin(0.1)}, 1e-12));
  EXPECT_TRUE(Near(ccw.GetDirectionPoint(false), {5 * std::cos(kPi / 2 - 0.1), 5 * std::sin(kPi / 2 - 0.1)}, 1e-12));
  EXPECT_TRUE(Near(cw.GetDirectionPoint(true), {5 * std::cos(kPi / 2 - 0.1), 5 * std::sin(kPi / 2 - 0.1)}, 1e-12));
  EXPECT_TRUE(Near(cw.PointAtAngleFromStart(kPi / 2), {5, 0}, 1e-12));
  EXPECT_TRUE(Near(ccw.PointAtAngleFromStart(kPi / 2), {0, 5}, 1e-12));
  EXPECT_TRUE(ccw.CentreLeftOfChord);
  // Past half a turn the centre changes to the other side of the chord. This flag lets a later
  // refit pick the right one of two possible centres.
  EXPECT_FALSE(CEArc({0, 0}, 5, 0, 3 * kPi / 2, true).CentreLeftOfChord);

  // As with straights, a positive offset goes to the right of travel. That is outwards on a
  // counter-clockwise arc, 5 + 1 = 6, and inwards on a clockwise one, 5 - 1 = 4.
  EXPECT_EQ(static_cast<CEArc&>(*ccw.OffsetCopy(1)).Radius, 6.0);
  EXPECT_EQ(static_cast<CEArc&>(*cw.OffsetCopy(1)).Radius, 4.0);
  EXPECT_EQ(static_cast<CEArc&>(*cw.OffsetCopy(5.00005)).Radius, 0.0);
  CEArc marked({0, 0}, 5, 0, 1, true);
  marked.IsJoiningArc = true;
  marked.RecordedStart = {7, 7};
  const auto copy = marked.OffsetCopy(-1);
  const auto& arcCopy = static_cast<CEArc&>(*copy);
  EXPECT_TRUE(arcCopy.IsJoiningArc);
  EXPECT_TRUE(arcCopy.OffsetMark);
  // The recorded start is carried over as it was, not shifted by the offset.
  EXPECT_TRUE(Near(arcCopy.RecordedStart, {7, 7}));
  EXPECT_DOUBLE_EQ(arcCopy.EndAngle, 1.0);
}

TEST(RegionArc, BoundsAndSignedDistance) {
  double minX, minY, maxX, maxY;
  CEArc({0, 0}, 1, 0, kPi / 2, true).GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-12);
  EXPECT_NEAR(minY, 0, 1e-12);
  EXPECT_NEAR(maxX, 1, 1e-12);
  EXPECT_NEAR(maxY, 1, 1e-12);
  // The range passes π/2, π and 3π/2, so three sides of the box touch the full circle. It leaves
  // out angle 0, so the right side comes from the ends: cos(π/4) = √0.5.
  CEArc({0, 0}, 1, kPi / 4, 7 * kPi / 4, true).GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, -1, 1e-12);
  EXPECT_NEAR(minY, -1, 1e-12);
  EXPECT_NEAR(maxX, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(maxY, 1, 1e-12);

  const CEArc arc({0, 0}, 5, 0, kPi / 2, true);
  EXPECT_DOUBLE_EQ(arc.SignedDistance({0, 3}), -2.0);
  EXPECT_DOUBLE_EQ(arc.SignedDistance({8, 0}), 3.0);
  // Beyond the arc's range the circle still measures.
  EXPECT_DOUBLE_EQ(arc.SignedDistance({-5.5, 0}), 0.5);
}

TEST(RegionArc, MovingAnEndRefitsTheCentreOnTheArcsSideOfTheChord) {
  // Less than half a turn: the centre stays left of the chord.
  CEArc minor({0, 0}, 5, 0, kPi / 2, true);
  // The radius 5 and the other end stay, which leaves two centres for the chord from (5, 0) to (3,
  // 4): (0, 0) on its left and (8, 4) on its right.
  minor.SetEndPoint({3, 4});
  EXPECT_TRUE(Near(minor.Centre, {0, 0}, 1e-9));
  EXPECT_NEAR(minor.EndAngle, std::atan2(4.0, 3.0), 1e-9);
  EXPECT_NEAR(minor.Sweep, std::atan2(4.0, 3.0), 1e-9);
  // More than half a turn: the centre stays right of the chord.
  CEArc major({0, 0}, 5, 0, 3 * kPi / 2, true);
  major.SetEndPoint({3, -4});
  EXPECT_TRUE(Near(major.Centre, {0, 0}, 1e-9));
  EXPECT_NEAR(major.EndAngle, kTwoPi - std::atan2(4.0, 3.0), 1e-9);
  // A clockwise arc's travel start is its End.
  CEArc cw({0, 0}, 5, 0, kPi / 2, false);
  // The new point is stored in End while the arc's Start remains (5, 0); the refit then works on
  // the same pair of fields as for a counter-clockwise arc.
  cw.SetStartPoint({-3, 4});
  EXPECT_TRUE(Near(cw.End, {-3, 4}));
  EXPECT_TRUE(Near(cw.Centre, {0, 0}, 1e-9));
  // Ends farther apart than the diameter collapse the arc.
  CEArc stretched({0, 0}, 5, 0, kPi / 2, true);
  // The ends are now 11 apart and the diameter is 10, so no circle of radius 5 passes through
  // both. Radius 0 marks the result, and callers can detect it with IsNonDegenerate.
  stretched.SetEndPoint({-6, 0});
  EXPECT_EQ(stretched.Radius, 0.0);
  EXPECT_FALSE(stretched.IsNonDegenerate());
  // A fixed centre stays where it is.
  CEArc fixed({0, 0}, 5, 0, kPi / 2, true);
  fixed.FixedCentre = true;
  fixed.SetEndPoint({-3, 4});
  EXPECT_TRUE(Near(fixed.Centre, {0, 0}, 1e-9));
  EXPECT_NEAR(fixed.EndAngle, std::atan2(4.0, -3.0), 1e-9);
}

TEST(RegionPointSet, KeepsDistinctPointsInOrder) {
  CEPointSet set;
  set.Add({{1, 1}, true, false});
  set.Add({{1.0009, 0.9995}, true, true});  // within 0.001: the set keeps the first
  set.Add({{1.002, 1}, true, false});
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_TRUE(Near(set.GetAt(0).Point, {1, 1}));
  // The dropped duplicate had this flag set; it is not merged into the point that was kept.
  EXPECT_FALSE(set.GetAt(0).AtSideExtreme);
  EXPECT_TRUE(Near(set.GetAt(1).Point, {1.002, 1}));
  EXPECT_TRUE(set.Contains({1.0004, 1}));
  EXPECT_FALSE(set.Contains({5, 5}));
  // An index past the end gives an invalid point at (0, 0) instead of failing. Since (0, 0) could
  // also be a real crossing, callers have to test Valid.
  const TCrossPoint beyond = set.GetAt(2);
  EXPECT_FALSE(beyond.Valid);
  EXPECT_TRUE(Near(beyond.Point, {0, 0}));

  CEPointSet other;
  other.Add({{5, 5}, true, false});
  other.Add({{1, 1.0001}, true, false});
  // The points go through the same duplicate check as Add: (5, 5) is new, (1, 1.0001) matches the
  // first point, so the count goes from 2 to 3.
  set.AddAll(other);
  EXPECT_EQ(set.Count(), 3u);
  set.Clear();
  EXPECT_EQ(set.Count(), 0u);
}

// The result is given counter-clockwise whatever the order of the points; the middle point picks
// which of the two arcs between the ends is meant. In "three quarters" the short way from (5, 0)
// to (0, 5) misses (-h, -h), so the arc starts at (0, 5), angle π/2, and sweeps 3π/2.
TEST(RegionArcThroughThreePoints, CentreStartAndSweep) {
  const double r = 5, h = 5 * std::sqrt(0.5);
  struct Case {
    const char* name;
    CEPoint p1, p2, p3;
    double start, sweep;
  } cases[] = {
      {"upper half", {5, 0}, {0, 5}, {-5, 0}, 0, kPi},
      {"lower half", {5, 0}, {0, -5}, {-5, 0}, kPi, kPi},
      {"quarter", {5, 0}, {h, h}, {0, 5}, 0, kPi / 2},
      {"quarter backwards", {0, 5}, {h, h}, {5, 0}, 0, kPi / 2},
      {"across angle 0", {h, -h}, {5, 0}, {h, h}, 7 * kPi / 4, kPi / 2},
      {"three quarters", {5, 0}, {-h, -h}, {0, 5}, kPi / 2, 3 * kPi / 2},
  };
  for (const Case& c : cases) {
    CEPoint centre{9, 9};
    double radius = 0, start = 0, sweep = 0;
    ASSERT_TRUE(ArcThroughThreePoints(c.p1, c.p2, c.p3, centre, radius, start, sweep)) << c.name;
    EXPECT_TRUE(Near(centre, {0, 0}, 1e-9)) << c.name;
    EXPECT_NEAR(radius, r, 1e-9) << c.name;
    EXPECT_NEAR(start, c.start, 1e-9) << c.name;
    EXPECT_NEAR(sweep, c.sweep, 1e-9) << c.name;
    // Start plus sweep may exceed a full turn, 7π/4 + π/2 = 9π/4 in "across angle 0", and the arc
    // must still find all three points on itself.
    const CEArc arc(centre, radius, start, start + sweep, true);
    EXPECT_TRUE(arc.IsPointOn(c.p1) && arc.IsPointOn(c.p2) && arc.IsPointOn(c.p3)) << c.name;
  }
}

// A circle through the nearly collinear points would have a radius of about 10² / (8 * 1e-12), or
// 1.25e13, too large to be of use. Ends 0.0004 apart count as one point.
TEST(RegionArcThroughThreePoints, CollinearOrRepeatedPointsGiveNoArc) {
  struct Case {
    const char* name;
    CEPoint p1, p2, p3;
  } cases[] = {
      {"collinear", {0, 0}, {5, 0}, {10, 0}},
      {"nearly collinear", {0, 0}, {5, 1e-12}, {10, 0}},
      {"slanted collinear", {1, 1}, {2, 3}, {4, 7}},
      {"middle repeated", {0, 0}, {0, 0}, {10, 0}},
      {"ends repeated", {0, 0}, {5, 5}, {0.0004, 0}},
      {"all one point", {3, 3}, {3, 3}, {3, 3}},
  };
  for (const Case& c : cases) {
    // The outputs start with values that no case would produce, so the checks below show that a
    // refusal leaves all four untouched and a caller keeps what it had.
    CEPoint centre{9, 9};
    double radius = 1, start = 2, sweep = 3;
    EXPECT_FALSE(ArcThroughThreePoints(c.p1, c.p2, c.p3, centre, radius, start, sweep)) << c.name;
    EXPECT_TRUE(Near(centre, {9, 9})) << c.name;
    EXPECT_EQ(radius, 1.0) << c.name;
    EXPECT_EQ(start, 2.0) << c.name;
    EXPECT_EQ(sweep, 3.0) << c.name;
  }
}

}  // namespace
