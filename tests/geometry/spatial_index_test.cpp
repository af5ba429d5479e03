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
#include <thread>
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

TEST(BoxGrid, AnswersAsTheIndexForShortLongAndOddBoxes) {
  // The table of the index's own test first: touching counts, a box that is not finite meets
  // every query, a query that is no place answers every box.
  const std::vector<TIndexBox> table = {{0, 0, 1, 1}, {1, 0, 2, 1}, {3, 3, 4, 4}, {10, 10, 11, 11}, {-5, -5, -4, -4}, {NAN, 0, 1, 1}};
  const CBoxGrid tableGrid(table);
  for (const TIndexBox& q : {TIndexBox{1, 1, 1, 1}, TIndexBox{2.5, 2.5, 2.9, 2.9}, TIndexBox{2, 1, 3, 3},
                             TIndexBox{-100, -100, 100, 100}, TIndexBox{0, 0, 0, 0}, TIndexBox{NAN, NAN, NAN, NAN}}) {
    std::vector<int> fromGrid = {99}, fromIndex;
    tableGrid.QuerySorted(q, fromGrid);
    CSpatialIndex(table).QuerySorted(q, fromIndex);
    EXPECT_EQ(fromGrid, fromIndex) << q.MinX << ' ' << q.MinY << ' ' << q.MaxX << ' ' << q.MaxY;
  }
  // Random edges of a wavy ring (short boxes along a curve), long spokes across it, points
  // (boxes without size) and far boxes, asked by small, large, far and point queries.
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TIndexBox> boxes;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
    const double r0 = 100 + 3 * std::sin(40 * a0), r1 = 100 + 3 * std::sin(40 * a1);
    const double x0 = r0 * std::cos(a0), y0 = r0 * std::sin(a0), x1 = r1 * std::cos(a1), y1 = r1 * std::sin(a1);
    boxes.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
  }
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * kPi * unit(random);
    boxes.push_back({std::min(0.0, 100 * std::cos(a)), std::min(0.0, 100 * std::sin(a)), std::max(0.0, 100 * std::cos(a)),
                     std::max(0.0, 100 * std::sin(a))});
  }
  for (int i = 0; i < 40; ++i) {
    const double x = 200 * unit(random) - 100, y = 200 * unit(random) - 100;
    boxes.push_back({x, y, x, y});
  }
  boxes.push_back({1e6, 1e6, 1e6 + 1, 1e6 + 1});
  boxes.push_back({-INFINITY, 0, 0, 1});
  std::shuffle(boxes.begin(), boxes.end(), random);
  const CBoxGrid grid(boxes);
  const CSpatialIndex index(boxes);
  int answered = 0;
  for (int q = 0; q < 2000; ++q) {
    const double x = 240 * unit(random) - 120, y = 240 * unit(random) - 120;
    const double size = q % 10 == 0 ? 150 * unit(random) : q % 3 == 0 ? 0.0 : 2 * unit(random);
    TIndexBox query{x, y, x + size, y + size};
    if (q % 50 == 0) query = {1e6 - 1, 1e6 - 1, 1e6 + 0.5, 1e6 + 0.5};
    std::vector<int> fromGrid, fromIndex;
    grid.QuerySorted(query, fromGrid);
    index.QuerySorted(query, fromIndex);
    ASSERT_EQ(fromGrid, fromIndex) << "query " << q;
    answered += fromGrid.size() > 1;
  }
  EXPECT_GT(answered, 1000);
}

