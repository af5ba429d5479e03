// Union and difference of two outlines, holes bridged into an outline, scaling; checked by hand
// on small figures and against shapely on a table of pairs.
#include <gtest/gtest.h>

#include <array>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker_report.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/spatial_index.h"
#include "perforated_plate.h"

namespace {

using Points = std::vector<T2DCoordDef>;

CPolygon Make(Points points, bool clockwise = false) {
  if (clockwise) std::reverse(points.begin(), points.end());
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), p.Points.begin());
  p.UpdateProperties();
  return p;
}

Points Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::string Text(const Points& points) {
  std::ostringstream out;
  for (const T2DCoordDef& p : points) out << " (" << p.x << ", " << p.y << ")";
  return out.str();
}

testing::AssertionResult SamePoints(const Points& ours, const Points& expected) {
  bool same = ours.size() == expected.size();
  for (std::size_t i = 0; same && i < ours.size(); ++i) same = ours[i].x == expected[i].x && ours[i].y == expected[i].y;
  if (same) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "points" << Text(ours) << "\n expected" << Text(expected);
}

double AreaOf(const CPolygon& p) {
  CPolygon copy(p);
  copy.UpdateProperties();
  return copy.Area;
}

bool Inside(const CPolygon& p, float x, float y) {
  bool touch = false;
  return p.ContainsPoint(x, y, touch, false);
}

// ------------------------------------------------------------------------------------ union


// The checker's lines: "ok …" for each case it agrees with, anything else a disagreement.
int CountCheckedCases(const std::string& report) {
  std::istringstream lines(report);
  int checked = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ok ", 0) == 0)
      ++checked;
    else
      ADD_FAILURE() << line;
  }
  return checked;
}
TEST(PolygonUnion, SquaresOverlappingAtACornerInEveryWinding) {
  for (const bool aClockwise : {false, true}) {
    for (const bool bClockwise : {false, true}) {
      CPolygon a = Make(Rect(0, 0, 10, 10), aClockwise);
      CPolygon b = Make(Rect(5, 5, 15, 15), bClockwise);
      std::unique_ptr<CPolygon> u = a.Union(b);
      ASSERT_NE(u, nullptr) << aClockwise << bClockwise;
      EXPECT_EQ(u->PointCount, 8);
      EXPECT_TRUE(u->Concave);
      EXPECT_EQ(u->Clockwise, aClockwise);
      EXPECT_NEAR(AreaOf(*u), 175.0, 1e-4);
      EXPECT_TRUE(Inside(*u, 12, 12));
      EXPECT_TRUE(Inside(*u, 2, 2));
      EXPECT_FALSE(Inside(*u, 12, 2));
      EXPECT_EQ(a.OperationCode, 1);
    }
  }
}

TEST(PolygonUnion, ApartOrNestedGivesNothing) {
  CPolygon a = Make(Rect(0, 0, 10, 10));
  CPolygon apart = Make(Rect(20, 0, 30, 10));
  CPolygon inner = Make(Rect(2, 2, 4, 4));
  EXPECT_EQ(a.Union(apart), nullptr);
  EXPECT_EQ(a.Union(inner), nullptr);
  EXPECT_EQ(inner.Union(a), nullptr);
  // A relation given as known is taken as it is.
  CPolygon crossing = Make(Rect(5, 5, 15, 15));
  EXPECT_EQ(a.Union(crossing, prApart), nullptr);
  EXPECT_EQ(CPolygon().Union(a), nullptr);
}

TEST(PolygonUnion, DegenerateOperandGivesACopyOfTheOther) {
  CPolygon a = Make(Rect(0, 0, 10, 10));
  a.Reversed = true;
  CPolygon sliver = Make({{0, 0}, {5, 0}, {10, 0.000001f}});
  std::unique_ptr<CPolygon> u = a.Union(sliver);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(SamePoints(u->Points, a.Points));
  std::unique_ptr<CPolygon> w = sliver.Union(a);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(SamePoints(w->Points, a.Points));
}

