/*
 * Finds where straights, circles and arcs meet. CEPrimitive::Intersects clears the thread's two
 * records and picks a pair routine by kind, which rejects boxes that lie apart, asks a solver for
 * the crossings of the endless lines or full circles, and then keeps those that lie on the actual
 * pieces. The solvers write only to the records they are handed, so CrossingsApartFromSharedEnds
 * can use them with local records. The region-level tests run Intersects over linked lists of
 * primitives and gather the records into the thread's point set, so both records and set must be
 * read before the next test.
 */
#include "regions/ce_crossings.h"

#include <cmath>

#include "regions/ce_region.h"

namespace {

constexpr double kTolerance = 0.0001;
// Points this near are one point (the points' own tolerance).
constexpr double kPointTolerance = 0.001;

// The crossing records of this thread's last test.
thread_local constinit TCrossPoint FirstCrossing{};
thread_local constinit TCrossPoint SecondCrossing{};

// Every test starts from two empty records. Their points stay as they were; the side-extreme
// marks are cleared too, so that a mark left by a circle test never rides on a later
// straight's crossing.
void ClearRecords() {
  FirstCrossing.Valid = SecondCrossing.Valid = false;
  FirstCrossing.AtSideExtreme = SecondCrossing.AtSideExtreme = false;
}

// Clears the side-extreme mark as well, so a mark has to be set after this call, as SetRootPair
// does.
void SetRecord(TCrossPoint& record, const CEPoint& p) {
  record.Point = p;
  record.Valid = true;
  record.AtSideExtreme = false;
}

// Whether the two primitives' boxes are apart by more than 0.0001.
bool BoxesApart(const CEPrimitive& a, const CEPrimitive& b) {
  double aMinX, aMinY, aMaxX, aMaxY, bMinX, bMinY, bMaxX, bMaxY;
  a.GetBounds(aMinX, aMinY, aMaxX, aMaxY);
  b.GetBounds(bMinX, bMinY, bMaxX, bMaxY);
  return bMaxX + kTolerance < aMinX || aMaxX < bMinX - kTolerance || bMaxY + kTolerance < aMinY ||
         aMaxY < bMinY - kTolerance;
}

// A shared stored end point ends the straight and arc tests with that one point.
bool SharedEnd(const CEPrimitive& a, const CEPrimitive& b) {
  // A match at a.Start fills the first record and one at a.End the second, so the record used
  // depends on which primitive is passed as a. When both ends are shared, only a.Start is
  // reported.
  if (PointsEqual(a.Start, b.Start) || PointsEqual(a.Start, b.End)) {
    SetRecord(FirstCrossing, a.Start);
    return true;
  }
  if (PointsEqual(a.End, b.Start) || PointsEqual(a.End, b.End)) {
    SetRecord(SecondCrossing, a.End);
    return true;
  }
  return false;
}

// With centre (2,1) and radius 3 the side extremes are (5,1) and (-1,1). An arc passed here is
// judged by its full circle, so its extremes count even where the arc does not reach them.
void MarkSideExtreme(TCrossPoint& record, const CECircle& c) {
  const CEPoint right{c.Centre.x + c.Radius, c.Centre.y}, left{c.Centre.x - c.Radius, c.Centre.y};
  record.AtSideExtreme = PointsEqual(record.Point, right) || PointsEqual(record.Point, left);
}

bool CrossStraightStraight(const CEStraight& a, const CEStraight& b) {
  if (BoxesApart(a, b)) return false;
  if (SharedEnd(a, b)) return true;
  if (!SolveLineLine(a, b, FirstCrossing)) return false;
  // The solver works on endless lines, so a crossing counts only if it lies on both segments. The
  // rejected point stays in the record with Valid false.
  FirstCrossing.Valid = a.IsPointOn(FirstCrossing.Point) && b.IsPointOn(FirstCrossing.Point);
  SecondCrossing.Valid = false;
  return FirstCrossing.Valid;
}

bool CrossStraightCircle(const CEStraight& s, const CECircle& c) {
  if (BoxesApart(s, c)) return false;
  if (!SolveLineCircle(s, c, FirstCrossing, SecondCrossing)) return false;
  // The solver marks both roots valid; this rewrites the flags for the segment. For a straight
  // from (0,0) to (10,0) and a circle of radius 5 about (0,0), the roots are (5,0) and (-5,0), and
  // only the first stays valid.
  FirstCrossing.Valid = s.IsPointOn(FirstCrossing.Point);
  SecondCrossing.Valid = s.IsPointOn(SecondCrossing.Point);
  return FirstCrossing.Valid || SecondCrossing.Valid;
}

bool CrossStraightArc(const CEStraight& s, const CEArc& arc) {
  if (BoxesApart(s, arc)) return false;
  // The arc's stored ends against the straight's, the arc first.
  if (SharedEnd(arc, s)) return true;
  if (!SolveLineCircle(s, arc, FirstCrossing, SecondCrossing)) return false;
  FirstCrossing.Valid = s.IsPointOn(FirstCrossing.Point) && arc.IsPointOn(FirstCrossing.Point);
  SecondCrossing.Valid = s.IsPointOn(SecondCrossing.Point) && arc.IsPointOn(SecondCrossing.Point);
  return FirstCrossing.Valid || SecondCrossing.Valid;
}

bool CrossCircleCircle(const CECircle& a, const CECircle& b) {
  if (BoxesApart(a, b)) return false;
  // Two full circles have no ends to check, so the solver's crossings stand as they are.
  return SolveCircleCircle(a, b, FirstCrossing, SecondCrossing);
}

bool CrossCircleArc(const CECircle& c, const CEArc& arc) {
  if (BoxesApart(c, arc)) return false;
  if (PointsEqual(c.Centre, arc.Centre) && c.Radius == arc.Radius) {
    // The arc lies on the circle.
    SetRecord(FirstCrossing, arc.Start);
    SetRecord(SecondCrossing, arc.End);
    return true;
  }
  // The circle goes first whatever the caller's order, so the side-extreme marks follow the circle
  // and not the arc.
  if (!SolveCircleCircle(c, arc, FirstCrossing, SecondCrossing)) return false;
  FirstCrossing.Valid = arc.IsPointOn(FirstCrossing.Point);
  SecondCrossing.Valid = arc.IsPointOn(SecondCrossing.Point);
  return FirstCrossing.Valid || SecondCrossing.Valid;
}

bool CrossArcArc(const CEArc& a, const CEArc& b) {
  if (BoxesApart(a, b)) return false;
  if (SharedEnd(a, b)) return true;
  if (!PointsEqual(a.Centre, b.Centre) || a.Radius != b.Radius) {
    if (!SolveCircleCircle(a, b, FirstCrossing, SecondCrossing)) return false;
    FirstCrossing.Valid = a.IsPointOn(FirstCrossing.Point) && b.IsPointOn(FirstCrossing.Point);
    SecondCrossing.Valid = a.IsPointOn(SecondCrossing.Point) && b.IsPointOn(SecondCrossing.Point);
    return FirstCrossing.Valid || SecondCrossing.Valid;
  }
  // Both on one circle: the ends of their common stretch.
  if (a.IsPointOn(b.Start)) SetRecord(FirstCrossing, b.Start);
  if (a.IsPointOn(b.End)) SetRecord(SecondCrossing, b.End);
  if (b.IsPointOn(a.Start)) SetRecord(FirstCrossing, a.Start);
  if (b.IsPointOn(a.End)) SetRecord(SecondCrossing, a.End);
  return FirstCrossing.Valid || SecondCrossing.Valid;
}

// Writes the two roots of a solver as crossings (the + root first), marked at the first
// circle's side extremes.
void SetRootPair(TCrossPoint& out1, TCrossPoint& out2, const CEPoint& p1, const CEPoint& p2,
                 const CECircle& marker) {
  SetRecord(out1, p1);
  SetRecord(out2, p2);
  MarkSideExtreme(out1, marker);
  MarkSideExtreme(out2, marker);
}

}  // namespace