TEST(BoxGrid, AnOutlineWalkedEdgeByEdgeAndCrowdedCellsAnswerAsTheIndex) {
  // A jagged ring whose edges run every way (their boxes cover one cell up to a few), asked
  // edge by edge as the overlay asks, and a crowd: many equal boxes in one cell and boxes
  // across that cell's corner, asked at the crowd.
  std::mt19937 random(77);
  std::uniform_real_distribution<double> jitter(-0.4, 0.4);
  const int n = 2000;
  std::vector<TIndexBox> boxes, edges;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, r = 100 + (i % 2 == 0 ? 0.0 : 0.3) + jitter(random) * 0.5;
    xs[i] = r * std::cos(a);
    ys[i] = r * std::sin(a);
  }
  for (int i = 0; i < n; ++i) {
    const int k = (i + 1) % n;
    edges.push_back({std::min(xs[i], xs[k]), std::min(ys[i], ys[k]), std::max(xs[i], xs[k]), std::max(ys[i], ys[k])});
  }
  boxes = edges;
  for (int i = 0; i < 30; ++i) boxes.push_back({100.05, 0.05, 100.06, 0.06});
  for (int i = 0; i < 12; ++i) boxes.push_back({100.0 - 0.01 * i, -0.01 * i, 100.0 + 0.01 * i, 0.01 * i});
  std::shuffle(boxes.begin(), boxes.end(), random);
  const CBoxGrid grid(boxes);
  const CSpatialIndex index(boxes);
  std::vector<TIndexBox> queries;
  for (const TIndexBox& e : edges) queries.push_back({e.MinX - 2e-4, e.MinY - 2e-4, e.MaxX + 2e-4, e.MaxY + 2e-4});
  for (int i = 0; i < 40; ++i) {
    const double x = 100.0 + jitter(random) * 0.3, y = jitter(random) * 0.3, size = i % 4 == 0 ? 0.0 : 0.05 * (i % 4);
    queries.push_back({x, y, x + size, y + size});
  }
  std::vector<int> fromGrid, fromIndex;
  int few = 0, many = 0;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    grid.QuerySorted(queries[q], fromGrid);
    index.QuerySorted(queries[q], fromIndex);
    ASSERT_EQ(fromGrid, fromIndex) << "query " << q;
    few += fromGrid.size() >= 2 && fromGrid.size() <= 8;
    many += fromGrid.size() > 8;
  }
  EXPECT_GT(few, 1000);
  EXPECT_GT(many, 5);
}

TEST(BoxGrid, WideCellsAnswerQueriesOfManyBoxesAsTheIndex) {
  // Cells made wide for wide queries (as a tool's walk asks): a query then gathers hundreds of a
  // dense ring's edges, with long spokes across the ring (kept beside the grid) among them.
  std::mt19937 random(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TIndexBox> boxes;
  const int n = 6000;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
    const double r0 = 50 + 2 * std::sin(30 * a0), r1 = 50 + 2 * std::sin(30 * a1);
    const double x0 = r0 * std::cos(a0), y0 = r0 * std::sin(a0), x1 = r1 * std::cos(a1), y1 = r1 * std::sin(a1);
    boxes.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
  }
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * kPi * unit(random);
    boxes.push_back({std::min(0.0, 60 * std::cos(a)), std::min(0.0, 60 * std::sin(a)), std::max(0.0, 60 * std::cos(a)),
                     std::max(0.0, 60 * std::sin(a))});
  }
  std::shuffle(boxes.begin(), boxes.end(), random);
  const CBoxGrid grid(boxes, 12.0);
  const CSpatialIndex index(boxes);
  std::vector<int> fromGrid, fromIndex;
  int many = 0;
  for (int q = 0; q < 300; ++q) {
    const double a = 2 * kPi * unit(random), size = 20 * unit(random);
    const double x = 50 * std::cos(a) - size / 2, y = 50 * std::sin(a) - size / 2;
    const TIndexBox query{x, y, x + size, y + size};
    grid.QuerySorted(query, fromGrid);
    index.QuerySorted(query, fromIndex);
    ASSERT_EQ(fromGrid, fromIndex) << "query " << q;
    many += fromGrid.size() > 200;
  }
  EXPECT_GT(many, 50);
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

using TMet = std::vector<std::pair<int, double>>;

