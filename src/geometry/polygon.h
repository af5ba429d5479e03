// The planar polygon: the one polygon type of the program.
//
// A closed outline of single-precision (x, y) points in its own plane, with an optional list of
// holes, a triangulation of 16-bit index triples and a placement matrix that puts the plane
// into 3D space. Drawing items keep their outlines in it; solids keep their faces in it.
//
// The cached properties (perimeter, area, centroid, orientation, bounds) are not refreshed
// when the points change: whoever changes points calls UpdateProperties (and, for faces,
// RefreshBounds) before the values are read again. Only GetCentroid computes on demand.
//
// A polygon is used by one thread at a time; it holds no shared state. Its prepared form for
// many inside tests (GetPrepared) is the exception: threads that only read the polygon may ask
// for it at the same time.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"
#include "geometry/transform_matrix.h"

class TStream;
class CDrawingPrim;   // the drawing item a polygon was made from (not owned)
class C3DPrimitive;   // the solid a face was last split against (not owned)
struct TPolygonCrossing;
class CPreparedPolygon;
class CVertexClassifier;
struct TIntersectPoint3D;
struct TIntersectPoint3DStruct;

// One triangle of the triangulation: three indices into the point array (6 bytes).
struct TPolygonTriangle {
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  std::uint16_t c = 0;
};
static_assert(sizeof(TPolygonTriangle) == 6);

// Points this near each other (on each axis) are one, as RemoveRedundantPoints takes them.
inline constexpr double kRedundantPointTolerance = 0.0001;

// Marker of a perimeter or area not computed yet.
inline constexpr double kPolygonPropertyUnset = -0.1;

// The most segments one curve of an outline is cut into, whatever its size and step. A circle of
// 15 m radius at the usual 1 mm step still gets its full count; a hostile file asking for a
// circle of 1e7 mm gets no more.
inline constexpr int kMaxCurveSegments = 100000;
// A segment count from a real quotient, truncated: below least (NaN included) gives least, above
// most gives most.
int ClampSegmentCount(double count, int least, int most = kMaxCurveSegments);
// The most points an outline built from drawing items has: the curves of a bigger one are cut
// more coarsely.
inline constexpr int kMaxOutlinePoints = 200000;

class CPolygon;

// A polygon's holes: owned polygons in a list, made when the first hole comes (most polygons,
// the faces of solids among them, never have one).
class CPolygonHoles {
public:
  CPolygonHoles() = default;
  CPolygonHoles(const CPolygonHoles&) = delete;
  CPolygonHoles& operator=(const CPolygonHoles&) = delete;
  ~CPolygonHoles();

  std::int32_t GetCount() const { return list_ ? list_->GetCount() : 0; }
  // The list takes the hole over.
  void Add(CPolygon* hole) { List().Add(hole); }
  void Insert(std::int32_t index, CPolygon* hole) { List().Insert(index, hole); }
  // Takes the hole out without deleting it.
  void Delete(std::int32_t index) { List().Delete(index); }
  // Deletes every hole.
  void FreeAll();
  CPolygon* operator[](std::int32_t index) const { return View()[index]; }
  CPolygon* GetItem(std::int32_t index) const { return View().GetItem(index); }
  CPolygon* First() const { return View().First(); }
  CPolygon* Last() const { return View().Last(); }
  CPolygon** begin() const { return list_ ? list_->begin() : nullptr; }
  CPolygon** end() const { return list_ ? list_->end() : nullptr; }

private:
  TListT<CPolygon>& List();
  const TListT<CPolygon>& View() const;

  std::unique_ptr<TListT<CPolygon>> list_;
};

// The working state of a polygon being drawn (polygons drawn as strokes or with blending).
struct TPolygonDrawingState {
  double StrokeHalfWidth = 0.0;
  double StrokePoints[7][2] = {};
  std::int32_t StrokeCount = 0;
  bool StrokeThin = false;
  bool StrokeRoundEnds = false;
  bool StrokeClosed = false;
  double StrokePixelSize = 0.0;
  bool BlendWasOff = false;
  bool BlendUntouched = false;
  std::int32_t SavedBlendDst = 0;
  std::int32_t SavedBlendSrc = 0;
};

class CPolygon {
public:
  CPolygon() = default;
  explicit CPolygon(double step) : Step(step) {}
  // A copy of the source's geometry (CopyFrom without reversing) and of its holes.
  CPolygon(const CPolygon& source);
  CPolygon& operator=(const CPolygon&) = delete;
  virtual ~CPolygon();

