// Outline polygons of items: chord counts of single lines, bands and rings, outlines of
// closed items and of chains of lines, and the queries built on them.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/kernel/intersections.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/kernel/polygon_routines.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

std::unique_ptr<CPolygon> Line(CGraphic* line, float step, bool limited) {
  return std::unique_ptr<CPolygon>(BuildLinePolygon(line, step, limited));
}

bool Has(const CPolygon& p, int i, float x, float y) {
  return std::fabs(p.Points[i].x - x) < 1e-4 && std::fabs(p.Points[i].y - y) < 1e-4;
}

}  // namespace

TEST(LinePolygon, ChordCounts) {
  Shapes s;
  EXPECT_EQ(Line(s.Straight(0, 0, 100, 0), 0.01f, true)->PointCount, 2);
  EXPECT_EQ(Line(s.Straight(0, 0, 100, 0), 50.0f, false)->PointCount, 2);

  // A step above the radius: pi/8 per chord, a half turn gives 8 points.
  EXPECT_EQ(Line(s.Arc(0, 0, 1, 0, kPi), 10.0f, true)->PointCount, 8);
  // A tiny step: limited to 2pi/96 per chord, unlimited follows the step.
  EXPECT_EQ(Line(s.Arc(0, 0, 10, 0, kPi), 0.001f, true)->PointCount, 48);
  EXPECT_GT(Line(s.Arc(0, 0, 10, 0, kPi), 0.001f, false)->PointCount, 1000);
  // Too short for three chords: still both ends and a middle point.
  auto tiny = Line(s.Arc(0, 0, 10, 0, 0.01), 1.0f, true);
  ASSERT_EQ(tiny->PointCount, 3);
  EXPECT_TRUE(Has(*tiny, 0, 10, 0));

  EXPECT_EQ(Line(s.Spline({0, 0, 1, 1, 2, 1, 3, 0}), 10.0f, true)->PointCount, 3);
  EXPECT_EQ(Line(s.Spline({0, 0, 100, 100, 200, 100, 300, 0}), 1.0f, true)->PointCount, 48);

  // A circle from the circle builder: radius 0.05 and step 1 gives 16 points.
  EXPECT_EQ(Line(s.Circle(0, 0, 0.05), 1.0f, true)->PointCount, 16);
  EXPECT_EQ(Line(s.Circle(0, 0, 100), 1.0f, true)->PointCount, 96);
  EXPECT_EQ(Line(s.Circle(0, 0, 100), 1.0f, false)->PointCount, 628);
}

TEST(LinePolygon, ReversedArcStartsAtItsSecondEndAndRunsBack) {
  Shapes s;
  CArc* arc = s.Arc(0, 0, 10, 0, kPi / 2);
  arc->Reversed = true;
  auto p = Line(arc, 1.0f, true);
  EXPECT_TRUE(Has(*p, 0, 0, 10));
  EXPECT_TRUE(Has(*p, p->PointCount - 1, 10, 0));
  EXPECT_GT(p->Points[1].y, p->Points[2].y);  // no zigzag: interior follows the first point
}

TEST(LinePolygon, BandsAndRings) {
  Shapes s;
  EXPECT_EQ(BuildThickArcPolygon(s.Arc(0, 0, 5, 0, 1), 0.0001, 1.0), nullptr);
  EXPECT_EQ(BuildThickCirclePolygon(s.Circle(0, 0, 5), 0.00005, 1.0), nullptr);

  CArc* small = s.Arc(1, 1, 0.3, 0, kPi);
  std::unique_ptr<CPolygon> band(BuildThickArcPolygon(small, 1.0, 1.0));
  auto outer = Line(s.Arc(1, 1, 0.8, 0, kPi), 1.0f, true);
  ASSERT_EQ(band->PointCount, outer->PointCount + 1);
  EXPECT_TRUE(Has(*band, band->PointCount - 1, 1, 1));  // the inner side shrank to the centre

  std::unique_ptr<CPolygon> ring(BuildThickCirclePolygon(s.Circle(0, 0, 10), 2.0, 1.0));
  auto o = Line(s.Circle(0, 0, 11), 1.0f, true);
  auto i = Line(s.Circle(0, 0, 9), 1.0f, true);
  EXPECT_EQ(ring->PointCount, o->PointCount + i->PointCount + 2);
}