// The order every nearest-first walk owes: unbounded entries first at 0 (in their order), then
// by box distance, equal distances by ascending id.
std::vector<std::pair<int, double>> ByDistanceThenId(const std::vector<TIndexBox>& boxes,
                                                     const std::vector<bool>& present, const TIndexBox& query) {
  std::vector<std::pair<double, int>> finite;
  std::vector<std::pair<int, double>> order;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!present[i]) continue;
    if (!boxes[i].IsFinite()) {
      order.emplace_back(static_cast<int>(i), 0.0);
      continue;
    }
    const TIndexBox& b = boxes[i];
    const double dx = std::max({0.0, b.MinX - query.MaxX, query.MinX - b.MaxX});
    const double dy = std::max({0.0, b.MinY - query.MaxY, query.MinY - b.MaxY});
    finite.emplace_back(query.IsFinite() ? std::hypot(dx, dy) : 0.0, static_cast<int>(i));
  }
  std::sort(finite.begin(), finite.end());
  for (const auto& [d, id] : finite) order.emplace_back(id, d);
  return order;
}

// The first `limit` entries the index's best-first walk visits.
std::vector<std::pair<int, double>> WalkByDistance(const CSpatialIndex& index, const TIndexBox& query,
                                                   std::size_t limit) {
  std::vector<std::pair<int, double>> met;
  index.VisitByDistance(query, [&](int id, double d) {
    met.emplace_back(id, d);
    return met.size() < limit;
  });
  return met;
}

TEST(SpatialIndex, TheBestFirstWalkVisitsByDistanceThenIdAndStopsWhenAsked) {
  // Boxes on a coarse grid of whole numbers, so that many lie at exactly the same distance (and
  // many meet the query, at 0), a few not finite; packed, and then changed by inserts and removals
  // (which the walk answers from the whole list).
  std::mt19937 random(17);
  std::uniform_int_distribution<int> place(0, 40), size(0, 6);
  for (int round = 0; round < 3; ++round) {
    const int n = round == 0 ? 5 : round == 1 ? 300 : 3000;
    std::vector<TIndexBox> boxes;
    for (int i = 0; i < n; ++i) {
      const double x = place(random), y = place(random);
      boxes.push_back(i % 97 == 13 ? TIndexBox{NAN, 0, 1, 1} : TIndexBox{x, y, x + size(random), y + size(random)});
    }
    std::vector<bool> present(boxes.size(), true);
    CSpatialIndex index(boxes);
    for (int change = 0; change < 2; ++change) {
      for (int q = 0; q < 40; ++q) {
        const double x = place(random) - 5.5, y = place(random) + 0.25;
        const TIndexBox query = q == 0 ? TIndexBox{INFINITY, 0, 1, 1} : TIndexBox{x, y, x + size(random), y + 1};
        const std::vector<std::pair<int, double>> expected = ByDistanceThenId(boxes, present, query);
        EXPECT_EQ(WalkByDistance(index, query, boxes.size() + 1), expected) << "round " << round << " query " << q;
        // Stopped after a few: the same first few.
        const std::size_t few = std::min<std::size_t>(expected.size(), 1 + q % 9);
        EXPECT_EQ(WalkByDistance(index, query, few),
                  TMet(expected.begin(), expected.begin() + static_cast<long>(few)));
      }
      // Some entries go, one comes back under a new box.
      for (std::size_t i = change; i < boxes.size(); i += 3)
        if (present[i] && boxes[i].IsFinite()) {
          ASSERT_TRUE(index.Remove(static_cast<int>(i), boxes[i]));
          present[i] = false;
        }
      boxes[0] = TIndexBox{2, 2, 3, 3};
      index.Insert(0, boxes[0]);
      present[0] = true;
    }
  }
  // Nothing to visit in an empty index, packed or not.
  EXPECT_TRUE(WalkByDistance(CSpatialIndex(), TIndexBox{0, 0, 1, 1}, 10).empty());
  EXPECT_TRUE(WalkByDistance(CSpatialIndex(std::vector<TIndexBox>{}), TIndexBox{0, 0, 1, 1}, 10).empty());
}

