// Straights, circles, arcs and splines: creation, end and key points, transforms, hit tests
// and measures.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "support/test_view.h"

namespace {

// The position goes in first: the line keeps its end as a delta from it, so MakeStraight(1, 2, 4,
// 6) holds position (1, 2) and delta (3, 4). The caller owns the line, which belongs to no view.
std::unique_ptr<CStraight> MakeStraight(double x0, double y0, double x1, double y1) {
  auto s = std::make_unique<CStraight>(nullptr, -1);
  s->PositionX = x0;
  s->PositionY = y0;
  s->SetEndPoint(x1, y1);
  return s;
}

// Reads eight numbers as four x, y pairs without checking the count, so a shorter list would be
// read past its end. The points are relative to the spline's position.
void SetSpline(CSpline& s, std::initializer_list<double> xy) {
  auto it = xy.begin();
  for (int i = 0; i < 4; ++i) {
    const double x = *it++;
    const double y = *it++;
    s.SetControlPoint(i, x, y);
  }
}

}  // namespace

TEST(Items, CreationWithAndWithoutView) {
  TestView view;
  {
    CStraight s(&view, 5);
    EXPECT_EQ(s.DrawAttributes.Colour, view.DefaultColour);
    EXPECT_EQ(s.DrawAttributes.Width, 0.05);
    EXPECT_EQ(s.GetSerial(), 1);
    EXPECT_EQ(view.Created.size(), 1u);
    EXPECT_TRUE(s.Changed);
    EXPECT_TRUE(s.PolygonStale);
  }
  // Looked at after the inner block, since it is the line's destructor that reports to the view.
  EXPECT_EQ(view.Removed.size(), 1u);
  EXPECT_EQ(view.Detached, 1);
  CCircle free(nullptr, -1);
  EXPECT_EQ(free.DrawAttributes.Colour, 0u);
  EXPECT_EQ(free.GetLineMachineTool(), 255);  // no works object
}

// Angles fold into the half-open range from 0 up to, but not including, a full turn. 7.0 becomes
// about 0.717, -1.0 about 5.283, and a whole turn either way becomes 0.
TEST(Items, NormalizeAngleFoldsIntoOneTurn) {
  CStraight s(nullptr, -1);
  const struct {
    double in, out;
  } cases[] = {{7.0, 7.0 - kTwoPi}, {-1.0, kTwoPi - 1.0}, {1.0, 1.0}, {kTwoPi, 0.0}, {-kTwoPi, 0.0}};
  for (const auto& c : cases) {
    s.NormalizeAngle(c.in);
    EXPECT_NEAR(s.Angle, c.out, 1e-12) << c.in;
    EXPECT_LT(s.Angle, kTwoPi);
  }
}

TEST(Straight, HitTestLengthAndValidity) {
  auto sHolder = MakeStraight(0, 0, 10, 0);
  CStraight& s = *sHolder;
  // The precise tolerance lies between 0.00009 and 0.0002; switching PreciseHitTest off below
  // widens it to take 0.0009.
  EXPECT_TRUE(s.IsPointOn(5, 0.00009));
  EXPECT_FALSE(s.IsPointOn(5, 0.0002));
  EXPECT_FALSE(s.IsPointOn(10.5, 0));  // on the extension
  s.PreciseHitTest = false;
  EXPECT_TRUE(s.IsPointOn(5, 0.0009));

  auto dHolder = MakeStraight(0, 0, 10, 10);
  CStraight& d = *dHolder;
  // Distance is measured square to the line: 0.00005 in y is about 0.000035 from this diagonal,
  // while 0.01 in y is about 0.007.
  EXPECT_TRUE(d.IsPointOn(5, 5.00005));
  EXPECT_FALSE(d.IsPointOn(5, 5.01));

  // A line of length 0.001 is still too short to be valid; the limit itself is excluded.
  EXPECT_FALSE(MakeStraight(0, 0, 0.001, 0)->IsValid());
  EXPECT_TRUE(MakeStraight(0, 0, 0.0011, 0)->IsValid());
  EXPECT_DOUBLE_EQ(MakeStraight(1, 1, 4, 5)->GetLength(), 5.0);
}