TCrossPoint GetFirstCrossing() { return FirstCrossing; }

TCrossPoint GetSecondCrossing() { return SecondCrossing; }

// On equal distances the first record wins.
TCrossPoint GetNearestCrossing(const CEPoint& point) {
  if (!SecondCrossing.Valid) return FirstCrossing;
  if (FirstCrossing.Valid &&
      PointDistance(FirstCrossing.Point, point) <= PointDistance(SecondCrossing.Point, point))
    return FirstCrossing;
  return SecondCrossing;
}

TCrossPoint GetAnyCrossing() {
  if (FirstCrossing.Valid) return FirstCrossing;
  if (SecondCrossing.Valid) return SecondCrossing;
  return FirstCrossing;
}

// One set per thread, handed out by reference: a caller that needs the points beyond the next
// region-level test must copy them.
CEPointSet& CrossingPoints() {
  thread_local CEPointSet points;
  return points;
}

// The kind letter alone decides the cast, so it must match the object's real type. Mixed pairs are
// swapped into one fixed order, so one routine serves both orders. The records are cleared before
// the null check, so a null argument leaves no old crossing behind.
bool CEPrimitive::Intersects(const CEPrimitive* a, const CEPrimitive* b) {
  ClearRecords();
  if (!a || !b) return false;
  auto straight = [](const CEPrimitive* p) { return static_cast<const CEStraight*>(p); };
  auto circle = [](const CEPrimitive* p) { return static_cast<const CECircle*>(p); };
  auto arc = [](const CEPrimitive* p) { return static_cast<const CEArc*>(p); };
  const char kb = b->GetKind();
  switch (a->GetKind()) {
    case 'S':
      if (kb == 'S') return CrossStraightStraight(*straight(a), *straight(b));
      if (kb == 'C') return CrossStraightCircle(*straight(a), *circle(b));
      if (kb == 'A') return CrossStraightArc(*straight(a), *arc(b));
      return false;
    case 'C':
      if (kb == 'S') return CrossStraightCircle(*straight(b), *circle(a));
      if (kb == 'C') return CrossCircleCircle(*circle(a), *circle(b));
      if (kb == 'A') return CrossCircleArc(*circle(a), *arc(b));
      return false;
    case 'A':
      if (kb == 'S') return CrossStraightArc(*straight(b), *arc(a));
      if (kb == 'C') return CrossCircleArc(*circle(b), *arc(a));
      if (kb == 'A') return CrossArcArc(*arc(a), *arc(b));
      return false;
    default:
      return false;
  }
}