TEST(ItemPolygons, OnePolygonPerMemberInOrder) {
  Shapes s;
  TestGroup g;
  g.Members = {s.Straight(0, 0, 1, 0), s.Circle(5, 5, 1), s.Arc(0, 0, 3, 0, 1)};
  std::unique_ptr<TListT<CPolygon>> list(BuildItemPolygons(&g, -1.0));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItem(0)->PointCount, 2);
  EXPECT_TRUE(list->OwnsItems);
}

TEST(GroupOutline, SquareChainStartsAtTheFirstJoint) {
  Shapes s;
  TestGroup g;
  g.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
               s.Straight(0, 10, 0, 0)};
  CPolygon p;
  ASSERT_EQ(BuildFromGroup(p, &g, true), 0);
  ASSERT_EQ(p.PointCount, 4);
  EXPECT_TRUE(Has(p, 0, 10, 0));
  EXPECT_TRUE(Has(p, 1, 10, 10));
  EXPECT_TRUE(Has(p, 2, 0, 10));
  EXPECT_TRUE(Has(p, 3, 0, 0));
  EXPECT_NEAR(p.Area, 100.0, 1e-6);
}

// A chain of two members starts at the first end of the first one: a straight marked reversed
// gives its end point first, as its end points say, and the walk runs the other way round.
TEST(GroupOutline, AReversedStraightStartsTheChainAtItsFirstEnd) {
  for (bool reversed : {false, true}) {
    Shapes s;
    TestGroup g;
    CGraphic* straight = s.Straight(0, 0, 10, 0);
    straight->Reversed = reversed;
    g.Members = {straight, s.Arc(5, 0, 5, 0, kPi)};
    CPolygon p;
    ASSERT_EQ(BuildFromGroup(p, &g, true), 0) << reversed;
    const T2DPoint first = CGraphic::GetEndPoint(straight, 0);
    EXPECT_NEAR(first.x, reversed ? 10 : 0, 1e-12);
    EXPECT_TRUE(Has(p, 0, static_cast<float>(first.x), 0)) << reversed;
    EXPECT_NEAR(std::fabs(p.Area), 12.5 * kPi, 0.5) << reversed;
  }
}

TEST(GroupOutline, RoundedCornerGetsFourteenArcPoints) {
  Shapes s;
  TestGroup g;
  g.Members = {s.Straight(0, 0, 40, 0), s.Straight(40, 0, 40, 20), s.Arc(30, 20, 10, 0, kPi / 2),
               s.Straight(30, 30, 0, 30), s.Straight(0, 30, 0, 0)};
  CPolygon p;
  ASSERT_EQ(BuildFromGroup(p, &g, true), 0);
  EXPECT_EQ(p.PointCount, 5 + 14);
  EXPECT_NEAR(p.Area, 1200.0 - 100.0 + 25.0 * kPi, 0.5);
}

TEST(GroupOutline, RefusalsCarryTheirCodes) {
  Shapes s;
  struct Case {
    const char* what;
    std::vector<CGraphic*> members;
    std::int8_t code;
  };
  const Case cases[] = {
      {"empty group", {}, 1},
      {"a single straight", {s.Straight(0, 0, 1, 0)}, 1},
      {"circle among lines", {s.Circle(0, 0, 1), s.Straight(0, 0, 1, 0)}, 3},
      {"crossing straights",
       {s.Straight(0, 0, 10, 10), s.Straight(0, 10, 10, 0), s.Straight(10, 10, 0, 10), s.Straight(10, 0, 0, 0)}, 4},
      {"gap of 0.002",
       {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10), s.Straight(0, 10, 0, 0.002)},
       4},
      {"T junction with a dangling end",
       {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10), s.Straight(0, 10, 0, 0),
        s.Straight(5, 0, 5, 5)},
       4},
      {"self-crossing spline member",
       {s.Spline({0, 0, 20, 10, -10, 10, 10, 0}), s.Straight(10, 0, 0, 0)}, 2},
      {"open spline alone", {s.Spline({0, 0, 1, 1, 2, 1, 3, 0})}, 4},
      {"only degenerate members", {s.Straight(0, 0, 0.00001, 0), s.Straight(0, 0, 0, 0.00001)}, 8},
  };
  for (const Case& c : cases) {
    TestGroup g;
    g.Members = c.members;
    CPolygon p;
    EXPECT_EQ(BuildFromGroup(p, &g, true), c.code) << c.what;
  }
}