  // --- Point editing ---
  // Sizes the point array of a polygon that has no points yet (contents zero); false, and
  // nothing changes, when it already has points or n is negative.
  bool AllocatePoints(std::int32_t n);
  // Resizes the point array, keeping the first min(old, n) points (new points are zero).
  // A negative n counts as 0.
  void SetPointCount(std::int32_t n);
  // Inserts (x, y) before point i unless it repeats point i or the point before it (point n-1
  // for i = 0) within 0.0001 in both coordinates. i = PointCount appends (the point before is
  // then the last one). An index outside 0..PointCount is a broken rule of use.
  void InsertPoint(float x, float y, std::int32_t i);
  // Removes repeated points and middle points of straight runs (tolerance 0.0001). Point 0
  // stays. The caches are not updated. A wider nearPoints also takes out points that near the
  // point kept before them, and the last points that near point 0, so that at least three stay:
  // where a cut meets an edge the two outlines' corners may land a few ten-thousandths apart,
  // which a face's triangulation would fan overlapping triangles from.
  void RemoveRedundantPoints(double nearPoints = kRedundantPointTolerance);
  // Index of the point nearest to (x, y); a point equal within 0.0001 is returned at once;
  // ties keep the lower index. -1 when the polygon has no points.
  std::int32_t FindNearestPoint(float x, float y) const;

  // --- Properties and bounds ---
  // Recomputes Perimeter, Area (absolute), Centroid, Clockwise and Concave from the points.
  void UpdateProperties();
  // The centroid; computes the properties first when it was never computed.
  // (FLT_MAX, FLT_MAX) for an area of 0.0001 or less.
  T2DCoordDef GetCentroid();
  // The 2D box: the cached one when BoundsCached, else over all points. A polygon without
  // points leaves both outputs untouched.
  void GetBounds(T2DCoordDef& min, T2DCoordDef& max) const;
  // Whether the two polygons' 2D boxes meet (touching counts): polygons whose boxes lie apart
  // neither cross nor hold each other.
  bool BoxMeets(const CPolygon& other) const;
  T2DCoordDef GetBoundsCentre() const;
  // Caches Bounds2D and Bounds3D, unless a projection exists or is due.
  void CacheBounds();
  // Recomputes the cached bounds after the points or the placement changed; the projection seen
  // from above is let go and made again when first asked (GetProjection): a solid of many faces
  // keeps only the projections its inside tests use.
  void RefreshBounds();
  // The face seen from above: the x and y of the placed points, with its own properties. Made
  // from the points when first asked while the bounds are cached, and kept with them.
  CPolygon& GetProjection();

  // --- Placement (the parts that the bounds cache needs) ---
  // Point i placed: (x, y, 0) x Placement.
  T3DCoordDef GetPoint3D(std::int32_t i) const;
  T3DCoordDef PlacePoint(double x, double y, double z) const;
  T3DCoordDef PlacePoint2D(const T2DCoordDef& p) const;
  // The world box of the placed points (the cached one when BoundsCached); refills the
  // projection when there is one. A polygon without points writes nothing.
  void Get3DBounds(T3DCoordDef& min, T3DCoordDef& max);
  // The rest of the placement (polygon_placement.cpp).
  // The centre of the 2D box, at z = 0, placed.
  T3DCoordDef GetBoundsCentre3D() const;
  // Normal = the unit vector of the placed local z axis (Reversed is not looked at: the
  // drawing turns the normal of a reversed face).
  void UpdateNormal();
  // VertexHasNormal: one zero byte per point (allocated when absent).
  void ResetVertexNormalFlags();
  // VertexNormals: three zero floats per point (allocated when absent).
  void ResetVertexNormals();
  // Re-expresses the points in a new placement whose plane the face is taken to lie in; the
  // face turns over (Reversed toggles) when the sign of element 10 changes. The properties
  // and, when cached, the bounds are brought up to date.
  void Rebase(const TTransformMatrix& placement);
  // Whether the vertical half-line from p downwards (towards -z) meets the face (tolerance
  // 0.0001). A face wholly below p answers without its height (hitZ FLT_MAX) unless
  // computeHeight is set; with it, hitZ (and LastHitZ) is the height of the face's plane under
  // p and onPlane whether p lies in it. inclusive counts a face that touches p from below.
  // onBoundary: p lies on the outline seen from above. A vertical face is never met. The
  // cached bounds and projection are used as they are; a face with cached bounds but no
  // projection gets its projection here.
  bool IntersectRay(const T3DCoordDef& p, bool& onPlane, bool& onBoundary, float& hitZ, bool inclusive,
                    bool computeHeight);