TEST(SpatialIndex, TheBatchedNearestVisitMeetsEachIdOnceAtItsNearestBox) {
  // Ids entered twice under two boxes, enough entries for several batches: every id once, at the
  // distance of its nearer box, the distances never falling.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(0, 100);
  CSpatialIndex index;
  std::vector<double> nearest(700, INFINITY);
  const TIndexBox query = TIndexBox::Around(50, 50, 1);
  for (int round = 0; round < 2; ++round)
    for (int id = round * 300; id < 700; ++id) {
      const TIndexBox box = TIndexBox::Around(place(random), place(random), 0.5);
      index.Insert(id, box);
      const double dx = std::max({0.0, box.MinX - query.MaxX, query.MinX - box.MaxX});
      const double dy = std::max({0.0, box.MinY - query.MaxY, query.MinY - box.MaxY});
      nearest[static_cast<std::size_t>(id)] = std::min(nearest[static_cast<std::size_t>(id)], std::hypot(dx, dy));
    }
  std::vector<int> seen(700, 0);
  double last = 0;
  index.VisitNearest(query, [&](int id, double d) {
    ++seen[static_cast<std::size_t>(id)];
    EXPECT_EQ(d, nearest[static_cast<std::size_t>(id)]) << id;
    EXPECT_GE(d, last);
    last = d;
    return true;
  });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 700);
}

TEST(SpatialIndex, TwoThreadsWalkAFreshIndexAtOnce) {
  // The walk's flat copy is made at the first walk: two threads asking at once both get it whole.
  std::vector<TIndexBox> boxes;
  for (int i = 0; i < 5000; ++i) boxes.push_back(TIndexBox::Around(i % 71, i / 71, 0.3));
  const std::vector<bool> present(boxes.size(), true);
  const TIndexBox query = TIndexBox::Around(35.2, 30.1, 2);
  const TMet expected = ByDistanceThenId(boxes, present, query);
  for (int round = 0; round < 4; ++round) {
    const CSpatialIndex index(boxes);
    TMet first, second;
    std::thread other([&] { first = WalkByDistance(index, query, boxes.size()); });
    second = WalkByDistance(index, query, boxes.size());
    other.join();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
  }
}