// A corner resting on another line of the outline only touches it: the chain still closes,
// whether its lines are all straights or not; a corner pushed through that line crosses it.
TEST(GroupOutline, CornerOnAnotherLineTouchesWithoutCrossing) {
  Shapes s;
  TestGroup straights;
  straights.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 5, 0),
                       s.Straight(5, 0, 0, 10), s.Straight(0, 10, 0, 0)};
  CPolygon p;
  EXPECT_EQ(BuildFromGroup(p, &straights, true), 0);

  TestGroup withArc;
  withArc.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 8), s.Arc(10, 9, 1, -kPi / 2, kPi),
                     s.Straight(10, 10, 5, 0), s.Straight(5, 0, 0, 10), s.Straight(0, 10, 0, 0)};
  EXPECT_EQ(BuildFromGroup(p, &withArc, true), 0);

  TestGroup through;
  through.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 5, -1),
                     s.Straight(5, -1, 0, 10), s.Straight(0, 10, 0, 0)};
  EXPECT_EQ(BuildFromGroup(p, &through, true), 4);
}

// Neighbours that turn by a hair still meet only at their shared end, whether that end is one
// point or two within 1e-9 and however far out the outline lies.
TEST(GroupOutline, NearlyStraightNeighboursMeetOnlyAtTheirSharedEnds) {
  struct Case {
    const char* what;
    double turn;    // the bend at every joint of the long side, radians
    double offset;  // the whole outline moved by this
    double apart;   // the second end of every joint moved by this
    std::int8_t code;
  };
  const Case cases[] = {
      {"a clear bend", 0.02, 0, 0, 0},
      {"a bend of 1e-4", 1e-4, 0, 0, 0},
      {"a bend of 1e-6", 1e-6, 0, 0, 0},
      {"no bend", 0.0, 0, 0, 0},
      {"a bend of 1e-5, ends 5e-10 apart", 1e-5, 0, 5e-10, 0},
      {"a bend of 1e-3, 2e5 out", 1e-3, 2e5, 0, 0},
      {"a bend of 1e-6, 2e5 out, ends 5e-10 apart", 1e-6, 2e5, 5e-10, 0},
  };
  for (const Case& c : cases) {
    Shapes s;
    TestGroup g;
    // Ten pieces from (0, 0) bending up by the turn each, then back to the start by two straights.
    double x = c.offset, y = c.offset, heading = 0.0;
    for (int k = 0; k < 10; ++k) {
      const double nx = x + 5 * std::cos(heading), ny = y + 5 * std::sin(heading);
      g.Members.push_back(s.Straight(x + (k > 0 ? c.apart : 0.0), y, nx, ny));
      x = nx;
      y = ny;
      heading += c.turn;
    }
    g.Members.push_back(s.Straight(x, y, c.offset + 25, c.offset + 30));
    g.Members.push_back(s.Straight(c.offset + 25, c.offset + 30, c.offset, c.offset));
    CPolygon p;
    EXPECT_EQ(BuildFromGroup(p, &g, true), c.code) << c.what;
  }
}

// A square whose sides are cut into collinear pieces (short ones, whose directions the
// straights' own test stretches, and long ones; along the axes and at 45 degrees; near the
// origin and far out) is one chain: the pieces meet only at their shared ends.
TEST(GroupOutline, CollinearPiecesOfASideMeetOnlyAtTheirSharedEnds) {
  struct Case {
    const char* what;
    double side;    // length of the square's side
    int pieces;     // pieces per side
    double angle;   // the square turned by this, radians
    double offset;  // the whole square moved by this
  };
  const Case cases[] = {
      {"pieces of 0.3", 1.5, 5, 0.0, 0.0},
      {"pieces of 0.002", 0.01, 5, 0.0, 0.0},
      {"pieces of 0.3 at 45 degrees", 1.5, 5, kPi / 4, 0.0},
      {"pieces of 0.3 at 0.3 radians", 1.5, 5, 0.3, 0.0},
      {"pieces of 40 at 0.3 radians", 200.0, 5, 0.3, 0.0},
      {"pieces of 0.3 at 0.3 radians, 2e5 out", 1.5, 5, 0.3, 2e5},
  };
  for (const Case& c : cases) {
    Shapes s;
    TestGroup g;
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    auto at = [&](int k, int i) {
      const double u = c.side * (corners[k][0] + (corners[k + 1][0] - corners[k][0]) * i / c.pieces);
      const double v = c.side * (corners[k][1] + (corners[k + 1][1] - corners[k][1]) * i / c.pieces);
      return std::array<double, 2>{c.offset + u * cs - v * sn, c.offset + u * sn + v * cs};
    };
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < c.pieces; ++i) {
        // Each piece starts where the last one ended, to the last bit.
        const auto a = at(k, i), b = i + 1 == c.pieces ? at(k + 1, 0) : at(k, i + 1);
        g.Members.push_back(s.Straight(a[0], a[1], b[0], b[1]));
      }
    CPolygon p;
    EXPECT_EQ(BuildFromGroup(p, &g, true), 0) << c.what;
    // The polygon keeps floats: 2e5 out they are 0.016 apart.
    EXPECT_NEAR(p.Area, c.side * c.side, 0.01 * c.side * c.side) << c.what;
  }
}

