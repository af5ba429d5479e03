/*
 * Builds connecting straights and perpendiculars between segments. ShortestConnector looks for a
 * crossing first, then collects the perpendicular feet that IsPointOnSegment accepts, adds the
 * best end-to-end straight and lets Shortest choose. SolveQuadratic is independent of the segment
 * routines.
 */
#include "geometry/distances.h"

#include <cmath>

#include "geometry/intersect.h"

namespace {

constexpr double kAxisTolerance = 0.0001;

TSegment2D Between(const T2DPoint& a, const T2DPoint& b) { return TSegment2D{a, b}; }

// The first of the candidates with the smallest length (a later one must be strictly shorter).
template <std::size_t N>
TSegment2D Shortest(const std::array<TSegment2D, N>& candidates, std::size_t count) {
  // Needs count >= 1, since entry 0 is taken without a test. Entries from count onwards may be
  // unfilled and must not be read.
  std::size_t best = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (candidates[i].Length() < candidates[best].Length()) best = i;
  }
  return candidates[best];
}

}  // namespace

double TSegment2D::Length() const { return std::hypot(Start.x - End.x, Start.y - End.y); }

bool IsPointOnSegment(const TSegment2D& s, double px, double py) {
  // The residual is the distance from the line times the segment length, so the tolerance tightens
  // as segments grow: length 100 admits a distance below 0.000001, length 0.01 one below 0.01.
  if (std::fabs(s.A() * px + s.B() * py + s.C()) >= 0.0001) return false;
  const double e = 0.0001;
  const double dx = std::fabs(s.End.x - s.Start.x), dy = std::fabs(s.End.y - s.Start.y);
  const bool inX = px >= std::fmin(s.Start.x, s.End.x) - e && px <= std::fmax(s.Start.x, s.End.x) + e;
  const bool inY = py >= std::fmin(s.Start.y, s.End.y) - e && py <= std::fmax(s.Start.y, s.End.y) + e;
  if (dx < e) return inY;
  if (dy < e) return inX;
  return inX && inY;
}

TSegment2D ShortestEndConnector(const TSegment2D& s, const TSegment2D& t) {
  const std::array<TSegment2D, 4> c = {Between(s.Start, t.Start), Between(s.Start, t.End),
                                       Between(s.End, t.Start), Between(s.End, t.End)};
  return Shortest(c, c.size());
}

TSegment2D ShortestConnector(const TSegment2D& s, const TSegment2D& t) {
  // Crossing segments are at distance 0; the candidates below only measure from end points.
  const double a[4] = {s.Start.x, s.Start.y, s.End.x, s.End.y};
  const double b[4] = {t.Start.x, t.Start.y, t.End.x, t.End.y};
  double x, y;
  // A segment without length has no direction to cross with, so it goes straight to the
  // candidates.
  if (s.Length() > 0 && t.Length() > 0 && SegmentsIntersection(a, b, x, y)) {
    return TSegment2D{{x, y}, {x, y}};
  }
  // Room for two feet on each segment and one end connector. The connector is added
  // unconditionally, so n is at least 1 when Shortest runs.
  std::array<TSegment2D, 5> c;
  std::size_t n = 0;
  // From s to t: the feet on s of t's ends.
  for (const T2DPoint& q : {t.Start, t.End}) {
    const TSegment2D p = PerpendicularFromPoint(s, nullptr, q.x, q.y);
    // A foot beyond the ends would look too short: for s from (0, 0) to (10, 0) and the point (12,
    // 1), the foot (12, 0) is 1 away, but the nearest point of s is 2.236 away.
    if (IsPointOnSegment(s, p.Start.x, p.Start.y)) c[n++] = p;
  }
  // From t to s: the feet on t of s's ends.
  for (const T2DPoint& q : {s.Start, s.End}) {
    const TSegment2D p = PerpendicularFromPoint(t, nullptr, q.x, q.y);
    if (IsPointOnSegment(t, p.Start.x, p.Start.y)) c[n++] = p;
  }
  c[n++] = ShortestEndConnector(s, t);
  return Shortest(c, n);
}

std::array<TSegment2D, 4> EndPointConnectors(const TSegment2D& s, const TSegment2D& t) {
  return {Between(s.Start, t.Start), Between(s.End, t.End), Between(s.Start, t.End),
          Between(s.End, t.Start)};
}

TSegment2D PerpendicularFromPoint(const TSegment2D& s, const double* halfLength, double px,
                                  double py) {
  // The two axis cases must come before the general one, which divides by A; past them, both A and
  // B exceed the tolerance in size.
  if (std::fabs(s.Start.y - s.End.y) <= kAxisTolerance) {  // horizontal, or a point
    if (!halfLength) return TSegment2D{{px, s.Start.y}, {px, py}};
    return TSegment2D{{px, py + *halfLength}, {px, py - *halfLength}};
  }
  if (std::fabs(s.Start.x - s.End.x) <= kAxisTolerance) {  // vertical
    if (!halfLength) return TSegment2D{{s.Start.x, py}, {px, py}};
    return TSegment2D{{px + *halfLength, py}, {px - *halfLength, py}};
  }
  const double A = s.A(), B = s.B(), C = s.C();
  if (!halfLength) {
    // Intersects the line with its perpendicular through the point, y first and then x from the
    // line equation. For (0, 0)-(2, 2) and the point (2, 0), A = 2, B = -2 and C = 0 give the foot
    // (1, 1).
    const double yf = (py * A * A - px * A * B - B * C) / (A * A + B * B);
    const double xf = (-B * yf - C) / A;
    return TSegment2D{{xf, yf}, {px, py}};
  }
  const double d = *halfLength;
  // The perpendicular has slope B / A, so a step of 1 in x covers a length of t along it. Dividing
  // d by t gives the x step: at slope -1, d = 1.414 moves x by 1.
  const double t = std::sqrt(B * B / (A * A) + 1.0);
  const double x1 = px + d / t, x2 = px - d / t;
  return TSegment2D{{x1, py + (B / A) * (x1 - px)}, {x2, py + (B / A) * (x2 - px)}};
}

int SolveQuadratic(double a, double b, double c, double roots[2]) {
  double d = b * b - 4 * a * c;
  // Snapping comes before the sign test, so a double root that rounding made slightly negative is
  // still found.
  if (std::fabs(d) < 1e-9) d = 0;
  if (std::fabs(a) > 1e-10) {
    if (d < 0) return 0;
    if (d == 0) {
      roots[0] = roots[1] = -b / (2 * a);
      return 1;
    }
    const double r = std::sqrt(d);
    roots[0] = (-b + r) / (2 * a);
    roots[1] = (-b - r) / (2 * a);
    return 2;
  }
  if (std::fabs(b) > 1e-10) {
    roots[0] = roots[1] = -c / b;
    return 1;
  }
  // With a and b both negligible no root is reported, even when c is 0 and every x would fit.
  return 0;
}