  // --- Vertex offsetting (polygon_offsets.cpp) ---
  // Each vertex moves along the bisector of its corner, computed from the unmoved outline:
  // a positive d into the polygon, a negative one out of it; |d| <= 0.0001 changes nothing.
  // Clockwise and Concave must be current; the other caches are left as they were (the caller
  // calls UpdateProperties). The edges are not rebuilt, so an offset the outline cannot take
  // (an edge shrinking past nothing) is not noticed.
  // Every vertex moves by d.
  void ShiftVerticesAlongBisectors(float d);
  // Every vertex moves by the mitre length, so that each edge ends up at distance d from its
  // former line.
  void OffsetVertices(float d);
  // As OffsetVertices; on a concave outline a moved vertex not strictly inside the unmoved
  // outline is dropped.
  void OffsetVerticesInside(float d);
  // The position OffsetVertices would give vertex i; the polygon does not change.
  T2DCoordDef GetOffsetVertex(std::int32_t i, float d) const;

  // --- Two-polygon operations (polygon_operations.cpp) ---
  // Both polygons are in the same plane coordinates; results are new objects the caller owns,
  // with Concave set and this polygon's Reversed. relation: the relation of the two
  // (GetRelation's codes) when known; 0 or 3 have it computed.
  // The union of two crossing outlines: one polygon with this one's Clockwise, its gaps bridged
  // in against its winding. Null when this polygon has no points or the two do not cross (apart
  // or nested); a copy of the other when this one has no area, a copy of this one when the
  // other has none.
  std::unique_ptr<CPolygon> Union(CPolygon& other, std::int8_t relation = 0);
  // The union of two plain outlines (no bridges) as the loops the overlay traces, nothing
  // bridged: counter-clockwise the areas, clockwise the gaps they close round. Empty when the
  // outlines do not meet.
  std::vector<std::vector<T2DCoordDef>> UnionLoops(CPolygon& other);
  // This polygon minus the other: the pieces left, each with this one's Clockwise. The other
  // lying inside (relation 2): one polygon, the other bridged in as a hole. Null when this one
  // has no points or no area, when the two lie apart, this one inside the other, or the other
  // has no points, when the crossings (counted by GetRelation without repeats) are odd and not
  // three, and when nothing is left. A copy of this one when the other has no area.
  std::unique_ptr<TListT<CPolygon>> Subtract(CPolygon& other, std::int8_t relation = 0);
  // Splices the holes into the outline through zero-width bridges found by rays towards +x
  // from each hole's rightmost point (to the outline or to a later hole, whichever is nearer),
  // so that the outline is one point loop; Holes ends empty and Concave is set. A hole that no
  // ray reaches is dropped; the result is the number of such holes.
  std::int32_t MergeHoles();
  // The same through bridges from point to point: no point is added where a ray meets an edge
  // and none is dropped where a bridge runs on along one, so the outline keeps exactly the points
  // of the outline and its holes (those of the walls built on them). Each bridge crosses and
  // touches no edge and no other bridge, and keeps clear of the other points where it can. The
  // holes lie inside the outline, apart from each other. Holes ends empty and Concave is set; the
  // result is the number of holes no bridge reached (left out).
  std::int32_t MergeHolesAtVertices();
  // Splices the source into this outline at point index: this polygon's points 0..index, the
  // source's points from start round to start again, then this polygon's points index..n-1.
  // With opposite set the source runs against this outline's winding (a hole), else with it.
  // Collinear points at the two junctions are removed.
  void InsertThroughBridge(const CPolygon& source, std::int32_t index, std::int32_t start, bool opposite);
  // Every point p becomes (p - centre) * factor + centre; nothing is recomputed.
  void Scale(float factor, float centreX, float centreY);

