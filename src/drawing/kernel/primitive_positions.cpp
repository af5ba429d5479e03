/*
 * Decides how two drawing lines, or a line and a closed region, lie to each other: equal,
 * overlapping, touching, inside, crossing or apart. The pair tests pick a routine by the exact
 * classes of both operands, so a pair without a branch answers false; the routines then compare
 * ends, centres and radii within tolerances or count intersection records. Equality is the first
 * step of the overlap test, which in turn serves the lies-on test and the position to a region.
 * The region routines work on the item's outline polygon under ItemOutlineLock, and FictPolygon
 * may be read only after GetPolygon has refreshed it.
 */
#include "drawing/kernel/primitive_positions.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/kernel/intersections.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/circle_intersect.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/transform_matrix.h"

namespace {

constexpr double kPointTolerance = 0.0001;
constexpr float kPointToleranceF = 0.0001f;
// For radii and for the ends of equal straights, where the point tolerance would be too coarse.
constexpr double kExactTolerance = 1e-9;

// Compares the dynamic type, so an object of a class derived from T does not count. The null test
// must come first, because typeid throws on a dereferenced null pointer.
template <typename T>
bool IsExactly(CDrawingPrim* p) {
  return p != nullptr && typeid(*p) == typeid(T);
}

template <typename A, typename B>
bool IsPair(CDrawingPrim* p, CDrawingPrim* q) {
  return IsExactly<A>(p) && IsExactly<B>(q);
}

bool Near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }
// Each axis is compared by itself, so the tolerance is a square: points 0.00009 apart in both x
// and y are the same, though their distance is about 0.000127.
bool SamePoint(const T2DPoint& a, const T2DPoint& b, double tol = kPointTolerance) {
  return Near(a.x, b.x, tol) && Near(a.y, b.y, tol);
}
bool Differs(const T2DPoint& a, const T2DPoint& b) { return !SamePoint(a, b); }

T2DPoint EndOf(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }

T2DPoint ControlPoint(CSpline* s, int i) { return {s->GetControlCoord(i, 0), s->GetControlCoord(i, 1)}; }

// Centres may differ by 0.0001 per axis but radii only by 1e-9, so two concentric circles whose
// radii differ by 0.00005 are not the same circle.
bool SameCircle(CCircular* a, CCircular* b) {
  return Near(a->PositionX, b->PositionX, kPointTolerance) &&
         Near(a->PositionY, b->PositionY, kPointTolerance) && Near(a->Radius, b->Radius, kExactTolerance);
}

bool CentresDiffer(CCircular* a, CCircular* b) {
  return !(Near(a->PositionX, b->PositionX, kPointTolerance) && Near(a->PositionY, b->PositionY, kPointTolerance));
}

bool PointInArcRange(CArc* arc, const T2DPoint& p) {
  return IsPointInArcRange(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle, arc->DeltaAngle, p.x, p.y);
}

bool ArcsEqual(CArc* p, CArc* q) {
  if (!SameCircle(p, q)) return false;
  const T2DPoint p0 = EndOf(p, 0), p1 = EndOf(p, 1), q0 = EndOf(q, 0), q1 = EndOf(q, 1);
  // Both pairings are tried because the same arc may run in either direction.
  if (!((SamePoint(p0, q0) && SamePoint(p1, q1)) || (SamePoint(p0, q1) && SamePoint(p1, q0)))) return false;
  // Equal ends still leave two complementary arcs. The middle of each must lie on the other:
  // the direction of angle 0 alone cannot tell them apart when both arcs end at angle 0.
  const double pm = p->StartAngle + p->DeltaAngle / 2.0;
  const double qm = q->StartAngle + q->DeltaAngle / 2.0;
  // Take two half circles, one starting at angle 0 and one at pi, each sweeping pi: their ends
  // match crosswise, but their middles lie at 90 and 270 degrees, so neither is on the other arc.
  if (!IsAngleOfPointInArc(q->PositionX, q->PositionY, q->Radius, q->StartAngle, q->DeltaAngle,
                           p->PositionX + p->Radius * std::cos(pm), p->PositionY + p->Radius * std::sin(pm)))
    return false;
  return IsAngleOfPointInArc(p->PositionX, p->PositionY, p->Radius, p->StartAngle, p->DeltaAngle,
                             q->PositionX + q->Radius * std::cos(qm), q->PositionY + q->Radius * std::sin(qm));
}