TEST(SpatialIndex, WalksByDistanceNestInsideAVisit) {
  // A visit that walks another index (and the same one) meanwhile: each walk keeps its own queue.
  std::vector<TIndexBox> boxes;
  for (int i = 0; i < 200; ++i) boxes.push_back(TIndexBox::Around(i % 20, i / 20, 0.25));
  const CSpatialIndex index(boxes);
  const std::vector<bool> present(boxes.size(), true);
  const TIndexBox query = TIndexBox::Around(7.1, 3.2, 0);
  const std::vector<std::pair<int, double>> expected = ByDistanceThenId(boxes, present, query);
  std::vector<std::pair<int, double>> outer;
  index.VisitByDistance(query, [&](int id, double d) {
    outer.emplace_back(id, d);
    const TIndexBox& own = boxes[static_cast<std::size_t>(id)];
    const std::vector<std::pair<int, double>> inner = ByDistanceThenId(boxes, present, own);
    EXPECT_EQ(WalkByDistance(index, own, 5), TMet(inner.begin(), inner.begin() + 5));
    return outer.size() < 30;
  });
  EXPECT_EQ(outer, TMet(expected.begin(), expected.begin() + 30));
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

// Points on the edges and vertices of outlines whose edges run level, upright, slanted and
// back along the ray's line, each also a hair to either side: 1e-9 (below the resolution of
// single precision away from 0, so the point itself or the next number), the next number each
// way, and the tolerance plus or minus 1e-9.
TEST(PreparedPolygon, AnswersAsThePolygonOnEdgesVerticesAndAHairBeside) {
  auto outline = [](std::vector<T2DCoordDef> points) {
    CPolygon polygon;
    polygon.Points = std::move(points);
    polygon.PointCount = static_cast<std::int32_t>(polygon.Points.size());
    return polygon;
  };
  const CPolygon cases[] = {
      outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
      // Steps: level edges on shared heights, a run of three vertices on one line.
      outline({{0, 0}, {4, 0}, {4, 2}, {6, 2}, {8, 2}, {8, 0}, {12, 0}, {12, 6}, {6, 6}, {6, 4}, {0, 4}}),
      // Slanted edges, a spike back along itself, small coordinates where 1e-9 counts.
      outline({{0.001f, 0.0f}, {0.003f, 0.001f}, {0.002f, 0.002f}, {0.0025f, 0.0015f}, {0.0f, 0.002f}}),
      outline({{-3, -1}, {5, -2}, {7, 3}, {2, 1}, {2, 1}, {-1, 5}, {-4, 2}}),
  };
  const float e = 0.0001f;
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const CPolygon& polygon = cases[c];
    const CPreparedPolygon prepared(polygon);
    std::vector<T2DCoordDef> probes;
    const int n = polygon.PointCount;
    for (int i = 0; i < n; ++i) {
      const T2DCoordDef a = polygon.Points[i], b = polygon.Points[(i + 1) % n];
      for (const T2DCoordDef p : {a, T2DCoordDef{(a.x + b.x) / 2, (a.y + b.y) / 2},
                                  T2DCoordDef{a.x + (b.x - a.x) / 4, a.y + (b.y - a.y) / 4}}) {
        for (const float dx : {0.0f, 1e-9f, -1e-9f, e + 1e-9f, e - 1e-9f, -e + 1e-9f, -e - 1e-9f}) {
          for (const float dy : {0.0f, 1e-9f, -1e-9f, e + 1e-9f, e - 1e-9f, -e + 1e-9f, -e - 1e-9f})
            probes.push_back(T2DCoordDef{p.x + dx, p.y + dy});
        }
        for (const float to : {-INFINITY, INFINITY}) {
          probes.push_back(T2DCoordDef{std::nextafter(p.x, to), p.y});
          probes.push_back(T2DCoordDef{p.x, std::nextafter(p.y, to)});
        }
      }
    }
    int onOutline = 0;
    for (const T2DCoordDef& p : probes) {
      for (const bool boundaryInside : {false, true}) {
        bool touchPlain = false, touchPrepared = true, touchKept = true;
        const bool plain = polygon.ContainsPoint(p.x, p.y, touchPlain, boundaryInside);
        ASSERT_EQ(prepared.ContainsPoint(p.x, p.y, touchPrepared, boundaryInside), plain)
            << "outline " << c << " at " << p.x << " " << p.y;
        ASSERT_EQ(touchPrepared, touchPlain) << "outline " << c << " at " << p.x << " " << p.y;
        ASSERT_EQ(polygon.GetPrepared().ContainsPoint(p.x, p.y, touchKept, boundaryInside), plain);
        ASSERT_EQ(touchKept, touchPlain);
        if (boundaryInside) {
          bool touch = false;
          onOutline += plain != polygon.ContainsPoint(p.x, p.y, touch, false) ? 1 : 0;
        }
      }
    }
    // Many of the probes lie on the outline, within the tolerance.
    EXPECT_GT(onOutline, static_cast<int>(probes.size()) / 4) << "outline " << c;
  }
}