  // --- Faces meeting in 3D (polygon_intersect3d.cpp) ---
  // Where this face (A) and the other (B) meet: the stretches of the line along which their
  // planes cross that lie inside both outlines, one point per stretch end on each face (outA on
  // this one, outB on the other; both are cleared first and grow as needed), paired into
  // segments with ids from the two counters. inverseOfPlacement is the inverse of this face's
  // Placement. Faces in one plane set coplanar; a face wholly on one side of the other's plane
  // sets oneSided (with force the points are still computed, and the one-sided face's own points
  // are dropped).
  void Intersect3D(CPolygon& other, std::vector<TIntersectPoint3D>& outA, std::vector<TIntersectPoint3D>& outB,
                   const TTransformMatrix& inverseOfPlacement, std::int32_t& segmentsA, std::int32_t& segmentsB,
                   std::int32_t sourceId, bool& coplanar, bool& oneSided, bool force);
  // Where the cutting quadrilateral q0..q3 (world points; q0-q2 and q1-q3 are the sides that
  // may cross this face's plane) meets this face: out is cleared and filled with the points,
  // paired into segments; their count is returned.
  std::int32_t IntersectWithQuad(const T3DCoordDef q[4], std::vector<TIntersectPoint3D>& out,
                                 std::int32_t& segmentCounter, std::int32_t sourceId);
  // Whether the world boxes of the two faces overlap (0.0001 margin).
  bool Bounds3DOverlap(CPolygon& other);
  // Whether the 2D box of edge k overlaps the other face's world box mapped by the matrix.
  bool EdgeOverlapsBounds3D(CPolygon& other, std::int32_t k, const TTransformMatrix& m);

  // --- Side walls (polygon_side_walls.cpp) ---
  // The walls of this outline extruded along its normal, from chains of intersection points that
  // lie on them (a point's SourceId: the 1-based number of the edge whose wall it lies on;
  // SegmentId links the two ends of one segment). inverseOfPlacement maps world points into this
  // polygon's frame, where z is the height over its plane. Every closed loop traced on one wall
  // becomes a polygon placed in that wall's plane (Reversed when the loop lies above the plane on
  // average), the chains wholly on that wall and inside it its holes (merged into its outline).
  // With addOutline the outline itself, at height 0, joins the chains. The chains are consumed:
  // those on one wall are freed, the others lose every point walked; u of their points holds the
  // heights afterwards. Loops that cannot return to their start give nothing; no chains give no
  // walls.
  std::unique_ptr<TListT<CPolygon>> BuildSideWalls(const TTransformMatrix& inverseOfPlacement,
                                                   TListT<TIntersectPoint3DStruct>& chains, bool addOutline);

  // --- Face splitting (polygon_split.cpp) ---
  // The pieces of this face that are kept after cutting it along the intersection records that
  // lie on it (consumed: the vector ends with the records the walk did not use). A vertex is
  // kept by the solid classifier when (inside the solid, surface counting) XOR keepOutside XOR
  // invert; by the polygon classifier b (with m mapping this face's plane into b's, after this
  // face's Placement) when it is not inside b. Null when no piece is left. droppedLoops, when
  // given, counts the loops that could not be closed: each leaves a hole in the solid.
  std::unique_ptr<TListT<CPolygon>> SplitByIntersection(CPolygon* b, C3DPrimitive* solid, bool invert,
                                                        const TTransformMatrix& m,
                                                        std::vector<TIntersectPoint3D>& records, bool keepOutside,
                                                        std::int32_t* droppedLoops = nullptr);
  // The same with the vertices kept by a rule of the caller's (the vertex's index in).
  std::unique_ptr<TListT<CPolygon>> SplitByIntersection(const std::function<bool(std::int32_t)>& retained,
                                                        std::vector<TIntersectPoint3D>& records,
                                                        std::int32_t* droppedLoops = nullptr);
  // Every piece the records cut this face into, on both sides of each cut (the records are
  // consumed): the faces of the arrangement of the outline and the records' segments (each cut
  // where another's end lies on it), traced
  // round their nodes (points within 0.0001 are one), each running the way the outline runs, with
  // the loops of segments that touch nothing else cut out of the piece around them as holes. A
  // segment that ends inside a piece without closing leaves it whole. Null when the records cut
  // nothing off.
  std::unique_ptr<TListT<CPolygon>> SplitIntoPieces(std::vector<TIntersectPoint3D>& records) const;