bool CirclesEqual(CCircular* a, CCircular* b) { return SameCircle(a, b); }

// Steps (a) to (e) of the overlap of two segments A0A1 and B0B1 known to lie on one line.
bool SegmentsOverlap(const T2DPoint& a0, const T2DPoint& a1, const T2DPoint& b0, const T2DPoint& b1,
                     T2DPoint& point) {
  // Full agreement has to be answered first, since the strict tests below reject shared ends and
  // would find nothing. It also catches straights that agree within 0.0001 but miss the 1e-9 of
  // StraightsEqual.
  if ((SamePoint(a0, b0) && SamePoint(a1, b1)) || (SamePoint(a0, b1) && SamePoint(a1, b0))) {
    point = a0;
    return true;
  }
  // Along a common line, 0 to 10 and 4 to 15 overlap with the point at 4. Segments that only join,
  // 0 to 10 and 10 to 15, pass none of the four tests.
  if (PointStrictlyWithinSegment(b0, a0, a1)) {
    point = b0;
    return true;
  }
  if (PointStrictlyWithinSegment(b1, a0, a1)) {
    point = b1;
    return true;
  }
  if (PointStrictlyWithinSegment(a0, b0, b1)) {
    point = a0;
    return true;
  }
  if (PointStrictlyWithinSegment(a1, b0, b1)) {
    point = a1;
    return true;
  }
  return false;
}

// Overlap of two arcs on one circle, found by looking for an end of either arc strictly within the
// other. The point is written only when the answer is true.
bool ArcsOverlap(CArc* p, CArc* q, T2DPoint& point) {
  if (!SameCircle(p, q)) return false;
  const T2DPoint a0 = EndOf(p, 0), a1 = EndOf(p, 1), b0 = EndOf(q, 0), b1 = EndOf(q, 1);
  // An end that coincides with an end of the other arc does not count, so arcs that merely join do
  // not overlap. Equal arcs fail all four tests for the same reason and depend on
  // PrimitivesOverlap asking for equality first.
  auto test = [&](CArc* arc, const T2DPoint& x, const T2DPoint& e0, const T2DPoint& e1) {
    if (PointInArcRange(arc, x) && Differs(x, e0) && Differs(x, e1)) {
      point = x;
      return true;
    }
    return false;
  };
  return test(p, b0, a0, a1) || test(p, b1, a0, a1) || test(q, a0, b0, b1) || test(q, a1, b0, b1);
}

// The tangent points from p to the circle; none when p lies inside it.
int TangentPointsFromPoint(double cx, double cy, double r, const T2DPoint& p, T2DPoint out[2]) {
  const double dx = p.x - cx, dy = p.y - cy;
  const double d = std::hypot(dx, dy);
  // A point exactly on the circle passes: alpha becomes 0 and both results are the point itself.
  // The test on zero also keeps the division below defined.
  if (d < r || d <= 0.0) return 0;
  const double base = std::atan2(dy, dx);
  // The radius to a tangent point is perpendicular to the tangent, so the angle at the centre has
  // cosine r / d. With r = 3 and p at (5, 0) from the centre, the points are (1.8, 2.4) and (1.8,
  // -2.4).
  const double alpha = std::acos(std::min(1.0, r / d));
  out[0] = {cx + r * std::cos(base + alpha), cy + r * std::sin(base + alpha)};
  out[1] = {cx + r * std::cos(base - alpha), cy + r * std::sin(base - alpha)};
  return 2;
}

// For a start outside the circle, the segment runs along a tangent when one of the tangent points
// seen from that start lies on it. A start inside gives no tangent points and therefore no touch.
bool CircleTouchesStraight(CCircle* circle, CStraight* straight) {
  T2DPoint tangent[2];
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  const int n = TangentPointsFromPoint(circle->PositionX, circle->PositionY, circle->Radius, s, tangent);
  for (int i = 0; i < n; ++i)
    if (PointOnSegment(tangent[i], s, e)) return true;
  return false;
}