// Pieces of a finely cut edge go on from one another at bends too slight for the test of a clear
// angle and yet not parallel enough to count as parallel: the straights' own test finds no point
// of two such neighbours off their shared end (in every quadrant, near the origin and far out,
// the shared end one point or two within 1e-9), and an outline of them is one chain. A line
// crossing the pieces still breaks the chain.
TEST(GroupOutline, PiecesGoingOnFromOneAnotherMeetOnlyAtTheirSharedEnds) {
  const double headings[] = {0.3, 1.9, 3.5, 5.1, 0.0, kPi / 2};
  const double lengths[] = {0.0528, 5.0};
  const double bends[] = {1e-13, 1e-11, 1e-8, 1e-5};
  const double offsets[] = {0.0, 150.0, 2e5};
  const double aparts[] = {0.0, 5e-10};
  for (double h : headings)
    for (double l : lengths)
      for (double bend : bends)
        for (double offset : offsets)
          for (double apart : aparts) {
            Shapes s;
            const double sx = offset + l * std::cos(h), sy = offset + l * std::sin(h);
            CGraphic* a = s.Straight(offset, offset, sx, sy);
            CGraphic* b = s.Straight(sx + apart, sy, sx + l * std::cos(h + bend), sy + l * std::sin(h + bend));
            TIntersectionList found;
            bool overlap = false;
            IntersectPrimitives(a, b, found, false, overlap, true, false);
            for (const TIntersectPoint2DStruct& r : found)
              EXPECT_TRUE(std::fabs(r.X - sx) <= 1e-4 && std::fabs(r.Y - sy) <= 1e-4)
                  << "heading " << h << ", length " << l << ", bend " << bend << ", offset " << offset;
          }

  struct Case {
    const char* what;
    double heading;  // of the cut edge
    bool crossed;    // a closing line cuts through the pieces
    std::int8_t code;
  };
  const Case cases[] = {
      {"an edge at 0.3 radians", 0.3, false, 0},
      {"an edge at 3.5 radians", 3.5, false, 0},
      {"an edge crossed by a closing line", 0.3, true, 4},
  };
  for (const Case& c : cases) {
    Shapes s;
    TestGroup g;
    // 200 pieces of 0.05 along the edge, each end computed on its own as a cut outline has them,
    // then back to the start round a corner 10 to the left of the edge.
    const double ux = std::cos(c.heading), uy = std::sin(c.heading);
    auto at = [&](int i) { return std::array<double, 2>{100.0 + 10.0 * ux * i / 200, 100.0 + 10.0 * uy * i / 200}; };
    for (int i = 0; i < 200; ++i) {
      const auto from = at(i), to = at(i + 1);
      g.Members.push_back(s.Straight(from[0], from[1], to[0], to[1]));
    }
    const auto end = at(200), start = at(0);
    const double cx = 100.0 + 5.0 * ux - 10.0 * uy, cy = 100.0 + 5.0 * uy + 10.0 * ux;
    if (c.crossed) {
      // Across the edge and back, through the middle of a piece (a joint would only be touched).
      const double px = 100.0 + 5.0 * ux + 1.0 * uy, py = 100.0 + 5.0 * uy - 1.0 * ux;
      const double qx = 100.0 + 5.025 * ux - 10.0 * uy, qy = 100.0 + 5.025 * uy + 10.0 * ux;
      g.Members.push_back(s.Straight(end[0], end[1], qx, qy));
      g.Members.push_back(s.Straight(qx, qy, px, py));
      g.Members.push_back(s.Straight(px, py, start[0], start[1]));
    } else {
      g.Members.push_back(s.Straight(end[0], end[1], cx, cy));
      g.Members.push_back(s.Straight(cx, cy, start[0], start[1]));
    }
    CPolygon p;
    EXPECT_EQ(BuildFromGroup(p, &g, true), c.code) << c.what;
    if (c.code == 0) {
      EXPECT_NEAR(p.Area, 50.0, 0.01) << c.what;
    }
  }
}