TEST(Straight, DirectionReverseAndKeyPoints) {
  // Straight down comes out as three quarters of a turn, not as minus a quarter.
  EXPECT_NEAR(MakeStraight(0, 0, 0, -3)->GetDirection(), 3 * kPi / 2, 1e-12);

  auto sHolder = MakeStraight(1, 2, 4, 6);
  CStraight& s = *sHolder;
  s.Reverse();
  EXPECT_EQ(s.GetStartPoint().x, 4);
  EXPECT_EQ(s.GetEndPoint().y, 2);
  s.Reverse();
  EXPECT_NEAR(s.PositionX, 1, 1e-12);
  EXPECT_NEAR(s.DeltaY, 4, 1e-12);

  double x = 0, y = 0;
  // Slots 0, 1 and 2 are start, middle and end. The middle's x is (1 + 4) / 2 = 2.5, and slot 3
  // does not exist.
  ASSERT_TRUE(s.GetKeyPoint(1, x, y));
  EXPECT_NEAR(x, 2.5, 1e-12);
  EXPECT_FALSE(s.GetKeyPoint(3, x, y));
  // Moving the start leaves the far end where it is, so the delta has to grow from (3, 4) to (4,
  // 6).
  s.SetKeyPoint(0, 0, 0, 0);
  EXPECT_NEAR(s.GetEndPoint().x, 4, 1e-12);
  EXPECT_NEAR(s.GetEndPoint().y, 6, 1e-12);
  // Setting the middle key point does not shift the line.
  s.SetKeyPoint(1, 0, 100, 100);
  EXPECT_EQ(s.PositionX, 0);
  // A linked line ignores the drag of its end.
  s.Linked = true;
  s.SetKeyPoint(2, 0, 9, 9);
  EXPECT_NEAR(s.GetEndPoint().x, 4, 1e-12);
}

TEST(Straight, EndPointsHonourTheReversedFlag) {
  auto sHolder = MakeStraight(1, 1, 5, 1);
  CStraight& s = *sHolder;
  // The flag changes which end counts as first for the static helpers and leaves the stored
  // geometry alone: the first point is now (5, 1), and moving it changes what the member
  // GetEndPoint returns.
  s.Reversed = true;
  T2DPoint p = CGraphic::GetEndPoint(&s, spFIRSTPOINT);
  EXPECT_EQ(p.x, 5);
  T2DPoint other = CGraphic::GetOtherEndPoint(&s, T2DPoint{7, 7});
  EXPECT_EQ(other.x, 5);  // neither end: the first end
  EXPECT_TRUE(CGraphic::MoveEndPoint(&s, spFIRSTPOINT, 6, 1));
  EXPECT_NEAR(s.GetEndPoint().x, 6, 1e-12);

  CCircle c(nullptr, -1);
  c.Radius = 2;
  double x = 0, y = 0;
  // A circle has no ends, and asking for one is an ordinary case answered by false or an undefined
  // point. A bad end index or a wrong cast, below, is an assertion instead.
  EXPECT_FALSE(CGraphic::GetEndPointXY(&c, spFIRSTPOINT, x, y));
  EXPECT_FALSE(IsDefinedPoint(CGraphic::GetEndPoint(&c, spSECONDPOINT)));
  EXPECT_FALSE(CGraphic::MoveEndPoint(&c, spFIRSTPOINT, 1, 1));

  ScopedThrowingAssertions guard;
  EXPECT_THROW(CGraphic::GetEndPoint(&s, 2), EAssertionFailed);
  EXPECT_THROW(CastToCircle(&s), EAssertionFailed);
  EXPECT_THROW(CastToArc(&c), EAssertionFailed);
}

TEST(Straight, TransformFoldsIntoTheGeometry) {
  auto sHolder = MakeStraight(1, 1, 3, 1);
  CStraight& s = *sHolder;
  // The delta (2, 0) turned a quarter is (0, 2), and doubled is (0, 4). Angle and scale must then
  // return to 0 and 1, or the same transform would count twice.
  s.NormalizeAngle(kPi / 2);
  s.ScaleX = 2;
  s.ScaleY = 2;
  s.ApplyTransform();
  EXPECT_NEAR(s.DeltaX, 0, 1e-12);
  EXPECT_NEAR(s.DeltaY, 4, 1e-12);
  EXPECT_EQ(s.Angle, 0);
  EXPECT_EQ(s.ScaleX, 1);
  s.UpdateCentre();
  EXPECT_NEAR(s.CentreOffsetY, 2, 1e-12);
}