  // --- Copy, holes, stream ---
  // Makes this polygon a copy of the source's geometry: points, properties, placement,
  // orientation, cached bounds (not the projection), triangulation (turned when reverse is
  // set), normal, face tag and step. Holes, approximation settings, validity, source item,
  // outline breaks, vertex normals and drawing state are not copied.
  void CopyFrom(const CPolygon& source, bool reverse);
  // Appends a copy of the hole to Holes; the argument stays the caller's.
  void AddHole(const CPolygon& hole);
  // Resets the polygon and reads one record: int32 N, N x (float32 x, float32 y), byte
  // Reversed, 16 x float64 Placement. The record is checked against what the stream holds
  // (count, reversed byte, finite numbers) before anything changes; a bad record throws
  // EReadError and leaves the polygon as it was. No properties are computed.
  void LoadFromStream(TStream& stream);

  // --- Faces for drawing (polygon_faces.cpp) ---
  // Cuts the outline into triangles by ear clipping (holes are not looked at: they are merged
  // into the outline first). The properties must be current. Stored triangles run
  // counter-clockwise when Reversed is false, clockwise when it is set. 0 on success; 8 when
  // no ear is left to clip (the triangles clipped so far stay) or the outline has more points
  // than 16-bit indices can name.
  std::int8_t Triangulate();
  // Turns every sliver of the triangulation (no wider across its longest side than a
  // ten-thousandth) and its neighbour across that side into two triangles with width, where they
  // make a convex corner-to-corner pair (Triangulate does it last).
  void FlipFlatTriangles();
  // The vertices after which a wireframe of the outline breaks off, so that the zero-width
  // bridges to merged holes are not drawn (OutlineBreaks, sorted, without repeats).
  void BuildOutlineBreaks();

  // --- Relations (polygon_relations.cpp) ---
  // Whether (x, y) lies inside the outline (ray towards +x, tolerance 0.0001). A point found
  // on the outline answers boundaryInside; touch is set when the point lies on a horizontal
  // edge next to the ray. One pass over the edges, nothing allocated.
  bool ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const;
  // The outline made ready for many inside tests (CPreparedPolygon, polygon_relations.h), with
  // the answers of ContainsPoint: made on first use, in linear time, and kept with the polygon
  // until its points change. The point editing operations, UpdateProperties, RefreshBounds,
  // CopyFrom and LoadFromStream let it go; whoever writes Points directly calls one of them, or
  // DropPrepared, before the next test (a replaced or resized point array is noticed anyway).
  const CPreparedPolygon& GetPrepared() const;
  // Whether a prepared form is kept at the moment.
  bool HasPrepared() const { return prepared_.load(std::memory_order_acquire) != nullptr; }
  void DropPrepared();
  // How the other outline lies to this one: 0 crossing, 1 apart, 2 the other inside this,
  // 3 the other has no points, 4 this inside the other (its box within the other's and its points
  // inside the other).
  // With crossings given, every crossing is collected there (the vector is cleared first);
  // without it the search stops at the first crossing.
  std::int8_t GetRelation(const CPolygon& other, std::vector<TPolygonCrossing>* crossings,
                          bool openOther, bool deduplicate) const;
  // 3 for an empty list, 2 when every polygon lies inside this one, 1 when none crosses and
  // none lies inside, 0 otherwise.
  std::int8_t GetRelationToList(const TListT<CPolygon>& list) const;
  // Two edges that are not neighbours meet.
  bool IsSelfIntersecting() const;
  // False only when the outline has points farther than 0.001 on both sides of the infinite
  // line through (x0, y0)-(x1, y1).
  bool LiesOnOneSideOfLine(float x0, float y0, float x1, float y1) const;

  // The fields are ordered by use: what every face of a solid reads (its points, its flags,
  // its boxes, its placement) comes first and shares the first cache lines; what only some
  // polygons use follows, and the drawing's working state lives apart until a stroke is drawn.
  // A solid of many faces is mostly these objects.

  // ----- Outline -----
  // The outline in order; the closing edge runs from the last point to point 0. Holds exactly
  // PointCount points (SetPointCount keeps the two in step).
  std::vector<T2DCoordDef> Points;
  std::int32_t PointCount = 0;
  std::int32_t TriangleCount = 0;

