// The intersection record of the geometry kernel and the intersection of two line segments in
// double and single precision.
//
// Every intersection routine appends its points to a caller's growable list, so no routine can
// write past what a caller holds. The state that the routines share (the overlap, tolerant and
// strict-circle flags) is kept per thread: an intersection running on a worker never sees the
// flags of one running on the main thread.
#pragma once

#include <vector>

class CDrawingPrim;

// One intersection point of two primitives.
struct TIntersectPoint2DStruct {
  double X = 0.0;
  double Y = 0.0;
  // Position along each primitive: a spline's Bezier parameter; the splitter stores there the
  // distance along a straight or the angle on a circle or arc.
  double Position1 = 0.0;
  double Position2 = 0.0;
  CDrawingPrim* Primitive1 = nullptr;  // not owned
  CDrawingPrim* Primitive2 = nullptr;  // not owned
  bool AtEnd1 = false;  // the point lies on an end point of Primitive1
  bool AtEnd2 = false;  // the point lies on an end point of Primitive2
};

using TIntersectionList = std::vector<TIntersectPoint2DStruct>;

// Appends one intersection point to the list.
void AddIntersection(TIntersectionList& results, double x, double y, CDrawingPrim* prim1,
                     CDrawingPrim* prim2, bool atEnd1, bool atEnd2, double position1 = 0.0,
                     double position2 = 0.0);

// Two points coincide when each coordinate differs by at most this.
inline constexpr double kCoincideTolerance = 0.0001;
// Bounding boxes closer than this still count as touching.
inline constexpr double kBoxMargin = 0.001;

inline bool PointsCoincide(double x1, double y1, double x2, double y2) {
  const double dx = x1 - x2, dy = y1 - y2;
  return dx <= kCoincideTolerance && dx >= -kCoincideTolerance && dy <= kCoincideTolerance &&
         dy >= -kCoincideTolerance;
}
inline bool PointsCoincide(const TIntersectPoint2DStruct& a, const TIntersectPoint2DStruct& b) {
  return PointsCoincide(a.X, a.Y, b.X, b.Y);
}

// Set when the last segment, circle or spline routine on this thread found two primitives that
// run along each other over a stretch (collinear overlapping segments, equal concentric
// circles); cleared by those routines when they start.
// The flags are constinit so that other files reach them directly: without it g++ goes through
// a per-variable TLS wrapper, whose weak init-function test UBSan then mistakes for a null load.
extern thread_local constinit bool IntersectionOverlapFlag;
// While set, the range tests of SegmentsIntersection and of the straight/arc case accept
// points up to 0.0001 beyond the ends instead of 1e-9.
extern thread_local constinit bool TolerantIntersectionFlag;
// While set, the range test of the straight/full-circle case is 1e-9 instead of 0.0001.
extern thread_local constinit bool StrictCircleRangeFlag;

// Sets one of the thread's bracket flags for the lifetime of the object and restores the value
// it found.
class ScopedIntersectionFlag {
public:
  ScopedIntersectionFlag(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~ScopedIntersectionFlag() { flag_ = saved_; }
  ScopedIntersectionFlag(const ScopedIntersectionFlag&) = delete;
  ScopedIntersectionFlag& operator=(const ScopedIntersectionFlag&) = delete;

private:
  bool& flag_;
  bool saved_;
};

// Whether two boxes (min x, min y, max x, max y) touch or lie within 0.001 of each other.
bool BoxesTouch(double minXa, double minYa, double maxXa, double maxYa, double minXb,
                double minYb, double maxXb, double maxYb);

// Segments are x1, y1, x2, y2 (start, end).
// True when the two segments meet in one point, written to x, y (0, 0 for parallel segments;
// a crossing of the lines outside a segment is written too). Collinear segments meet only when
// they touch end to end; when they share a stretch IntersectionOverlapFlag is set.
bool SegmentsIntersection(const double a[4], const double b[4], double& x, double& y);

// Single-precision twin: a coarser parallel test (0.0001), range tests on the dominant axis of
// each segment, outputs at the largest float when no crossing of the lines exists.
bool SegmentsIntersectionF(const float a[4], const float b[4], float& x, float& y);

// Single-precision variant with side tests by determinants. flags[0]: the point is an end of
// A; flags[1]: an end of B; flags[2]: the segments are parallel; flags[3]: collinear.
bool SegmentsIntersectionDet(bool flags[4], const float a[4], const float b[4], float& x,
                             float& y);

// Determinant of a 3x3 matrix stored row by row.
double Determinant3x3(const double m[9]);