bool ArcTouchesStraight(CArc* arc, CStraight* straight) {
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  TIntersectionList onArc, onCircle;
  const int n = IntersectSegmentWithCircular(s.x, s.y, e.x, e.y, arc->PositionX, arc->PositionY, arc->Radius,
                                             false, arc->StartAngle, arc->DeltaAngle, onArc, arc, straight, true);
  // Nothing within the arc's own sweep means no touch, even if the segment meets the rest of the
  // circle.
  if (n <= 0) return false;
  // Touching: the whole circle gives no point where the segment crosses it.
  return IntersectSegmentWithCircular(s.x, s.y, e.x, e.y, arc->PositionX, arc->PositionY, arc->Radius, true,
                                      0.0, 0.0, onCircle, nullptr, nullptr, false) == 0;
}

// The overlap flag of IntersectPrimitives is dropped here. PrimitivePositionToRegion therefore
// rules out overlaps with PrimitivesOverlapTest before it counts.
int CountIntersections(CDrawingPrim* a, CDrawingPrim* b, bool keepEnds, bool tangents, bool clearEndPointers,
                       TIntersectionList& results) {
  bool overlap = false;
  return IntersectPrimitives(a, b, results, keepEnds, overlap, tangents, clearEndPointers);
}

// Distinct points of a list: the spline routines report a tangency as two records a hair
// apart, which is still one contact point.
int CountDistinctPoints(const TIntersectionList& records) {
  int n = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    bool seen = false;
    // The comparison covers earlier duplicates too, so a run of records each close to the one
    // before counts as one point, even when its first and last are further apart.
    for (std::size_t j = 0; j < i && !seen; ++j) seen = PointsCoincide(records[i], records[j]);
    if (!seen) ++n;
  }
  return n;
}

bool CircleTouchesSpline(CCircle* circle, CSpline* spline) {
  TIntersectionList records;
  CountIntersections(circle, spline, true, true, false, records);
  if (CountDistinctPoints(records) != 1) return false;
  CPolygon* polygon = circle->GetPolygon();
  bool touch = false;
  const T2DPoint first = ControlPoint(spline, 0), last = ControlPoint(spline, 3);
  const bool firstInside = polygon->ContainsPoint(static_cast<float>(first.x), static_cast<float>(first.y), touch, false);
  const bool lastInside = polygon->ContainsPoint(static_cast<float>(last.x), static_cast<float>(last.y), touch, false);
  // One contact alone may also be a crossing, as when the spline starts outside and ends inside.
  // Only with both ends on the same side of the outline is it a touch.
  return firstInside == lastInside;
}

}  // namespace

bool PointOnSegment(const T2DPoint& x, const T2DPoint& u, const T2DPoint& v) {
  // The box limits the answer to the segment itself. The tests below only check the infinite line:
  // for a level segment from x = 0 to 10 they would accept a point at x = 12.
  if (x.x < std::min(u.x, v.x) - kPointTolerance || x.x > std::max(u.x, v.x) + kPointTolerance ||
      x.y < std::min(u.y, v.y) - kPointTolerance || x.y > std::max(u.y, v.y) + kPointTolerance)
    return false;
  // Level and upright segments are settled by one coordinate, because the slanted test would
  // divide by a difference near zero. A segment of no size ends here too and accepts only points
  // near u.
  if (std::fabs(u.y - v.y) <= kPointTolerance) return std::fabs(x.y - u.y) <= kPointTolerance;
  if (std::fabs(u.x - v.x) <= kPointTolerance) return std::fabs(x.x - u.x) <= kPointTolerance;
  // Compares how far along the point is in y and in x, as fractions: on (0,0) to (10,5) the point
  // (4,2) gives 0.4 and 0.4, while (4,2.01) gives 0.402 and fails. The tolerance is thus a share
  // of the segment, not a distance.
  if (std::fabs(static_cast<float>(u.x - v.x)) > kPointToleranceF &&
      std::fabs(static_cast<float>(u.y - v.y)) > kPointToleranceF)
    return std::fabs((x.y - u.y) / (v.y - u.y) - (x.x - u.x) / (v.x - u.x)) <= kPointTolerance;
  return false;
}