  // ----- Flags -----
  bool BoundsCached = false;
  // RefreshBounds ran: the projection is made when first asked.
  bool ProjectionDue = false;
  bool Reversed = false;
  bool DrawReversed = false;
  bool Valid = true;
  bool Clockwise = false;  // the signed area (y up) is negative
  bool Concave = false;    // the outline turns both ways
  bool LimitSegments = true;  // a full circle at most 96 segments, a spline at most 48

  // ----- Bounds and facing -----
  T2DCoordDef Bounds2D[2] = {};  // min, max
  T3DCoordDef Bounds3D[2] = {};  // min, max
  float Normal[3] = {};
  std::int32_t FaceId = -1;

  // ----- Cached properties -----
  double Perimeter = kPolygonPropertyUnset;
  double Area = kPolygonPropertyUnset;  // absolute
  T2DCoordDef Centroid{FLT_MAX, FLT_MAX};

  // ----- Placement -----
  TTransformMatrix Placement;

  // ----- Triangulation and vertex normals -----
  // Room for PointCount - 2 triangles; the first TriangleCount are valid.
  std::vector<TPolygonTriangle> Triangles;
  std::vector<std::uint8_t> VertexHasNormal;  // one byte per point, or empty
  std::vector<float> VertexNormals;           // three floats per point, or empty
  // The face seen from above: the x and y of the placed points, with its own properties; null
  // until first asked (GetProjection).
  std::unique_ptr<CPolygon> Projection;

  // ----- Holes and origin -----
  // Hole outlines, owned by the polygon.
  CPolygonHoles Holes;
  double Step = 1.0;
  C3DPrimitive* SplitSolid = nullptr;
  CDrawingPrim* SourceItem = nullptr;
  float LastHitZ = 0.0f;

  // ----- Approximation settings (read by the builders from drawing items) -----
  std::int32_t SegmentTarget = 0;
  std::int32_t MinSegments = 0;

  // ----- Wireframe -----
  std::int32_t OutlineBreakCount = 0;
  // Sorted vertex indices after which the wireframe outline is interrupted.
  std::vector<std::int32_t> OutlineBreaks;

  // ----- Drawing -----
  std::uint32_t Colour = 0;
  float Alpha = 1.0f;
  // The working state of a stroke or a blend being drawn, made when first asked.
  TPolygonDrawingState& DrawingState();

  // ----- Working state of the relation walk (two-polygon operations) -----
  std::uint8_t OperationCode = 0;
  bool CameBack = false;
  bool InteriorLoops = false;

private:
  // Positive when the point count and the array agree; the check of every routine that walks
  // the points.
  std::int32_t CheckedCount() const;
  // The split's walk with the vertices kept by the classifier (polygon_split.cpp).
  std::unique_ptr<TListT<CPolygon>> Split(const CVertexClassifier& classifier, std::vector<TIntersectPoint3D>& records,
                                          std::int32_t* droppedLoops);
  // The union of this polygon, whose outline runs through bridges to its holes (given as the
  // loops the bridges part: the largest the outline, the others the holes), with the other:
  // the outlines united, what the other leaves of each hole cut out again.
  std::unique_ptr<CPolygon> UnionKeepingHoles(CPolygon& other, const std::vector<std::vector<T2DCoordDef>>& loops);

  std::unique_ptr<TPolygonDrawingState> drawingState_;
  // The prepared form (owned), made by the first GetPrepared.
  mutable std::atomic<CPreparedPolygon*> prepared_{nullptr};
};

// The angle (radians) between the stored normals of two faces.
double AngleBetweenPolygonNormals(const CPolygon& a, const CPolygon& b);

// The common 2D box of a list of polygons; an empty list gives min = max = (FLT_MAX, FLT_MAX).
void GetPolygonListBounds(const TListT<CPolygon>& list, T2DCoordDef& min, T2DCoordDef& max);

// A point well inside the polygon's outline (holes merged into it count as outside): the centre
// of the largest triangle of its triangulation. False for an outline without area.
bool PointWellInside(const CPolygon& polygon, T2DCoordDef& inner);

// The shoelace area of a closed loop of points, in double: positive when counter-clockwise.
double SignedLoopArea(const std::vector<T2DCoordDef>& points);

// The loops of an outline whose holes, or parts meeting in a point, are joined to it through
// zero-width bridges (it passes twice through a bridge's ends): each loop once, without the
// bridges; the outline alone when it passes no point twice.
std::vector<std::vector<T2DCoordDef>> LoopsAtBridges(const std::vector<T2DCoordDef>& outline);