TEST(GroupOutline, SmallGapsAndTinyMembers) {
  Shapes s;
  TestGroup closes;
  closes.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                    s.Straight(0, 10, 0, 0.0005)};
  CPolygon p;
  EXPECT_EQ(BuildFromGroup(p, &closes, true), 0);

  TestGroup withTiny;
  withTiny.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                      s.Straight(0, 10, 0, 0.0005), s.Straight(0, 0.0005, 0, 0)};
  EXPECT_EQ(BuildFromGroup(p, &withTiny, true), 0);
  EXPECT_EQ(p.PointCount, 4);

  // The ends of a joint lie within 0.001 of each other: gaps along an axis and aslant, about
  // that distance (the last line ends above the first, which it neither meets nor crosses).
  struct Gap {
    double dx, dy;
    bool closes;
  };
  for (const Gap& g : {Gap{0.0007, 0.0007, true}, Gap{-0.0007, 0.00071, true}, Gap{0.00071, 0.00071, false},
                       Gap{-0.001, 0.0, true}, Gap{-0.0010001, 0.0, false}, Gap{-0.0006, 0.00079, true},
                       Gap{0.0006, 0.00081, false}}) {
    TestGroup gapped;
    gapped.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                      s.Straight(0, 10, g.dx, g.dy)};
    EXPECT_EQ(BuildFromGroup(p, &gapped, true) == 0, g.closes) << g.dx << ' ' << g.dy;
  }

  TestGroup oneCircle;
  oneCircle.Members = {s.Circle(3, 3, 2)};
  EXPECT_EQ(BuildFromGroup(p, &oneCircle, true), 0);
  EXPECT_NEAR(p.Area, 4 * kPi, 1e-9);
  EXPECT_FALSE(p.Clockwise);
}