// The prepared form kept with a polygon follows its points: changed through the polygon's own
// operations, written directly and then announced, or replaced behind its back.
TEST(PreparedPolygon, TheKeptFormFollowsThePoints) {
  CPolygon polygon;
  polygon.AllocatePoints(4);
  polygon.Points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  bool touch = false;
  EXPECT_FALSE(polygon.HasPrepared());
  EXPECT_TRUE(polygon.GetPrepared().ContainsPoint(5, 5, touch, false));
  EXPECT_TRUE(polygon.HasPrepared());
  EXPECT_EQ(&polygon.GetPrepared(), &polygon.GetPrepared());  // made once

  struct TChange {
    const char* What;
    void (*Apply)(CPolygon&);
  };
  const TChange changes[] = {
      {"moved and announced",
       [](CPolygon& p) {
         p.Points[1] = {20, 0};
         p.Points[2] = {20, 20};
         p.UpdateProperties();
       }},
      {"inserted", [](CPolygon& p) { p.InsertPoint(30, 5, 2); }},
      {"counted anew", [](CPolygon& p) { p.SetPointCount(3); }},
      {"grown behind its back",
       [](CPolygon& p) {
         p.Points.push_back({-5, 8});
         p.PointCount += 1;
       }},
      {"copied over", [](CPolygon& p) {
         CPolygon other;
         other.AllocatePoints(3);
         other.Points = {{0, 0}, {40, 0}, {0, 40}};
         p.CopyFrom(other, false);
       }},
  };
  for (const TChange& change : changes) {
    polygon.GetPrepared();
    change.Apply(polygon);
    // A grid over the old and the new outlines.
    for (float x = -5; x <= 35; x += 10) {
      for (float y = -5; y <= 35; y += 5) {
        bool touchPlain = false, touchKept = false;
        EXPECT_EQ(polygon.GetPrepared().ContainsPoint(x, y, touchKept, false), polygon.ContainsPoint(x, y, touchPlain, false))
            << change.What << " at " << x << " " << y;
      }
    }
  }
  polygon.DropPrepared();
  EXPECT_FALSE(polygon.HasPrepared());
}

