// Closed regions: chain operations, closing and orienting a chain, the structural tests, the
// collinear merge, point-in-region with its vertex rule, containment, and ownership of the
// primitives and of the regions chained after a region.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/angles.h"
#include "regions/ce_crossings.h"
#include "regions/ce_region.h"
#include "geometry/spatial_index.h"
#include "support/generated_outlines.h"
#include "support/region_shapes.h"

namespace {

std::unique_ptr<CEPrimitive> Arc(double cx, double cy, double r, double start, double end, bool ccw = true) {
  return std::make_unique<CEArc>(CEPoint{cx, cy}, r, start, end, ccw);
}

std::vector<CEPrimitive*> Primitives(const CERegion& region) {
  std::vector<CEPrimitive*> list;
  for (CEPrimitive* p = region.First; p; p = p->Next) list.push_back(p);
  return list;
}

// The chain's links agree both ways and every primitive names the region.
::testing::AssertionResult LinksHold(const CERegion& region) {
  const CEPrimitive* prev = nullptr;
  for (const CEPrimitive* p = region.First; p; p = p->Next) {
    if (p->Prev != prev) return ::testing::AssertionFailure() << "broken Prev link";
    if (p->Region != &region) return ::testing::AssertionFailure() << "wrong Region";
    prev = p;
  }
  return ::testing::AssertionSuccess();
}

TEST(RegionChain, InsertStepFindAndMove) {
  CERegion region;
  EXPECT_EQ(region.GetLast(), nullptr);
  region.Append(Straight(0, 0, 10, 0));
  region.Append(Straight(10, 0, 10, 10));
  region.Append(Straight(10, 10, 0, 10));
  region.InsertAfterCurrent(nullptr);  // nothing
  auto p = Primitives(region);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(region.Current, p[2]);
  EXPECT_TRUE(LinksHold(region));

  region.Current = p[0];
  region.InsertAfterCurrent(Straight(5, 5, 6, 6));  // after the cursor
  p = Primitives(region);
  EXPECT_TRUE(Near(p[1]->Start, {5, 5}));
  region.Current = nullptr;
  region.InsertAfterCurrent(Straight(0, 10, 0, 0));  // no cursor: at the front
  p = Primitives(region);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(Near(region.First->Start, {0, 10}));
  EXPECT_TRUE(LinksHold(region));

  EXPECT_EQ(region.Step(p[4], 1), p[0]);
  EXPECT_EQ(region.Current, p[0]);
  EXPECT_EQ(region.Step(p[0], -1), p[4]);
  EXPECT_EQ(region.Step(p[1], 7), p[3]);
  EXPECT_EQ(region.Step(p[1], -3), p[3]);
  EXPECT_EQ(region.Step(p[2], 0), p[2]);

  EXPECT_EQ(region.FindByStart(region.First, {10, 0.0005}), p[3]);
  EXPECT_EQ(region.FindByEnd(region.First, {10, 10}), p[3]);
  EXPECT_EQ(region.FindByEnd(p[4], {10, 10}), nullptr);
  EXPECT_EQ(region.FindConnected(p[0], {10, 0}), p[1]);  // by its end, searched after p[0]
  EXPECT_EQ(region.FindConnected(p[1], {10, 0}), p[3]);  // by its start
  EXPECT_EQ(region.FindConnected(nullptr, {10, 0}), nullptr);

  region.MoveToFront(p[3]);
  region.MoveAfter(p[3], p[1]);
  EXPECT_EQ(Primitives(region), (std::vector<CEPrimitive*>{p[3], p[1], p[0], p[2], p[4]}));
  EXPECT_TRUE(LinksHold(region));

  region.Detach(p[1]);
  EXPECT_EQ(p[1]->Region, &region);  // detached primitives keep the link
  EXPECT_EQ(p[1]->Next, nullptr);
  delete p[1];
  region.Remove(p[3]);  // the first one
  EXPECT_EQ(Primitives(region), (std::vector<CEPrimitive*>{p[0], p[2], p[4]}));
  delete p[2];  // a primitive deleted in place leaves its neighbours joined
  EXPECT_EQ(Primitives(region), (std::vector<CEPrimitive*>{p[0], p[4]}));
  EXPECT_TRUE(LinksHold(region));
  EXPECT_EQ(region.Current, region.First);

  double minX, minY, maxX, maxY;
  region.GetBounds(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(maxY, 10);
  region.DetachAll();
  EXPECT_FALSE(region.IsNotEmpty());
  EXPECT_EQ(region.Current, p[0]);
  delete p[0];
  delete p[4];
  region.GetBounds(minX, minY, maxX, maxY);
  EXPECT_GT(minX, 1e300);
  EXPECT_LT(maxY, -1e300);
}

struct TCloseCase {
  std::string name;
  std::function<std::unique_ptr<CERegion>()> build;
  bool closed;
  std::vector<CEPoint> starts;  // empty: not checked
};

TEST(RegionClosing, OrdersOrientsAndCloses) {
  const std::vector<CEPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<TCloseCase> cases = {
      {"mixed directions",
       [] {
         return RegionOf(Straight(10, 0, 10, 10), Straight(0, 0, 10, 0), Straight(0, 10, 10, 10),
                         Straight(0, 10, 0, 0));
       },
       true, square},
      {"clockwise", [] { return PolygonRegion({{0, 0}, {0, 10}, {10, 10}, {10, 0}}); }, true, square},
      {"clockwise from another corner", [] { return PolygonRegion({{10, 10}, {10, 0}, {0, 0}, {0, 10}}); }, true,
       square},
      {"a zero-length straight is dropped",
       [] {
         auto r = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         r->Append(Straight(3, 0, 3, 0.0005));
         return r;
       },
       true, square},
      {"clockwise triangle", [] { return PolygonRegion({{0, 0}, {5, 10}, {10, 0}}); }, true,
       {{0, 0}, {10, 0}, {5, 10}}},
      {"lowest-left corner on a slanted edge's box", [] { return PolygonRegion({{0, 0}, {0, 10}, {-5, 3}}); }, true,
       {{-5, 3}, {0, 0}, {0, 10}}},
      {"open outline", [] { return RegionOf(Straight(0, 0, 10, 0), Straight(10, 0, 10, 10), Straight(10, 10, 0, 10)); },
       false, {}},
      {"a gap in the outline",
       [] { return RegionOf(Straight(0, 0, 10, 0), Straight(10, 0, 10, 10), Straight(10, 10, 0, 10), Straight(0, 9, 0, 0)); },
       false, {}},
      {"a lone circle", [] { return RegionOf(std::make_unique<CECircle>(CEPoint{1, 1}, 3)); }, true, {}},
      {"a circle among straights",
       [] { return RegionOf(std::make_unique<CECircle>(CEPoint{1, 1}, 3), Straight(0, 0, 1, 0)); }, false, {}},
      {"empty", [] { return std::make_unique<CERegion>(); }, false, {}},
      {"only degenerate primitives", [] { return RegionOf(Straight(1, 1, 1, 1)); }, false, {}},
      {"half disc with a clockwise arc",
       [] { return RegionOf(Arc(0, 0, 5, 0, kPi, false), Straight(5, 0, -5, 0)); }, true, {{-5, 0}, {5, 0}}},
  };
  for (const TCloseCase& c : cases) {
    auto region = c.build();
    EXPECT_EQ(region->CloseChain(), c.closed) << c.name;
    EXPECT_TRUE(LinksHold(*region)) << c.name;
    if (!c.starts.empty()) {
      EXPECT_TRUE(RunsThrough(*region, c.starts)) << c.name;
      EXPECT_TRUE(region->IsValid()) << c.name;
    }
  }
}

TEST(RegionClosing, TheMisdirectedEdgesAreReversed) {
  auto region = RegionOf(Straight(10, 0, 10, 10), Straight(0, 0, 10, 0), Straight(0, 10, 10, 10), Straight(0, 10, 0, 0));
  CEPrimitive* right = region->First;
  CEPrimitive* top = right->Next->Next;
  ASSERT_TRUE(region->CloseChain());
  EXPECT_TRUE(Near(top->Start, {10, 10}));
  EXPECT_TRUE(Near(top->End, {0, 10}));
  EXPECT_TRUE(Near(right->Start, {10, 0}));

  // The clockwise half disc turns its arc to counter-clockwise travel.
  auto disc = RegionOf(Arc(0, 0, 5, 0, kPi, false), Straight(5, 0, -5, 0));
  auto* arc = static_cast<CEArc*>(disc->First);
  ASSERT_TRUE(disc->CloseChain());
  EXPECT_TRUE(arc->CounterClockwise);
  EXPECT_EQ(disc->First->GetKind(), 'S');
}

TEST(RegionTests, ValidityAndItsParts) {
  auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(square->IsValid());

  auto clockwise = PolygonRegion({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  EXPECT_TRUE(clockwise->IsClosed());
  EXPECT_TRUE(clockwise->HasNoSelfIntersections());
  EXPECT_FALSE(clockwise->IsCounterClockwise());
  EXPECT_FALSE(clockwise->IsValid());

  auto bowTie = PolygonRegion({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  EXPECT_TRUE(bowTie->IsClosed());
  EXPECT_FALSE(bowTie->HasNoSelfIntersections());
  EXPECT_FALSE(bowTie->IsValid());

  auto withPoint = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  withPoint->Append(Straight(0, 0, 0.0005, 0));
  EXPECT_FALSE(withPoint->HasNoDegeneratePrimitives());

  auto open = RegionOf(Straight(0, 0, 10, 0), Straight(10, 0, 10, 10));
  EXPECT_FALSE(open->IsClosed());
  EXPECT_FALSE(open->IsValid());

  CERegion empty;
  EXPECT_FALSE(empty.IsClosed());
  EXPECT_FALSE(empty.HasNoSelfIntersections());
  EXPECT_FALSE(empty.IsCounterClockwise());
  EXPECT_TRUE(empty.HasNoDegeneratePrimitives());
  EXPECT_FALSE(empty.IsValid());

  auto circle = RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 2));
  EXPECT_TRUE(circle->IsValid());
  auto dot = RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 0));
  EXPECT_FALSE(dot->IsValid());

  // An arc that bulges further left than its ends decides by its own direction.
  auto leftHalf = RegionOf(Arc(0, 0, 5, kPi / 2, 3 * kPi / 2, true), Straight(0, -5, 0, 5));
  EXPECT_TRUE(leftHalf->IsValid());
  leftHalf->Reverse();
  EXPECT_FALSE(leftHalf->IsCounterClockwise());
  EXPECT_FALSE(static_cast<CEArc*>(leftHalf->First->Next)->CounterClockwise);
  EXPECT_TRUE(LinksHold(*leftHalf));
}

// Neighbours along the outline share an end, where the crossing test stops: one that turns back
// along the other, or crosses it again, is found all the same; the search through the index
// answers as the scan of every pair does.
TEST(RegionTests, SelfCrossingsOfNeighboursAndTheIndexedSearch) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CERegion>()> make;
    bool simple;
  };
  const Case cases[] = {
      {"square", [] { return PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }, true},
      {"a spike back along the bottom edge",
       [] { return PolygonRegion({{0, 0}, {10, 0}, {4, 0}, {10, 0.000001}, {10, 10}, {0, 10}}); }, false},
      {"an edge doubling back over its neighbour", [] { return PolygonRegion({{0, 0}, {10, 0}, {5, 0}, {5, 10}, {0, 10}}); },
       false},
      {"an arc whose neighbour crosses it again",
       [] { return RegionOf(Arc(5, 0, 5, 0, kPi, true), Straight(0, 0, 8, 6), Straight(8, 6, 10, 0)); }, false},
      {"bow tie", [] { return PolygonRegion({{0, 0}, {10, 10}, {10, 0}, {0, 10}}); }, false},
  };
  for (const Case& c : cases) {
    auto region = c.make();
    EXPECT_EQ(region->HasNoSelfIntersections(), c.simple) << c.name;
    const CPlainScans plain;
    EXPECT_EQ(region->HasNoSelfIntersections(), c.simple) << c.name << " (every pair)";
  }
  // Generated outlines: simple ones, and the same with one vertex pulled across the outline.
  for (int i = 0; i < 40; ++i) {
    const TGeneratedOutline outline = GenerateOutline(i);
    ASSERT_TRUE(outline.Region) << outline.Name;
    EXPECT_TRUE(outline.Region->HasNoSelfIntersections()) << outline.Name;
    CEPrimitive* p = outline.Region->First->Next->Next;
    const CEPoint far{-p->GetEndPoint().x * 3, -p->GetEndPoint().y * 3};
    if (p->GetKind() != 'S' || p->Next->GetKind() != 'S') continue;
    p->SetEndPoint(far);
    p->Next->SetStartPoint(far);
    const bool indexed = outline.Region->HasNoSelfIntersections();
    const CPlainScans plain;
    EXPECT_FALSE(indexed) << outline.Name;
    EXPECT_EQ(outline.Region->HasNoSelfIntersections(), indexed) << outline.Name;
  }
}

