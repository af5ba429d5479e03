// How points and outlines lie to each other: point in polygon, the relation of two outlines,
// self-crossing and the side of a line. The operations are members of CPolygon (polygon.h);
// this header adds the crossing record and the list forms.
//
// All tests work on the polygons' own single-precision points, ignore holes and placement and
// use the absolute tolerance 0.0001 unless stated.
#pragma once

#include <cstdint>
#include <functional>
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

// The least point count of an outline worth preparing for a few inside tests: below it the
// plain scan is as quick as looking the edges up.
inline constexpr std::int32_t kPreparedFromPoints = 32;

// Below this many pairs of edges of two outlines (or of one against itself, twice as many) a
// plain scan of the pairs is as quick as making an index of the edges.
inline constexpr double kIndexedEdgePairs = 4096.0;

// Relation codes of CPolygon::GetRelation.
enum : std::int8_t {
  prCrossing = 0,      // at least one pair of edges intersects
  prApart = 1,         // no crossing and no nesting
  prOtherInside = 2,   // the other polygon lies inside this one
  prOtherEmpty = 3,    // the other polygon has no points
  prThisInside = 4,    // this polygon lies inside the other one
};

// What polygon.GetRelation(other, crossings, false, deduplicate) answers, the edges of the other
// near each edge of the polygon given by the caller: near(i, ids) is called in order for every
// edge i whose box comes within 0.0001 of the other's box and fills ids ascending with at least
// every edge of the other whose box comes within 0.0001 of edge i's, rounding of
// single-precision sums included (more do no harm). A caller
// that searches the same edges again afterwards (the difference) asks one index for both.
std::int8_t GetRelationThroughNearEdges(const CPolygon& polygon, const CPolygon& other,
                                        std::vector<TPolygonCrossing>* crossings, bool deduplicate,
                                        const std::function<void(std::int32_t edge, std::vector<int>& ids)>& near);

// The relation of a polygon to every polygon of a list (CPolygon::GetRelationToList).
inline std::int8_t GetPolygonListRelation(const CPolygon& polygon, const TListT<CPolygon>& list) {
  return polygon.GetRelationToList(list);
}

// A polygon made ready for many inside tests: its edges sorted into horizontal bands by the
// heights they span, so that a test looks only at the few edges of the band that holds the
// point's height (made in linear time; a band holds about as many edges as a horizontal line
// crosses). The answers are those of CPolygon::ContainsPoint. The polygon is read, not copied:
// it must outlive the prepared form and keep its points meanwhile; a polygon whose point array
// was replaced or resized since is answered by its own test. Tests may run from several
// threads at once.
//
// CPolygon::GetPrepared keeps one with the polygon until its points change.
class CPreparedPolygon {
public:
  explicit CPreparedPolygon(const CPolygon& polygon);
  CPreparedPolygon(const CPreparedPolygon&) = delete;
  CPreparedPolygon& operator=(const CPreparedPolygon&) = delete;
  // What polygon.ContainsPoint(x, y, touch, boundaryInside) answers.
  bool ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const;
  // The edges of the polygon whose boxes meet the box (x0, y0)-(x1, y1), ascending: from the
  // edges of the bands it spans.
  std::vector<std::int32_t> EdgesMeeting(double x0, double y0, double x1, double y1) const;
  // Whether it was made from this polygon's present point array.
  bool Describes(const CPolygon& polygon) const;

private:
  std::int32_t Band(double y) const;

  const CPolygon& polygon_;
  const T2DCoordDef* points_;
  std::int32_t count_;
  // Off: the prepared form answers through the polygon's own test (a point count that does
  // not match the points, a point that is not a number).
  bool prepared_ = false;
  // Band k covers the heights from origin_ + k / scale_ on; the bands reach up to top_.
  double origin_ = 0.0, top_ = 0.0, scale_ = 1.0;
  std::int32_t bands_ = 1;
  // The edges of band k, ascending: edges_[starts_[k]] to edges_[starts_[k + 1] - 1]. Edge i
  // runs from point i to point i + 1 (the last one back to point 0).
  std::vector<std::int32_t> starts_;
  std::vector<std::int32_t> edges_;
};