// An outline of straights read along a walk of its lines is the outline the build makes, to the
// last bit of every point, or no answer: then the build is to be asked (a crossing, a touch, a
// gap, a member the build drops, a line that is no straight, a walk that starts elsewhere).
TEST(StraightChainOutline, IsTheBuildsOutlineOrNoAnswer) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 4>> lines;
    std::vector<std::uint32_t> walk;
    bool answers;
  };
  // A star of 100 corners, its lines in order: more than one run of lines, corners turning both
  // ways.
  std::vector<std::array<double, 4>> star;
  std::vector<std::uint32_t> starWalk{0};
  for (int i = 0; i < 100; ++i) {
    const auto at = [](int k) {
      const double a = 2 * kPi * k / 100, r = 90 + 10 * std::sin(7 * a);
      return std::array<double, 2>{r * std::cos(a), r * std::sin(a)};
    };
    const auto a = at(i), b = at(i + 1);
    star.push_back({a[0], a[1], b[0], b[1]});
    if (i > 0) starWalk.push_back(static_cast<std::uint32_t>(100 - i));  // from line 0's start
  }
  const Case cases[] = {
      {"square", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}, {0, 1, 2, 3}, true},
      {"square walked the other way", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       {0, 3, 2, 1}, true},
      {"square, lines out of order and turned",
       {{10, 0, 10, 10}, {0, 0, 0, 10}, {0, 0, 10, 0}, {10, 10, 0, 10}}, {0, 2, 1, 3}, true},
      {"sides in pieces, the pieces' joints left out",
       {{0, 0, 5, 0}, {5, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}, {0, 4, 3, 2, 1}, true},
      {"corner resting on another line",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 5, 0}, {5, 0, 0, 10}, {0, 10, 0, 0}}, {0, 4, 3, 2, 1}, true},
      {"star of 100 corners", star, starWalk, true},
      {"crossing straights", {{0, 0, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 10}, {0, 10, 0, 0}}, {0, 3, 2, 1}, false},
      {"touching itself at a corner",
       {{0, 0, 10, 0}, {10, 0, 5, 5}, {5, 5, 10, 10}, {10, 10, 0, 10}, {0, 10, 5, 5}, {5, 5, 0, 0}},
       {0, 5, 4, 3, 2, 1}, false},
      {"a later line coming back across the first, past lines far from it",
       {{0, 0, 10, 0}, {10, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 5, 10}, {5, 10, 5, -5}, {5, -5, 0, -5},
        {0, -5, 0, 0}},
       {0, 1, 2, 3, 4, 5, 6}, false},
      {"gap of 0.002", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0.002}}, {0, 3, 2, 1}, false},
      {"a member the build drops",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0.0005}, {0, 0.0005, 0, 0}}, {0, 4, 3, 2, 1},
       false},
      {"walk not from the first line", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       {1, 2, 3, 0}, false},
      {"far out", {{0, 0, 1e13, 0}, {1e13, 0, 1e13, 1e13}, {1e13, 1e13, 0, 0}}, {0, 2, 1}, false},
  };
  for (const Case& c : cases) {
    Shapes s;
    TestGroup g;
    for (const auto& l : c.lines) g.Members.push_back(s.Straight(l[0], l[1], l[2], l[3]));
    CPolygon built;
    const std::int8_t code = BuildFromGroup(built, &g, true);
    CPolygon read;
    const bool answered = BuildStraightChain(read, g.Members, c.walk);
    EXPECT_EQ(answered, c.answers) << c.what;
    if (!answered) continue;
    ASSERT_EQ(code, 0) << c.what;
    ASSERT_EQ(read.PointCount, built.PointCount) << c.what;
    for (int i = 0; i < read.PointCount; ++i) {
      EXPECT_EQ(read.Points[i].x, built.Points[i].x) << c.what << ' ' << i;
      EXPECT_EQ(read.Points[i].y, built.Points[i].y) << c.what << ' ' << i;
    }
    EXPECT_EQ(read.Clockwise, built.Clockwise) << c.what;
    EXPECT_EQ(read.Area, built.Area) << c.what;
  }

  // Only straights are read so; and only for an outline of plain points, as drawing items' are.
  Shapes s;
  const std::vector<CGraphic*> withArc = {s.Straight(0, 0, 10, 0), s.Arc(5, 0, 5, 0, kPi)};
  CPolygon p;
  EXPECT_FALSE(BuildStraightChain(p, withArc, {0, 1}));
  const std::vector<CGraphic*> square = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                                         s.Straight(0, 10, 0, 0)};
  EXPECT_TRUE(BuildStraightChain(p, square, {0, 1, 2, 3}));
  CPolygon divided;
  divided.SegmentTarget = 8;
  EXPECT_FALSE(BuildStraightChain(divided, square, {0, 1, 2, 3}));
}

TEST(ItemPolygon, CachedUntilTheGeometryChanges) {
  Shapes s;
  CCircle* c = s.Circle(0, 0, 5);
  CPolygon* first = c->GetPolygon();
  EXPECT_FALSE(c->PolygonStale);
  EXPECT_EQ(c->GetPolygon(), first);
  const int count = first->PointCount;
  c->Radius = 50;
  EXPECT_GT(c->GetPolygon()->PointCount, count);
  c->ApproximationStep = 10.0;
  c->MarkChanged();
  EXPECT_EQ(c->GetPolygon()->Step, 10.0);
}

TEST(ItemPolygon, OpenItemsKeepTheirBoundingRectangle) {
  Shapes s;
  CStraight* line = s.Straight(1, 2, 5, 7);
  CPolygon* p = line->GetPolygon();
  EXPECT_TRUE(line->FictPolygon);
  ASSERT_EQ(p->PointCount, 4);
  EXPECT_TRUE(Has(*p, 0, 1, 2));
  EXPECT_TRUE(Has(*p, 1, 5, 2));
  EXPECT_TRUE(Has(*p, 2, 5, 7));
  EXPECT_TRUE(Has(*p, 3, 1, 7));
  double r = 0;
  T2DPoint centre;
  EXPECT_FALSE(line->GetCircle(r, centre));
  EXPECT_EQ(r, -1.0);
  EXPECT_EQ(line->GetPointPosition(T2DPoint{3, 4}), 3);
}