// Readers of one polygon may ask for its prepared form at the same time: one is made and all
// get the same answers.
TEST(PreparedPolygon, ReadersOnSeveralThreadsShareOneForm) {
  std::mt19937 random(9);
  const CPolygon polygon = RaggedPolygon(random, 2000, 0.25);
  const std::vector<T2DCoordDef> probes = ProbesFor(polygon, random);
  std::vector<char> plain(probes.size());
  for (std::size_t k = 0; k < probes.size(); ++k) {
    bool touch = false;
    plain[k] = polygon.ContainsPoint(probes[k].x, probes[k].y, touch, true);
  }
  std::vector<const CPreparedPolygon*> seen(4, nullptr);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    readers.emplace_back([&, t] {
      seen[t] = &polygon.GetPrepared();
      for (std::size_t k = t; k < probes.size(); k += 3) {
        bool touch = false;
        wrong[t] += polygon.GetPrepared().ContainsPoint(probes[k].x, probes[k].y, touch, true) != (plain[k] != 0);
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (std::size_t t = 0; t < seen.size(); ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(wrong[t], 0);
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

// Walks the contour on both sides through the index and through the plain scans: the runs must
// agree to the last bit. Counts the pieces and runs walked.
void ExpectWalksOfThePlainScan(const std::vector<TToolPathPiece>& contour, double r, int round, int& pieces,
                               int& runs) {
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

// Rounds of contours made by the maker (from the random source and the round), each walked at a
// random tool radius as ExpectWalksOfThePlainScan does.
template <typename Make>
void ExpectRoundsOfThePlainScan(unsigned seed, int rounds, double minRadius, double maxRadius, Make make,
                                int& pieces, int& runs) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> radius(minRadius, maxRadius);
  for (int round = 0; round < rounds; ++round) {
    const std::vector<TToolPathPiece> contour = make(random, round);
    ExpectWalksOfThePlainScan(contour, radius(random), round, pieces, runs);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ToolPathIndex, WalksGiveTheRunsOfThePlainScan) {
  int pieces = 0, runs = 0;
  ExpectRoundsOfThePlainScan(
      5, 16, 0.05, 2.5, [](std::mt19937& random, int round) { return RandomContour(random, 20 + 6 * round); },
      pieces, runs);
  if (HasFatalFailure()) return;
  EXPECT_GT(pieces, 1000);
  EXPECT_GT(runs, 32);  // narrow gaps split some walks into several runs
}

// A star of straight spikes, each side cut into pieces that run on in line: the tool always
// touches the next piece of a side, meets the spikes' flanks head on and grazing, and squeezes
// between spikes narrower than itself.
std::vector<TToolPathPiece> SubdividedStar(std::mt19937& random, int spikes) {
  std::uniform_real_distribution<double> tip(12.0, 30.0), cuts(1.0, 5.99), jitter(-0.3, 0.3);
  std::vector<double> corners;
  for (int k = 0; k < 2 * spikes; ++k) {
    const double a = kPi * (k + jitter(random)) / spikes, rho = k % 2 == 0 ? tip(random) : 10.0;
    corners.push_back(rho * std::cos(a));
    corners.push_back(rho * std::sin(a));
  }
  std::vector<TToolPathPiece> contour;
  const std::size_t n = corners.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const double ax = corners[2 * i], ay = corners[2 * i + 1];
    const double bx = corners[2 * ((i + 1) % n)], by = corners[2 * ((i + 1) % n) + 1];
    const int parts = static_cast<int>(cuts(random));
    for (int k = 0; k < parts; ++k)
      contour.push_back(TToolPathPiece::Straight(ax + (bx - ax) * k / parts, ay + (by - ay) * k / parts,
                                                 ax + (bx - ax) * (k + 1) / parts, ay + (by - ay) * (k + 1) / parts));
  }
  return contour;
}

TEST(ToolPathIndex, WalksAlongSubdividedSpikesGiveTheRunsOfThePlainScan) {
  int pieces = 0, runs = 0;
  ExpectRoundsOfThePlainScan(
      17, 12, 0.1, 3.0, [](std::mt19937& random, int round) { return SubdividedStar(random, 5 + 3 * round); },
      pieces, runs);
  if (HasFatalFailure()) return;
  EXPECT_GT(pieces, 500);
}

// A gear of straight-flanked teeth drawn in many short straights, as a finely drawn outline
// comes (counter-clockwise); with arcsEvery > 0 every such piece is an arc through the same
// ends bulging outwards instead.
std::vector<TToolPathPiece> FinelyDrawnGear(int vertices, int teeth, int arcsEvery) {
  const double root = 20.0, tip = 21.5;
  std::vector<double> corners;
  for (int i = 0; i < teeth; ++i) {
    const double a = 2 * kPi * i / teeth, pitch = 2 * kPi / teeth;
    const double radius[4] = {root, tip, tip, root};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k) {
      corners.push_back(radius[k] * std::cos(angle[k]));
      corners.push_back(radius[k] * std::sin(angle[k]));
    }
  }
  const std::size_t n = corners.size() / 2;
  std::vector<double> along{0.0};
  for (std::size_t i = 0; i < n; ++i)
    along.push_back(along.back() + std::hypot(corners[2 * ((i + 1) % n)] - corners[2 * i],
                                              corners[2 * ((i + 1) % n) + 1] - corners[2 * i + 1]));
  std::vector<double> points;
  std::size_t side = 0;
  for (int k = 0; k < vertices; ++k) {
    const double s = along.back() * k / vertices;
    while (along[side + 1] < s) ++side;
    const double t = (s - along[side]) / (along[side + 1] - along[side]);
    const std::size_t next = (side + 1) % n;
    points.push_back(corners[2 * side] + (corners[2 * next] - corners[2 * side]) * t);
    points.push_back(corners[2 * side + 1] + (corners[2 * next + 1] - corners[2 * side + 1]) * t);
  }
  std::vector<TToolPathPiece> contour;
  for (int k = 0; k < vertices; ++k) {
    const std::size_t a = 2 * static_cast<std::size_t>(k), b = 2 * static_cast<std::size_t>((k + 1) % vertices);
    const double px = points[a], py = points[a + 1], qx = points[b], qy = points[b + 1];
    if (arcsEvery > 0 && k % arcsEvery == 0) {
      // The centre on the inner side of the chord, walked from p to q counter-clockwise.
      const double sweep = 0.3, dx = qx - px, dy = qy - py, chord = std::hypot(dx, dy);
      const double rho = chord / (2 * std::sin(sweep / 2)), toCentre = rho * std::cos(sweep / 2);
      const double ox = (px + qx) / 2 - dy / chord * toCentre, oy = (py + qy) / 2 + dx / chord * toCentre;
      contour.push_back(TToolPathPiece::Arc(ox, oy, rho, std::atan2(py - oy, px - ox), sweep));
    } else {
      contour.push_back(TToolPathPiece::Straight(px, py, qx, qy));
    }
  }
  return contour;
}

// A tool several times as wide as the straights of a finely drawn outline: the collision test
// passes over runs of them by their boxes and chords, and must answer as the plain scan at every
// position, those where the tool just touches, grazes or just misses the outline above all.
TEST(ToolPathIndex, ContactsAndWalksAlongAFinelyDrawnOutlineAreThoseOfThePlainScan) {
  struct TCase {
    const char* Name;
    int Vertices, Teeth, ArcsEvery;
    double Radius;
  };
  const TCase cases[] = {
      {"straights only", 1200, 12, 0, 1.0},
      {"straights only, a wide tool", 900, 9, 0, 2.5},
      {"an arc among every seven", 1000, 10, 7, 0.8},
  };
  // How far beyond the tool's radius the outline lies from the tool's centre.
  const double offsets[] = {-1e-3, -1e-7, -1e-10, 0.0, 1e-10, 1e-9, 2e-7, 3e-7, 1e-6, 1e-3};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TToolPathPiece> contour = FinelyDrawnGear(c.Vertices, c.Teeth, c.ArcsEvery);
    CToolPathWalker fast(contour, c.Radius, true);
    fast.BuildSequence();
    CToolPathWalker plain(contour, c.Radius, true);
    plain.BuildSequence();
    int met = 0;
    // Position by position along the outline, as a walk asks, on either side of each piece's
    // middle and of its start.
    for (std::size_t k = 0; k < contour.size(); k += 3) {
      const TToolPathPiece& p = contour[k];
      double x0, y0, x1, y1;
      p.EndPoint(0, x0, y0);
      p.EndPoint(1, x1, y1);
      const double length = std::hypot(x1 - x0, y1 - y0), nx = -(y1 - y0) / length, ny = (x1 - x0) / length;
      for (double at : {0.0, 0.5})
        for (double side : {1.0, -1.0})
          for (double offset : offsets) {
            const double d = side * (c.Radius + offset);
            const double x = x0 + at * (x1 - x0) + d * nx, y = y0 + at * (y1 - y0) + d * ny;
            const int j = static_cast<int>(k % 17);
            for (bool keepEnds : {false, true}) {
              int expected = 0;
              {
                CPlainScans scans;
                expected = plain.CountContactsAt(x, y, j, keepEnds);
              }
              ASSERT_EQ(fast.CountContactsAt(x, y, j, keepEnds), expected)
                  << "piece " << k << " at " << at << " side " << side << " offset " << offset;
              met += expected > 0 ? 1 : 0;
            }
          }
    }
    EXPECT_GT(met, 0);
  }
  int pieces = 0, runs = 0;
  for (const TCase& c : cases) {
    ExpectWalksOfThePlainScan(FinelyDrawnGear(c.Vertices, c.Teeth, c.ArcsEvery), c.Radius, 0, pieces, runs);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(pieces, 1000);
}

}  // namespace