// Long outlines of straights are searched run by run (stretches heading one way): a vertex moved
// onto, just within reach of, or clearly off an edge far along the outline, in the middle of a
// run or at its turn, is judged as the scan of every pair judges it.
TEST(RegionTests, LongOutlinesOfStraightsAgreeWithEveryPair) {
  // A wavy star of n vertices: its edges turn both ways, so it has many runs.
  const auto star = [](int n) {
    std::vector<CEPoint> points;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * i / n, r = 90 + 10 * std::sin(7 * a);
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return points;
  };
  struct Case {
    const char* name;
    int n;
    int moved;      // the vertex moved, or -1
    int target;     // onto the middle of the edge from this vertex, pushed outwards by `off`
    double off;
    bool simple;
  };
  const Case cases[] = {
      {"untouched, 300", 300, -1, 0, 0, true},
      {"untouched, 3000", 3000, -1, 0, 0, true},
      {"a vertex across a far edge", 3000, 10, 1500, 3, false},
      {"a vertex onto a far edge", 3000, 10, 1500, 0, false},
      {"a vertex within reach of a far edge", 3000, 10, 1500, -0.00005, false},
      {"a vertex just out of reach of a far edge", 3000, 10, 1500, -0.0005, true},
      {"a vertex clearly off a far edge", 3000, 10, 1500, -0.05, true},
      {"a vertex onto the next edge but two", 3000, 10, 12, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<CEPoint> points = star(c.n);
    if (c.moved >= 0) {
      const CEPoint a = points[static_cast<std::size_t>(c.target)], b = points[static_cast<std::size_t>(c.target) + 1];
      const CEPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      const double length = std::hypot(mid.x, mid.y);
      // Outwards (away from the centre) by off: a negative off stays inside, short of the edge.
      points[static_cast<std::size_t>(c.moved)] = {mid.x + c.off * mid.x / length, mid.y + c.off * mid.y / length};
    }
    auto region = PolygonRegion(points);
    const bool indexed = region->HasNoSelfIntersections();
    const CPlainScans plain;
    EXPECT_EQ(region->HasNoSelfIntersections(), indexed) << c.name << " (every pair)";
    EXPECT_EQ(indexed, c.simple) << c.name;
  }
}

// A coordinate, radius or angle that is no finite number passes every tolerant comparison as
// "not different", so such a region would read as closed and free of crossings: it is no valid
// region.
TEST(RegionTests, NumbersThatAreNotFiniteMakeNoValidRegion) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const std::vector<std::pair<std::string, std::function<std::unique_ptr<CERegion>()>>> cases = {
      {"vertex (NaN, NaN)", [&] { return PolygonRegion({{0, 0}, {10, 0}, {nan, nan}, {0, 10}}); }},
      {"vertex (NaN, 10)", [&] { return PolygonRegion({{0, 0}, {10, 0}, {nan, 10}, {0, 10}}); }},
      {"vertex at infinity", [&] { return PolygonRegion({{0, 0}, {10, 0}, {inf, 10}, {0, 10}}); }},
      {"circle of NaN radius", [&] { return RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, nan)); }},
      {"circle about NaN", [&] { return RegionOf(std::make_unique<CECircle>(CEPoint{nan, 0}, 2)); }},
      {"arc of infinite radius",
       [&] {
         auto arc = Arc(0, 0, 5, kPi / 2, 3 * kPi / 2, true);
         static_cast<CEArc*>(arc.get())->Radius = inf;
         return RegionOf(std::move(arc), Straight(0, -5, 0, 5));
       }},
  };
  for (const auto& [name, make] : cases) {
    auto region = make();
    EXPECT_FALSE(region->HasNoDegeneratePrimitives()) << name;
    EXPECT_FALSE(region->IsValid()) << name;
  }
}

