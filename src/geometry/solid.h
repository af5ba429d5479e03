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
#include <utility>
#include <vector>

#include "foundation/lists.h"
#include "geometry/intersect3d.h"
#include "geometry/model_random.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"
#include "geometry/spatial_index_3d.h"
#include "geometry/transform_matrix.h"


// One face met by the downward ray of the inside test.
struct TRayCrossing {
  float Z = 0.0f;       // the height at which the ray meets the face's plane
  bool OnEdge = false;  // the ray passed through the boundary of the face's projection
};

// One use of a shared point: the face and the index of the point in it, or -1 when the shared
// point lies inside the face (in its plane, within its outline) without being one of its points.
struct TPolygonWithPointIndex {
  CPolygon* Polygon = nullptr;  // not owned
  std::int16_t Index = -1;
};

// A point of a solid in world space that several faces share, with its uses.
class TSharePolygonsPoint3DClass {
public:
  float x = 0.0f, y = 0.0f, z = 0.0f;
  TListT<TPolygonWithPointIndex> Uses{true, true};
};

// The shared points of one solid (owned), made by C3DPrimitive::CollectSharedPoints.
class TSharePolygonsPoint3DList : public TListT<TSharePolygonsPoint3DClass> {
public:
  TSharePolygonsPoint3DList() : TListT<TSharePolygonsPoint3DClass>(true, true) {}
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
  // The sum of the faces' areas in space (a face's properties are computed first when they never
  // were; the area in its plane is scaled as its placement scales it).
  double GetSurfaceArea();
  // The faces that lie over material: the downward ray from a point just off the face on its
  // outer side (over the middle of its box, or a point well inside it when the middle lies off
  // it) meets another face. A new list that does not own them.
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
  // 0.01, keeping the centre of its box in place. False, and nothing touched, when no axis
  // qualifies.
  bool Grow(float d, bool alongX, bool alongY, bool alongZ);
  // Turns every face inside out (Reversed toggles).
  void FlipFaces();

  // --- Face housekeeping ---
  // Caches the bounds of every face that has none yet.
  void CacheFaceBounds();
  // CacheFaceBounds and then UpdateBounds in one walk over the faces (a large solid's faces lie
  // all over the heap: each walk reads them from memory again).
  void CacheBoundsAndBox();
  // Recomputes every face's cached bounds.
  void RefreshFaceBounds();
  // The volume, centre and face index let go after whoever changed faces refreshed their cached
  // bounds himself (RefreshFaceBounds does both).
  void FaceBoundsRefreshed() { DropCaches(); }
  // Deletes faces whose longer side over their area exceeds 150 (long slivers and specks);
  // returns how many.
  std::int32_t RemoveSliverFaces();
  void SetFacesDrawReversed(bool flag);

  // --- Face pairs of two solids ---
  // Calls visit(i, j) for every face i of this solid and face j of the other whose world boxes
  // overlap (Bounds3DOverlap), i ascending and j ascending within i. The faces' bounds must be
  // current.
  void ForEachFacePair(C3DPrimitive& other, const std::function<void(std::int32_t, std::int32_t)>& visit);

