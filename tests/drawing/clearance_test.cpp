// Rolling a circle along the lines of one item and asking whether the lines of another come
// too close.
#include "drawing/kernel/clearance.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <vector>

#include "region_fixture.h"

namespace {

struct ClearanceCase {
  const char* name;
  std::vector<std::array<double, 4>> a;  // straights of the first item
  std::vector<std::array<double, 4>> b;  // straights of the second item
  double d;
  bool clear;
  T2DPoint point;  // where it was found too close (when not clear)
};

TEST(CheckLinesClearance, TableOfStraights) {
  const ClearanceCase cases[] = {
      // A parallel straight 3 away: found at the first probe with d = 4, clear with 2.9.
      {"parallel too close", {{0, 0, 10, 0}}, {{0, 3, 10, 3}}, 4.0, false, {0.05001, 0}},
      {"parallel far enough", {{0, 0, 10, 0}}, {{0, 3, 10, 3}}, 2.9, true, {DBL_MAX, DBL_MAX}},
      // Touching a rolled circle tangentially counts.
      {"tangent", {{0, 0, 10, 0}}, {{0, 3, 10, 3}}, 3.0, false, {0.05001, 0}},
      // A straight shorter than one step is not walked; nothing crosses it.
      {"short line not probed", {{0, 0, 0.04, 0}}, {{0, 1, 10, 1}}, 4.0, true, {DBL_MAX, DBL_MAX}},
      // Nor is it probed here, but a line of b crosses it.
      {"short line crossed", {{0, 0, 0.04, 0}}, {{0.02, -1, 0.02, 1}}, 1.0, false, {0.02, 0}},
      // A small line that lies wholly inside a rolled circle, crossing none of the outlines,
      // is still found.
      {"wholly inside a circle", {{0, 0, 10, 0}}, {{5, 0.5, 5.01, 0.5}}, 2.0, false, {4.15083, 0}},
      // A small diameter: circles one step apart would leave gaps the line sits in.
      {"between probes", {{0, 0, 10, 0}}, {{5.026, 0.002, 5.026, 0.015}}, 0.02, false, {5.02, 0}},
      // No distance asked for.
      {"zero distance", {{0, 0, 10, 0}}, {{0, 0, 10, 0}}, 0.0, true, {DBL_MAX, DBL_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegionFixture f;
    CGroup* a = f.Group({});
    CGroup* b = f.Group({});
    for (const auto& s : c.a) a->InsertObj(f.Straight(s[0], s[1], s[2], s[3]));
    for (const auto& s : c.b) b->InsertObj(f.Straight(s[0], s[1], s[2], s[3]));
    T2DPoint point{0, 0};
    EXPECT_EQ(CheckLinesClearance(a, b, c.d, point), c.clear);
    if (c.clear) {
      EXPECT_EQ(point.x, DBL_MAX);
      EXPECT_EQ(point.y, DBL_MAX);
    } else {
      EXPECT_NEAR(point.x, c.point.x, 0.011);
      EXPECT_NEAR(point.y, c.point.y, 1e-9);
    }
  }
}

TEST(CheckLinesClearance, CurvedLinesOfTheFirstItem) {
  RegionFixture f;
  // A quarter arc of radius 10 against the concentric circle of radius 12.
  CGroup* a = f.Group({f.Arc(0, 0, 10, 0, kPi / 2)});
  CGroup* b = f.Group({f.Circle(0, 0, 12)});
  T2DPoint point;
  EXPECT_FALSE(CheckLinesClearance(a, b, 4.0, point));
  // The first probe lies one angle step of 0.05001 pi / 20 in from the start.
  const double theta = 0.05001 * kPi / 20.0;
  EXPECT_NEAR(point.x, 10 * std::cos(theta), 1e-9);
  EXPECT_NEAR(point.y, 10 * std::sin(theta), 1e-9);
  EXPECT_TRUE(CheckLinesClearance(a, b, 1.9, point));

  // A circle and a spline against a straight 5 below the circle.
  CGroup* c = f.Group({f.Circle(0, 10, 3)});
  CGroup* s = f.Group({f.Spline({-5, 10, -2, 8, 2, 8, 5, 10})});  // lowest at (0, 8.5)
  CGroup* floor = f.Group({f.Straight(-20, 2, 20, 2)});
  EXPECT_FALSE(CheckLinesClearance(c, floor, 5.5, point));
  EXPECT_TRUE(CheckLinesClearance(c, floor, 4.5, point));
  EXPECT_FALSE(CheckLinesClearance(s, floor, 7.0, point));
  EXPECT_TRUE(CheckLinesClearance(s, floor, 6.0, point));
}

}  // namespace