TEST(ItemPolygon, PointPositionCircleAndRectangle) {
  Shapes s;
  CCircle* c = s.Circle(0, 0, 10);
  EXPECT_EQ(c->GetPointPosition(T2DPoint{1, 1}), 0);
  EXPECT_EQ(c->GetPointPosition(T2DPoint{10, 0}), 1);
  EXPECT_EQ(c->GetPointPosition(T2DPoint{0, -10}), 1);
  EXPECT_EQ(c->GetPointPosition(T2DPoint{11, 0}), 2);

  TestGroup g;
  g.Members = {s.Straight(0, 0, 30, 0), s.Straight(30, 0, 30, 10), s.Straight(30, 10, 0, 10),
               s.Straight(0, 10, 0, 0)};
  double length = 0, width = 0;
  g.GetMinimalRectangle(length, width);
  EXPECT_NEAR(length, 30, 1e-4);
  EXPECT_NEAR(width, 10, 1e-4);
  double r = 0;
  T2DPoint centre;
  ASSERT_TRUE(g.GetCircle(r, centre));
  EXPECT_NEAR(r, std::hypot(30, 10) / 2, 1e-4);
  EXPECT_EQ(g.GetPointPosition(T2DPoint{15, 0}), 1);
  EXPECT_EQ(g.GetPointPosition(T2DPoint{15, 5}), 0);

  ScopedThrowingAssertions guard;
  CStraight* open = s.Straight(0, 0, 1, 1);
  EXPECT_THROW(open->GetMinimalRectangle(length, width), EAssertionFailed);
}

// Crossings are counted with the item's own lines: a point a thousandth inside a curve is
// inside where the chord polygon cuts it off, and rays through vertices or along edges count right.
TEST(ItemPolygon, PointPositionCountsCrossingsWithTheLinesThemselves) {
  Shapes s;
  CCircle* circle = s.Circle(0, 0, 100);
  // Midway between two chord corners the chords pass 0.05 inside the circle.
  for (int k = 1; k < 192; k += 2) {
    const double a = k * kPi / 96;
    SCOPED_TRACE(k);
    EXPECT_EQ(circle->GetPointPosition(T2DPoint{99.999 * std::cos(a), 99.999 * std::sin(a)}), ppInside);
    EXPECT_EQ(circle->GetPointPosition(T2DPoint{100.001 * std::cos(a), 100.001 * std::sin(a)}), ppOutside);
  }
  EXPECT_EQ(circle->GetPointPosition(T2DPoint{99.999, 0}), ppInside);  // the ray meets the circle's seam

  TestGroup rounded;  // a rectangle whose top right corner is a quarter arc
  rounded.Members = {s.Straight(0, 0, 40, 0), s.Straight(40, 0, 40, 20), s.Arc(30, 20, 10, 0, kPi / 2),
                     s.Straight(30, 30, 0, 30), s.Straight(0, 30, 0, 0)};
  TestGroup diamond;
  diamond.Members = {s.Straight(10, 0, 20, 10), s.Straight(20, 10, 10, 20), s.Straight(10, 20, 0, 10),
                     s.Straight(0, 10, 10, 0)};
  TestGroup triangle;
  triangle.Members = {s.Straight(0, 0, 20, 0), s.Straight(20, 0, 10, 10), s.Straight(10, 10, 0, 0)};
  TestGroup ell;  // an L: the step's edge runs at y = 10 from x = 10 to 20
  ell.Members = {s.Straight(0, 0, 20, 0), s.Straight(20, 0, 20, 10), s.Straight(20, 10, 10, 10),
                 s.Straight(10, 10, 10, 20), s.Straight(10, 20, 0, 20), s.Straight(0, 20, 0, 0)};
  const double d = 0.001 / std::sqrt(2.0);
  struct Case {
    const char* name;
    CDrawingPrim* item;
    T2DPoint p;
    std::uint8_t expected;
  } cases[] = {
      {"inside the arc corner", &rounded, {30 + 9.999 * std::cos(0.7), 20 + 9.999 * std::sin(0.7)}, ppInside},
      {"outside the arc corner", &rounded, {30 + 10.001 * std::cos(0.7), 20 + 10.001 * std::sin(0.7)}, ppOutside},
      {"on the arc", &rounded, {30 + 10 * std::cos(0.7), 20 + 10 * std::sin(0.7)}, ppOnOutline},
      {"ray through the far vertex", &diamond, {5, 10}, ppInside},
      {"ray through both side vertices", &diamond, {-5, 10}, ppOutside},
      {"just inside a side", &diamond, {15 - d, 5 + d}, ppInside},
      {"ray touching the apex", &triangle, {-5, 10}, ppOutside},
      {"below the apex", &triangle, {10, 9.99}, ppInside},
      {"ray along the step", &ell, {5, 10}, ppInside},
      {"ray along the step from outside", &ell, {-5, 10}, ppOutside},
      {"on a corner", &ell, {10, 10}, ppOnOutline},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->GetPointPosition(c.p), c.expected) << c.name;
}