bool PointStrictlyWithinSegment(const T2DPoint& x, const T2DPoint& u, const T2DPoint& v) {
  return PointOnSegment(x, u, v) && Differs(x, u) && Differs(x, v);
}

// Moves P and Q into a frame where AB lies along the x axis and compares the signs of their y. A
// nearly level AB is not turned even when it runs leftwards, as only the agreement of the signs
// matters.
bool PointsOnSameSide(float ax, float ay, float bx, float by, float px, float py, float qx, float qy) {
  TTransformMatrix m;
  // With row vectors the operation added last acts first: move A to the origin, then turn AB
  // onto the x axis.
  if (std::fabs(ay - by) > kPointToleranceF)
    TTransformMatrix::Rotate(m, -VectorAngle(static_cast<double>(bx) - ax, static_cast<double>(by) - ay), 0);
  TTransformMatrix::Translate(m, -static_cast<double>(ax), -static_cast<double>(ay), 0.0);
  float x = 0, y1 = 0, y2 = 0, z = 0;
  TransformPoint3D(m, px, py, 0.0, x, y1, z);
  TransformPoint3D(m, qx, qy, 0.0, x, y2, z);
  auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
  // Zero is a side of its own: a point exactly on the line agrees only with another point on the
  // line.
  return sign(y1) == sign(y2);
}

// Each determinant is the length of ab times the signed distance of p or q from its line, so the
// same tolerance is stricter for a longer ab: at length 100 a distance of 0.001 already gives 0.1.
// The difference of the two also rejects points that pass singly but lie on opposite sides, such
// as 0.9 and -0.9 times the tolerance.
bool PointsNearLine(const T2DPoint& a, const T2DPoint& b, const T2DPoint& p, const T2DPoint& q, double tol) {
  const double m1[9] = {p.x, p.y, 1.0, a.x, a.y, 1.0, b.x, b.y, 1.0};
  const double m2[9] = {q.x, q.y, 1.0, a.x, a.y, 1.0, b.x, b.y, 1.0};
  const double d1 = Determinant3x3(m1), d2 = Determinant3x3(m2);
  return std::fabs(d1 - d2) < tol && std::fabs(d1) < tol && std::fabs(d2) < tol;
}

bool StraightsCollinear(CStraight* s1, CStraight* s2) {
  return PointsNearLine(s1->GetStartPoint(), s1->GetEndPoint(), s2->GetStartPoint(), s2->GetEndPoint(),
                        kCollinearDeterminantTolerance);
}

bool StraightsEqual(CStraight* a, CStraight* b) {
  const T2DPoint a0 = a->GetStartPoint(), a1 = a->GetEndPoint(), b0 = b->GetStartPoint(), b1 = b->GetEndPoint();
  return (SamePoint(a0, b0, kExactTolerance) && SamePoint(a1, b1, kExactTolerance)) ||
         (SamePoint(a0, b1, kExactTolerance) && SamePoint(a1, b0, kExactTolerance));
}

// Unlike PointsNearLine this measures real distances, and it asks for a common stretch longer than
// the tolerance.
bool StraightsOverlap(const T2DPoint& a0, const T2DPoint& a1, const T2DPoint& b0, const T2DPoint& b1) {
  constexpr double kTolerance = 0.0001;
  // Distance of p from the line through u and v, and where p falls along it.
  const auto onLine = [](const T2DPoint& u, const T2DPoint& v, const T2DPoint& p, double& along) {
    const double dx = v.x - u.x, dy = v.y - u.y;
    const double length = std::hypot(dx, dy);
    // A segment this short has no usable direction, so it overlaps nothing.
    if (length <= kTolerance) return false;
    along = ((p.x - u.x) * dx + (p.y - u.y) * dy) / length;
    return std::fabs((p.x - u.x) * dy - (p.y - u.y) * dx) / length <= kTolerance;
  };
  double t0 = 0.0, t1 = 0.0, s0 = 0.0, s1 = 0.0;
  // Both directions are needed: a short segment can lie within tolerance of a long one and still
  // be tilted, which shows only when its line is extended to the ends of the long one.
  if (!onLine(a0, a1, b0, t0) || !onLine(a0, a1, b1, t1) || !onLine(b0, b1, a0, s0) || !onLine(b0, b1, a1, s1))
    return false;
  const double lengthA = std::hypot(a1.x - a0.x, a1.y - a0.y);
  // Length of the common stretch, measured along A from a0. For A from 0 to 10 and B from 4 to 15
  // it is 10 - 4 = 6; for B from 10 to 15 it is 0 and they do not overlap.
  return std::min(lengthA, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1)) > kTolerance;
}