TEST(PolygonUnion, AGapIsBridgedInAgainstTheOutlinesWinding) {
  // A U closed by a bar across its top: the space between the arms becomes a gap.
  const Points u = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};
  for (const bool aClockwise : {false, true}) {
    for (const bool bClockwise : {false, true}) {
      CPolygon a = Make(u, aClockwise);
      CPolygon bar = Make(Rect(-1, 8, 11, 9), bClockwise);
      std::unique_ptr<CPolygon> joined = a.Union(bar);
      ASSERT_NE(joined, nullptr);
      EXPECT_EQ(joined->Clockwise, aClockwise);
      // The area with the gap taken out: the bridge adds nothing.
      EXPECT_NEAR(AreaOf(*joined), 78.0, 1e-4);
      EXPECT_FALSE(Inside(*joined, 5, 5)) << "the gap";
      EXPECT_TRUE(Inside(*joined, 5, 8.5f)) << "the bar";
      EXPECT_TRUE(Inside(*joined, -0.5f, 8.5f)) << "the bar's end";
      EXPECT_TRUE(Inside(*joined, 1, 1));
    }
  }
}

// ------------------------------------------------------------------------------------ difference

TEST(PolygonDifference, CrossingBarAndInnerSquare) {
  struct TCase {
    const char* Name;
    Points B;
    std::vector<double> Areas;
  };
  const TCase cases[] = {
      {"square across the right side", Rect(5, 2, 15, 8), {70}},
      {"bar cutting it in two", Rect(-2, 4, 12, 6), {40, 40}},
      {"square over a corner", Rect(5, 5, 15, 15), {75}},
      {"same square", Rect(0, 0, 10, 10), {}},
      {"larger square over it", Rect(-1, -1, 11, 11), {}},
  };
  for (const TCase& c : cases) {
    for (const bool aClockwise : {false, true}) {
      for (const bool bClockwise : {false, true}) {
        CPolygon a = Make(Rect(0, 0, 10, 10), aClockwise);
        a.Reversed = true;
        CPolygon b = Make(c.B, bClockwise);
        std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b);
        if (c.Areas.empty()) {
          EXPECT_EQ(pieces, nullptr) << c.Name;
          continue;
        }
        ASSERT_NE(pieces, nullptr) << c.Name;
        ASSERT_EQ(pieces->GetCount(), static_cast<int>(c.Areas.size())) << c.Name;
        for (int i = 0; i < pieces->GetCount(); ++i) {
          const CPolygon& piece = *(*pieces)[i];
          EXPECT_NEAR(AreaOf(piece), c.Areas[static_cast<std::size_t>(i)], 1e-4) << c.Name;
          EXPECT_EQ(piece.Clockwise, aClockwise) << c.Name;
          EXPECT_TRUE(piece.Concave) << c.Name;
          EXPECT_TRUE(piece.Reversed) << c.Name;
        }
        EXPECT_EQ(a.OperationCode, 2) << c.Name;
      }
    }
  }
}

TEST(PolygonDifference, AnInnerSquareBecomesABridgedHole) {
  for (const bool aClockwise : {false, true}) {
    for (const bool bClockwise : {false, true}) {
      CPolygon a = Make(Rect(0, 0, 10, 10), aClockwise);
      CPolygon b = Make(Rect(4, 4, 6, 6), bClockwise);
      std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b);
      ASSERT_NE(pieces, nullptr);
      ASSERT_EQ(pieces->GetCount(), 1);
      const CPolygon& piece = *(*pieces)[0];
      // The outline, the bridge point on its right edge level with the inner square's first
      // rightmost point, the inner square and its first point again.
      ASSERT_EQ(piece.PointCount, 10);
      const T2DCoordDef rightmost = b.Points[1];
      ASSERT_FLOAT_EQ(rightmost.x, 6);
      int bridges = 0;
      for (const T2DCoordDef& p : piece.Points) bridges += (p.x == 10 && p.y == rightmost.y) ? 1 : 0;
      EXPECT_EQ(bridges, 2);
      // Against the outline's winding: the inner square's area is taken away, not added, and
      // the piece's own figures say so.
      EXPECT_NEAR(AreaOf(piece), 96.0, 1e-4);
      EXPECT_NEAR(piece.Area, 96.0, 1e-4);
      EXPECT_EQ(piece.Clockwise, aClockwise);
      EXPECT_FALSE(Inside(piece, 5, 5));
      EXPECT_TRUE(Inside(piece, 2, 5));
      EXPECT_TRUE(piece.Concave);
      // Given as known, the relation is not asked again.
      std::unique_ptr<TListT<CPolygon>> known = a.Subtract(b, prOtherInside);
      ASSERT_NE(known, nullptr);
      EXPECT_TRUE(SamePoints((*known)[0]->Points, piece.Points));
    }
  }
}

