// Moving an outline's vertices along the bisectors of their corners.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/polygon.h"

namespace {

using Points = std::vector<T2DCoordDef>;

CPolygon Make(Points points) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), p.Points.begin());
  p.UpdateProperties();
  return p;
}

Points Reversed(Points points) {
  std::reverse(points.begin(), points.end());
  return points;
}

void ExpectPoints(const CPolygon& p, const Points& expected, const char* name, double tolerance = 1e-5) {
  ASSERT_EQ(p.PointCount, static_cast<std::int32_t>(expected.size())) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(p.Points[i].x, expected[i].x, tolerance) << name << " point " << i;
    EXPECT_NEAR(p.Points[i].y, expected[i].y, tolerance) << name << " point " << i;
  }
}

const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// An L: the reflex corner is point 3.
const Points kEll = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
constexpr float kHalfRoot2 = 0.70710678f;

TEST(OffsetVertices, SquaresAndAnEllInEitherWinding) {
  struct TCase {
    const char* Name;
    Points Outline;
    float D;
    bool Mitre;
    Points Expected;
  };
  const TCase cases[] = {
      {"square inset", kSquare, 1.0f, true, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}},
      {"square grown", kSquare, -1.0f, true, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}},
      {"square shifted", kSquare, 1.0f, false,
       {{kHalfRoot2, kHalfRoot2}, {10 - kHalfRoot2, kHalfRoot2}, {10 - kHalfRoot2, 10 - kHalfRoot2}, {kHalfRoot2, 10 - kHalfRoot2}}},
      // The reflex corner moves d times root 2 along its own bisector: the edges stay parallel.
      {"ell inset", kEll, 1.0f, true, {{1, 1}, {9, 1}, {9, 3}, {3, 3}, {3, 9}, {1, 9}}},
      {"ell grown", kEll, -0.5f, true, {{-0.5f, -0.5f}, {10.5f, -0.5f}, {10.5f, 4.5f}, {4.5f, 4.5f}, {4.5f, 10.5f}, {-0.5f, 10.5f}}},
      // A point in the middle of an edge moves straight across it.
      {"straight-through point", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0f, true, {{1, 1}, {5, 1}, {9, 1}, {9, 9}, {1, 9}}},
      {"below the tolerance", kEll, 0.00005f, true, kEll},
      {"below the tolerance, grown", kEll, -0.0001f, true, kEll},
  };
  for (const TCase& c : cases) {
    for (const bool clockwise : {false, true}) {
      CPolygon p = Make(clockwise ? Reversed(c.Outline) : c.Outline);
      ASSERT_EQ(p.Clockwise, clockwise);
      // Where each vertex will go, asked before anything moves.
      Points asked;
      for (int i = 0; i < p.PointCount; ++i) asked.push_back(p.GetOffsetVertex(i, c.D));
      if (c.Mitre) {
        p.OffsetVertices(c.D);
      } else {
        p.ShiftVerticesAlongBisectors(c.D);
      }
      const Points expected = clockwise ? Reversed(c.Expected) : c.Expected;
      ExpectPoints(p, expected, c.Name);
      if (c.Mitre) {
        for (int i = 0; i < p.PointCount; ++i) {
          EXPECT_FLOAT_EQ(asked[static_cast<std::size_t>(i)].x, p.Points[static_cast<std::size_t>(i)].x) << c.Name;
          EXPECT_FLOAT_EQ(asked[static_cast<std::size_t>(i)].y, p.Points[static_cast<std::size_t>(i)].y) << c.Name;
        }
      }
    }
  }
}

TEST(OffsetVertices, TheCachesAreLeftToTheCaller) {
  CPolygon p = Make(kSquare);
  p.OffsetVertices(1.0f);
  EXPECT_DOUBLE_EQ(p.Area, 100.0);
  p.UpdateProperties();
  EXPECT_DOUBLE_EQ(p.Area, 64.0);
}

TEST(OffsetVerticesInside, DropsWhatLeavesAConcaveOutline) {
  // Growing a concave outline: no moved vertex lies inside the unmoved one.
  CPolygon ell = Make(kEll);
  ell.OffsetVerticesInside(-1.0f);
  EXPECT_EQ(ell.PointCount, 0);
  // Insetting it keeps every vertex.
  CPolygon inset = Make(kEll);
  inset.OffsetVerticesInside(1.0f);
  ExpectPoints(inset, {{1, 1}, {9, 1}, {9, 3}, {3, 3}, {3, 9}, {1, 9}}, "ell inset");
  // A deep notch: the two vertices at its bottom move past the outline's bottom edge and are
  // dropped; the rest stay in order.
  CPolygon notch = Make({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5.5f, 1}, {4.5f, 1}, {4, 10}, {0, 10}});
  notch.OffsetVerticesInside(2.0f);
  EXPECT_EQ(notch.PointCount, 6);
  // A convex outline is not filtered: growing it keeps every vertex.
  CPolygon square = Make(kSquare);
  square.OffsetVerticesInside(-1.0f);
  ExpectPoints(square, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, "square grown");
}

}  // namespace
