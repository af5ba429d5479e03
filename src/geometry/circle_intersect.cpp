#include "geometry/circle_intersect.h"

#include <cmath>

#include "foundation/angles.h"

using circle_sums::Larger;
using circle_sums::SegmentCircleRoots;
using circle_sums::SegmentDirection;
using circle_sums::Smaller;

namespace {

struct TPt {
  double X, Y;
};

TPt OnCircle(double cx, double cy, double r, double angle) {
  return {cx + r * std::cos(angle), cy + r * std::sin(angle)};
}

bool Coincide(const TPt& a, const TPt& b) { return PointsCoincide(a.X, a.Y, b.X, b.Y); }

void Append(TIntersectionList& results, const TPt& p, CDrawingPrim* prim1, CDrawingPrim* prim2,
            bool atEnd1, bool atEnd2) {
  AddIntersection(results, p.X, p.Y, prim1, prim2, atEnd1, atEnd2);
}

bool InSegmentBox(const TPt& q, double x1, double y1, double x2, double y2, double e) {
  return Smaller(x1, x2) - e <= q.X && q.X <= Larger(x1, x2) + e && Smaller(y1, y2) - e <= q.Y &&
         q.Y <= Larger(y1, y2) + e;
}

// Difference of two folded angles, the short way round the circle, so that angles just above
// 0 and just below 2π compare as neighbours.
double AngleGap(double a, double b) {
  const double d = std::fabs(NormalizeAngle(a) - NormalizeAngle(b));
  return std::fmin(d, kTwoPi - d);
}

// Whether the point at the folded direction of q about the centre lies on an end of the arc.
bool IsArcEnd(const TPt& q, double cx, double cy, double r, double start, double sweep) {
  const double a = NormalizeAngle(VectorAngle(q.X - cx, q.Y - cy));
  const TPt p = OnCircle(0, 0, r, a);
  return Coincide(p, OnCircle(0, 0, r, start)) || Coincide(p, OnCircle(0, 0, r, start + sweep));
}

// Two arcs of equal radius about the same centre: they overlap, touch at their ends, or lie
// apart.
int IntersectConcentricArcs(double cx, double cy, double r, double s1, double w1, double s2,
                            double w2, TIntersectionList& results) {
  const double e1 = NormalizeAngle(s1 + w1), e2 = NormalizeAngle(s2 + w2);
  const double ns2 = NormalizeAngle(s2);
  s1 = NormalizeAngle(s1);
  auto onArc2 = [&](double a) { return AngleInRange(a, s2, w2, 0); };
  auto atEndOfArc2 = [&](double a) { return AngleGap(a, ns2) <= 0.0001 || AngleGap(a, e2) <= 0.0001; };
  int count = 0;
  auto write = [&](double angle) {
    Append(results, OnCircle(cx, cy, r, angle), nullptr, nullptr, true, true);
    ++count;
  };
  const bool startOn = onArc2(s1), endOn = onArc2(e1);
  if (!startOn && !endOn) {
    // Arc 2 lies inside arc 1 exactly when its start does.
    if (AngleInRange(ns2, s1, w1, 0)) IntersectionOverlapFlag = true;
    return 0;
  }
  if (!startOn) {
    if (!atEndOfArc2(e1) || AngleGap(e1, e2) <= 0.0001) IntersectionOverlapFlag = true;
    else write(e1);
    return count;
  }
  if (!atEndOfArc2(s1) || AngleGap(s1, ns2) <= 0.0001) {
    IntersectionOverlapFlag = true;
    return 0;
  }
  // Arc 1 starts where arc 2 ends.
  if (!endOn) {
    write(s1);
  } else if (!atEndOfArc2(e1) || AngleGap(e1, e2) <= 0.0001) {
    IntersectionOverlapFlag = true;
  } else {
    write(s1);  // the two arcs close a full circle between them
    write(e1);
  }
  return count;
}

}  // namespace

