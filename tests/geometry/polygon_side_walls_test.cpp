// The wall polygons of an extruded outline from chains of points on its walls: one polygon per
// wall closed by the outline and an upper chain, a chain on one wall as a bridged hole, loops
// that do not close, and no chains at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/intersect3d.h"
#include "geometry/polygon.h"

namespace {

struct TP {
  double x, y, z;
  std::int32_t Source, Segment;
};

TIntersectPoint3DStruct* Chain(const std::vector<TP>& points) {
  auto* c = new TIntersectPoint3DStruct;
  c->Count = static_cast<std::int32_t>(points.size());
  c->Points = new TIntersectPoint3D[points.size()];
  for (std::size_t i = 0; i < points.size(); ++i) {
    TIntersectPoint3D& p = c->Points[i];
    p.x = static_cast<float>(points[i].x);
    p.y = static_cast<float>(points[i].y);
    p.z = static_cast<float>(points[i].z);
    p.SourceId = points[i].Source;
    p.SegmentId = points[i].Segment;
  }
  return c;
}

// A 10 x 10 square, counter-clockwise, in the plane z = 0 (its placement the identity), or lifted.
CPolygon Square(double lift = 0.0) {
  CPolygon a;
  a.AllocatePoints(4);
  a.Points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  a.UpdateProperties();
  a.Placement.M[14] = lift;
  return a;
}

const double kCorners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// A chain around all four walls at the height, its source changing at every corner.
TIntersectPoint3DStruct* RingAt(double z) {
  std::vector<TP> points;
  for (int i = 0; i < 4; ++i) {
    const int before = (i + 3) % 4;
    points.push_back({kCorners[i][0], kCorners[i][1], z, before + 1, 100 + before});
    points.push_back({kCorners[i][0], kCorners[i][1], z, i + 1, 100 + i});
  }
  return Chain(points);
}

std::vector<std::array<double, 3>> PlacedCorners(const CPolygon& wall) {
  std::vector<std::array<double, 3>> out;
  for (std::int32_t i = 0; i < wall.PointCount; ++i) {
    const T3DCoordDef p = wall.GetPoint3D(i);
    out.push_back({std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000, std::round(p.z * 1000) / 1000});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SideWalls, TheOutlineAndARingGiveOneQuadPerWall) {
  for (double lift : {0.0, 2.0}) {
    CPolygon a = Square(lift);
    TTransformMatrix inverse;
    TTransformMatrix::Invert(a.Placement, inverse);
    TListT<TIntersectPoint3DStruct> chains(true, true);
    chains.Add(RingAt(lift + 5));
    std::unique_ptr<TListT<CPolygon>> walls = a.BuildSideWalls(inverse, chains, true);
    ASSERT_EQ(walls->GetCount(), 4) << lift;
    std::vector<std::vector<std::array<double, 3>>> seen;
    for (CPolygon* w : *walls) {
      EXPECT_EQ(w->PointCount, 4);
      EXPECT_TRUE(w->Reversed);  // above the outline's plane on average
      EXPECT_NEAR(w->Area, 50.0, 1e-3);
      seen.push_back(PlacedCorners(*w));
    }
    for (int j = 0; j < 4; ++j) {
      const double* p = kCorners[j];
      const double* q = kCorners[(j + 1) % 4];
      std::vector<std::array<double, 3>> expected = {
          {p[0], p[1], lift}, {q[0], q[1], lift}, {p[0], p[1], lift + 5}, {q[0], q[1], lift + 5}};
      std::sort(expected.begin(), expected.end());
      EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << "wall " << j << " lift " << lift;
    }
    // Every walked point has left the chains.
    for (TIntersectPoint3DStruct* c : chains) EXPECT_EQ(c->Count, 0);
  }
}

TEST(SideWalls, AChainOnOneWallBecomesABridgedHole) {
  // A 3 x 2 loop on the wall of the first edge (y = 0): as four points, and as the side cuts trace
  // it, segment by segment with each joint twice and its first point again at the end.
  const std::vector<TP> holes[] = {
      {{3, 0, 1, 1, 200}, {6, 0, 1, 1, 200}, {6, 0, 3, 1, 201}, {3, 0, 3, 1, 201}},
      {{3, 0, 1, 1, 200}, {6, 0, 1, 1, 200}, {6, 0, 1, 1, 201}, {6, 0, 3, 1, 201}, {6, 0, 3, 1, 202}, {3, 0, 3, 1, 202},
       {3, 0, 3, 1, 203}, {3, 0, 1, 1, 203}},
  };
  for (const std::vector<TP>& hole : holes) {
    CPolygon a = Square();
    TTransformMatrix inverse;
    TListT<TIntersectPoint3DStruct> chains(true, true);
    chains.Add(RingAt(5));
    chains.Add(Chain(hole));
    std::unique_ptr<TListT<CPolygon>> walls = a.BuildSideWalls(inverse, chains, true);
    ASSERT_EQ(walls->GetCount(), 4) << hole.size();
    int withHole = 0;
    for (CPolygon* w : *walls) {
      if (w->PointCount == 4) continue;
      ++withHole;
      EXPECT_EQ(w->Holes.GetCount(), 0);  // merged into the outline
      EXPECT_GT(w->PointCount, 8);
      w->UpdateProperties();
      EXPECT_NEAR(w->Area, 50.0 - 6.0, 1e-3);
      for (std::int32_t i = 0; i < w->PointCount; ++i) {
        EXPECT_NEAR(w->GetPoint3D(i).y, 0.0, 1e-4);
        // No edge of no length: the wall must triangulate.
        const T2DCoordDef& p = w->Points[i];
        const T2DCoordDef& q = w->Points[(i + 1) % w->PointCount];
        EXPECT_GT(std::hypot(p.x - q.x, p.y - q.y), 1e-3) << hole.size() << " point " << i;
      }
      EXPECT_EQ(w->Triangulate(), 0) << hole.size();
    }
    EXPECT_EQ(withHole, 1);
    EXPECT_EQ(chains.GetCount(), 2);  // the ring and the outline; the hole's chain was freed
  }
}

TEST(SideWalls, WhatGivesNoWall) {
  CPolygon a = Square();
  TTransformMatrix inverse;
  {
    // No chains: nothing to close, with or without the outline.
    TListT<TIntersectPoint3DStruct> chains(true, true);
    EXPECT_EQ(a.BuildSideWalls(inverse, chains, true)->GetCount(), 0);
    EXPECT_EQ(a.BuildSideWalls(inverse, chains, false)->GetCount(), 0);
  }
  {
    // An upper chain over two walls and nothing below it: the walks cannot come back.
    TListT<TIntersectPoint3DStruct> chains(true, true);
    chains.Add(Chain({{0, 0, 5, 1, 100}, {10, 0, 5, 1, 100}, {10, 0, 5, 2, 101}, {10, 10, 5, 2, 101}}));
    EXPECT_EQ(a.BuildSideWalls(inverse, chains, false)->GetCount(), 0);
  }
  {
    // With the outline only the two walls the chain covers close.
    TListT<TIntersectPoint3DStruct> chains(true, true);
    chains.Add(Chain({{0, 0, 5, 1, 100}, {10, 0, 5, 1, 100}, {10, 0, 5, 2, 101}, {10, 10, 5, 2, 101}}));
    std::unique_ptr<TListT<CPolygon>> walls = a.BuildSideWalls(inverse, chains, true);
    EXPECT_EQ(walls->GetCount(), 2);
  }
}

}  // namespace
