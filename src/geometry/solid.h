// The polyhedral solid: a closed shell of placed faces (CPolygon, each with its Placement) with
// its box, volume, centre of mass, surface and draped areas, the inside test by a vertical ray,
// and the moves, scalings and growth its builders compose.
//
// Volume and centre of mass come from sampling a grid of at most 60 cells along the longest axis
// (no fewer than 10 along any axis); the inside test counts the faces a downward vertical ray
// from the point passes through. Both find the faces under a vertical through the index of the
// faces' boxes seen from above, so they do not visit every face for every ray.
//
// The caches (box, volume, centre, face index) belong to the solid. Whoever changes faces in the
// list or their placements directly refreshes the faces' bounds (RefreshFaceBounds) and the box
// (UpdateBounds) before the next query; both let the other caches go. The solid's own moves,
// scalings and growth do so themselves.
//
// A solid is used by one thread at a time: the inside test writes the solid's crossing table.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "geometry/intersect3d.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"
#include "geometry/transform_matrix.h"

// One face met by the downward ray of the inside test.
struct TRayCrossing {
  float Z = 0.0f;       // the height at which the ray meets the face's plane
  bool OnEdge = false;  // the ray passed through the boundary of the face's projection
};

class C3DPrimitive {
public:
  C3DPrimitive();
  virtual ~C3DPrimitive();
  C3DPrimitive(const C3DPrimitive&) = delete;
  C3DPrimitive& operator=(const C3DPrimitive&) = delete;

  // --- Queries ---
  // The box: the cached one while valid, else over the faces' world boxes without caching.
  // No faces: all six values FLT_MAX.
  void GetBounds(T3DCoordDef& min, T3DCoordDef& max);
  // Recomputes the box into the cache.
  void UpdateBounds();
  // Volume and centre of mass by grid sampling; cached. Empty: 0 and (0, 0, 0), not cached.
  double GetVolume();
  T3DCoordDef GetCenterOfMass();
  // The sum of the faces' areas (a face's properties are computed first when they never were).
  double GetSurfaceArea();
  // The faces that lie over material: the downward ray from a point just off the face on its
  // outer side meets another face. A new list that does not own them.
  std::unique_ptr<TListT<CPolygon>> GetDrapedFaces();
  double GetDrapedArea();
  // Whether the world point lies inside. onSurface: the point lies on the plane of a face it
  // was tested against. surfaceCountsInside decides points on the surface; careful recognises a
  // ray through an edge or corner shared by faces and counts it once.
  bool ContainsPoint(const T3DCoordDef& p, bool& onSurface, bool surfaceCountsInside, bool careful);

  // --- Transformation ---
  // Applies the pending transformation to every face's Placement (when it differs from the
  // identity by more than 0.0001 anywhere) and resets it.
  void ApplyTransform();
  // The translation acts before what is pending; applied at once.
  void Translate(float dx, float dy, float dz);
  // Scales about the point c; applied at once, faces' bounds refreshed.
  void ScaleAbout(float sx, float sy, float sz, float cx, float cy, float cz);
  // Enlarges (d > 0) or shrinks the solid by d along each flagged axis whose extent exceeds
  // 0.01, keeping the centre of its box in place.
  void Grow(float d, bool alongX, bool alongY, bool alongZ);
  // Turns every face inside out (Reversed toggles).
  void FlipFaces();

  // --- Face housekeeping ---
  // Caches the bounds of every face that has none yet.
  void CacheFaceBounds();
  // Recomputes every face's cached bounds.
  void RefreshFaceBounds();
  // Deletes faces whose longer side over their area exceeds 150 (long slivers and specks);
  // returns how many.
  std::int32_t RemoveSliverFaces();
  void SetFacesDrawReversed(bool flag);

  // --- Face pairs of two solids ---
  // Calls visit(i, j) for every face i of this solid and face j of the other whose world boxes
  // overlap (Bounds3DOverlap), i ascending and j ascending within i. The faces' bounds must be
  // current.
  void ForEachFacePair(C3DPrimitive& other, const std::function<void(std::int32_t, std::int32_t)>& visit);

  // The pieces of the grid: the count of cells along each axis and their sizes (for tests and the
  // preview's statistics). Zero counts for an empty solid.
  struct TGrid {
    std::int32_t N[3] = {0, 0, 0};
    double Step[3] = {0.0, 0.0, 0.0};
  };
  TGrid GetSampleGrid();

  // ----- Working state of the solid operations -----
  C3DPrimitive* OtherSolid = nullptr;
  bool ShortSegments = false;
  bool EarlyPass = false;
  std::int32_t InsideDepth = 0;
  std::vector<TRayCrossing> Crossings;  // the inside test's table; grows with the faces met
  std::int32_t LoopMark = 0;
  bool BoundsValid = false;
  T3DCoordDef BoundsMin{};
  T3DCoordDef BoundsMax{};
  std::int32_t TouchCount = 0;
  bool IntersectionFailed = false;
  std::int8_t JitterView = 0;

  // The faces, owned.
  TListT<CPolygon> Faces{true, true};
  TTransformMatrix PendingTransform;
  double CachedVolume = DBL_MAX;
  T3DCoordDef CachedCentre{FLT_MAX, 0.0f, 0.0f};
  // The traced intersection loops of the solid operations, when a builder asked for them.
  std::unique_ptr<TListT<TListT<T3DCoordDef>>> Loops;
  bool GrowAlong[3] = {false, false, false};

private:
  // The faces' boxes seen from above, for the vertical rays; made on first use.
  const CSpatialIndex& PlanIndex();
  // Drops the volume, the centre and the face index (after the faces moved).
  void DropCaches();
  // The faces whose projection box may hold (x, y), ascending (all faces with plain scans).
  void FacesUnder(double x, double y, std::vector<int>& ids);
  // Runs the sampling grid; visit(x, y, z) for every grid point inside. False for no faces.
  bool Sweep(const std::function<void(double, double, double)>& visit);

  std::unique_ptr<CSpatialIndex> planIndex_;
  std::int32_t planIndexCount_ = -1;
};

// Intersects every pair of faces of the two solids whose boxes overlap, pair by pair with
// CPolygon::Intersect3D (not forced), and keeps each face's points under the face's index.
// Segment ids run on from out.SegmentCounter; a pair's source id is its index among the pairs.
void IntersectSolidFaces(C3DPrimitive& first, C3DPrimitive& second, TSolidFaceIntersections& out);