bool StraightsOverlap(CStraight* a, CStraight* b) {
  if (a == nullptr || b == nullptr) return false;
  return StraightsOverlap(a->GetStartPoint(), a->GetEndPoint(), b->GetStartPoint(), b->GetEndPoint());
}

// A Bezier curve stays within the hull of its control points, so inner points near the line
// through the outer two make it straight. PrimitivesOverlap then treats it as the segment between
// points 0 and 3.
bool SplineIsStraight(CSpline* spline) {
  return PointsNearLine(ControlPoint(spline, 0), ControlPoint(spline, 3), ControlPoint(spline, 1),
                        ControlPoint(spline, 2), kPointTolerance);
}

// The backward comparison pairs point 0 with 3 and 1 with 2, which matches the same curve drawn
// from its other end.
bool SplinesEqual(CSpline* a, CSpline* b) {
  bool forward = true, backward = true;
  for (int i = 0; i < 4; ++i) {
    forward = forward && SamePoint(ControlPoint(a, i), ControlPoint(b, i));
    backward = backward && SamePoint(ControlPoint(a, i), ControlPoint(b, 3 - i));
  }
  return forward || backward;
}

// Samples the curve and requires each sample to lie within the arc's sweep and within tol of its
// radius. With endsMustMatch, each spline end must first be within tol of an arc end.
bool SplineOnArc(CSpline* spline, CArc* arc, double tol, bool endsMustMatch) {
  int n = 10;
  // Computed before n can change, so the spacing is 0.1 in both modes. By default i runs from 0 to
  // 10 and t from 0 to 1.
  const double step = 1.0 / n;
  double t = 0.0;
  if (endsMustMatch) {
    const T2DPoint a0 = EndOf(arc, 0), a1 = EndOf(arc, 1);
    for (int i : {0, 3}) {
      const T2DPoint e = ControlPoint(spline, i);
      if (std::min(std::hypot(e.x - a0.x, e.y - a0.y), std::hypot(e.x - a1.x, e.y - a1.y)) > tol) return false;
    }
    // The ends are already checked, so nine inner samples remain, t = 0.1 to 0.9.
    n = 8;
    t = step;
  }
  const TPlacedBezier curve = PlacedBezierOf(spline);
  for (int i = 0; i <= n; ++i, t += step) {
    const T2DPoint p = curve.At(t);
    const double dx = p.x - arc->PositionX, dy = p.y - arc->PositionY;
    // The radius alone would accept points on the part of the circle that the arc leaves out.
    if (!AngleInRange(NormalizeAngle(VectorAngle(dx, dy)), arc->StartAngle, arc->DeltaAngle, 0.0)) return false;
    if (std::fabs(std::hypot(dx, dy) - arc->Radius) > tol) return false;
  }
  return true;
}

