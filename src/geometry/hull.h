// The convex hull of a polygon's points and the smallest-area rectangle around it.
#pragma once

#include <vector>

#include "geometry/point.h"

class CPolygon;

// One hull edge.
struct TConvexHullEdge {
  float FromX = 0.0f;
  float FromY = 0.0f;
  float ToX = 0.0f;
  float ToY = 0.0f;
};

// The smallest-area rectangle enclosing a point set.
struct TMinimalRectangle {
  T2DCoordDef Corners[4] = {};
  double Length = 0.0;  // the longer side
  double Width = 0.0;   // the shorter side
};

// The hull (counter-clockwise, from the first lowest point, no vertex in the middle of an edge)
// and the smallest of the rectangles fitted along each hull edge. A point set without a hull edge
// (fewer than two distinct points) gives a rectangle of zero length and width at its point. Both
// steps take n log n for n points, so the outline of a big circle costs no more than a square's
// many times over.
class CConvexHull {
public:
  explicit CConvexHull(const CPolygon& polygon);

  TMinimalRectangle GetMinimalRectangle();

  // Builds the hull; HullValid tells whether it has at least three edges.
  void BuildHull();
  // Positive when q lies right of the directed line c -> p.
  static double Cross(const T2DCoordDef& c, const T2DCoordDef& p, const T2DCoordDef& q);
  // Fits the rectangle whose side runs along edge k; fills Corners, Length and Width.
  void FitRectangle(std::size_t k);
  void FindMinimalRectangle();
  // The area of the rectangle fitted along each edge, in edge order.
  std::vector<double> RectangleAreas() const;

  bool HullValid = false;
  bool RectangleValid = false;
  T2DCoordDef Corners[4] = {};
  double Length = 0.0;
  double Width = 0.0;
  std::vector<T2DCoordDef> Points;
  std::vector<TConvexHullEdge> Edges;

private:
  bool built_ = false;
  bool hasSinglePoint_ = false;
  T2DCoordDef singlePoint_{};
};
