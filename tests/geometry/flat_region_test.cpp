// What a flat part's through cuts leave of its outlines (CutFlatOutlines): crossing cuts united,
// a cut within another idle, a cut over the edge a notch that may break the outline into pieces,
// an island closed round by cuts a piece of its own, each hole in the smallest piece holding it;
// the openings alone (UniteCrossingCuts). Checked on rectangles whose figures are worked out by
// hand from the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "geometry/flat_region.h"
#include "geometry/polygon.h"

namespace {

using TRect = std::array<float, 4>;  // x0, y0, x1, y1

std::unique_ptr<CPolygon> RectPolygon(const TRect& r) {
  auto p = std::make_unique<CPolygon>();
  p->AllocatePoints(4);
  p->Points = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
  p->UpdateProperties();
  return p;
}

struct TShapes {
  std::vector<std::unique_ptr<CPolygon>> Polygons;
  std::vector<TFlatShape> Shapes;
  void Add(const TRect& r, bool cut) {
    Polygons.push_back(RectPolygon(r));
    Shapes.push_back({Polygons.back().get(), cut});
  }
};

// The material's area and the length of its rings, seen from above.
double MaterialArea(const TFlatCutting& cut, const std::vector<TFlatShape>& shapes) {
  double area = 0.0;
  for (const TFlatPiece& piece : cut.Pieces) {
    area += piece.Outline.Polygon(shapes).Area;
    for (const TFlatRing& hole : piece.Holes) area -= hole.Polygon(shapes).Area;
  }
  return area;
}

double RingLength(const TFlatCutting& cut, const std::vector<TFlatShape>& shapes) {
  double length = 0.0;
  for (const TFlatPiece& piece : cut.Pieces) {
    length += piece.Outline.Polygon(shapes).Perimeter;
    for (const TFlatRing& hole : piece.Holes) length += hole.Polygon(shapes).Perimeter;
  }
  return length;
}

}  // namespace