// A hole whose bridge would land a few thousandths beside a corner of the outline leaves from the
// corner itself: no point beside it (the faces cut along one would have slivers there), unless
// something of the outline lies between the ray and the corner.
TEST(PolygonDifference, ABridgeLandingBesideACornerLeavesFromIt) {
  // An L: the ray from the triangle's tip at y = 13.0013 meets the edge x = 87 just above the
  // inner corner (87, 13).
  const Points l = {{0, 0}, {100, 0}, {100, 13}, {87, 13}, {87, 60}, {0, 60}};
  const Points hole = {{20, 10}, {25.7f, 13.0013f}, {20, 16}};
  for (const bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    CPolygon a = Make(l, clockwise);
    CPolygon b = Make(hole);
    std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b, prOtherInside);
    ASSERT_NE(pieces, nullptr);
    const CPolygon& piece = *(*pieces)[0];
    EXPECT_EQ(piece.PointCount, 6 + 3 + 2);
    for (const T2DCoordDef& p : piece.Points) EXPECT_FALSE(p.x == 87 && p.y > 13 && p.y < 13.01f) << p.y;
    EXPECT_NEAR(AreaOf(piece), 100 * 13 + 87 * 47 - 0.5 * 6 * 5.7, 1e-3);
  }
  // A corner of the outline between the ray and the corner it would snap to: the bridge does not
  // leave from the corner behind it.
  const Points notched = {{0, 0}, {100, 0}, {100, 13}, {87, 13}, {86.9995f, 13.0005f}, {87, 13.0008f}, {87, 60}, {0, 60}};
  CPolygon a = Make(notched);
  CPolygon b = Make(hole);
  std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b, prOtherInside);
  ASSERT_NE(pieces, nullptr);
  int behind = 0;
  for (const T2DCoordDef& p : (*pieces)[0]->Points) behind += (p.x == 87 && p.y == 13) ? 1 : 0;
  EXPECT_EQ(behind, 1);
  EXPECT_NEAR(AreaOf(*(*pieces)[0]), AreaOf(a) - 0.5 * 6 * 5.7, 1e-3);
}

// An outline holding a hole through a bridge, united with a rectangle over the bridge: the hole
// stays, less what the rectangle covers of it, whichever operand holds it.
TEST(PolygonUnion, AHoleBridgedIntoAnOperandStaysOpen) {
  struct Case {
    const char* Name;
    Points Other;
    double Area;
    std::vector<std::array<float, 2>> Open, Filled;
  };
  const Case cases[] = {
      {"over the bridge", Rect(8, 2, 15, 8), 100 + 5 * 6 - 4, {{5, 5}, {4.5f, 4.5f}}, {{9, 5}, {12, 5}}},
      {"over half the hole", Rect(5, 2, 15, 8), 100 + 5 * 6 - 2, {{4.5f, 5}}, {{5.5f, 5}, {12, 5}}},
      {"inside, over a corner of the hole", Rect(3, 3, 5, 5), 100 - 3, {{5.5f, 5.5f}}, {{4.5f, 4.5f}}},
      {"inside, along the bridge", Rect(5, 3, 8, 5), 100 - 4 + 1, {{4.5f, 5.5f}}, {{5.5f, 4.5f}, {7, 4}}},
      {"over the bridge's line", Rect(7, 4, 12, 6), 100 + 2 * 2 - 4, {{5, 5}}, {{11, 5}}},
      {"covering the hole", Rect(3, 3, 12, 7), 100 + 2 * 4, {}, {{5, 5}, {11, 5}}},
  };
  for (const Case& c : cases) {
    for (const bool holedFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (holedFirst ? ", holed outline first" : ", holed outline second"));
      CPolygon outline = Make(Rect(0, 0, 10, 10));
      CPolygon hole = Make(Rect(4, 4, 6, 6));
      std::unique_ptr<TListT<CPolygon>> holed = outline.Subtract(hole, prOtherInside);
      ASSERT_NE(holed, nullptr);
      CPolygon& a = *(*holed)[0];
      CPolygon b = Make(c.Other);
      std::unique_ptr<CPolygon> united = holedFirst ? a.Union(b) : b.Union(a);
      ASSERT_NE(united, nullptr);
      EXPECT_NEAR(AreaOf(*united), c.Area, 1e-3);
      EXPECT_NEAR(united->Area, c.Area, 1e-3);
      for (const auto& p : c.Open) EXPECT_FALSE(Inside(*united, p[0], p[1])) << p[0] << " " << p[1];
      for (const auto& p : c.Filled) EXPECT_TRUE(Inside(*united, p[0], p[1])) << p[0] << " " << p[1];
    }
  }
}

