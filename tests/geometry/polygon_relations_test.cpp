#include <gtest/gtest.h>

#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"

namespace {

CPolygon* New(std::initializer_list<T2DCoordDef> pts) {
  auto* p = new CPolygon;
  p->AllocatePoints(static_cast<std::int32_t>(pts.size()));
  std::copy(pts.begin(), pts.end(), p->Points.begin());
  return p;
}

CPolygon Square(float x0, float y0, float side) {
  CPolygon p;
  p.AllocatePoints(4);
  p.Points = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  return p;
}

TEST(ContainsPoint, InsideOutsideAndBoundaryOfASquare) {
  const CPolygon sq = Square(0, 0, 10);
  struct Case {
    float x, y;
    bool inclusive, exclusive, touch;
  } cases[] = {
      {5, 5, true, true, false},
      {15, 5, false, false, false},
      {-5, 5, false, false, false},
      {10, 5, true, false, false},   // right edge: boundary, no touch
      {5, 10, true, false, true},    // top edge: horizontal, touch
      {5, 0, true, false, true},     // bottom edge
      {10.00005f, 5, true, false, false},
      {5, 10.0002f, false, false, false},
  };
  for (const Case& c : cases) {
    bool touch = true;
    EXPECT_EQ(sq.ContainsPoint(c.x, c.y, touch, true), c.inclusive) << c.x << "," << c.y;
    EXPECT_EQ(touch, c.touch) << c.x << "," << c.y;
    EXPECT_EQ(sq.ContainsPoint(c.x, c.y, touch, false), c.exclusive) << c.x << "," << c.y;
  }
  bool touch;
  EXPECT_FALSE(CPolygon().ContainsPoint(0, 0, touch, true));
}

TEST(ContainsPoint, VerticesOnTheRaysLine) {
  bool touch;
  // A V-shaped bottom vertex at (5, 0) only touches the line y = 0: outside on its left.
  std::unique_ptr<CPolygon> v(New({{5, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}}));
  EXPECT_FALSE(v->ContainsPoint(2, 0, touch, true));
  // The outline passes through (0, 5) and (10, 5): a point between them is inside once.
  EXPECT_TRUE(v->ContainsPoint(5, 5, touch, false));
  EXPECT_FALSE(v->ContainsPoint(-2, 5, touch, true));
  // Two vertices on the line before the start of the scan: the first vertex off the line
  // decides.
  std::unique_ptr<CPolygon> steps(New({{4, 4}, {6, 4}, {6, 8}, {0, 8}, {0, 0}, {2, 0}, {2, 4}}));
  EXPECT_TRUE(steps->ContainsPoint(1, 4, touch, false));
  EXPECT_FALSE(steps->ContainsPoint(7, 4, touch, false));
  EXPECT_FALSE(steps->ContainsPoint(-1, 4, touch, false));
  // A vertex level with the point left of it, with one more crossing further right: outside.
  std::unique_ptr<CPolygon> q(New({{20, 5}, {22, 0}, {40, 0}, {40, 10}}));
  EXPECT_FALSE(q->ContainsPoint(15, 5, touch, true));
  EXPECT_TRUE(q->ContainsPoint(30, 5, touch, false));
}

TEST(GetRelation, Codes) {
  const CPolygon big = Square(0, 0, 10);
  const CPolygon small = Square(2, 2, 3);
  const CPolygon corner = Square(8, 8, 5);
  const CPolygon far = Square(50, 50, 1);
  EXPECT_EQ(big.GetRelation(small, nullptr, false, false), prOtherInside);
  EXPECT_EQ(small.GetRelation(big, nullptr, false, false), prThisInside);
  EXPECT_EQ(big.GetRelation(far, nullptr, false, false), prApart);
  EXPECT_EQ(big.GetRelation(CPolygon(), nullptr, false, false), prOtherEmpty);
  EXPECT_EQ(big.GetRelation(corner, nullptr, false, false), prCrossing);

  // A triangle whose box holds the square's box without holding the square: apart, the boxes
  // alone do not make it inside; a square the triangle does hold is inside.
  std::unique_ptr<CPolygon> tri(New({{0, 0}, {100, 0}, {0, 100}}));
  const CPolygon sq = Square(80, 80, 5);
  EXPECT_EQ(sq.GetRelation(*tri, nullptr, false, false), prApart);
  EXPECT_EQ(tri->GetRelation(sq, nullptr, false, false), prApart);
  const CPolygon held = Square(10, 10, 5);
  EXPECT_EQ(held.GetRelation(*tri, nullptr, false, false), prThisInside);
  // The same triangle given clockwise.
  std::unique_ptr<CPolygon> clockwiseTri(New({{0, 0}, {0, 100}, {100, 0}}));
  EXPECT_EQ(held.GetRelation(*clockwiseTri, nullptr, false, false), prThisInside);
}

TEST(GetRelation, CrossingRecordsAndDeduplication) {
  const CPolygon a = Square(0, 0, 10);
  const CPolygon b = Square(5, 5, 10);
  std::vector<TPolygonCrossing> crossings(3);  // cleared first
  EXPECT_EQ(a.GetRelation(b, &crossings, false, false), prCrossing);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_FLOAT_EQ(crossings[0].x, 10);
  EXPECT_FLOAT_EQ(crossings[0].y, 5);
  EXPECT_EQ(crossings[0].FirstEdge, 1);
  EXPECT_EQ(crossings[0].SecondEdge, 0);
  EXPECT_EQ(crossings[0].First, &a);
  EXPECT_EQ(crossings[0].Second, &b);
  EXPECT_FLOAT_EQ(crossings[1].x, 5);
  EXPECT_FLOAT_EQ(crossings[1].y, 10);

  // The bar's lower edge runs through two corners of the diamond; each corner is found by
  // both diamond edges that meet there.
  std::unique_ptr<CPolygon> diamond(New({{10, 5}, {15, 0}, {20, 5}, {15, 10}}));
  std::unique_ptr<CPolygon> bar(New({{0, 5}, {30, 5}, {30, 8}, {0, 8}}));
  EXPECT_EQ(bar->GetRelation(*diamond, &crossings, false, false), prCrossing);
  EXPECT_EQ(crossings.size(), 6u);
  EXPECT_EQ(bar->GetRelation(*diamond, &crossings, false, true), prCrossing);
  EXPECT_EQ(crossings.size(), 4u);
  for (std::size_t i = 0; i < crossings.size(); ++i)
    for (std::size_t j = i + 1; j < crossings.size(); ++j)
      EXPECT_FALSE(std::fabs(crossings[i].x - crossings[j].x) <= 1e-4 &&
                   std::fabs(crossings[i].y - crossings[j].y) <= 1e-4);
}

TEST(GetRelation, OpenOtherSkipsTheClosingEdge) {
  const CPolygon sq = Square(0, 0, 10);
  // An open chain whose closing edge alone would cross the square.
  std::unique_ptr<CPolygon> chain(New({{-5, 5}, {-5, 20}, {15, 20}, {15, 5}}));
  EXPECT_EQ(sq.GetRelation(*chain, nullptr, false, false), prCrossing);
  EXPECT_NE(sq.GetRelation(*chain, nullptr, true, false), prCrossing);
}

TEST(GetRelationToList, Codes) {
  const CPolygon big = Square(0, 0, 10);
  TListT<CPolygon> list(true);
  EXPECT_EQ(big.GetRelationToList(list), 3);
  list.Add(new CPolygon(Square(1, 1, 2)));
  list.Add(new CPolygon(Square(5, 5, 2)));
  EXPECT_EQ(big.GetRelationToList(list), 2);
  EXPECT_EQ(GetPolygonListRelation(big, list), 2);
  list.Add(new CPolygon(Square(30, 30, 2)));
  EXPECT_EQ(big.GetRelationToList(list), 0);  // some inside, some outside
  TListT<CPolygon> apart(true);
  apart.Add(new CPolygon(Square(30, 30, 2)));
  EXPECT_EQ(big.GetRelationToList(apart), 1);
  apart.Add(new CPolygon(Square(9, 9, 2)));
  EXPECT_EQ(big.GetRelationToList(apart), 0);  // crossing
}

TEST(IsSelfIntersecting, FigureEightAndConvex) {
  std::unique_ptr<CPolygon> eight(New({{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
  EXPECT_TRUE(eight->IsSelfIntersecting());
  EXPECT_FALSE(Square(0, 0, 10).IsSelfIntersecting());
  std::unique_ptr<CPolygon> l(New({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}));
  EXPECT_FALSE(l->IsSelfIntersecting());
  EXPECT_FALSE(CPolygon().IsSelfIntersecting());
}

TEST(LiesOnOneSideOfLine, Cases) {
  const CPolygon sq = Square(0, 0, 10);
  EXPECT_FALSE(sq.LiesOnOneSideOfLine(-5, 5, 15, 5));   // through the centre
  EXPECT_FALSE(sq.LiesOnOneSideOfLine(5, -5, 5, 15));
  EXPECT_TRUE(sq.LiesOnOneSideOfLine(0, 0, 10, 0));     // along an edge
  EXPECT_TRUE(sq.LiesOnOneSideOfLine(10, 0, 10, 10));
  EXPECT_TRUE(sq.LiesOnOneSideOfLine(-1, 0.0005f, 11, 0.0005f));  // within 0.001 of an edge
  EXPECT_FALSE(sq.LiesOnOneSideOfLine(-1, 0.002f, 11, 0.002f));
  EXPECT_TRUE(sq.LiesOnOneSideOfLine(20, 0, 30, 30));
  EXPECT_FALSE(sq.LiesOnOneSideOfLine(0, 0, 10, 10));   // the diagonal
}

}  // namespace
