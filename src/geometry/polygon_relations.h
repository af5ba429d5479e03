// How points and outlines lie to each other: point in polygon, the relation of two outlines,
// self-crossing and the side of a line. The operations are members of CPolygon (polygon.h);
// this header adds the crossing record and the list forms.
//
// All tests work on the polygons' own single-precision points, ignore holes and placement and
// use the absolute tolerance 0.0001 unless stated.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/lists.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"

// One crossing of two outlines found by CPolygon::GetRelation. Edge k of a polygon with n
// points runs from point k to point k + 1; edge n - 1 closes back to point 0.
struct TPolygonCrossing {
  float x = 0.0f;
  float y = 0.0f;
  const CPolygon* First = nullptr;   // the polygon asked (not owned)
  const CPolygon* Second = nullptr;  // the other polygon (not owned)
  std::int32_t FirstEdge = 0;
  std::int32_t SecondEdge = 0;
};

// Relation codes of CPolygon::GetRelation.
enum : std::int8_t {
  prCrossing = 0,      // at least one pair of edges intersects
  prApart = 1,         // no crossing and no nesting
  prOtherInside = 2,   // the other polygon lies inside this one
  prOtherEmpty = 3,    // the other polygon has no points
  prThisInside = 4,    // this polygon lies inside the other one (judged by the boxes)
};

// The relation of a polygon to every polygon of a list (CPolygon::GetRelationToList).
inline std::int8_t GetPolygonListRelation(const CPolygon& polygon, const TListT<CPolygon>& list) {
  return polygon.GetRelationToList(list);
}

// A polygon made ready for many inside tests: its edges in runs along which y never turns back,
// the runs in the kernel's spatial index, so that a test looks only at the edges near the
// horizontal line through the point. The answers are
// those of CPolygon::ContainsPoint. The polygon is read, not copied: it must outlive the
// prepared form and keep its points meanwhile. Tests may run from several threads at once.
class CPreparedPolygon {
public:
  explicit CPreparedPolygon(const CPolygon& polygon);
  // What polygon.ContainsPoint(x, y, touch, boundaryInside) answers.
  bool ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const;

private:
  const CPolygon& polygon_;
  // Off: the prepared form answers through the polygon's own test (a point count that does
  // not match the points, a point that is not a number).
  bool prepared_ = false;
  // Runs of consecutive edges along which y never turns back (edges First to Last - 1; Dy the
  // way y goes, 0 for none), in the spatial index by their x range and their y range widened
  // by the tolerance.
  struct TChain {
    std::int32_t First, Last;
    int Dy;
  };
  std::vector<TChain> chains_;
  CSpatialIndex index_;
  double minY_ = 0.0, maxY_ = 0.0, maxX_ = 0.0, largest_ = 0.0;
};