bool PrimitivesAreEqual(CDrawingPrim* p, CDrawingPrim* q) {
  if (p == nullptr || q == nullptr) return false;
  if (IsExactly<CStraight>(p) && IsExactly<CStraight>(q))
    return StraightsEqual(static_cast<CStraight*>(p), static_cast<CStraight*>(q));
  if (IsExactly<CArc>(p) && IsExactly<CArc>(q)) return ArcsEqual(static_cast<CArc*>(p), static_cast<CArc*>(q));
  const bool pCircular = IsExactly<CCircle>(p) || IsExactly<CArc>(p);
  const bool qCircular = IsExactly<CCircle>(q) || IsExactly<CArc>(q);
  // Two arcs were answered above, so one of the pair is a circle here. Only centre and radius
  // count: an arc equals its full circle whatever its sweep, and the overlap and lies-on tests
  // build on this.
  if (pCircular && qCircular) return CirclesEqual(static_cast<CCircular*>(p), static_cast<CCircular*>(q));
  if (IsExactly<CSpline>(p) && IsExactly<CSpline>(q))
    return SplinesEqual(static_cast<CSpline*>(p), static_cast<CSpline*>(q));
  if (IsExactly<CSpline>(p) && IsExactly<CArc>(q))
    return SplineOnArc(static_cast<CSpline*>(p), static_cast<CArc*>(q), kPointTolerance, true);
  if (IsExactly<CArc>(p) && IsExactly<CSpline>(q))
    return SplineOnArc(static_cast<CSpline*>(q), static_cast<CArc*>(p), kPointTolerance, true);
  return false;
}

bool PrimitivesOverlap(CDrawingPrim* p, CDrawingPrim* q, T2DPoint& point) {
  // Equality has to be asked first, because ArcsOverlap misses equal arcs, and a pair with a
  // circle has no branch of its own below.
  if (PrimitivesAreEqual(p, q)) {
    point = EndOf(static_cast<CGraphic*>(p), 0);
    return true;
  }
  if (p == nullptr || q == nullptr) return false;
  if (IsExactly<CStraight>(p) && IsExactly<CStraight>(q)) {
    auto* a = static_cast<CStraight*>(p);
    auto* b = static_cast<CStraight*>(q);
    // SegmentsOverlap takes a common line for granted. Without this test, a straight ending in the
    // middle of another, like a T, would count as an overlap.
    if (!StraightsCollinear(a, b)) return false;
    return SegmentsOverlap(a->GetStartPoint(), a->GetEndPoint(), b->GetStartPoint(), b->GetEndPoint(), point);
  }
  if (IsExactly<CSpline>(p) && IsExactly<CStraight>(q)) {
    auto* s = static_cast<CSpline*>(p);
    auto* b = static_cast<CStraight*>(q);
    if (!SplineIsStraight(s)) return false;
    return SegmentsOverlap(ControlPoint(s, 0), ControlPoint(s, 3), b->GetStartPoint(), b->GetEndPoint(), point);
  }
  if (IsExactly<CStraight>(p) && IsExactly<CSpline>(q)) {
    auto* a = static_cast<CStraight*>(p);
    auto* s = static_cast<CSpline*>(q);
    if (!SplineIsStraight(s)) return false;
    return SegmentsOverlap(a->GetStartPoint(), a->GetEndPoint(), ControlPoint(s, 0), ControlPoint(s, 3), point);
  }
  // A spline and an arc have no branch here, so they overlap only when the equality test accepts
  // them.
  if (IsExactly<CArc>(p) && IsExactly<CArc>(q)) return ArcsOverlap(static_cast<CArc*>(p), static_cast<CArc*>(q), point);
  // Circle pairs overlap only when equal, which the first test already answered.
  return false;
}

bool PrimitivesOverlapTest(CDrawingPrim* p, CDrawingPrim* q) {
  T2DPoint point;
  return PrimitivesOverlap(p, q, point);
}