// A line transforms points through a matrix it builds on first use and builds again only when
// its position, scale or angle moved by more than 1e-9 since; before its first point it reads
// as a line at the origin, unscaled and unturned. ForgetTransform makes the next point build
// the matrix again whatever moved.
TEST(Straight, TransformedPointsFollowTheMatrixAsLastBuilt) {
  // NaN marks "never built". It compares unequal even to itself, hence the isnan test below.
  const double kNone = std::nan("");
  const struct {
    const char* What;
    double BuiltAtX;  // where a point was transformed first (kNone: never)
    double X;         // where the line stands for the point checked
    bool Forget;
    double Expected;  // the world x of the local point (1, 0)
  } cases[] = {
      {"never built, at the origin", kNone, 0.0, false, 1.0},
      {"never built, moved within the tolerance", kNone, 1e-10, false, 1.0},
      {"never built, forgotten", kNone, 1e-10, true, 1.0 + 1e-10},
      {"never built, moved", kNone, 5.0, false, 6.0},
      {"built, moved within the tolerance", 5.0, 5.0 + 1e-10, false, 6.0},
      {"built, moved within the tolerance and forgotten", 5.0, 5.0 + 1e-10, true, 1.0 + (5.0 + 1e-10)},
      {"built, moved", 5.0, 7.0, false, 8.0},
      {"built, forgotten without a move", 5.0, 5.0, true, 6.0},
  };
  for (const auto& c : cases) {
    auto s = MakeStraight(0, 0, 3, 0);
    double x = 0, y = 0;
    if (!std::isnan(c.BuiltAtX)) {
      s->PositionX = c.BuiltAtX;
      // This call is made to build the matrix at BuiltAtX; its result is overwritten by the second
      // call.
      s->TransformPoint(x, y, 1, 0);
    }
    s->PositionX = c.X;
    if (c.Forget) s->ForgetTransform();
    s->TransformPoint(x, y, 1, 0);
    // The comparison allows a few units in the last place, far finer than 1e-10, so it tells a
    // kept matrix (6) from a rebuilt one (6 + 1e-10).
    EXPECT_DOUBLE_EQ(x, c.Expected) << c.What;
    EXPECT_EQ(y, 0.0) << c.What;
  }
}

TEST(Straight, InverseTransformUndoesATurnAndScale) {
  auto s = MakeStraight(3, 4, 5, 4);
  double x = 0, y = 0;
  s->TransformPoint(x, y, 1, 1);  // built unturned first: the turn below must be taken
  s->NormalizeAngle(kPi / 2);
  s->ScaleX = 2;
  s->ScaleY = 3;
  s->TransformPoint(x, y, 1, 1);
  // The turn comes before the scale: (1, 1) turns to (-1, 1), scales to (-2, 3) and moves by (3,
  // 4) to (1, 7). Scaling first would give (0, 6), which is why the two scales differ.
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 7, 1e-12);
  double lx = 0, ly = 0;
  s->InverseTransformPoint(lx, ly, x, y);
  EXPECT_NEAR(lx, 1, 1e-12);
  EXPECT_NEAR(ly, 1, 1e-12);
}

TEST(Straight, TransformFollowsALoadedRecord) {
  RegisterDrawingClasses();
  auto s = MakeStraight(3, 4, 5, 4);
  s->NormalizeAngle(kPi / 2);
  double x = 0, y = 0;
  s->TransformPoint(x, y, 1, 0);
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 5, 1e-12);
  // A record read into the line resets its turn and places it elsewhere.
  auto other = MakeStraight(-2, 7, 0, 7);
  TMemoryStream record;
  other->SaveToStream(&record);
  // Saving leaves the stream at its end, so it is rewound before the load.
  record.SetPosition(0);
  s->LoadFromStream(&record);
  s->TransformPoint(x, y, 1, 0);
  // -2 + 1 = -1 with no turn left. A matrix kept from before the load would still give (3, 5).
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 7);
}