TEST(PolygonDifference, CrossingCounts) {
  const CPolygon square = Make(Rect(0, 0, 10, 10));
  struct TCase {
    const char* Name;
    Points B;
    std::size_t Crossings;
    bool Result;
  };
  const TCase cases[] = {
      // A triangle touching the right side with one corner from outside.
      {"one touch", {{10, 5}, {15, 0}, {15, 10}}, 1, false},
      // A corner on the bottom edge from inside, then out through the right side and back.
      {"touch and a crossing pair", {{5, 0}, {15, 3}, {15, 7}, {2, 5}}, 3, true},
      // The same, and out through the top and back as well.
      {"touch and two crossing pairs", {{5, 0}, {15, 3}, {15, 8}, {7, 8}, {7, 12}, {3, 12}, {3, 5}}, 5, false},
  };
  for (const TCase& c : cases) {
    CPolygon a = Make(Rect(0, 0, 10, 10));
    CPolygon b = Make(c.B);
    std::vector<TPolygonCrossing> crossings;
    ASSERT_EQ(a.GetRelation(b, &crossings, false, true), prCrossing) << c.Name;
    ASSERT_EQ(crossings.size(), c.Crossings) << c.Name;
    std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b);
    EXPECT_EQ(pieces != nullptr, c.Result) << c.Name;
  }
  // Three crossings: the triangle below the touching corner is cut off as a piece of its own.
  CPolygon a = Make(Rect(0, 0, 10, 10));
  CPolygon b = Make(cases[1].B);
  std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(b);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetCount(), 2);
  double total = 0.0;
  for (CPolygon* piece : *pieces) total += AreaOf(*piece);
  // 100 less the part of b inside a, the quadrilateral (5, 0), (10, 1.5), (10, 87/13), (2, 5).
  const double overlap = 0.5 * (5 * 1.5 + (10 * 81.0 / 13 - 10 * 1.5) + (10 * 5 - 2 * 81.0 / 13) - 25);
  EXPECT_NEAR(total, 100.0 - overlap, 1e-3);
}

TEST(PolygonDifference, DegenerateOperands) {
  CPolygon a = Make(Rect(0, 0, 10, 10));
  CPolygon sliver = Make({{-5, 5}, {5, 5}, {15, 5.000001f}});
  std::unique_ptr<TListT<CPolygon>> pieces = a.Subtract(sliver);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetCount(), 1);
  EXPECT_TRUE(SamePoints((*pieces)[0]->Points, a.Points));
  // Nothing of an outline without area is left.
  EXPECT_EQ(sliver.Subtract(a), nullptr);
  EXPECT_EQ(CPolygon().Subtract(a), nullptr);
  // Apart, this inside the other, the other without points.
  CPolygon apart = Make(Rect(20, 0, 30, 10));
  CPolygon inner = Make(Rect(2, 2, 4, 4));
  EXPECT_EQ(a.Subtract(apart), nullptr);
  EXPECT_EQ(inner.Subtract(a), nullptr);
}

// ------------------------------------------------------------------------------------ holes

TEST(MergeHoles, ALeftHoleGoesIntoTheRightOneWhichGoesIntoTheOutline) {
  CPolygon outline = Make(Rect(0, 0, 20, 10));
  const CPolygon left = Make(Rect(2, 4, 4, 6));
  const CPolygon right = Make(Rect(8, 2, 12, 8));
  outline.AddHole(left);
  outline.AddHole(right);
  EXPECT_EQ(outline.MergeHoles(), 0);
  EXPECT_EQ(outline.Holes.GetCount(), 0);
  EXPECT_TRUE(outline.Concave);
  // The left hole's ray meets the right hole at (8, 4); the right hole's, from (12, 2), meets
  // the outline at (20, 2). Junction points on a straight run are left out.
  const Points expected = {{0, 0},  {20, 0}, {20, 2}, {8, 2},  {8, 4},  {2, 4},  {2, 6},  {4, 6},
                           {4, 4},  {8, 4},  {8, 8},  {12, 8}, {12, 2}, {20, 2}, {20, 10}, {0, 10}};
  EXPECT_TRUE(SamePoints(outline.Points, expected));
  outline.UpdateProperties();
  EXPECT_NEAR(outline.Area, 200.0 - 4.0 - 24.0, 1e-4);
  EXPECT_FALSE(Inside(outline, 3, 5));
  EXPECT_FALSE(Inside(outline, 10, 5));
  EXPECT_TRUE(Inside(outline, 6, 5));
  EXPECT_TRUE(Inside(outline, 16, 5));
}