// A plate 100 x 50 and its cuts: the material's area and rings, the pieces and islands, and the
// cuts that take out nothing.
TEST(FlatRegion, WhatTheCutsLeaveOfThePlate) {
  struct TCase {
    const char* What;
    std::vector<TRect> Cuts;
    double Area, Length;
    std::size_t Pieces, Islands;
    std::vector<std::int32_t> Idle;  // shape indexes (the plate is 0)
  };
  const std::vector<TCase> cases = {
      {"a hole", {{45, 20, 55, 30}}, 5000 - 100, 300 + 40, 1, 0, {}},
      {"two holes overlapping", {{20, 20, 30, 30}, {25, 20, 35, 30}}, 5000 - 150, 300 + 50, 1, 0, {}},
      {"holes touching edge to edge", {{20, 20, 30, 30}, {30, 20, 40, 30}}, 5000 - 200, 300 + 60, 1, 0, {}},
      {"a hole within a hole", {{20, 20, 30, 30}, {22, 22, 28, 28}}, 5000 - 100, 300 + 40, 1, 0, {2}},
      {"a notch over the edge", {{40, -5, 60, 5}}, 5000 - 100, 300 + 2 * 5, 1, 0, {}},
      {"a hole within a notch", {{40, -5, 60, 5}, {45, -2, 55, 3}}, 5000 - 100, 300 + 2 * 5, 1, 0, {2}},
      {"a hole crossing a notch", {{40, -5, 60, 5}, {55, 2, 65, 8}}, 5000 - 100 - 10 * 6 + 5 * 3, 300 - 20 + 46, 1, 0, {}},
      // A slot across the plate from edge to edge: two pieces 60 x 50 and 38 x 50.
      {"a slot across the plate", {{60, -5, 62, 55}}, 5000 - 100, 2 * (60 + 50) + 2 * (38 + 50), 2, 0, {}},
      // Four cuts round a square island of 6 x 6: the frame they cut is 10 x 10 less the island.
      {"four cuts round an island",
       {{20, 20, 30, 22}, {28, 20, 30, 30}, {20, 28, 30, 30}, {20, 20, 22, 30}},
       5000 - 64,
       300 + 40 + 24,
       2,
       1,
       {}},
      // A hole inside the island is the island's hole.
      {"a hole in the island",
       {{20, 20, 30, 22}, {28, 20, 30, 30}, {20, 28, 30, 30}, {20, 20, 22, 30}, {24, 24, 26, 26}},
       5000 - 64 - 4,
       300 + 40 + 24 + 8,
       2,
       1,
       {}},
      {"a cut off the plate", {{120, 10, 130, 20}}, 5000, 300, 1, 0, {1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TShapes shapes;
    shapes.Add({0, 0, 100, 50}, false);
    for (const TRect& r : c.Cuts) shapes.Add(r, true);
    const TFlatCutting cut = CutFlatOutlines(shapes.Shapes);
    EXPECT_NEAR(MaterialArea(cut, shapes.Shapes), c.Area, 1e-3);
    EXPECT_NEAR(RingLength(cut, shapes.Shapes), c.Length, 1e-3);
    EXPECT_EQ(cut.Pieces.size(), c.Pieces);
    EXPECT_EQ(std::count_if(cut.Pieces.begin(), cut.Pieces.end(), [](const TFlatPiece& p) { return p.Island; }),
              static_cast<std::ptrdiff_t>(c.Islands));
    EXPECT_EQ(cut.Idle, c.Idle);
    // The plate's largest piece comes first; a ring left as given is the shape itself.
    ASSERT_FALSE(cut.Pieces.empty());
    EXPECT_EQ(cut.Pieces.front().Of, 0);
    for (const TFlatPiece& piece : cut.Pieces)
      EXPECT_LE(piece.Outline.Polygon(shapes.Shapes).Area, cut.Pieces.front().Outline.Polygon(shapes.Shapes).Area);
    for (const TFlatPiece& piece : cut.Pieces)
      for (const TFlatRing& hole : piece.Holes)
        if (hole.Given >= 0) {
          EXPECT_EQ(&hole.Polygon(shapes.Shapes), shapes.Shapes[static_cast<std::size_t>(hole.Given)].Polygon);
          EXPECT_EQ(hole.From, std::vector<std::int32_t>{hole.Given});
        }
  }
}

// Made rings name the cuts they came of; the hole of a union is a plain loop (no bridge), so its
// length is its outline's.
TEST(FlatRegion, AUnionsHoleNamesItsCutsAndHasNoBridge) {
  TShapes shapes;
  shapes.Add({0, 0, 100, 50}, false);
  shapes.Add({10, 10, 20, 20}, true);
  shapes.Add({70, 10, 80, 20}, true);  // apart: as given
  shapes.Add({15, 15, 25, 25}, true);
  const TFlatCutting cut = CutFlatOutlines(shapes.Shapes);
  ASSERT_EQ(cut.Pieces.size(), 1u);
  const TFlatPiece& plate = cut.Pieces.front();
  EXPECT_EQ(plate.Outline.Given, 0);
  ASSERT_EQ(plate.Holes.size(), 2u);
  const auto made = std::find_if(plate.Holes.begin(), plate.Holes.end(), [](const TFlatRing& r) { return r.Made != nullptr; });
  ASSERT_NE(made, plate.Holes.end());
  EXPECT_EQ(made->From, (std::vector<std::int32_t>{1, 3}));
  EXPECT_NEAR(made->Made->Area, 175, 1e-4);
  EXPECT_NEAR(made->Made->Perimeter, 60, 1e-4);
  EXPECT_EQ(LoopsAtBridges(made->Made->Points).size(), 1u);
}

// Where a finer outline is given for the unions and differences, the made rings are worked out on
// it (a cut's finer square a little larger than its shape), the given rings stay the shapes.
TEST(FlatRegion, UnionsAndDifferencesAreWorkedOnTheFinerOutlines) {
  TShapes shapes;
  shapes.Add({0, 0, 100, 50}, false);
  shapes.Add({10, 10, 20, 20}, true);
  shapes.Add({15, 15, 25, 25}, true);
  shapes.Add({40, -5, 60, 5}, true);
  std::vector<std::unique_ptr<CPolygon>> finer;
  finer.push_back(RectPolygon({0, 0, 100, 50}));
  finer.push_back(RectPolygon({10, 10, 20.5f, 20}));
  finer.push_back(RectPolygon({15, 15, 25, 25}));
  finer.push_back(RectPolygon({40, -5, 60, 6}));
  TFlatCuttingOptions options;
  int asked = 0;
  options.Finer = [&](std::int32_t k) -> const CPolygon* {
    ++asked;
    return finer[static_cast<std::size_t>(k)].get();
  };
  const TFlatCutting cut = CutFlatOutlines(shapes.Shapes, options);
  EXPECT_GT(asked, 0);
  // The plate less the finer notch (20 x 6) and the union of the finer squares (105 + 100 less
  // their overlap of 5.5 x 5).
  EXPECT_NEAR(MaterialArea(cut, shapes.Shapes), 5000 - 120 - (105 + 100 - 27.5), 1e-3);
}

// The openings alone: crossing cuts united, one within another idle, those apart as given.
TEST(FlatRegion, TheOpeningsOfCrossingCuts) {
  TShapes shapes;
  shapes.Add({0, 0, 10, 10}, true);
  shapes.Add({5, 5, 15, 15}, true);
  shapes.Add({30, 0, 40, 10}, true);
  shapes.Add({32, 2, 38, 8}, true);
  shapes.Add({12, 12, 20, 20}, true);  // crosses the second only
  const TFlatOpenings openings = UniteCrossingCuts(shapes.Shapes);
  EXPECT_EQ(openings.Idle, std::vector<std::int32_t>{3});
  ASSERT_EQ(openings.Rings.size(), 2u);
  std::vector<std::int32_t> all;
  for (const TFlatRing& ring : openings.Rings) all.insert(all.end(), ring.From.begin(), ring.From.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::int32_t>{0, 1, 2, 4}));
  for (const TFlatRing& ring : openings.Rings) {
    if (ring.Given == 2) continue;
    ASSERT_NE(ring.Made, nullptr);
    EXPECT_NEAR(ring.Made->Area, 100 + 100 - 25 + 64 - 9, 1e-4);
  }
}

// A notched plate with perforations r 1.75: one circle touches the notch's edge x = 22.5 from
// inside the material, another crosses the notch's top edge. Whether the difference takes the
// touching circle as a notch or leaves it a hole turns on where its polygon's corners fall (the
// start angle): either way it is taken out once, and a hole it leaves is no cut of the outline.
TEST(FlatRegion, ACircleTouchingANotchsEdgeFromInsideIsTakenOutOnce) {
  constexpr double kTurn = 6.283185307179586;
  constexpr int kCorners = 72;
  auto circle = [](double cx, double cy, double a0) {
    auto c = std::make_unique<CPolygon>();
    c->AllocatePoints(kCorners);
    for (int i = 0; i < kCorners; ++i) {
      const double a = a0 + i * kTurn / kCorners;
      c->Points[static_cast<std::size_t>(i)] = {static_cast<float>(cx + 1.75 * std::cos(a)), static_cast<float>(cy + 1.75 * std::sin(a))};
    }
    c->UpdateProperties();
    return c;
  };
  // The start angle as a share of one corner's step: on the edge, just off it either way.
  for (const double share : {0.0, 0.025, 0.5, 0.975}) {
    SCOPED_TRACE(share);
    const double a0 = share * kTurn / kCorners;
    std::vector<std::unique_ptr<CPolygon>> polygons;
    polygons.push_back(std::make_unique<CPolygon>());
    polygons[0]->AllocatePoints(8);
    polygons[0]->Points = {{0, 0}, {10.5f, 0}, {10.5f, 29.5f}, {22.5f, 29.5f}, {22.5f, 0}, {60, 0}, {60, 120}, {0, 120}};
    polygons[0]->UpdateProperties();
    polygons.push_back(circle(24.25, 6.754, a0));   // touches x = 22.5
    polygons.push_back(circle(20.25, 30.753, a0));  // crosses y = 29.5
    std::vector<TFlatShape> shapes;
    for (std::size_t k = 0; k < polygons.size(); ++k) shapes.push_back({polygons[k].get(), k > 0});
    const TFlatCutting cut = CutFlatOutlines(shapes);
    ASSERT_EQ(cut.Pieces.size(), 1u);
    EXPECT_TRUE(cut.Idle.empty());
    // Each cut once: a notch the outline names, or a hole.
    std::vector<std::int32_t> taken(cut.Pieces.front().Outline.From.begin() + 1, cut.Pieces.front().Outline.From.end());
    for (const TFlatRing& hole : cut.Pieces.front().Holes) taken.insert(taken.end(), hole.From.begin(), hole.From.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::int32_t>{1, 2}));
    // The touching circle's area comes off what the crossing one alone leaves (less than a
    // growth of a few thousandths round it where the difference needs one).
    const std::vector<TFlatShape> crossingOnly = {shapes[0], shapes[2]};
    EXPECT_NEAR(MaterialArea(cut, shapes), MaterialArea(CutFlatOutlines(crossingOnly), crossingOnly) - polygons[1]->Area, 0.03);
  }
}