// The coarse outline takes a chord step of a thirtieth of the item's larger extent, kept
// within 0.1 .. 2.0, and is rebuilt only when the geometry changed.
TEST(ItemPolygon, CoarsePolygonStepFollowsTheExtent) {
  Shapes s;
  struct Case {
    double radius;
    int points;  // 2 pi / (step / radius), truncated; at most 96
  };
  const Case cases[] = {
      {1.0, 62},    // step 2/30 raised to 0.1
      {30.0, 94},   // step 2.0 exactly
      {300.0, 96},  // step 20 cut to 2.0, then 96 chords at most
  };
  for (const Case& c : cases) {
    CCircle* circle = s.Circle(4, 5, c.radius);
    CPolygon* coarse = circle->GetCoarsePolygon();
    ASSERT_NE(coarse, nullptr) << c.radius;
    EXPECT_EQ(coarse->PointCount, c.points) << c.radius;
    EXPECT_EQ(circle->GetCoarsePolygon(), coarse) << c.radius;
  }
  CCircle* circle = s.Circle(0, 0, 1.0);
  const int before = circle->GetCoarsePolygon()->PointCount;
  circle->Radius = 30.0;  // noticed through the stored geometry, no explicit MarkChanged
  EXPECT_NE(circle->GetCoarsePolygon()->PointCount, before);

  CStraight* line = s.Straight(0, 0, 100, 0);
  ASSERT_NE(line->GetCoarsePolygon(), nullptr);
  EXPECT_EQ(line->GetCoarsePolygon()->PointCount, 2);
}

// The end of the second line nearest to the first moves onto it, whichever way the second
// runs; an arc given first trades places so that the arc is the one that moves.
TEST(JoinAtNearestEnds, MovesTheNearestEndOfTheSecondLine) {
  for (bool reversed : {false, true}) {
    Shapes s;
    CStraight* a = s.Straight(0, 0, 10, 0);
    CStraight* b = s.Straight(10.5, 1, 20, 5);
    b->Reversed = reversed;
    CGraphic::JoinAtNearestEnds(a, b);
    EXPECT_DOUBLE_EQ(b->GetStartPoint().x, 10.0) << reversed;
    EXPECT_DOUBLE_EQ(b->GetStartPoint().y, 0.0) << reversed;
    EXPECT_DOUBLE_EQ(b->GetEndPoint().x, 20.0) << reversed;
    EXPECT_DOUBLE_EQ(b->GetEndPoint().y, 5.0) << reversed;
    EXPECT_DOUBLE_EQ(a->GetEndPoint().x, 10.0) << reversed;
  }

  Shapes s;
  CArc* arc = s.Arc(0, 0, 10, 0, kPi / 2);
  CStraight* line = s.Straight(10.2, 0, 20, 0);
  CGraphic::JoinAtNearestEnds(arc, line);
  double x = 0, y = 0;
  ASSERT_TRUE(CGraphic::GetEndPointXY(arc, spFIRSTPOINT, x, y));
  EXPECT_NEAR(x, 10.2, 1e-9);
  EXPECT_NEAR(y, 0.0, 1e-9);
  ASSERT_TRUE(CGraphic::GetEndPointXY(arc, spSECONDPOINT, x, y));
  EXPECT_NEAR(x, 0.0, 1e-9);  // the farther end stays
  EXPECT_NEAR(y, 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(line->PositionX, 10.2);
}