bool PrimitivesTouch(CDrawingPrim* p, CDrawingPrim* q) {
  if (p == nullptr || q == nullptr) return false;
  if (IsPair<CCircle, CStraight>(p, q)) return CircleTouchesStraight(static_cast<CCircle*>(p), static_cast<CStraight*>(q));
  if (IsPair<CCircle, CStraight>(q, p)) return CircleTouchesStraight(static_cast<CCircle*>(q), static_cast<CStraight*>(p));
  if (IsPair<CArc, CStraight>(p, q)) return ArcTouchesStraight(static_cast<CArc*>(p), static_cast<CStraight*>(q));
  if (IsPair<CArc, CStraight>(q, p)) return ArcTouchesStraight(static_cast<CArc*>(q), static_cast<CStraight*>(p));
  if (IsPair<CStraight, CSpline>(p, q) || IsPair<CStraight, CSpline>(q, p)) {
    auto* straight = static_cast<CStraight*>(IsExactly<CStraight>(p) ? p : q);
    auto* spline = static_cast<CSpline*>(IsExactly<CSpline>(p) ? p : q);
    TIntersectionList records;
    IntersectSplineWithStraight(spline, straight, records);
    return CountDistinctPoints(records) == 1;
  }
  if (IsPair<CCircle, CCircle>(p, q)) {
    // Circles with one centre either coincide or never meet. With separate centres they share two
    // points when they cross and one when they are tangent, hence the count of one.
    if (!CentresDiffer(static_cast<CCircular*>(p), static_cast<CCircular*>(q))) return false;
    TIntersectionList records;
    return CountIntersections(p, q, true, true, false, records) == 1;
  }
  if (IsPair<CArc, CCircle>(p, q) || IsPair<CArc, CCircle>(q, p) || IsPair<CArc, CArc>(p, q)) {
    auto* x = static_cast<CCircular*>(p);
    auto* y = static_cast<CCircular*>(q);
    if (!CentresDiffer(x, y)) return false;
    TIntersectionList records;
    return IntersectCircularWithCircular(x, y, records, true) == 1;
  }
  if (IsPair<CCircle, CSpline>(p, q)) return CircleTouchesSpline(static_cast<CCircle*>(p), static_cast<CSpline*>(q));
  if (IsPair<CCircle, CSpline>(q, p)) return CircleTouchesSpline(static_cast<CCircle*>(q), static_cast<CSpline*>(p));
  return false;
}

// Not symmetric for two straights or two arcs: the first must lie on the second, so a short
// straight lies on a longer one but not the reverse.
bool PrimitiveLiesOn(CDrawingPrim* a, CDrawingPrim* b) {
  if (a == nullptr || b == nullptr) return false;
  if (IsExactly<CStraight>(a) && IsExactly<CStraight>(b)) {
    auto* s = static_cast<CStraight*>(a);
    auto* t = static_cast<CStraight*>(b);
    // Overlap alone is too weak: 4 to 15 overlaps 0 to 10, but its end at 15 is off.
    return PrimitivesOverlapTest(a, b) && PointOnSegment(s->GetStartPoint(), t->GetStartPoint(), t->GetEndPoint()) &&
           PointOnSegment(s->GetEndPoint(), t->GetStartPoint(), t->GetEndPoint());
  }
  if (IsExactly<CArc>(a) && IsExactly<CArc>(b)) {
    auto* arc = static_cast<CArc*>(b);
    // An overlap proves that both arcs have the same centre and radius, so their ends need testing
    // only by angle.
    if (!PrimitivesOverlapTest(a, b)) return false;
    for (int end = 0; end < 2; ++end) {
      const T2DPoint e = EndOf(static_cast<CArc*>(a), end);
      if (!IsAngleOfPointInArc(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle, arc->DeltaAngle, e.x, e.y))
        return false;
    }
    return true;
  }
  if (IsExactly<CCircle>(a) && IsExactly<CCircle>(b))
    return CirclesEqual(static_cast<CCircular*>(a), static_cast<CCircular*>(b));
  if ((IsExactly<CArc>(a) && IsExactly<CCircle>(b)) || (IsExactly<CCircle>(a) && IsExactly<CArc>(b)))
    return PrimitivesOverlapTest(a, b);
  return false;
}

bool IsLineInsideRegion(CDrawingPrim* region, CStraight* straight) {
  // Held to the end, because the polygon belongs to the region and is still read in the last step.
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  CPolygon* polygon = region->GetPolygon();
  if (region->FictPolygon) return false;
  TIntersectionList records;
  const int count = region->GetItemsCount();
  // End contacts are kept as records here, and the loop below tells them from crossings by their
  // end flags. This lets the straight begin or end on the outline.
  for (int i = 0; i < count; ++i) CountIntersections(straight, region->GetItem(i), true, false, false, records);
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (!it->AtEnd1 && !it->AtEnd2) return false;  // a true crossing of the outline
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  // With no crossing left, one point decides for the whole straight. The ends will not do, as they
  // may lie on the outline: a straight between two corners of an L can run outside it, which only
  // its middle shows.
  const float mx = static_cast<float>((s.x + e.x) / 2.0), my = static_cast<float>((s.y + e.y) / 2.0);
  bool touch = false;
  return polygon->ContainsPoint(mx, my, touch, true);
}