  // --- Solid operations (solid_booleans.cpp) ---
  // Each combines this solid (A, which receives the result) with b, which it consumes: b is
  // deleted before the call returns, whatever happens. The faces of both operands are cut where
  // the other's surface crosses them and kept by which side of it they lie on. Faces of the two
  // that lie in one plane are cut along each other's edges where the other faces meet them; where
  // they overlap, one face is kept when both solids' material lies on the same side of it (after
  // b's faces turned inside out for the subtraction), none when it lies on opposite sides: the
  // pass goes on with b where it was drawn (the faces touching that plane, which come with it,
  // are taken as they are). When that cannot be done (the faces meet nowhere else; the
  // intersection's loops do not close), or, in the first three passes, one face only touches the
  // other's plane, b is perturbed by a small random amount (SolidJitterAmount) and the pass is
  // run again, at most eight times. A pass whose result leaves edges that no other edge runs
  // back along (welded at 1e-4), more than the operands had, fails as well. True when a pass
  // succeeded; false when the operation gave up: A keeps its faces and GaveUpOperations counts
  // one more.
  bool Unite(std::unique_ptr<C3DPrimitive> b);
  // A minus b; b's faces turned inside out first, and where b ends in the plane of a side of A's
  // box, b is stretched out through that side alone (its other faces stay), so that a pocket
  // opening in that face reaches through it. The grow flags govern only the perturbations.
  bool Subtract(std::unique_ptr<C3DPrimitive> b);
  // The common part of A and b.
  bool Intersect(std::unique_ptr<C3DPrimitive> b);
  // One face intersection pass of this solid against OtherSolid: every face pair whose boxes
  // come within 0.2 of each other meets through CPolygon::Intersect3D (force passed on). The
  // other solid's faces are indexed once for the passes of one operation while it does not move.
  // Sets
  // TouchCount (one-sided pairs) and IntersectionFailed (a coplanar pair, which ends the pass;
  // within a solid operation such pairs are noted and the pass goes on). stopAtTouch ends the
  // pass at the first one-sided pair as well (the pass fails either way).
  void IntersectFaces(std::vector<TIntersectPoint3D>& onA, std::vector<TIntersectPoint3D>& onB, bool force,
                      bool stopAtTouch = false);
  // Traces the records of this solid's faces into closed loops appended to Loops (LoopMark set
  // before them); false when they do not close cleanly (a missing partner, a short segment or
  // zigzags in an early pass, an odd number of points on face edges).
  bool TraceIntersectionLoops(const std::vector<TIntersectPoint3D>& records);
  // Deletes the loops from LoopMark to the end and sets LoopMark to the count.
  void DiscardPassLoops();

  // --- Smooth vertex normals (solid_normals.cpp) ---
  // The points that several faces share (faces of equal FaceId only). A new list the caller owns.
  std::unique_ptr<TSharePolygonsPoint3DList> CollectSharedPoints();
  // Faces of one FaceId that meet at a shared point under less than about angleDegrees get the
  // average of their normals there (VertexNormals, VertexHasNormal). Returns the list.
  TSharePolygonsPoint3DList* SmoothVertexNormals(double angleDegrees, TSharePolygonsPoint3DList* points);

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
  // Solid operations on this solid that gave up after eight failed passes (A left as it was);
  // the part's facts and the preview report them.
  std::int32_t GaveUpOperations = 0;
  // The most passes an operation on this solid runs before it gives up (1 to 8): a builder that
  // can take a failed operation apart (cuts made together, made again one by one) asks for one.
  std::int32_t PassLimit = 8;
  // Passes the last solid operation ran (1..8).
  std::int32_t LastOperationPasses = 0;
  // Face pairs in one plane that the last solid operation resolved as they lay, without
  // perturbing its second operand.
  std::int32_t LastCoplanarPairs = 0;

private:
  enum class TOperation { Union, Subtraction, Intersection };
  void ForgetPairIndex();
  // CacheBoundsAndBox, listing the faces' boxes on the way (as ListFaceBoxes) when asked.
  void CacheBoundsAndBox(std::vector<TIndexBox3D>* boxes);
  // The boxes of the solid's faces in face order (kNoFaceBox for faces without points).
  static void ListFaceBoxes(C3DPrimitive& solid, std::vector<TIndexBox3D>& boxes);
  // Translates the other solid of an operation; its pair index, when made, stays and is asked
  // where its faces were, while their boxes follow the move.
  void MoveOther(float dx, float dy, float dz);
  // Translate, listing the moved faces' boxes on the way (as ListFaceBoxes).
  void TranslateListingBoxes(float dx, float dy, float dz, std::vector<TIndexBox3D>& boxes);
  bool Combine(std::unique_ptr<C3DPrimitive> b, TOperation operation);
  void EvaluateWithoutRecords(C3DPrimitive& b, TOperation operation);
  // False, both solids left as they were, when faces in one plane could not be cut cleanly.
  bool EvaluateRecords(C3DPrimitive& b, TOperation operation, std::vector<TIntersectPoint3D>& onA,
                       std::vector<TIntersectPoint3D>& onB);

