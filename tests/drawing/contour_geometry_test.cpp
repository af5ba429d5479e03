// Corner angles, smooth joints, inner and outer arcs, the smallest tool diameter and the
// rectangle tests on closed groups.
#include "drawing/kernel/contour_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/region_chain.h"
#include "foundation/assertion.h"
#include "region_fixture.h"

namespace {

constexpr double kHalfPi = kPi / 2;

class ContourGeometry : public ::testing::Test {
protected:
  RegionFixture f;

  CGroup* Square() { return f.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }

  // A 20 x 20 square whose corners are tangent arcs of radius 2 (bottom left, top right) and 3.
  CGroup* RoundedSquare() {
    return f.Group({f.Straight(2, 0, 17, 0), f.Arc(17, 3, 3, 3 * kHalfPi, kHalfPi),
                    f.Straight(20, 3, 20, 18), f.Arc(18, 18, 2, 0, kHalfPi),
                    f.Straight(18, 20, 3, 20), f.Arc(3, 17, 3, kHalfPi, kHalfPi),
                    f.Straight(0, 17, 0, 2), f.Arc(2, 2, 2, kPi, kHalfPi)});
  }

  // The two intersection points of the circles about (0, 0), r 5 and (6, 0), r 3.
  static T2DPoint LensPoint(double sign) {
    const double x = 52.0 / 12.0;
    return {x, sign * std::sqrt(25.0 - x * x)};
  }
  static double AngleFrom(double cx, double cy, const T2DPoint& p) {
    return NormalizeAngle(VectorAngle(p.x - cx, p.y - cy));
  }
};

TEST_F(ContourGeometry, SquareHasRightCornersAndNoToolReachesThemFromInside) {
  CGroup* square = Square();
  const T2DPoint vertices[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (const T2DPoint& v : vertices) {
    CGraphic* first = nullptr;
    CGraphic* second = nullptr;
    EXPECT_NEAR(CornerAngleAtPoint(square, v.x, v.y, first, second), kHalfPi, 1e-12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first line arrives at the vertex (its end 1 is there), the second leaves it.
    const T2DPoint arrival = CGraphic::GetEndPoint(first, 1);
    EXPECT_NEAR(arrival.x, v.x, 1e-12);
    EXPECT_NEAR(arrival.y, v.y, 1e-12);
  }
  EXPECT_EQ(SmallestCornerDiameter(square, 1), 0.0);
  EXPECT_EQ(SmallestCornerDiameter(square, 0), DBL_MAX);
}

TEST_F(ContourGeometry, ClockwiseDrawnSquareStillGivesInteriorAngles) {
  CGroup* square = f.Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  CGraphic* first = nullptr;
  CGraphic* second = nullptr;
  EXPECT_NEAR(CornerAngleAtPoint(square, 10, 10, first, second), kHalfPi, 1e-12);
}

TEST_F(ContourGeometry, InnerCornerOfAnLShape) {
  CGroup* l = f.Polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  CGraphic* first = nullptr;
  CGraphic* second = nullptr;
  EXPECT_NEAR(CornerAngleAtPoint(l, 10, 10, first, second), 3 * kHalfPi, 1e-12);
  // From outside, the inner corner is the sharp one.
  EXPECT_EQ(SmallestCornerDiameter(l, 0), 0.0);
}

TEST_F(ContourGeometry, CornerAngleAtAPointWhereNoMemberEnds) {
  CGroup* square = Square();
  CGraphic* first = square->GetObj(0);
  CGraphic* second = square->GetObj(1);
  EXPECT_EQ(CornerAngleAtPoint(square, 5, 0, first, second), DBL_MAX);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
}

TEST_F(ContourGeometry, OpenOutlineHasNoCornerAngle) {
  CGroup* open = f.Group({f.Straight(0, 0, 10, 0), f.Straight(10, 0, 10, 10)});
  CGraphic* first = nullptr;
  CGraphic* second = nullptr;
  EXPECT_EQ(CornerAngleAtPoint(open, 10, 0, first, second), DBL_MAX);
  EXPECT_EQ(SmallestCornerDiameter(open, 1), DBL_MAX);
  EXPECT_EQ(GetArcSideInRegion(open, f.Arc(0, 0, 1, 0, 1), true), 2);
  EXPECT_FALSE(IsRectangle(open));
}

TEST_F(ContourGeometry, RoundedCornersLimitTheToolToTheSmallestArc) {
  CGroup* rounded = RoundedSquare();
  float centre[2] = {0, 0};
  EXPECT_DOUBLE_EQ(SmallestCornerDiameter(rounded, 1, centre), 4.0);
  // The first of the radius-2 arcs in member order.
  EXPECT_FLOAT_EQ(centre[0], 18.0f);
  EXPECT_FLOAT_EQ(centre[1], 18.0f);
  // From outside the convex arcs do not limit the tool and the joints are straight.
  EXPECT_EQ(SmallestCornerDiameter(rounded, 0), DBL_MAX);
  // The joints between straights and arcs continue each other.
  EXPECT_TRUE(IsSmoothJoint(rounded->GetObj(0), rounded->GetObj(1), 0.02));
  EXPECT_FALSE(IsSmoothJoint(rounded->GetObj(0), rounded->GetObj(2), 0.02));  // not touching
  CGraphic* first = nullptr;
  CGraphic* second = nullptr;
  EXPECT_NEAR(CornerAngleAtPoint(rounded, 17, 0, first, second), kPi, 1e-9);
}

TEST_F(ContourGeometry, NearlyStraightCornersAgainstTheTolerance) {
  struct Case {
    double interiorDegrees;  // at the dent, seen from inside
    double expected;         // SmallestCornerDiameter from outside
  } cases[] = {{181.0, DBL_MAX}, {181.5, 0.0}};
  for (const auto& c : cases) {
    // A rectangle whose bottom side is dented upward at its middle.
    const double dent = 10.0 * std::tan((c.interiorDegrees - 180.0) / 2.0 * kPi / 180.0);
    CGroup* region = f.Polygon({{0, 0}, {10, dent}, {20, 0}, {20, 10}, {0, 10}});
    CGraphic* first = nullptr;
    CGraphic* second = nullptr;
    EXPECT_NEAR(CornerAngleAtPoint(region, 10, dent, first, second), c.interiorDegrees * kPi / 180.0, 1e-9);
    EXPECT_EQ(SmallestCornerDiameter(region, 0), c.expected) << c.interiorDegrees;
  }
}

TEST_F(ContourGeometry, VertexWithoutCornerAngleDoesNotStopTheTool) {
  // A closed teardrop spline: its one vertex is met by one member only.
  CGroup* drop = f.Group({f.Spline({0, 0, 20, 20, -20, 20, 0, 0})});
  ASSERT_TRUE(IsRegionClosed(drop));
  EXPECT_EQ(SmallestCornerDiameter(drop, 0), DBL_MAX);
  EXPECT_EQ(SmallestCornerDiameter(drop, 1), DBL_MAX);
}

TEST_F(ContourGeometry, RegionCornersAnswerEveryJointOfTheRegionAsked) {
  // An L drawn with its members out of chain order: the order at each vertex comes from the
  // chain, not from the member list.
  CGroup* l = f.Group({f.Straight(10, 10, 10, 20), f.Straight(0, 0, 20, 0), f.Straight(0, 20, 0, 0),
                       f.Straight(20, 10, 10, 10), f.Straight(10, 20, 0, 20), f.Straight(20, 0, 20, 10)});
  const T2DPoint up = LensPoint(1), down = LensPoint(-1);
  CGroup* lens = f.Group({f.Arc(0, 0, 5, AngleFrom(0, 0, down), NormalizeAngle(AngleFrom(0, 0, up) - AngleFrom(0, 0, down))),
                          f.Arc(6, 0, 3, AngleFrom(6, 0, up), NormalizeAngle(AngleFrom(6, 0, down) - AngleFrom(6, 0, up)))});
  CGroup* open = f.Group({f.Straight(0, 0, 10, 0), f.Straight(10, 0, 10, 10), f.Straight(10, 10, 0, 20)});
  struct Case {
    const char* name;
    CGroup* region;
    double angleSum;  // of the interior angles at the joints; -1 when the region has none
    bool drawnCounterClockwise;
  } cases[] = {{"L", l, 4 * kPi, true}, {"rounded square", RoundedSquare(), 8 * kPi, true},
               {"clockwise square", f.Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 2 * kPi, false},
               {"lens", lens, -1, false}, {"open", open, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TShareObjectsStructList joints(true, true);
    const std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(c.region, &joints));
    // The chain made with the joints serves as well as the one the corners make themselves.
    const CRegionCorners given(c.region, chain.get());
    const CRegionCorners own(c.region);
    double sum = 0;
    std::vector<T2DPoint> points{{-100, -100}};
    for (const TShareObjectsStruct* joint : joints) points.push_back(joint->Point);
    for (const T2DPoint& p : points) {
      CGraphic* first[3] = {};
      CGraphic* second[3] = {};
      const double angle = given.AngleAt(p.x, p.y, first[0], second[0]);
      EXPECT_EQ(own.AngleAt(p.x, p.y, first[1], second[1]), angle);
      EXPECT_EQ(CornerAngleAtPoint(c.region, p.x, p.y, first[2], second[2]), angle);
      for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(first[i], first[0]);
        EXPECT_EQ(second[i], second[0]);
      }
      if (angle == DBL_MAX) continue;
      sum += angle;
      if (c.drawnCounterClockwise) {
        // The first line arrives at the vertex.
        const T2DPoint arrival = CGraphic::GetEndPoint(first[0], 1);
        EXPECT_NEAR(arrival.x, p.x, 1e-9);
        EXPECT_NEAR(arrival.y, p.y, 1e-9);
      }
    }
    if (c.angleSum >= 0) {
      EXPECT_NEAR(sum, c.angleSum, 1e-9);
    }
  }
  CGraphic* first = nullptr;
  CGraphic* second = nullptr;
  EXPECT_NEAR(CRegionCorners(l).AngleAt(10, 10, first, second), 3 * kHalfPi, 1e-12);
  EXPECT_EQ(CRegionCorners(open).AngleAt(10, 0, first, second), DBL_MAX);
}

TEST_F(ContourGeometry, ArcsOfTwoMemberRegions) {
  struct Result {
    int inner, outer;
  };
  auto classify = [](CGroup* region, CArc* a, CArc* b) {
    TListT<CArc>* inner = nullptr;
    TListT<CArc>* outer = nullptr;
    EXPECT_TRUE(CollectInnerOuterArcs(region, inner, outer));
    std::unique_ptr<TListT<CArc>> ownInner(inner), ownOuter(outer);
    std::string text;
    for (CArc* arc : {a, b}) {
      if (arc == nullptr) continue;
      text += inner->IndexOf(arc) >= 0 ? "inner " : (outer->IndexOf(arc) >= 0 ? "outer " : "none ");
    }
    return text;
  };
  // A half disc.
  CArc* half = f.Arc(0, 0, 5, 0, kPi);
  EXPECT_EQ(classify(f.Group({half, f.Straight(-5, 0, 5, 0)}), half, nullptr), "outer ");

  const T2DPoint up = LensPoint(1), down = LensPoint(-1);
  // A lens: each arc starts where the other ends.
  CArc* big = f.Arc(0, 0, 5, AngleFrom(0, 0, down), NormalizeAngle(AngleFrom(0, 0, up) - AngleFrom(0, 0, down)));
  CArc* small = f.Arc(6, 0, 3, AngleFrom(6, 0, up), NormalizeAngle(AngleFrom(6, 0, down) - AngleFrom(6, 0, up)));
  EXPECT_EQ(classify(f.Group({big, small}), big, small), "outer outer ");
  // A crescent: both start at the upper point and end at the lower.
  CArc* outer = f.Arc(0, 0, 5, AngleFrom(0, 0, up), NormalizeAngle(AngleFrom(0, 0, down) - AngleFrom(0, 0, up)));
  CArc* inner = f.Arc(6, 0, 3, AngleFrom(6, 0, up), NormalizeAngle(AngleFrom(6, 0, down) - AngleFrom(6, 0, up)));
  EXPECT_EQ(classify(f.Group({inner, outer}), outer, inner), "outer inner ");
}

TEST_F(ContourGeometry, ConcaveArcOfALargerRegionIsInner) {
  // A 20 x 10 rectangle with a half-round notch of radius 3 in its top side.
  CArc* notch = f.Arc(10, 10, 3, kPi, kPi);  // runs from (7, 10) under to (13, 10)
  CArc* corner = f.Arc(18, 2, 2, 3 * kHalfPi, kHalfPi);
  CGroup* region = f.Group({f.Straight(0, 0, 18, 0), corner, f.Straight(20, 2, 20, 10),
                            f.Straight(20, 10, 13, 10), notch, f.Straight(7, 10, 0, 10),
                            f.Straight(0, 10, 0, 0)});
  ASSERT_TRUE(IsRegionClosed(region));
  EXPECT_EQ(GetArcSideInRegion(region, notch, false), 0);  // tool inside: the notch bends away
  EXPECT_EQ(GetArcSideInRegion(region, notch, true), 1);   // tool outside: it bends around it
  EXPECT_EQ(GetArcSideInRegion(region, corner, true), 0);
  EXPECT_EQ(GetArcSideInRegion(region, corner, false), 1);
  // From outside the notch of radius 3 limits the tool; from inside the square corners and the
  // notch's edges are too sharp.
  EXPECT_DOUBLE_EQ(SmallestCornerDiameter(region, 0), 6.0);
  EXPECT_EQ(SmallestCornerDiameter(region, 1), 0.0);
  EXPECT_EQ(IsInnerArcOfRegion(notch), 1);
  EXPECT_EQ(IsInnerArcOfRegion(corner), 0);
  EXPECT_EQ(IsInnerArcOfRegion(f.Arc(0, 0, 1, 0, 1)), 2);  // in no group
  // A sub-region with the same notch: from outside it is the limit, from inside nothing is.
  CGroup* sub = f.Group({f.Arc(10, 10, 3, kPi, kPi), f.Straight(7, 10, 13, 10)});
  EXPECT_DOUBLE_EQ(SmallestArcDiameterInRegion(region, sub, 0), 6.0);
  EXPECT_EQ(SmallestArcDiameterInRegion(region, sub, 1), DBL_MAX);
}

TEST_F(ContourGeometry, CollectInnerOuterArcsNeedsEmptyListPointers) {
  ScopedThrowingAssertions throwing;
  TListT<CArc> existing;
  TListT<CArc>* inner = &existing;
  TListT<CArc>* outer = nullptr;
  EXPECT_THROW(CollectInnerOuterArcs(Square(), inner, outer), EAssertionFailed);
  EXPECT_NE(LastAssertionText().find("Assertion failed: !InnerArcList && !OuterArcList, file "),
            std::string::npos) << LastAssertionText();
}

TEST_F(ContourGeometry, SmallestArcDiameterNeedsAGroupForItsFullRegion) {
  ScopedThrowingAssertions throwing;
  CArc* arc = f.Arc(0, 0, 3, 0, kPi);
  EXPECT_THROW(SmallestArcDiameterInRegion(arc, f.Group({f.Arc(0, 0, 3, 0, kPi)}), 1), EAssertionFailed);
  EXPECT_NE(LastAssertionText().find("Assertion failed: REGION_IS_GROUP( _OriginalRegion ), file "),
            std::string::npos) << LastAssertionText();
}

TEST_F(ContourGeometry, RectangleTests) {
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  auto turned = [&](double x, double y) { return T2DPoint{x * c - y * s, x * s + y * c}; };
  struct Case {
    const char* name;
    CGroup* region;
    bool rectangle, square, axisAligned;
  } cases[] = {
      {"square", Square(), true, true, true},
      {"rectangle", f.Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}), true, false, true},
      {"clockwise rectangle", f.Polygon({{0, 0}, {0, 10}, {20, 10}, {20, 0}}), true, false, true},
      {"rotated 30 degrees", f.Polygon({turned(0, 0), turned(20, 0), turned(20, 10), turned(0, 10)}), true, false, false},
      {"rectangle with a split side", f.Polygon({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}), true, false, true},
      {"parallelogram", f.Polygon({{0, 0}, {20, 0}, {25, 10}, {5, 10}}), false, false, false},
      {"L", f.Polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}), false, false, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(IsRectangle(t.region), t.rectangle);
    EXPECT_EQ(IsSquare(t.region), t.square);
    EXPECT_EQ(IsAxisAlignedRectangle(t.region), t.axisAligned);
  }
}

TEST_F(ContourGeometry, SequenceEndPoints) {
  CCircle* circle = f.Circle(3, 4, 2);
  double x = 0, y = 0;
  for (int e : {0, 1}) {
    ASSERT_TRUE(GetPrimEndPointForSequence(circle, e, x, y));
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, 4.0);
  }
  CStraight* line = f.Straight(1, 2, 3, 4);
  ASSERT_TRUE(GetPrimEndPointForSequence(line, 1, x, y));
  EXPECT_DOUBLE_EQ(x, 3.0);
  line->Reversed = true;
  ASSERT_TRUE(GetPrimEndPointForSequence(line, 1, x, y));
  EXPECT_DOUBLE_EQ(x, 1.0);
}

TEST_F(ContourGeometry, SmoothJointToleranceIsTwoSided) {
  CStraight* a = f.Straight(0, 0, 10, 0);
  CStraight* b = f.Straight(10, 0, 20, 0.1);  // turns by about 0.01 rad
  EXPECT_TRUE(IsSmoothJoint(a, b, 0.02));
  EXPECT_TRUE(IsSmoothJoint(a, b, -0.02));
  EXPECT_FALSE(IsSmoothJoint(a, b, 0.005));
}

}  // namespace