TEST(MergeHoles, ARayThroughAVertexReusesIt) {
  CPolygon outline = Make({{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}});
  outline.AddHole(Make({{2, 4}, {4, 5}, {2, 6}}));
  EXPECT_EQ(outline.MergeHoles(), 0);
  // No point inserted: the bridge leaves from (20, 5), point 2.
  // The hole runs against the outline's winding.
  const Points expected = {{0, 0}, {10, 0}, {20, 5}, {4, 5}, {2, 4}, {2, 6}, {4, 5}, {20, 5}, {10, 10}, {0, 10}};
  EXPECT_TRUE(SamePoints(outline.Points, expected));
}

TEST(MergeHoles, AHoleNoRayReachesIsCounted) {
  // A hole lying outside the outline to its right: its ray meets nothing.
  CPolygon outline = Make(Rect(0, 0, 10, 10));
  outline.AddHole(Make(Rect(2, 2, 4, 4)));
  outline.AddHole(Make(Rect(30, 2, 32, 4)));
  EXPECT_EQ(outline.MergeHoles(), 1);
  EXPECT_EQ(outline.Holes.GetCount(), 0);
  EXPECT_EQ(outline.PointCount, 10);
  // Nothing to merge: nothing happens.
  CPolygon plain = Make(Rect(0, 0, 10, 10));
  EXPECT_EQ(plain.MergeHoles(), 0);
  EXPECT_FALSE(plain.Concave);
}

TEST(InsertThroughBridge, WithOrAgainstTheWinding) {
  // Two outlines joined with the winding: the areas add up.
  for (const bool sourceClockwise : {false, true}) {
    CPolygon target = Make(Rect(0, 0, 10, 10));
    const CPolygon source = Make(Rect(20, 0, 30, 10), sourceClockwise);
    const std::int32_t start = sourceClockwise ? 3 : 0;  // (20, 0)
    target.InsertThroughBridge(source, 1, start, false);
    // (20, 0) lies on the straight run from (10, 0) to (30, 0) and is left out once.
    EXPECT_TRUE(SamePoints(target.Points, {{0, 0}, {10, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}, {10, 0}, {10, 10}, {0, 10}}));
    target.UpdateProperties();
    EXPECT_NEAR(target.Area, 200.0, 1e-4) << sourceClockwise;
    EXPECT_FALSE(target.Clockwise);
    CPolygon holed = Make(Rect(0, 0, 10, 10));
    holed.InsertThroughBridge(Make(Rect(2, 2, 4, 4), sourceClockwise), 1, 1, true);
    holed.UpdateProperties();
    EXPECT_NEAR(holed.Area, 96.0, 1e-4) << sourceClockwise;
  }
}

TEST(PolygonScale, AboutACentre) {
  CPolygon p = Make(Rect(0, 0, 10, 10));
  p.Scale(1.0f, 3.0f, 4.0f);
  EXPECT_TRUE(SamePoints(p.Points, Rect(0, 0, 10, 10)));
  p.Scale(2.0f, 5.0f, 5.0f);
  EXPECT_TRUE(SamePoints(p.Points, Rect(-5, -5, 15, 15)));
  p.Scale(0.0f, 1.0f, 2.0f);
  for (const T2DCoordDef& q : p.Points) {
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
  }
}

// ------------------------------------------------------------------------------------ shapely

// Star-shaped outlines with random radii about a centre.
Points RandomStar(std::mt19937& random, double cx, double cy, double radius, int n) {
  std::uniform_real_distribution<double> r(0.4 * radius, radius), turn(0.0, 1.0);
  Points points;
  for (int i = 0; i < n; ++i) {
    const double angle = 2.0 * M_PI * (i + 0.8 * turn(random)) / n;
    const double length = r(random);
    points.push_back({static_cast<float>(cx + length * std::cos(angle)), static_cast<float>(cy + length * std::sin(angle))});
  }
  return points;
}

Points Ell(float x, float y, float size, float arm) {
  return {{x, y}, {x + size, y}, {x + size, y + arm}, {x + arm, y + arm}, {x + arm, y + size}, {x, y + size}};
}