int IntersectSegmentWithCircular(double x1, double y1, double x2, double y2, double cx, double cy,
                                 double r, bool isCircle, double start, double sweep,
                                 TIntersectionList& results, CDrawingPrim* prim1,
                                 CDrawingPrim* prim2, bool tangents) {
  const std::size_t first = results.size();
  auto count = [&] { return static_cast<int>(results.size() - first); };
  // A full circle the segment crosses or misses needs no tangent test.
  if (isCircle && CrossSegmentWithCircle(x1, y1, x2, y2, cx, cy, r, results, prim1, prim2)) return count();
  const TPt p1{x1, y1}, p2{x2, y2};
  double dx = 0, dy = 0;
  if (!SegmentDirection(x1, y1, x2, y2, dx, dy)) return 0;
  auto onSegmentEnd = [&](const TPt& q) { return Coincide(q, p1) || Coincide(q, p2); };

  // The segment ending on an arc's end: reported without solving.
  TPt e1{}, e2{};
  bool endTouch = false;
  if (!isCircle) {
    e1 = OnCircle(cx, cy, r, start);
    e2 = OnCircle(cx, cy, r, start + sweep);
    const bool endAtE2 = onSegmentEnd(e2);
    // An arc of a full turn has one end point; it is reported once.
    const bool endAtE1 = onSegmentEnd(e1) && !(endAtE2 && Coincide(e1, e2));
    if (endAtE2) Append(results, e2, prim1, prim2, true, true);
    if (endAtE1) Append(results, e1, prim1, prim2, true, true);
    endTouch = endAtE1 || endAtE2;
    if (count() == 2) return 2;
  }

  IntersectionOverlapFlag = false;
  double disc = 0, t1 = 0, t2 = 0;
  if (!SegmentCircleRoots(x1, y1, dx, dy, cx, cy, r, disc, t1, t2)) return count();
  if (endTouch && std::fabs(t1 - t2) <= 0.0005) return count();

  TPt q1, q2;
  if (disc < 0 || std::fabs(t1 - t2) <= 1e-6) {
    // Tangent: turn the line upright about the centre; its x offset is its distance from C.
    double angle = NormalizeAngle(VectorAngle(x2 - x1, y2 - y1));
    if (angle > kPi) angle -= kPi;
    const double rot = kPi / 2 - angle;
    double rx, ry;
    PolarPointAround(x1, y1, cx, cy, rx, ry, rot);
    const double offset = rx - cx;
    if (std::fabs(std::fabs(offset) - r) > 0.0001) return count();
    PolarPointAround(cx + offset, cy, cx, cy, q1.X, q1.Y, -rot);
    q2 = q1;
    if (!tangents && !onSegmentEnd(q1)) return count();
  } else {
    q1 = {x1 + dx * t1, y1 + dy * t1};
    q2 = {x1 + dx * t2, y1 + dy * t2};
  }

  if (isCircle) {
    circle_sums::AppendOnSegment(q1.X, q1.Y, q2.X, q2.Y, t1, t2, x1, y1, x2, y2, results, prim1, prim2);
    return count();
  }

  const double e = TolerantIntersectionFlag ? 0.0001 : 1e-9;
  auto arcEnd = [&](const TPt& q) { return Coincide(q, e1) || Coincide(q, e2); };
  if (AngleInRange(VectorAngle(q1.X - cx, q1.Y - cy), start, sweep, r) &&
      InSegmentBox(q1, x1, y1, x2, y2, e))
    Append(results, q1, prim1, prim2, arcEnd(q1), onSegmentEnd(q1));
  if (std::fabs(t1 - t2) > 1e-5 && (std::fabs(q1.X - q2.X) > 1e-9 || std::fabs(q1.Y - q2.Y) > 1e-9) &&
      AngleInRangeExact(VectorAngle(q2.X - cx, q2.Y - cy), start, sweep, r) &&
      InSegmentBox(q2, x1, y1, x2, y2, e))
    Append(results, q2, prim1, prim2, arcEnd(q2), onSegmentEnd(q2));

  // A crossing found again at the end already reported.
  if (endTouch && count() > 1) {
    if (PointsCoincide(results[first], results[first + 1])) {
      results.erase(results.begin() + static_cast<std::ptrdiff_t>(first) + 1);
    } else if (count() == 3 && PointsCoincide(results[first], results[first + 2])) {
      results.erase(results.begin() + static_cast<std::ptrdiff_t>(first) + 2);
    }
  }
  return count();
}