bool SolveLineLine(const CEStraight& s1, const CEStraight& s2, TCrossPoint& out) {
  const double det = s1.A * s2.B - s2.A * s1.B;
  if (std::fabs(det) >= kTolerance) {
    // Cramer's rule on Ax + By + C = 0. For x - 2 = 0 (1, 0, -2) and y - 3 = 0 (0, 1, -3) the
    // determinant is 1 and the point is (2,3).
    SetRecord(out, CEPoint{(s1.B * s2.C - s2.B * s1.C) / det, (s2.A * s1.C - s1.A * s2.C) / det});
    return true;
  }
  // The order of these four pairs decides which end is reported when several qualify: the ends of
  // s2 come before those of s1.
  for (const auto& [holder, p] : {std::pair{&s1, s2.Start}, std::pair{&s1, s2.End},
                                  std::pair{&s2, s1.Start}, std::pair{&s2, s1.End}}) {
    if (holder->IsPointOn(p)) {
      SetRecord(out, p);
      return true;
    }
  }
  return false;
}

bool SolveLineCircle(const CEStraight& s, const CECircle& c, TCrossPoint& out1, TCrossPoint& out2) {
  const double cx = c.Centre.x, cy = c.Centre.y, r = c.Radius;
  const double A = s.A, B = s.B, C = s.C;
  double roots[2];
  CEPoint p1, p2;
  // The other branch divides by B, so a small B needs its own form. With A = 1, B = 0, C = -3 and
  // a circle of radius 5 about the origin, x0 is 3, the equation is y*y - 16 = 0, and the points
  // are (3,4) and (3,-4). If A is tiny too, the straight has no usable direction and there is no
  // answer.
  if (std::fabs(B) <= 0.001) {
    // A near-vertical line, solved for y.
    if (std::fabs(A) < kTolerance) return false;
    const double x0 = -C / A;
    if (SolveQuadratic(1.0, -2 * cy, cy * cy + (x0 - cx) * (x0 - cx) - r * r, roots) == 0) return false;
    p1 = {x0, roots[0]};
    p2 = {x0, roots[1]};
  } else {
    // Putting y = -(A/B)x - C/B into the circle's equation gives this quadratic in x. Both roots
    // are read after any non-zero result.
    const double qa = 1 + A * A / (B * B);
    const double qb = 2 * (A * cy / B + A * C / (B * B) - cx);
    const double qc = 2 * C * cy / B + C * C / (B * B) + cy * cy + cx * cx - r * r;
    if (SolveQuadratic(qa, qb, qc, roots) == 0) return false;
    p1 = {roots[0], -(A / B) * roots[0] - C / B};
    p2 = {roots[1], -(A / B) * roots[1] - C / B};
  }
  SetRootPair(out1, out2, p1, p2, c);
  return true;
}