TEST(Straight, NearestKeyPointSkipsExcludedIndex) {
  auto sHolder = MakeStraight(0, 0, 10, 0);
  CStraight& s = *sHolder;
  double x = 0, y = 0;
  // The keys stand at x = 0, 5 and 10. From (9, 1) the end is nearest; with slot 2 excluded the
  // middle wins, and its coordinates are written to x and y.
  EXPECT_EQ(FindNearestKeyPoint(&s, x, y, 9, 1, false, -1), 2);
  EXPECT_EQ(FindNearestKeyPoint(&s, x, y, 9, 1, false, 2), 1);
  EXPECT_EQ(x, 5);
}

TEST(Arc, AnglesAreCheckedAndFolded) {
  CArc a(nullptr, -1);
  a.SetStartAngle(-kPi / 2);
  EXPECT_NEAR(a.StartAngle, 3 * kPi / 2, 1e-12);
  a.SetStartAngle(kTwoPi);
  EXPECT_EQ(a.StartAngle, 0);
  // Unlike the start angle, the sweep may be a full turn: folding it to 0 would turn a closed arc
  // into an empty one.
  a.SetDeltaAngle(kTwoPi);
  EXPECT_EQ(a.DeltaAngle, kTwoPi);
  a.SetDeltaAngle(-0.0);
  EXPECT_EQ(a.DeltaAngle, 0.0);
  // A known value, so that the last check can show that refused sweeps leave the old one in place.
  a.SetDeltaAngle(1.0);
  try {
    a.SetDeltaAngle(-0.5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Negative Delta");
  }
  try {
    a.SetDeltaAngle(kTwoPi + 1e-12);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Delta too Big");
  }
  // NaN fails every ordered comparison, so a plain test for too small or too big would let it
  // through.
  EXPECT_THROW(a.SetDeltaAngle(std::nan("")), Exception);
  EXPECT_EQ(a.DeltaAngle, 1.0);
}

TEST(Arc, KeyPointsAndBoundsFollowTheQuadrants) {
  CArc a(nullptr, -1);
  a.Radius = 2;
  // The sweep runs from 350 to 370 degrees and crosses one quadrant direction, angle 0, which is
  // slot 3.
  a.SetStartAngle(350 * kPi / 180);
  a.SetDeltaAngle(20 * kPi / 180);
  EXPECT_EQ(a.GetKeyPointCount(), 4);
  double x = 0, y = 0;
  EXPECT_TRUE(a.GetKeyPoint(3, x, y));
  EXPECT_NEAR(x, 2, 1e-12);
  for (int i : {4, 5, 6}) EXPECT_FALSE(a.GetKeyPoint(i, x, y));
  double minX, minY, maxX, maxY;
  a.GetLocalBounds(minX, minY, maxX, maxY);
  // Both ends lie at x = 2 cos 10°, about 1.97, while the right edge comes from the quadrant point
  // at 2. Bounds taken from the ends alone would be too narrow.
  EXPECT_NEAR(minX, 2 * std::cos(350 * kPi / 180), 1e-12);
  EXPECT_NEAR(maxX, 2, 1e-12);

  CArc closed(nullptr, -1);
  closed.Radius = 1;
  closed.SetDeltaAngle(kTwoPi);
  // The count is not a limit for the index: slot 3 is missing here, yet slot 6 exists. Loops over
  // slots must check what GetKeyPoint returns.
  EXPECT_EQ(closed.GetKeyPointCount(), 6);
  EXPECT_FALSE(closed.GetKeyPoint(3, x, y));
  EXPECT_TRUE(closed.GetKeyPoint(4, x, y));
  EXPECT_TRUE(closed.GetKeyPoint(6, x, y));
  // A missing slot pushes the nearest-key scan to the last slot.
  EXPECT_EQ(FindNearestKeyPoint(&closed, x, y, 0, -1, false, -1), 6);
}

TEST(Arc, HitTestAcceptsPointsOnTheSweepOnly) {
  CArc a(nullptr, -1);
  a.Radius = 10;
  a.SetDeltaAngle(kPi / 2);
  EXPECT_TRUE(a.IsPointOn(10 * std::cos(0.5), 10 * std::sin(0.5)));
  // On the circle but outside the sweep; the next point has the right direction but is 0.01 too
  // far out.
  EXPECT_FALSE(a.IsPointOn(-10, 0));
  EXPECT_FALSE(a.IsPointOn(10.01, 0));
  EXPECT_DOUBLE_EQ(a.GetLength(), 5 * kPi);
}

TEST(Arc, MirrorRotateAndScale) {
  CArc a(nullptr, -1);
  a.Radius = 3;
  a.SetDeltaAngle(kPi / 2);
  a.ScaleX = -1;
  a.ApplyTransform();
  // Mirroring in x sends angle t to pi - t, so the sweep 0 to pi/2 becomes pi/2 to pi. The old end
  // becomes the new start, which keeps the sweep positive.
  EXPECT_NEAR(a.StartAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(a.DeltaAngle, kPi / 2, 1e-12);
  EXPECT_EQ(a.Radius, 3);

  a.NormalizeAngle(kPi);
  a.ScaleY = 2;
  a.ApplyTransform();
  EXPECT_NEAR(a.StartAngle, 3 * kPi / 2, 1e-12);
  EXPECT_EQ(a.Radius, 6);

  CCircle c(nullptr, -1);
  c.Radius = 1;
  c.ScaleX = 1;
  c.ScaleY = 2;
  c.ApplyTransform();
  EXPECT_EQ(c.Radius, 2);
  c.ScaleX = 2;
  c.ScaleY = 3;
  c.ApplyTransform();
  // With scales 1 and 2 the radius took the y factor; with 2 and 3 it takes the x factor, 2 * 2 =
  // 4, neither the larger one nor the mean.
  EXPECT_EQ(c.Radius, 4);
}

TEST(Arc, DraggingEnds) {
  CArc a(nullptr, -1);
  a.Radius = 5;
  a.SetDeltaAngle(kPi / 2);
  double x0, y0;
  a.GetKeyPoint(1, x0, y0);
  a.SetKeyPoint(2, 0, x0, y0);  // second end onto the first
  // Ends that meet this way give an empty sweep, not a full turn.
  EXPECT_NEAR(a.DeltaAngle, 0, 1e-12);

  CArc b(nullptr, -1);
  b.Radius = 5;
  b.SetDeltaAngle(kPi / 2);
  b.SetKeyPoint(1, 0, -5, 0);  // first end moved to pi: the second end stays at pi/2
  EXPECT_NEAR(b.StartAngle, kPi, 1e-12);
  EXPECT_NEAR(b.DeltaAngle, 3 * kPi / 2, 1e-12);

  // Joining: the end nearer the target moves onto it and the radius becomes the mean.
  CArc c(nullptr, -1);
  c.Radius = 5;
  c.SetDeltaAngle(kPi / 2);  // ends (5, 0) and (0, 5)
  c.SetKeyPoint(1, 1, 6, 0);
  // The target is 6 from the old centre, so the mean is (5 + 6) / 2 = 5.5. The centre has to shift
  // as well, for the arc to pass through (6, 0) and still end at (0, 5).
  EXPECT_NEAR(c.Radius, 5.5, 1e-9);
  double fx, fy, sx, sy;
  c.GetKeyPoint(1, fx, fy);
  c.GetKeyPoint(2, sx, sy);
  EXPECT_NEAR(std::hypot(fx - 6, fy), 0, 1e-9);
  EXPECT_NEAR(std::hypot(sx, sy - 5), 0, 1e-9);
}

TEST(Circle, MeasuresAndKeyPoints) {
  CCircle c(nullptr, -1);
  c.PositionX = 1;
  c.Radius = 2;
  EXPECT_TRUE(c.IsClosedWP());
  EXPECT_DOUBLE_EQ(c.GetArea(), 4 * kPi);
  EXPECT_DOUBLE_EQ(c.GetLength(), 4 * kPi);
  EXPECT_TRUE(c.IsPointOn(3, 0));
  EXPECT_FALSE(c.IsPointOn(3.001, 0));
  double x, y;
  ASSERT_TRUE(c.GetKeyPoint(4, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -2);
  double r;
  T2DPoint centre;
  EXPECT_TRUE(c.GetCircle(r, centre));
  EXPECT_EQ(r, 2);
  CArc a(nullptr, -1);
  a.Radius = 2;
  // The comparison is one-sided: a circle accepts an arc of equal radius, even about another
  // centre, but an arc does not accept a circle.
  EXPECT_TRUE(c.IsSameShape(&a));
  EXPECT_FALSE(a.IsSameShape(&c));
}

TEST(Spline, LengthAndBounds) {
  CSpline s(nullptr, -1);
  SetSpline(s, {0, 0, 0, 0, 10, 0, 10, 0});
  // The true length is 10. The expected value equals the speed 60t(1 - t) summed over 32 equal
  // steps, 10 - 10 / 32², so another step count would change it.
  EXPECT_DOUBLE_EQ(s.GetLineLength(), 9.990234375);
  double minX, minY, maxX, maxY;
  s.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(maxX, 10);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 0);

  CSpline bulge(nullptr, -1);
  SetSpline(bulge, {0, 0, 0, 10, 10, 10, 10, 0});
  bulge.GetBounds(minX, minY, maxX, maxY);
  // The curve peaks at t = 0.5, where y = 10 * (3/8 + 3/8) = 7.5; the control points reach 10, so
  // they cannot serve as the bounds.
  EXPECT_NEAR(maxY, 7.5, 1e-12);
}

TEST(Spline, LengthFollowsChangedPoints) {
  CSpline s(nullptr, -1);
  SetSpline(s, {0, 0, 0, 0, 10, 0, 10, 0});
  EXPECT_DOUBLE_EQ(s.GetLineLength(), 9.990234375);
  // The length was already asked for once, so a value kept from the old points would show up here.
  SetSpline(s, {0, 0, 0, 0, 20, 0, 20, 0});
  EXPECT_DOUBLE_EQ(s.GetLineLength(), 2 * 9.990234375);
}

TEST(Spline, SelfCrossingAndClosure) {
  CSpline loop(nullptr, -1);
  SetSpline(loop, {0, 0, 20, 10, -10, 10, 10, 0});
  double x, y;
  EXPECT_TRUE(loop.FindSelfIntersection(x, y));
  EXPECT_FALSE(loop.IsClosedWP());

  CSpline monotone(nullptr, -1);
  // The control polygon crosses itself but the curve does not: its x has the derivative 30(1 -
  // 2t)², which is never negative.
  SetSpline(monotone, {0, 0, 10, 10, 0, 10, 10, 0});
  EXPECT_FALSE(monotone.FindSelfIntersection(x, y));

  CSpline closed(nullptr, -1);
  SetSpline(closed, {0, 0, 10, 10, -10, 10, 0, 0});
  EXPECT_TRUE(closed.IsClosedWP());
  // Ends that meet each other make the spline closed and are not reported as an end lying on the
  // curve.
  EXPECT_FALSE(closed.IsEndOnItself(x, y));
}

TEST(Spline, KeyPointsHitTestAndReverse) {
  CSpline s(nullptr, -1);
  s.PositionX = 5;
  SetSpline(s, {0, 0, 2, 4, 8, 4, 10, 0});
  // Key points are given in world coordinates: x = 6 is 1 relative to the position 5.
  s.SetKeyPoint(0, 0, 6, 1);  // P0 moves by (1, 1): so does P1
  EXPECT_EQ(s.PX[1], 3);
  EXPECT_EQ(s.PY[1], 5);
  const T2DPoint mid = s.GetPoint(0.5);
  // GetPoint answers relative to the position, while the hit test takes world coordinates, hence
  // the added 5.
  EXPECT_TRUE(s.IsPointOn(mid.x + 5, mid.y));
  EXPECT_FALSE(s.IsPointOn(mid.x + 5, mid.y + 0.5));
  s.Reverse();
  EXPECT_EQ(s.PX[0], 10);
  EXPECT_EQ(s.PX[1], 8);
  ScopedThrowingAssertions guard;
  EXPECT_THROW(s.GetControlCoord(4, 0), EAssertionFailed);
  // After the reversal the first point is the old last one: 10 plus the position 5.
  EXPECT_EQ(s.GetControlCoord(0, 0), 15);
}