void Write(std::ostream& out, const char* tag, const std::vector<T2DCoordDef>& points) {
  out << tag << ' ' << points.size();
  for (const T2DCoordDef& p : points) out << ' ' << p.x << ' ' << p.y;
  out << '\n';
}

TEST(PolygonOperationsAgainstShapely, UnionAndDifferenceOfATableOfPairs) {
  struct TPair {
    std::string Name;
    Points A, B;
  };
  std::vector<TPair> pairs = {
      {"corner squares", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)},
      {"bar", Rect(0, 0, 10, 10), Rect(-2, 4, 12, 6)},
      {"shared part of an edge, outside", Rect(0, 0, 10, 10), Rect(10, 2, 20, 8)},
      {"shared edges, half over", Rect(0, 0, 10, 10), Rect(5, 0, 15, 10)},
      {"shared corner, inside", Rect(0, 0, 10, 10), Rect(0, 0, 5, 5)},
      {"shared corner, outside", Rect(0, 0, 10, 10), Rect(10, 10, 15, 15)},
      {"same square", Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)},
      {"ells crossed", Ell(0, 0, 10, 3), Ell(1, -2, 8, 3)},
      {"ell and its mirror", Ell(0, 0, 10, 3), {{10, 10}, {0, 10}, {0, 7}, {7, 7}, {7, 0}, {10, 0}}},
      {"ell over a square", Ell(0, 0, 10, 3), Rect(2, 2, 6, 6)},
      {"U and bar", {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}}, Rect(-1, 8, 11, 9)},
      {"comb and bar", {{0, 0}, {10, 0}, {10, 10}, {9, 10}, {9, 2}, {7, 2}, {7, 10}, {5, 10}, {5, 2}, {3, 2}, {3, 10}, {0, 10}},
       Rect(-1, 5, 11, 6)},
  };
  std::mt19937 random(20240613);
  for (int i = 0; i < 40; ++i) {
    std::uniform_real_distribution<double> shift(-6.0, 6.0);
    const int n = 5 + i % 30;
    pairs.push_back({"random " + std::to_string(i), RandomStar(random, 0, 0, 10, n), RandomStar(random, shift(random), shift(random), 9, 4 + (i * 7) % 25)});
  }

  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-polyops-" + std::to_string(::getpid()) + ".txt";
  std::map<std::string, std::string> skipped;
  {
    std::ofstream out(in);
    out.precision(9);
    for (bool aClockwise : {false, true}) {
      for (const TPair& pair : pairs) {
        CPolygon a = Make(pair.A, aClockwise);
        CPolygon b = Make(pair.B);
        const std::string name = pair.Name + (aClockwise ? " (clockwise)" : "");
        std::vector<TPolygonCrossing> crossings;
        const std::int8_t relation = a.GetRelation(b, &crossings, false, true);
        if (relation != prCrossing) {
          skipped[name] = "no crossing";
          continue;
        }
        out << "C " << name << '\n';
        Write(out, "A", pair.A);
        Write(out, "B", pair.B);
        std::unique_ptr<CPolygon> u = a.Union(b);
        ASSERT_NE(u, nullptr) << name;
        EXPECT_EQ(u->Clockwise, aClockwise) << name;
        Write(out, "U", u->Points);
        std::unique_ptr<TListT<CPolygon>> d = a.Subtract(b);
        // An odd crossing count (a touch) is refused; the table's pairs are made without.
        if (crossings.size() % 2 == 1 && crossings.size() != 3) {
          EXPECT_EQ(d, nullptr) << name;
          out << "X\n";
          continue;
        }
        out << "D " << (d ? d->GetCount() : 0) << '\n';
        if (d) {
          for (CPolygon* piece : *d) {
            EXPECT_EQ(piece->Clockwise, aClockwise) << name;
            Write(out, "P", piece->Points);
          }
        }
      }
    }
  }
  const std::string report = RunChecker("polygon_operations_check.py", in);
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  const int checked = CountCheckedCases(report);
  EXPECT_GE(checked, 2 * 40) << report;
  EXPECT_LE(skipped.size(), 4u);
}