  // The faces' boxes seen from above, for the vertical rays; made on first use.
  const CBoxGrid& PlanIndex();
  // A face's box in the plan index from its world box; faces without points get one nowhere near
  // any point (never met by a ray).
  static TIndexBox PlanBoxOf(const T3DCoordDef& min, const T3DCoordDef& max) {
    return TIndexBox{min.x, min.y, max.x, max.y};
  }
  static inline const TIndexBox kNoPlanBox{-DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
  // A face's box in the pair index when it has no points: far from every other box.
  static constexpr TIndexBox3D kNoFaceBox{{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  static bool IsNoFaceBox(const TIndexBox3D& box) {
    for (int k = 0; k < 3; ++k)
      if (box.Min[k] != -FLT_MAX || box.Max[k] != -FLT_MAX) return false;
    return true;
  }
  // Drops the volume, the centre and the face index (after the faces moved).
  void DropCaches();
  // The faces whose projection box may hold (x, y), ascending (all faces with plain scans).
  void FacesUnder(double x, double y, std::vector<int>& ids);
  // Runs the sampling grid; visit(x, y, z) for every grid point inside. False for no faces.
  bool Sweep(const std::function<void(double, double, double)>& visit);

  // Whether the vertical ray down from p may meet face id by its box (its plan box, grown by the
  // faces' own margin, holds p, and the face reaches below p): the faces' ray test answers no
  // without reading the face where this does. Only while the plan index is current.
  bool RayMayMeet(int id, const T3DCoordDef& p) const;

  std::vector<TIndexBox> planBoxes_;
  std::vector<float> planLowZ_;  // each face's lowest z beside its plan box (FLT_MAX: no points)
  std::unique_ptr<CBoxGrid> planIndex_;
  // Within an operation, the boxes of the faces as the face passes hold them (the other solid's as
  // its pair index does), taken by the next plan index instead of reading every face again;
  // null otherwise.
  const std::vector<TIndexBox3D>* givenBoxes_ = nullptr;
  std::vector<int> faceScratch_;  // the inside test's list of faces under its point
  // The other solid's faces in space for the face passes of one operation, kept while the other
  // solid does not move.
  // Their boxes where they are now; pairGridBoxes_ those the index was made on when the other
  // solid moved (translations only, pairShift_ in all) since, else empty.
  std::vector<TIndexBox3D> pairBoxes_;
  const C3DPrimitive* pairBoxesOf_ = nullptr;  // the solid whose faces pairBoxes_ hold now, if known
  std::vector<TIndexBox3D> pairGridBoxes_;
  double pairShift_[3] = {0.0, 0.0, 0.0};
  std::unique_ptr<CBoxGrid3D> pairIndex_;
  CBoxOccupancy3D pairOccupancy_;  // of the boxes the index was made on
  // Within an operation, this solid's faces' boxes (as ListFaceBoxes) taken at its first face
  // pass; A does not move within an operation.
  std::vector<TIndexBox3D> ownBoxes_;
  const C3DPrimitive* pairIndexOf_ = nullptr;
  bool keepPairIndex_ = false;  // within an operation, which forgets the index when it moves B
  // Within an operation, the face pairs in one plane are noted (face of this solid, face of the
  // other) instead of failing the pass; the pieces where such faces overlap are then kept once
  // or not at all by the faces' facing.
  bool noteCoplanar_ = false;
  std::vector<std::pair<CPolygon*, CPolygon*>> coplanarPairs_;
  std::int32_t planIndexCount_ = -1;
};

// Intersects every pair of faces of the two solids whose boxes overlap, pair by pair with
// CPolygon::Intersect3D (not forced), and keeps each face's points under the face's index.
// Segment ids run on from out.SegmentCounter; a pair's source id is its index among the pairs.
void IntersectSolidFaces(C3DPrimitive& first, C3DPrimitive& second, TSolidFaceIntersections& out);