TEST(RegionTests, LowestLeftCornerIsAnEndOfThePrimitive) {
  auto leftHalf = RegionOf(Straight(0, -5, 0, 5), Arc(0, 0, 5, kPi / 2, 3 * kPi / 2, true));
  CEPoint corner;
  EXPECT_EQ(leftHalf->FindLowestLeft(corner), leftHalf->First->Next);
  EXPECT_TRUE(Near(corner, {0, -5}, 1e-9));
  CERegion empty;
  corner = {7, 7};
  EXPECT_EQ(empty.FindLowestLeft(corner), nullptr);
  EXPECT_TRUE(Near(corner, {7, 7}));
}

TEST(RegionMerge, CollinearStraightsByMode) {
  const std::vector<CEPoint> halves = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
  auto horizontal = PolygonRegion(halves);
  horizontal->MergeCollinearStraights(0);
  EXPECT_TRUE(RunsThrough(*horizontal, {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}}));
  EXPECT_TRUE(LinksHold(*horizontal));

  auto all = PolygonRegion(halves);
  CEPrimitive* leftUpper = all->First->Next->Next->Next->Next->Next->Next;
  all->MergeCollinearStraights(1);
  EXPECT_TRUE(RunsThrough(*all, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_TRUE(Near(leftUpper->End, {0, 0}));  // the left pair, joined last
  EXPECT_TRUE(all->IsValid());

  auto none = PolygonRegion(halves);
  none->MergeCollinearStraights(2);
  EXPECT_EQ(ChainLength(*none), 8);

  // Across the end of the chain: the last straight takes the first.
  auto wrapped = PolygonRegion({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  wrapped->MergeCollinearStraights(0);
  EXPECT_TRUE(RunsThrough(*wrapped, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  EXPECT_TRUE(Near(wrapped->GetLast()->End, {10, 0}));

  // A chain of one straight is its own successor: left alone.
  auto single = RegionOf(Straight(0, 0, 10, 0));
  single->MergeCollinearStraights(1);
  EXPECT_TRUE(RunsThrough(*single, {{0, 0}}));
  // Two straights folding back onto each other merge once, then stop.
  auto folded = RegionOf(Straight(0, 0, 10, 0), Straight(10, 0, 0, 0));
  folded->MergeCollinearStraights(0);
  EXPECT_EQ(ChainLength(*folded), 1);

  // Arcs are passed over; a circle ends the merge.
  auto rounded = RegionOf(Straight(0, 0, 5, 0), Straight(5, 0, 10, 0), Arc(10, 5, 5, 3 * kPi / 2, kPi / 2),
                          Straight(10, 10, 0, 10), Straight(0, 10, 0, 0));
  rounded->MergeCollinearStraights(1);
  EXPECT_EQ(ChainLength(*rounded), 4);
  auto stopped = RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 1), Straight(0, 0, 5, 0), Straight(5, 0, 10, 0));
  stopped->MergeCollinearStraights(1);
  EXPECT_EQ(ChainLength(*stopped), 3);
}

TEST(RegionContains, SquareAndCircle) {
  auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    CEPoint p;
    bool inside;
  } cases[] = {
      {{5, 5}, true},   {{15, 5}, false}, {{5, 15}, false}, {{5, 0}, true},     {{0, 5}, true},
      {{10, 10}, true}, {{0, 0}, true},   {{-3, 5}, false}, {{5, -0.01}, false}, {{0.01, 9.99}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(square->ContainsPoint(c.p), c.inside) << c.p;

  auto circle = RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 5));
  EXPECT_TRUE(circle->ContainsPoint({0, 0}));
  EXPECT_TRUE(circle->ContainsPoint({5, 0}));   // touching the side: on the outline
  EXPECT_TRUE(circle->ContainsPoint({4.9, 0}));
  EXPECT_FALSE(circle->ContainsPoint({4, 4}));
  EXPECT_FALSE(circle->ContainsPoint({5, 3}));  // the probe touches the side below

  CERegion empty;
  EXPECT_FALSE(empty.ContainsPoint({0, 0}));
}

struct TProbeCase {
  std::string name;
  std::string shape;
  CEPoint p;
  bool inside;
};

std::unique_ptr<CERegion> Shape(const std::string& name) {
  if (name == "diamond") return PolygonRegion({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  // Zig-zag right side: (8, 3) and (8, 9) are vertices where the outline only touches x = 8.
  if (name == "zigzag") return PolygonRegion({{0, 0}, {10, 0}, {8, 3}, {10, 6}, {8, 9}, {10, 10}, {0, 10}});
  // A V notch from the top: the outline passes through x = 5 at the notch's tip (5, 5).
  if (name == "notch") return PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}});
  // A step whose vertical edge on x = 6 carries the outline across the probe.
  if (name == "step") return PolygonRegion({{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 10}, {0, 10}});
  // A bay on the right side whose vertical edge on x = 8 only touches the probe.
  if (name == "bay") return PolygonRegion({{0, 0}, {10, 0}, {10, 3}, {8, 3}, {8, 6}, {10, 6}, {10, 10}, {0, 10}});
  // A square with its upper right corner rounded by a quarter arc from (10, 5) to (5, 10).
  if (name == "rounded") {
    auto r = RegionOf(Straight(0, 0, 10, 0), Straight(10, 0, 10, 5), Arc(5, 5, 5, 0, kPi / 2),
                      Straight(5, 10, 0, 10), Straight(0, 10, 0, 0));
    return r;
  }
  // A circular segment above its chord: the arc from 45 to 135 degrees.
  if (name == "segment") {
    const double h = 10 * std::sqrt(0.5);
    return RegionOf(Arc(0, 0, 10, kPi / 4, 3 * kPi / 4), Straight(-h, h, h, h));
  }
  return nullptr;
}

TEST(RegionContains, VertexRuleOfTheVerticalProbe) {
  const double h = 10 * std::sqrt(0.5);
  const std::vector<TProbeCase> cases = {
      {"through both tips", "diamond", {5, 5}, true},
      {"through the lower tip", "diamond", {5, 1}, true},
      {"touching the right tip", "diamond", {10, 3}, false},
      {"touching the left tip", "diamond", {0, 7}, false},
      {"on the left tip", "diamond", {0, 5}, true},
      {"two touching vertices below", "zigzag", {8, 5}, true},
      {"one below, one above", "zigzag", {8, 1}, true},
      {"beside a touching vertex", "zigzag", {9.5, 3}, false},
      {"below the notch's tip", "notch", {5, 3}, true},
      {"above the notch's tip", "notch", {5, 7}, false},
      {"on the notch's tip", "notch", {5, 5}, true},
      {"below a passing vertical edge", "step", {6, 2}, true},
      {"on the vertical edge", "step", {6, 7}, true},
      {"below a touching vertical edge", "bay", {8, 1}, true},
      {"above a touching vertical edge", "bay", {8, 8}, true},
      {"on the touching vertical edge", "bay", {8, 4.5}, true},
      {"in the bay", "bay", {9, 4.5}, false},
      {"below the arc's end", "rounded", {5, 5}, true},
      {"beside the arc, below its start", "rounded", {10, 7}, false},
      {"on the straight below the arc's start", "rounded", {10, 3}, true},
      {"beside the segment, through the arc's end", "segment", {h, 8}, false},
      {"under the arc, over the chord", "segment", {0, 9}, true},
  };
  for (const TProbeCase& c : cases) {
    auto region = Shape(c.shape);
    ASSERT_TRUE(region->CloseChain()) << c.name;
    EXPECT_EQ(region->ContainsPoint(c.p), c.inside) << c.name;
  }
}

TEST(RegionContains, OtherRegions) {
  auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  auto inner = PolygonRegion({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  auto crossing = PolygonRegion({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
  auto far = PolygonRegion({{20, 20}, {30, 20}, {30, 30}});
  auto disc = RegionOf(std::make_unique<CECircle>(CEPoint{5, 5}, 2));
  EXPECT_TRUE(square->ContainsRegion(inner.get()));
  EXPECT_TRUE(square->ContainsRegion(disc.get()));
  EXPECT_FALSE(square->ContainsRegion(crossing.get()));
  EXPECT_FALSE(square->ContainsRegion(far.get()));
  EXPECT_FALSE(inner->ContainsRegion(square.get()));
  CERegion empty;
  EXPECT_FALSE(square->ContainsRegion(&empty));
}

TEST(RegionContains, OneSidedVertices) {
  auto diamond = PolygonRegion({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  EXPECT_TRUE(diamond->IsOneSidedVertex({10, 5}));
  EXPECT_FALSE(diamond->IsOneSidedVertex({7, 7}));  // no vertex there
  // The arc leaving (0, 5) reaches both sides of x = 0.
  auto lens = RegionOf(Arc(0, 0, 5, kPi / 2, 2 * kPi), Straight(5, 0, 0, 5));
  EXPECT_FALSE(lens->IsOneSidedVertex({0, 5}));
  EXPECT_TRUE(lens->IsOneSidedVertex({5, 0}));
}

// Counts the primitives destroyed.
int destroyed = 0;
struct TCountedStraight : CEStraight {
  TCountedStraight() : CEStraight({0, 0}, {1, 0}) {}
  ~TCountedStraight() override { ++destroyed; }
};

TEST(RegionOwnership, DeletingARegionDeletesItsChainAndTheRegionsAfterIt) {
  destroyed = 0;
  {
    auto head = std::make_unique<CERegion>();
    CERegion* tail = head.get();
    for (int i = 0; i < 3; ++i) {
      tail->Append(std::make_unique<TCountedStraight>());
      tail->Append(std::make_unique<TCountedStraight>());
      if (i < 2) {
        tail->Next = std::make_unique<CERegion>();
        tail = tail->Next.get();
      }
    }
  }
  EXPECT_EQ(destroyed, 6);

  // A long chain of regions goes one by one.
  auto head = std::make_unique<CERegion>();
  CERegion* tail = head.get();
  for (int i = 0; i < 200000; ++i) {
    tail->Next = std::make_unique<CERegion>();
    tail = tail->Next.get();
  }
  head.reset();
  SUCCEED();
}

TEST(RegionOwnership, DeletingAllPrimitives) {
  auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  square->DeleteAll();
  EXPECT_FALSE(square->IsNotEmpty());
  EXPECT_EQ(square->Current, nullptr);
  square->Append(Straight(0, 0, 1, 1));
  EXPECT_EQ(ChainLength(*square), 1);
}

}  // namespace