TEST(PolygonOffsetsAgainstShapely, MitredInsetsOfConvexAndEllOutlines) {
  struct TOutline {
    const char* Name;
    Points Outline;
    float D;
  };
  const TOutline outlines[] = {
      {"square", Rect(0, 0, 10, 10), 1.5f},
      {"square grown", Rect(0, 0, 10, 10), -2.0f},
      {"hexagon", {{0, 0}, {6, -2}, {12, 0}, {12, 8}, {6, 10}, {0, 8}}, 1.0f},
      {"pentagon grown", {{0, 0}, {10, 0}, {13, 7}, {5, 12}, {-3, 7}}, -0.75f},
      {"ell", Ell(0, 0, 10, 4), 1.0f},
      {"ell grown", Ell(0, 0, 10, 4), -1.5f},
      {"wide ell", Ell(-5, 3, 30, 12), 2.5f},
  };
  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-offsets-" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream out(in);
    out.precision(9);
    for (const TOutline& o : outlines) {
      for (const bool clockwise : {false, true}) {
        CPolygon p = Make(o.Outline, clockwise);
        p.OffsetVertices(o.D);
        out << "O " << o.Name << (clockwise ? " (clockwise)" : "") << '\n';
        out << "d " << o.D << '\n';
        Write(out, "A", o.Outline);
        Write(out, "R", p.Points);
      }
    }
  }
  const std::string report = RunChecker("polygon_operations_check.py", in);
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  const int checked = CountCheckedCases(report);
  EXPECT_EQ(checked, 14) << report;
}

// The difference's crossing test and its overlay pair the edges through one grid; the plain
// scans of the crossing test and the overlay's own grid are the reference, point for point:
// wavy rings crossing many times, outlines far from the origin whose edges come within the
// tolerance of each other (where the rounding of single-precision sums decides a crossing) and
// touches that make an odd count.
TEST(PolygonDifference, OneGridForTheCrossingTestAndTheOverlayAnswersAsThePlainScans) {
  auto wavy = [](int n, double sign, double phase, double cx, double cy) {
    Points ring;
    for (int i = 0; i < n; ++i) {
      const double angle = 2.0 * M_PI * (i + phase) / n;
      const double radius = 50.0 + sign * 1.5 * std::sin(n / 20.0 * angle);
      ring.push_back({static_cast<float>(cx + radius * std::cos(angle)), static_cast<float>(cy + radius * std::sin(angle))});
    }
    return ring;
  };
  struct TPair {
    std::string Name;
    Points A, B;
  };
  std::vector<TPair> pairs = {
      {"wavy rings", wavy(400, 1, 0.3, 0, 0), wavy(400, -1, 0.55, 0, 0)},
      {"wavy rings far out", wavy(400, 1, 0.3, 3e4, -2e4), wavy(400, -1, 0.55, 3e4, -2e4)},
      {"bar across a square", Rect(0, 0, 10, 10), Rect(-2, 4, 12, 6)},
  };
  // Squares side by side, far from the origin, the second one's left edge a little left or
  // right of the first one's right edge, and a bar across both.
  for (const float origin : {0.0f, 1e4f, 1e5f}) {
    for (const float gap : {-2e-4f, -1e-4f, -5e-5f, 0.0f, 5e-5f, 1e-4f, 2e-4f, 4e-4f}) {
      const float right = origin + 10.0f, left = right + gap;
      pairs.push_back({"side by side at " + std::to_string(origin) + " gap " + std::to_string(gap),
                       Rect(origin, origin, right, origin + 10), Rect(left, origin + 2, left + 10, origin + 8)});
      pairs.push_back({"notch at " + std::to_string(origin) + " gap " + std::to_string(gap),
                       Rect(origin, origin, right, origin + 10),
                       {{left - 3, origin + 3}, {left + 5, origin - 1}, {left + 5, origin + 11}, {left - 3, origin + 7}, {left, origin + 5}}});
    }
  }
  std::mt19937 random(92);
  std::uniform_real_distribution<double> shift(-6.0, 6.0);
  for (int i = 0; i < 30; ++i)
    pairs.push_back({"random " + std::to_string(i), RandomStar(random, 0, 0, 10, 20 + 7 * i), RandomStar(random, shift(random), shift(random), 9, 12 + 5 * i)});

  auto written = [](const std::unique_ptr<TListT<CPolygon>>& pieces) {
    if (!pieces) return std::string("null");
    std::ostringstream out;
    out.precision(9);
    for (const CPolygon* piece : *pieces) out << "piece" << Text(piece->Points) << " clockwise " << piece->Clockwise << '\n';
    return out.str();
  };
  int cut = 0;
  for (const TPair& pair : pairs) {
    for (const bool aClockwise : {false, true}) {
      for (const bool bClockwise : {false, true}) {
        SCOPED_TRACE(pair.Name + (aClockwise ? " a clockwise" : "") + (bClockwise ? " b clockwise" : ""));
        CPolygon a = Make(pair.A, aClockwise), b = Make(pair.B, bClockwise);
        const std::string indexed = written(a.Subtract(b));
        std::string plain;
        {
          CPlainScans scans;
          CPolygon a2 = Make(pair.A, aClockwise), b2 = Make(pair.B, bClockwise);
          plain = written(a2.Subtract(b2));
        }
        EXPECT_EQ(indexed, plain);
        cut += indexed != "null";
      }
    }
  }
  EXPECT_GT(cut, 100);
}