int IntersectCircles(double c1x, double c1y, double r1, double start1, double sweep1,
                     bool isCircle1, double c2x, double c2y, double r2, double start2,
                     double sweep2, bool isCircle2, TIntersectionList& results, bool tangents) {
  IntersectionOverlapFlag = false;
  const std::size_t first = results.size();
  auto count = [&] { return static_cast<int>(results.size() - first); };

  if (std::fabs(c1x - c2x) < 0.0001 && std::fabs(c1y - c2y) < 0.0001) {
    if (std::fabs(r1 - r2) >= 0.0001) return 0;
    if (isCircle1 || isCircle2) {
      IntersectionOverlapFlag = true;
      return 0;
    }
    return IntersectConcentricArcs(c1x, c1y, r1, start1, sweep1, start2, sweep2, results);
  }

  bool endTouch = false;
  if (!isCircle1 && !isCircle2) {
    const TPt e1s = OnCircle(c1x, c1y, r1, start1), e1e = OnCircle(c1x, c1y, r1, start1 + sweep1);
    const TPt e2s = OnCircle(c2x, c2y, r2, start2), e2e = OnCircle(c2x, c2y, r2, start2 + sweep2);
    for (const TPt& end2 : {e2s, e2e}) {
      if (Coincide(e1s, end2) || Coincide(e1e, end2)) {
        // Arcs of a full turn have one end point: it is reported once.
        const TPt at = Coincide(e1s, end2) ? e1s : e1e;
        bool seen = false;
        for (std::size_t i = first; i < results.size(); ++i)
          seen = seen || PointsCoincide(results[i].X, results[i].Y, at.X, at.Y);
        if (!seen) Append(results, at, nullptr, nullptr, true, true);
      }
    }
    endTouch = count() > 0;
    if (count() == 2) return 2;
  }

  const double ddx = c2x - c1x, ddy = c2y - c1y;
  const double d = std::hypot(ddx, ddy);
  if (d > r1 + r2 + 0.0001) return count();
  const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  double h2 = r1 * r1 - a * a;
  if (endTouch && std::fabs(h2) < 0.0001) return count();
  if (h2 < 0) {
    if (std::fabs(h2) > 0.0001) return count();
    h2 = 0;
  }
  const double h = std::sqrt(h2);
  const double mx = c1x + ddx * a / d, my = c1y + ddy * a / d;
  const double nx = ddx / d, ny = ddy / d;
  const TPt q1{mx - ny * h, my + nx * h}, q2{mx + ny * h, my - nx * h};
  const bool touch = Coincide(q1, q2);
  if (touch && !tangents) return count();

  if (isCircle1 && isCircle2) {
    Append(results, q1, nullptr, nullptr, false, false);
    if (!touch) Append(results, q2, nullptr, nullptr, false, false);
    return count();
  }

  auto kept = [&](const TPt& q) {
    return (isCircle1 || AngleInRange(VectorAngle(q.X - c1x, q.Y - c1y), start1, sweep1, r1)) &&
           (isCircle2 || AngleInRange(VectorAngle(q.X - c2x, q.Y - c2y), start2, sweep2, r2));
  };
  auto write = [&](const TPt& q) {
    // A crossing at an end already reported by the end-touch phase is not reported twice.
    for (std::size_t i = first; i < results.size(); ++i)
      if (endTouch && PointsCoincide(results[i].X, results[i].Y, q.X, q.Y)) return;
    Append(results, q, nullptr, nullptr, !isCircle1 && IsArcEnd(q, c1x, c1y, r1, start1, sweep1),
           !isCircle2 && IsArcEnd(q, c2x, c2y, r2, start2, sweep2));
  };
  if (kept(q1)) write(q1);
  if (kept(q2) && !touch) write(q2);
  return count();
}
