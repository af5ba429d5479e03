// The kernel's spatial index, and the geometry routines that search through it: each must give
// exactly the answers of the plain scan it replaced, on random inputs that are full of the
// cases tolerances decide (points on edges and on the ray's line, edges touching end to end,
// pieces meeting at a hair's breadth).
#include "geometry/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/tool_path.h"

namespace {

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------- the index itself

TEST(SpatialIndex, BoxQueriesAnswerEveryBoxTheyMeetTouchingIncludedInOrder) {
  // Ids 0..4: boxes along x; 5 is not finite and answers every query.
  const std::vector<TIndexBox> boxes = {{0, 0, 1, 1},       {1, 0, 2, 1}, {3, 3, 4, 4},
                                        {10, 10, 11, 11},   {-5, -5, -4, -4},
                                        {NAN, 0, 1, 1}};
  const CSpatialIndex index(boxes);
  EXPECT_EQ(index.Size(), 6u);
  struct Case {
    TIndexBox query;
    std::vector<int> ids;
  } cases[] = {
      {{1, 1, 1, 1}, {0, 1, 5}},        // a point on the shared side of 0 and 1
      {{2.5, 2.5, 2.9, 2.9}, {5}},      // between the boxes
      {{2, 1, 3, 3}, {1, 2, 5}},        // touching corners
      {{-100, -100, 100, 100}, {0, 1, 2, 3, 4, 5}},
      {{0, 0, 0, 0}, {0, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int> ids = {99};
    index.QuerySorted(c.query, ids);
    EXPECT_EQ(ids, c.ids);
  }
  std::vector<int> after;
  index.QueryAfter(0, TIndexBox{-100, -100, 100, 100}, after);
  EXPECT_EQ(after, (std::vector<int>{1, 2, 3, 4, 5}));
  // A query box that is not a place answers every entry.
  std::vector<int> all;
  index.QuerySorted(TIndexBox{NAN, NAN, NAN, NAN}, all);
  EXPECT_EQ(all.size(), 6u);
}

TEST(SpatialIndex, EntriesComeAndGoAndTheNearestIsFound) {
  CSpatialIndex index;
  index.Insert(7, TIndexBox{0, 0, 1, 1});
  index.Insert(8, TIndexBox{5, 5, 6, 6});
  index.Insert(9, TIndexBox{INFINITY, 0, INFINITY, 0});
  EXPECT_EQ(index.Nearest(4.5, 4.5), 8);
  EXPECT_EQ(index.Nearest(0.5, 0.5), 7);  // inside: distance 0
  EXPECT_EQ(index.Nearest(4.5, 4.5, [](int id) { return id != 8; }), 7);
  EXPECT_FALSE(index.Remove(8, TIndexBox{5, 5, 6, 7}));  // not this box
  EXPECT_TRUE(index.Remove(8, TIndexBox{5, 5, 6, 6}));
  EXPECT_TRUE(index.Remove(9, TIndexBox{INFINITY, 0, INFINITY, 0}));
  EXPECT_EQ(index.Size(), 1u);
  EXPECT_EQ(index.Nearest(4.5, 4.5), 7);
  EXPECT_EQ(CSpatialIndex().Nearest(0, 0), -1);
}

TEST(SpatialIndex, PlainScansAreSwitchedOnForTheThreadOnly) {
  EXPECT_TRUE(SpatialIndexingEnabled());
  {
    CPlainScans plain;
    EXPECT_FALSE(SpatialIndexingEnabled());
    {
      CPlainScans again;
      EXPECT_FALSE(SpatialIndexingEnabled());
    }
    EXPECT_FALSE(SpatialIndexingEnabled());
  }
  EXPECT_TRUE(SpatialIndexingEnabled());
}

// ---------------------------------------------------------------- polygons

// A closed outline of n corners round a ragged star, snapped to a grid of `grid`, so that
// vertices share heights with each other and with the probes, edges run level and touch.
CPolygon RaggedPolygon(std::mt19937& random, int n, double grid) {
  std::uniform_real_distribution<double> radius(40.0, 100.0);
  CPolygon polygon;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n, r = radius(random);
    const double x = std::round(r * std::cos(t) / grid) * grid, y = std::round(r * std::sin(t) / grid) * grid;
    polygon.Points.push_back(T2DCoordDef{static_cast<float>(x), static_cast<float>(y)});
  }
  polygon.PointCount = static_cast<std::int32_t>(polygon.Points.size());
  return polygon;
}

// Probes that hit the outline: its vertices, the middles of its edges, points a hair off
// them, points at the heights of vertices, and points anywhere.
std::vector<T2DCoordDef> ProbesFor(const CPolygon& polygon, std::mt19937& random) {
  std::vector<T2DCoordDef> probes;
  std::uniform_real_distribution<double> anywhere(-110.0, 110.0);
  const int n = polygon.PointCount;
  for (int i = 0; i < n; ++i) {
    const T2DCoordDef a = polygon.Points[i], b = polygon.Points[(i + 1) % n];
    probes.push_back(a);
    // Beside a vertex: on its height and a hair above it, within and beyond the tolerance.
    for (float dx : {-0.0003f, 0.0f, 0.0003f})
      for (float dy : {0.0f, 0.00005f}) probes.push_back(T2DCoordDef{a.x + dx, a.y + dy});
    probes.push_back(T2DCoordDef{(a.x + b.x) / 2, (a.y + b.y) / 2});
    probes.push_back(T2DCoordDef{(a.x + b.x) / 2 + 0.00005f, (a.y + b.y) / 2});
    probes.push_back(T2DCoordDef{static_cast<float>(anywhere(random)), a.y});
    probes.push_back(T2DCoordDef{static_cast<float>(anywhere(random)), static_cast<float>(anywhere(random))});
  }
  return probes;
}

TEST(PreparedPolygon, AnswersEveryInsideTestAsThePolygonDoes) {
  std::mt19937 random(2024);
  int inside = 0, onOutline = 0;
  for (int round = 0; round < 12; ++round) {
    const int n = 30 + 40 * round;
    const CPolygon polygon = RaggedPolygon(random, n, round % 3 == 0 ? 1.0 : 0.25);
    const CPreparedPolygon prepared(polygon);
    for (const T2DCoordDef& p : ProbesFor(polygon, random)) {
      for (bool boundaryInside : {false, true}) {
        bool touchPlain = false, touchPrepared = true;
        const bool plain = polygon.ContainsPoint(p.x, p.y, touchPlain, boundaryInside);
        const bool fast = prepared.ContainsPoint(p.x, p.y, touchPrepared, boundaryInside);
        ASSERT_EQ(fast, plain) << "round " << round << " at " << p.x << " " << p.y;
        ASSERT_EQ(touchPrepared, touchPlain) << "round " << round << " at " << p.x << " " << p.y;
        inside += plain ? 1 : 0;
        onOutline += plain != polygon.ContainsPoint(p.x, p.y, touchPlain, !boundaryInside) ? 1 : 0;
      }
    }
  }
  // The probes did reach all three answers.
  EXPECT_GT(inside, 1000);
  EXPECT_GT(onOutline, 1000);
}

TEST(PreparedPolygon, OddOutlinesAnswerAsThePolygonDoes) {
  auto outline = [](std::vector<T2DCoordDef> points) {
    CPolygon polygon;
    polygon.Points = std::move(points);
    polygon.PointCount = static_cast<std::int32_t>(polygon.Points.size());
    return polygon;
  };
  const CPolygon cases[] = {
      outline({}),
      outline({{1, 1}}),
      outline({{0, 0}, {10, 0}}),                        // no area
      outline({{0, 0}, {5, 0}, {10, 0}}),                // every vertex on one line
      outline({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}}),
      outline({{0, 0}, {4, 0}, {4, 0}, {8, 0}, {8, 8}, {0, 8}}),  // a repeated vertex
      outline({{0, 0}, {10, 10}, {10, 0}, {0, 10}}),     // crosses itself
      outline({{0, 0}, {NAN, 5}, {10, 0}, {10, 10}}),    // not a number: the plain test answers
  };
  const T2DCoordDef probes[] = {{0, 0}, {5, 0}, {5, 5}, {2, 5}, {5, 2}, {10, 5}, {11, 5}, {-1, 0}, {4, 0}};
  for (const CPolygon& polygon : cases) {
    const CPreparedPolygon prepared(polygon);
    for (const T2DCoordDef& p : probes) {
      for (bool boundaryInside : {false, true}) {
        bool touchPlain = false, touchPrepared = false;
        EXPECT_EQ(prepared.ContainsPoint(p.x, p.y, touchPrepared, boundaryInside),
                  polygon.ContainsPoint(p.x, p.y, touchPlain, boundaryInside));
        EXPECT_EQ(touchPrepared, touchPlain);
      }
    }
  }
}

TEST(PolygonIndex, SelfCrossingAndRelationsAnswerAsThePlainScans) {
  std::mt19937 random(77);
  int crossing = 0, simple = 0;
  for (int round = 0; round < 40; ++round) {
    const int n = 100 + 13 * round;
    CPolygon polygon = RaggedPolygon(random, n, round % 2 == 0 ? 0.5 : 0.001);
    if (round % 4 == 3) {
      // A corner pulled across the outline.
      polygon.Points[static_cast<std::size_t>(n / 2)] = T2DCoordDef{0, 0};
      polygon.Points[static_cast<std::size_t>(n / 3)] = T2DCoordDef{-polygon.Points[0].x, polygon.Points[0].y};
    }
    if (round % 5 == 1) {
      // A spike back along an edge, touching it end to end.
      polygon.Points[7] = polygon.Points[5];
    }
    const CPolygon other = RaggedPolygon(random, n / 2, 0.5);
    bool fast = false;
    std::vector<TPolygonCrossing> fastCrossings, plainCrossings;
    std::int8_t fastRelation = 0, plainRelation = 0, fastFirst = 0, plainFirst = 0;
    fast = polygon.IsSelfIntersecting();
    fastRelation = polygon.GetRelation(other, &fastCrossings, round % 2 == 0, round % 3 == 0);
    fastFirst = polygon.GetRelation(other, nullptr, false, false);
    bool plain = false;
    {
      CPlainScans scans;
      plain = polygon.IsSelfIntersecting();
      plainRelation = polygon.GetRelation(other, &plainCrossings, round % 2 == 0, round % 3 == 0);
      plainFirst = polygon.GetRelation(other, nullptr, false, false);
    }
    ASSERT_EQ(fast, plain) << "round " << round;
    ASSERT_EQ(fastRelation, plainRelation) << "round " << round;
    ASSERT_EQ(fastFirst, plainFirst) << "round " << round;
    ASSERT_EQ(fastCrossings.size(), plainCrossings.size()) << "round " << round;
    for (std::size_t k = 0; k < fastCrossings.size(); ++k) {
      EXPECT_EQ(fastCrossings[k].FirstEdge, plainCrossings[k].FirstEdge);
      EXPECT_EQ(fastCrossings[k].SecondEdge, plainCrossings[k].SecondEdge);
      EXPECT_EQ(fastCrossings[k].x, plainCrossings[k].x);
      EXPECT_EQ(fastCrossings[k].y, plainCrossings[k].y);
    }
    (plain ? crossing : simple) += 1;
  }
  EXPECT_GT(crossing, 5);
  EXPECT_GT(simple, 5);
}

// ---------------------------------------------------------------- the tool walk

// A closed contour of teeth round a circle: by turns a straight out and an arc back (bulging
// out or in), with random sizes, so that the tool meets corners, narrow gaps and tight arcs.
std::vector<TToolPathPiece> RandomContour(std::mt19937& random, int teeth) {
  std::uniform_real_distribution<double> height(0.2, 3.0), sweep(0.1, 2.5), width(1.0, 6.0);
  std::vector<double> widths;
  double total = 0;
  for (int k = 0; k < teeth; ++k) {
    widths.push_back(width(random));
    total += widths.back();
  }
  const double radius = total / (2 * kPi) + 5;
  std::vector<TToolPathPiece> contour;
  double a0 = 0;
  for (int k = 0; k < teeth; ++k) {
    const double a1 = a0 + widths[static_cast<std::size_t>(k)] / total * 2 * kPi, mid = (a0 + a1) / 2;
    const double h = height(random), s = sweep(random);
    const double px = radius * std::cos(a0), py = radius * std::sin(a0);
    const double qx = (radius + h) * std::cos(mid), qy = (radius + h) * std::sin(mid);
    const double nx = radius * std::cos(a1), ny = radius * std::sin(a1);
    contour.push_back(TToolPathPiece::Straight(px, py, qx, qy));
    const double cx = (qx + nx) / 2, cy = (qy + ny) / 2, dx = nx - qx, dy = ny - qy, chord = std::hypot(dx, dy);
    const double rho = chord / (2 * std::sin(s / 2)), toCentre = rho * std::cos(s / 2);
    const double side = k % 2 == 0 ? 1.0 : -1.0;
    const double ox = cx - side * dy / chord * toCentre, oy = cy + side * dx / chord * toCentre;
    if (side > 0) contour.push_back(TToolPathPiece::Arc(ox, oy, rho, std::atan2(qy - oy, qx - ox), s));
    else contour.push_back(TToolPathPiece::Arc(ox, oy, rho, std::atan2(ny - oy, nx - ox), s));
    a0 = a1;
  }
  // Some straights turned round and the chain started elsewhere: the walk orders them itself.
  for (TToolPathPiece& p : contour)
    if (!p.IsArc && random() % 2 == 0) p = TToolPathPiece::Straight(p.X1, p.Y1, p.X0, p.Y0);
  std::rotate(contour.begin(), contour.begin() + static_cast<std::ptrdiff_t>(random() % contour.size()), contour.end());
  return contour;
}

// The runs written out to the last bit.
std::string Written(const std::vector<TToolPathRun>& runs) {
  std::string text;
  char buffer[256];
  for (const TToolPathRun& run : runs) {
    text += "run\n";
    for (const TToolPathSegment& s : run) {
      const TToolPathPiece& p = s.Piece;
      std::snprintf(buffer, sizeof buffer, "%d %d %a %a %a %a %a %a %a %a %a\n", s.Source, p.IsArc ? 1 : 0, p.X0, p.Y0,
                    p.X1, p.Y1, p.Cx, p.Cy, p.R, p.Start, p.Sweep);
      text += buffer;
    }
  }
  return text;
}

TEST(ToolPathIndex, WalksGiveTheRunsOfThePlainScan) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> radius(0.05, 2.5);
  int pieces = 0, runs = 0;
  for (int round = 0; round < 16; ++round) {
    const std::vector<TToolPathPiece> contour = RandomContour(random, 20 + 6 * round);
    const double r = radius(random);
    for (bool inside : {true, false}) {
      CToolPathWalker fast(contour, r, inside);
      fast.BuildSequence();
      fast.Walk();
      CToolPathWalker plain(contour, r, inside);
      {
        CPlainScans scans;
        plain.BuildSequence();
        plain.Walk();
      }
      ASSERT_EQ(Written(fast.Runs()), Written(plain.Runs())) << "round " << round << " inside " << inside;
      for (const TToolPathRun& run : fast.Runs()) pieces += static_cast<int>(run.size());
      runs += static_cast<int>(fast.Runs().size());
    }
  }
  EXPECT_GT(pieces, 1000);
  EXPECT_GT(runs, 32);  // narrow gaps split some walks into several runs
}

}  // namespace