// The holes of a big face are merged through a band index of the rings' edges; the plain merge of
// arrays is the reference, point for point: holes that go into later holes, rays through
// vertices, holes no ray reaches.
TEST(MergeHoles, TheBandIndexMergesAsThePlainArrays) {
  struct Case {
    std::string Name;
    std::vector<std::vector<T2DCoordDef>> Rings;  // the outline first
  };
  std::vector<Case> cases;
  for (int holes : {9, 200}) {
    auto rings = perforated_plate::Rings(perforated_plate::PlateOfHoles(holes));
    cases.push_back({"perforated " + std::to_string(holes), rings});
    std::reverse(rings.begin() + 1, rings.end());
    cases.push_back({"perforated right to left " + std::to_string(holes), rings});
  }
  {
    // Squares in rows: every ray runs along a row of corners.
    Case c{"aligned squares", {{{0, 0}, {100, 0}, {100, 60}, {0, 60}}}};
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 8; ++k) {
        const float x = 5.0f + 11.0f * k, y = 5.0f + 11.0f * r;
        c.Rings.push_back({{x, y}, {x, y + 6}, {x + 6, y + 6}, {x + 6, y}});
      }
    cases.push_back(c);
  }
  {
    // Long slanted slivers beside small squares: a hit on a wide edge may lie left of the right
    // ends of narrow edges nearer the ray's start.
    Case c{"slanted slivers", {{{0, 0}, {300, 0}, {300, 100}, {0, 100}}}};
    for (int r = 0; r < 6; ++r) {
      const float y = 5.0f + 15.0f * r;
      c.Rings.push_back({{20.0f + 7 * r, y}, {200.0f + 7 * r, y + 9}, {201.0f + 7 * r, y + 8}, {21.0f + 7 * r, y - 1}});
      for (int k = 0; k < 6; ++k) {
        const float x = 60.0f + 25.0f * k, sy = y + (k % 3);
        c.Rings.push_back({{x, sy + 3}, {x, sy + 5}, {x + 2, sy + 5}, {x + 2, sy + 3}});
      }
    }
    cases.push_back(c);
  }
  {
    std::mt19937 random(122);
    std::uniform_real_distribution<float> at(5.0f, 195.0f);
    Case c{"scattered triangles", {{{0, 0}, {200, 0}, {200, 200}, {0, 200}}}};
    for (int k = 0; k < 150; ++k) {
      const float x = at(random), y = at(random);
      c.Rings.push_back({{x, y}, {x + 1.5f, y + 2.5f}, {x + 3.0f, y - 0.5f}});
    }
    // One hole outside the outline: no ray reaches anything from it.
    c.Rings.push_back({{300, 50}, {303, 50}, {301, 53}});
    cases.push_back(c);
  }
  auto face = [](const std::vector<std::vector<T2DCoordDef>>& rings) {
    CPolygon f;
    perforated_plate::Fill(f, rings[0]);
    for (std::size_t i = 1; i < rings.size(); ++i) {
      CPolygon hole;
      perforated_plate::Fill(hole, rings[i]);
      f.AddHole(hole);
    }
    return f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CPolygon indexed = face(c.Rings), plain = face(c.Rings);
    std::int32_t plainUnreached = 0;
    {
      CPlainScans scans;
      plainUnreached = plain.MergeHoles();
    }
    EXPECT_EQ(indexed.MergeHoles(), plainUnreached);
    ASSERT_EQ(indexed.PointCount, plain.PointCount);
    for (std::int32_t i = 0; i < plain.PointCount; ++i) {
      EXPECT_EQ(indexed.Points[i].x, plain.Points[i].x) << i;
      EXPECT_EQ(indexed.Points[i].y, plain.Points[i].y) << i;
    }
    EXPECT_EQ(indexed.Holes.GetCount(), 0);
  }
}

}  // namespace
