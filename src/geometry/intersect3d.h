// Where placed faces meet: the intersection points of two faces (or of a face and a cutting
// quadrilateral), each kept on the face it lies on, in world and in plane coordinates, and
// paired into segments; and the small box and plane queries their callers run first.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/lists.h"
#include "geometry/transform_matrix.h"

class CPolygon;

// One intersection point (36 bytes, a plain record).
struct TIntersectPoint3D {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // world coordinates
  float u = 0.0f, v = 0.0f;            // plane coordinates of Polygon
  CPolygon* Polygon = nullptr;         // the face the point lies on (not owned)
  std::int32_t Edge = -1;              // edge k joins points k and k+1; -1 inside the face
  std::int32_t SourceId = 0;           // the caller's tag (the face pair or the producing step)
  std::int32_t SegmentId = 0;          // both ends of one segment carry the same id
};

// A point's world coordinates mapped by a matrix (a face's inverse placement: its plane
// coordinates and its height above the plane).
struct TMappedPoint3D {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
inline TMappedPoint3D MapIntersectPoint(const TTransformMatrix& m, const TIntersectPoint3D& p) {
  TMappedPoint3D mapped;
  TransformPoint3D(m, p.x, p.y, p.z, mapped.x, mapped.y, mapped.z);
  return mapped;
}
// Whether two points' world coordinates agree within the tolerance on every axis (where traced
// chains join).
inline bool IntersectPointsMeet(const TIntersectPoint3D& a, const TIntersectPoint3D& b, double tolerance) {
  return std::fabs(static_cast<double>(a.x) - b.x) <= tolerance && std::fabs(static_cast<double>(a.y) - b.y) <= tolerance &&
         std::fabs(static_cast<double>(a.z) - b.z) <= tolerance;
}

// A chain of points; owns its array.
struct TIntersectPoint3DStruct {
  std::int32_t Count = 0;
  TIntersectPoint3D* Points = nullptr;

  TIntersectPoint3DStruct() = default;
  TIntersectPoint3DStruct(const TIntersectPoint3DStruct&) = delete;
  TIntersectPoint3DStruct& operator=(const TIntersectPoint3DStruct&) = delete;
  ~TIntersectPoint3DStruct() { delete[] Points; }
};

// Working record of CPolygon::Intersect3D: where the trace line crosses one outline.
struct TLineCrossing {
  float x = 0.0f, y = 0.0f;  // in the first polygon's plane coordinates
  std::int32_t Edge = -1;
  CPolygon* Polygon = nullptr;
  bool Run = false;       // next to a stretch of the outline's edges that lie on the line
  bool AtVertex = false;  // the point is an end point of the edge
  float OwnX = 0.0f, OwnY = 0.0f;  // the point in its own polygon's plane coordinates
};

// Orders the points of one face along the trace line and gives each consecutive pair a segment
// id (++segmentCounter before each pair). Fewer than three points: one segment of two distinct
// points, or nothing. Three coincident points at either end pair down to one. A point left
// without a partner at the end is dropped: a segment needs both ends.
void PairIntersectionPoints(std::vector<TIntersectPoint3D>& points, bool byU, std::int32_t& segmentCounter);
// Ascending by u (byU) or by v, in place, over first..last.
void SortIntersectionPoints(TIntersectPoint3D* points, std::int32_t first, std::int32_t last, bool byU);
// Ascending by x (byX) or by y, in place, over first..last.
void SortLineCrossings(TLineCrossing* crossings, std::int32_t first, std::int32_t last, bool byX);
// Height z of the plane placed by the matrix over (x, y); DBL_MAX for a vertical plane.
double PlaneHeightAt(const TTransformMatrix& placement, double x, double y);

// Tags of the points of two solids' faces, one list per face, made by IntersectSolidFaces.
struct TSolidFaceIntersections {
  // Records per face of each solid, indexed as the solids' face lists.
  std::vector<std::vector<TIntersectPoint3D>> OnFirst, OnSecond;
  std::int32_t PairsTested = 0;     // face pairs whose boxes met
  std::int32_t CoplanarPairs = 0;   // pairs that lie in one plane (no points)
  std::int32_t SegmentCounter = 0;  // the last segment id given
};