bool SolveCircleCircle(const CECircle& c1, const CECircle& c2, TCrossPoint& out1, TCrossPoint& out2) {
  const double x1 = c1.Centre.x, y1 = c1.Centre.y, r1 = c1.Radius;
  const double x2 = c2.Centre.x, y2 = c2.Centre.y, r2 = c2.Radius;
  const double d = PointDistance(c1.Centre, c2.Centre);
  // The circles are too far apart, or one lies inside the other. With radii 5 and 3 the centre
  // distance must be from 2 to 8, and both limits, the tangent cases, pass.
  if (r1 + r2 < d || d < std::max(r1, r2) - std::min(r1, r2)) return false;
  // Past the check above, so small a distance means the radii are nearly equal too. Leaving here
  // also ensures that the two centres differ in x or y for the divisions below.
  if (d < kTolerance) {
    SetRecord(out1, c1.Centre);
    SetRecord(out2, c1.Centre);
    return true;
  }
  double roots[2];
  CEPoint p1, p2;
  if (std::fabs(y1 - y2) >= kTolerance) {
    // The radical line y = m x + q.
    const double m = -(x1 - x2) / (y1 - y2);
    const double q = ((y1 * y1 - y2 * y2) + (x1 * x1 - x2 * x2) - (r1 * r1 - r2 * r2)) / (2 * (y1 - y2));
    const double qa = m * m + 1;
    const double qb = -2 * (y1 * m - m * q + x1);
    const double qc = y1 * y1 + x1 * x1 + q * q - r1 * r1 - 2 * y1 * q;
    if (SolveQuadratic(qa, qb, qc, roots) == 0) return false;
    p1 = {roots[0], m * roots[0] + q};
    p2 = {roots[1], m * roots[1] + q};
  } else {
    // The centres are level, so the common chord is vertical. For radius 5 about (0,0) and (6,0),
    // x is -36 / -12 = 3 and the roots give y = 4 and y = -4.
    const double x = ((x1 * x1 - x2 * x2) - (r1 * r1 - r2 * r2)) / (2 * (x1 - x2));
    if (SolveQuadratic(1.0, -2 * y1, y1 * y1 + x1 * x1 + x * x - 2 * x1 * x - r1 * r1, roots) == 0)
      return false;
    p1 = {x, roots[0]};
    p2 = {x, roots[1]};
  }
  SetRootPair(out1, out2, p1, p2, c1);
  return true;
}