bool IsRegionInsideRegion(CDrawingPrim* item, CDrawingPrim* region) {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  CPolygon* regionPolygon = region->GetPolygon();
  if (region->FictPolygon) return false;
  // The redundant points are removed from a copy, so the region's own outline keeps its points.
  CPolygon copy(*regionPolygon);
  copy.RemoveRedundantPoints();
  item->GetPolygon();  // refreshes the item's not-closed flag
  CPolygon* coarse = item->GetCoarsePolygon();
  if (coarse == nullptr) return false;
  // The relation is seen from the region, so the other polygon being inside means that the item
  // lies within it.
  return copy.GetRelation(*coarse, nullptr, item->FictPolygon, true) == prOtherInside;
}

// Tests in a fixed order, each relying on the ones before having failed: inside, overlap with an
// edge, crossings, touches, apart. The point is written only for the two crossing results.
std::uint8_t PrimitivePositionToRegion(CGraphic* line, CDrawingPrim* region, T2DPoint& point) {
  bool fict = false;
  {
    std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    region->GetPolygon();
    // The flag is copied so that the lock can be released before the assertion and the tests that
    // follow.
    fict = region->FictPolygon;
  }
  if (fict) AssertionFailed(FormatAssertionText("!Region->FictPolygon", __FILE__, __LINE__));

  // The view's answer is only a first chance: without a parent, without a machine view or after a
  // no from it, the polygons decide.
  CMachineViewCallbacks* view = region->GetParent() != nullptr ? region->GetParent()->AsMachineView() : nullptr;
  if ((view != nullptr && view->IsInsideRegion(line, region)) || IsRegionInsideRegion(line, region)) return rpInside;

  const int count = region->GetItemsCount();
  for (int i = 0; i < count; ++i)
    if (PrimitivesOverlapTest(line, region->GetItem(i))) return rpOverlapsEdge;

  // Crossings; the points where an end of the line meets an end of a member are dropped.
  int crossings = 0;
  T2DPoint found{};
  for (int i = 0; i < count; ++i) {
    TIntersectionList records;
    const int n = CountIntersections(line, region->GetItem(i), false, false, true, records);
    if (n > 0) {
      crossings += n;
      // Each member with crossings overwrites the point, so it is the first record of the last
      // such member: with crossings on members 2 and 5, the one on 5 is reported.
      found = {records.front().X, records.front().Y};
    }
  }
  if (crossings == 1 || crossings >= 2) {
    point = found;
    return crossings == 1 ? rpOneCrossing : rpSeveralCrossings;
  }

  int touches = 0;
  for (int i = 0; i < count; ++i) {
    TIntersectionList records;
    // This is reached only with no crossings, so counting again with ends and tangents included
    // leaves contacts of just those kinds.
    touches += CountIntersections(line, region->GetItem(i), true, true, true, records);
  }
  return touches >= 1 ? rpTouches : rpApart;
}

std::uint8_t PrimitivePositionToRegion(CGraphic* line, CDrawingPrim* region) {
  T2DPoint unused;
  return PrimitivePositionToRegion(line, region, unused);
}

bool FindCommonEndPoint(CGraphic* a, CGraphic* b, std::uint8_t& endA, std::uint8_t& endB) {
  // 255 marks no common end and stays in both when the search fails.
  endA = endB = 255;
  for (int i = 0; i < 2; ++i) {
    T2DPoint pa;
    if (!CGraphic::GetDefinedEndPoint(a, i, pa)) continue;
    for (int j = 0; j < 2; ++j) {
      T2DPoint pb;
      if (!CGraphic::GetDefinedEndPoint(b, j, pb)) continue;
      // The first match wins, with the ends of a in the outer loop. Two lines that share both ends
      // therefore report end 0 of a.
      if (SamePoint(pa, pb)) {
        endA = static_cast<std::uint8_t>(i);
        endB = static_cast<std::uint8_t>(j);
        return true;
      }
    }
  }
  return false;
}