// The points array must have room for four; only the first entries, up to the returned count, are
// written.
int CrossingsApartFromSharedEnds(const CEPrimitive* a, const CEPrimitive* b, CEPoint points[4]) {
  if (!a || !b) return 0;
  // The ends they share (stored ends: an arc's travel ends are its stored ones).
  CEPoint shared[4];
  int sharedCount = 0;
  for (const CEPoint& ea : {a->Start, a->End})
    for (const CEPoint& eb : {b->Start, b->End})
      if (PointsEqual(ea, eb)) shared[sharedCount++] = ea;
  int count = 0;
  // Keeps a candidate only if it is no shared end, is not already listed, and lies on both pieces.
  // The solvers' points outside a segment or an arc drop out here.
  auto take = [&](const CEPoint& p) {
    for (int i = 0; i < sharedCount; ++i)
      if (PointsEqual(p, shared[i])) return;
    for (int i = 0; i < count; ++i)
      if (PointsEqual(p, points[i])) return;
    if (count < 4 && a->IsPointOn(p) && b->IsPointOn(p) && std::fabs(a->SignedDistance(p)) <= kPointTolerance &&
        std::fabs(b->SignedDistance(p)) <= kPointTolerance)
      points[count++] = p;
  };
  const char ka = a->GetKind(), kb = b->GetKind();
  // Pieces on one line or one circle meet where an end of one lies on the other.
  auto endsOnEachOther = [&] {
    for (const CEPoint& p : {a->Start, a->End, b->Start, b->End}) take(p);
  };
  TCrossPoint first, second;
  if (ka == 'S' && kb == 'S') {
    const auto& s = static_cast<const CEStraight&>(*a);
    const auto& t = static_cast<const CEStraight&>(*b);
    // Parallel lines are kept from SolveLineLine because it stops at the first end it finds, which
    // may be a shared one that take drops. For (0,0)-(10,0) and (10,0)-(4,0) it would offer
    // (10,0), while trying all four ends also finds (4,0).
    if (std::fabs(s.A * t.B - t.A * s.B) >= kTolerance) {
      if (SolveLineLine(s, t, first)) take(first.Point);
    } else {
      endsOnEachOther();
    }
    return count;
  }
  if (ka == 'S' || kb == 'S') {
    const auto& line = static_cast<const CEStraight&>(ka == 'S' ? *a : *b);
    // An arc is handled as its full circle here, and take then discards points off the arc.
    const auto& curve = static_cast<const CECircle&>(ka == 'S' ? *b : *a);
    if (SolveLineCircle(line, curve, first, second)) {
      take(first.Point);
      take(second.Point);
    }
    return count;
  }
  const auto& c1 = static_cast<const CECircle&>(*a);
  const auto& c2 = static_cast<const CECircle&>(*b);
  if (PointsEqual(c1.Centre, c2.Centre) && std::fabs(c1.Radius - c2.Radius) < kTolerance) {
    // A full circle has no ends: on one circle with anything it lies all along it.
    if (ka == 'C' || kb == 'C') {
      // One point stands for the whole overlap. It bypasses take, so the result is 1 even if that
      // point is a shared end.
      points[count++] = (ka == 'C' ? b : a)->Start;
      return count;
    }
    endsOnEachOther();
    return count;
  }
  if (SolveCircleCircle(c1, c2, first, second)) {
    take(first.Point);
    take(second.Point);
  }
  return count;
}

bool MeetApartFromSharedEnds(const CEPrimitive* a, const CEPrimitive* b) {
  CEPoint points[4];
  return CrossingsApartFromSharedEnds(a, b, points) > 0;
}

bool IntersectPrimitiveWithRegion(const CEPrimitive* primitive, CERegion* region) {
  return CERegion::IntersectPrimitive(region, primitive);
}

bool CERegion::IntersectPrimitive(CERegion* region, const CEPrimitive* p) {
  CEPointSet& points = CrossingPoints();
  points.Clear();
  bool found = false;
  // Walks the region's list from First through Next; region must not be null. Afterwards the two
  // records describe the last primitive tested, which may not be one that crossed.
  for (const CEPrimitive* q = region->First; q; q = q->Next) {
    if (!CEPrimitive::Intersects(q, p)) continue;
    found = true;
    // A tangent gives the same point in both records; dropping the first leaves one to add.
    if (FirstCrossing.Valid && SecondCrossing.Valid && PointsEqual(FirstCrossing.Point, SecondCrossing.Point))
      FirstCrossing.Valid = false;
    if (FirstCrossing.Valid) points.Add(FirstCrossing);
    if (SecondCrossing.Valid) points.Add(SecondCrossing);
  }
  return found;
}

bool CERegion::IntersectRegion(CERegion* a, CERegion* b) {
  // IntersectPrimitive empties the thread's set on each call, so the points are gathered here and
  // copied back at the end.
  CEPointSet all;
  bool found = false;
  for (const CEPrimitive* p = a->First; p; p = p->Next) {
    if (IntersectPrimitive(b, p)) found = true;
    all.AddAll(CrossingPoints());
  }
  CEPointSet& points = CrossingPoints();
  points.Clear();
  points.AddAll(all);
  return found;
}
