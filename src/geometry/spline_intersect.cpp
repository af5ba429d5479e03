#include "geometry/spline_intersect.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/angles.h"
#include "geometry/circle_intersect.h"

namespace {

constexpr int kSegments = 60;  // polyline density of the straight and spline/spline cases
constexpr int kMaxFailures = 30;

struct TBox {
  double MinX, MinY, MaxX, MaxY;
};

TBox BoxOf(const T2DPoint& a, const T2DPoint& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A segment's box overlaps a box when on each axis the ranges overlap by more than -0.0001.
bool SegmentOverlapsBox(const T2DPoint& a, const T2DPoint& b, const TBox& box) {
  return std::min(a.x, b.x) < box.MaxX + 0.0001 && std::max(a.x, b.x) > box.MinX - 0.0001 &&
         std::min(a.y, b.y) < box.MaxY + 0.0001 && std::max(a.y, b.y) > box.MinY - 0.0001;
}

bool Intersect(const T2DPoint& a1, const T2DPoint& a2, const double b[4], T2DPoint& hit) {
  const double a[4] = {a1.x, a1.y, a2.x, a2.y};
  return SegmentsIntersection(a, b, hit.x, hit.y);
}

bool Intersect(const T2DPoint& a1, const T2DPoint& a2, const T2DPoint& b1, const T2DPoint& b2,
               T2DPoint& hit) {
  const double b[4] = {b1.x, b1.y, b2.x, b2.y};
  return Intersect(a1, a2, b, hit);
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Coincide(const T2DPoint& a, const T2DPoint& b) { return PointsCoincide(a.x, a.y, b.x, b.y); }

bool Within(const T2DPoint& a, const T2DPoint& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

bool IsSplineEnd(const TPlacedBezier& s, const T2DPoint& p) {
  return Coincide(p, s.First()) || Coincide(p, s.Last());
}

// Which of the interval start (0), middle (1) and end (2) lies nearest to p.
int NearestOfThree(const T2DPoint& p, const T2DPoint& s0, const T2DPoint& sm, const T2DPoint& s1) {
  TDistanceIndex d[3] = {{Distance(p, s0), 0}, {Distance(p, sm), 1}, {Distance(p, s1), 2}};
  SortDistanceIndex(d, 0, 2);
  return d[0].Index;
}

void Record(TIntersectionList& results, const T2DPoint& p, double pos1, double pos2,
            CDrawingPrim* prim1, CDrawingPrim* prim2, bool atEnd1, bool atEnd2) {
  AddIntersection(results, p.x, p.y, prim1, prim2, atEnd1, atEnd2, pos1, pos2);
}

// Refines a crossing of the spline with the straight found on the chord [t0, t1]. Returns
// false when the bisection loses the crossing.
bool RefineOnStraight(const TPlacedBezier& s, const double straight[4], const TBox& box,
                      double t0, double t1, T2DPoint p, T2DPoint& point, double& t) {
  T2DPoint c0 = s.At(t0), c1 = s.At(t1);
  const double lo = t0 - (t1 - t0), hi = t1 + (t1 - t0);
  int failures = 0;
  for (;;) {
    const double m = (t0 + t1) / 2;
    const T2DPoint sm = s.At(m);
    if (Within(sm, p, 1e-9) || std::fabs(t1 - t0) <= 1e-12) break;
    T2DPoint h1, h2;
    const bool hit1 = SegmentOverlapsBox(c0, sm, box) && Intersect(c0, sm, straight, h1);
    const bool hit2 = SegmentOverlapsBox(sm, c1, box) && Intersect(sm, c1, straight, h2);
    if (hit1 && hit2) {
      const double d1 = Distance(h1, s.At((t0 + m) / 2)), d2 = Distance(h2, s.At((m + t1) / 2));
      if (d1 <= d2) {
        p = h1; t1 = m; c1 = sm;
      } else {
        p = h2; t0 = m; c0 = sm;
      }
      continue;
    }
    if (hit1) {
      p = h1; t1 = m; c1 = sm;
      continue;
    }
    if (hit2) {
      p = h2; t0 = m; c0 = sm;
      continue;
    }
    if (++failures > kMaxFailures) return false;
    const double quarter = (t1 - t0) / 4;
    switch (NearestOfThree(p, c0, sm, c1)) {
      case 1:
        t0 += quarter;
        t1 -= quarter;
        break;
      case 0:
        t0 = std::max(0.0, t0 - quarter);
        t1 = std::max(0.0, t1 - quarter);
        if (t0 <= lo) return false;
        break;
      default:
        t0 = std::min(1.0, t0 + quarter);
        t1 = std::min(1.0, t1 + quarter);
        if (t1 >= hi) return false;
        break;
    }
    c0 = s.At(t0);
    c1 = s.At(t1);
  }
  point = p;
  t = (t0 + t1) / 2;
  return true;
}

// Slides an interval by half its width towards the nearer end of the three candidates.
void SlideTowardsNearest(const T2DPoint& p, double& t0, double& t1, const T2DPoint& s0,
                         const T2DPoint& sm, const T2DPoint& s1) {
  const double half = (t1 - t0) / 2;
  switch (NearestOfThree(p, s0, sm, s1)) {
    case 0:
      t0 = std::max(0.0, t0 - half);
      t1 = std::max(0.0, t1 - half);
      break;
    case 2:
      t0 = std::min(1.0, t0 + half);
      t1 = std::min(1.0, t1 + half);
      break;
    default:
      break;
  }
}

struct TCircularArgs {
  double Cx, Cy, R;
  bool IsCircle;
  double Start, Sweep;
  TBox Box;
};

// The first point where the chord a-b meets the circular, with its arc-end flag.
bool ChordMeetsCircular(const T2DPoint& a, const T2DPoint& b, const TCircularArgs& c, T2DPoint& hit,
                        bool& arcEnd) {
  if (!SegmentOverlapsBox(a, b, c.Box)) return false;
  TIntersectionList local;
  if (IntersectSegmentWithCircular(a.x, a.y, b.x, b.y, c.Cx, c.Cy, c.R, c.IsCircle, c.Start,
                                   c.Sweep, local, nullptr, nullptr, true) <= 0)
    return false;
  hit = {local[0].X, local[0].Y};
  arcEnd = local[0].AtEnd1;
  return true;
}

// ---- what the chords miss
//
// The polyline lies inside the spline's bulges. A curve that touches or crosses the spline
// between a chord and the spline itself (on the spline's convex side, within the chord's depth)
// never meets the chord. For a chord that found nothing, the piece of the spline over it is
// searched directly: wherever the other curve comes within the box of the piece's control
// points (which holds the piece), the zeros of the other curve's distance along the piece are
// found between the distance's extremes.

// Points closer than this to the other curve at an extreme of the distance touch it.
constexpr double kTouch = 1e-9;

// A few parameters, without allocating: a piece has at most a handful of extremes and zeros.
struct TParams {
  static constexpr int kCapacity = 48;
  double V[kCapacity];
  int N = 0;
  void Add(double t) {
    if (N < kCapacity) V[N++] = t;
  }
  double* begin() { return V; }
  double* end() { return V + N; }
};

// The control points of the spline's piece over [t0, t1], in view coordinates: they hold the
// piece in their convex hull. p0 and p1 are the spline's points at t0 and t1.
void PieceHull(const TPlacedBezier& s, double t0, double t1, const T2DPoint& p0, const T2DPoint& p1,
               T2DPoint hull[4]) {
  const double third = (t1 - t0) / 3;
  const T2DPoint d0 = BezierDerivative(s.Curve, t0), d1 = BezierDerivative(s.Curve, t1);
  hull[0] = p0;
  hull[1] = {p0.x + third * d0.x, p0.y + third * d0.y};
  hull[2] = {p1.x - third * d1.x, p1.y - third * d1.y};
  hull[3] = p1;
}

TBox BoxOfHull(const T2DPoint hull[4]) {
  TBox box{hull[0].x, hull[0].y, hull[0].x, hull[0].y};
  for (int i = 1; i < 4; ++i) {
    box.MinX = std::min(box.MinX, hull[i].x);
    box.MinY = std::min(box.MinY, hull[i].y);
    box.MaxX = std::max(box.MaxX, hull[i].x);
    box.MaxY = std::max(box.MaxY, hull[i].y);
  }
  return box;
}

bool BoxesOverlap(const TBox& a, const TBox& b) {
  return a.MinX < b.MaxX + 0.0001 && a.MaxX > b.MinX - 0.0001 && a.MinY < b.MaxY + 0.0001 &&
         a.MaxY > b.MinY - 0.0001;
}

// The parameters in [t0, t1] where f vanishes, in increasing order, given the parameters of
// f's extremes inside the interval: a zero by bisection in every stretch between extremes
// whose ends differ in sign, and an extreme itself where f comes within kTouch of zero. Nothing
// when f stays within kTouch over the whole interval (the other curve runs along the spline).
template <typename F>
void ZerosOnPiece(const F& f, double t0, double t1, TParams extremes, TParams& zeros) {
  zeros.N = 0;
  std::sort(extremes.begin(), extremes.end());
  TParams knots, values;
  knots.Add(t0);
  for (double e : extremes)
    if (e > knots.V[knots.N - 1] && e < t1) knots.Add(e);
  knots.Add(t1);
  bool along = true;
  for (double k : knots) {
    values.Add(f(k));
    along = along && std::fabs(values.V[values.N - 1]) <= kTouch;
  }
  if (along) return;
  for (int i = 0; i + 1 < knots.N; ++i) {
    double a = knots.V[i], b = knots.V[i + 1], fa = values.V[i];
    const double fb = values.V[i + 1];
    if (fa == 0.0 || fb == 0.0 || (fa < 0) == (fb < 0)) continue;
    for (int iteration = 0; iteration < 200 && b - a > 1e-15; ++iteration) {
      const double m = (a + b) / 2, fm = f(m);
      if (fm == 0.0) {
        a = b = m;
        break;
      }
      if ((fm < 0) == (fa < 0)) {
        a = m;
        fa = fm;
      } else {
        b = m;
      }
    }
    zeros.Add((a + b) / 2);
  }
  for (int i = 0; i < knots.N; ++i) {
    const bool extreme = i > 0 && i + 1 < knots.N;
    if (values.V[i] == 0.0 || (extreme && std::fabs(values.V[i]) <= kTouch)) zeros.Add(knots.V[i]);
  }
  std::sort(zeros.begin(), zeros.end());
}

// Whether a point coincides with one already recorded by this call.
bool AlreadyFound(const TIntersectionList& results, std::size_t first, const T2DPoint& p) {
  for (std::size_t i = first; i < results.size(); ++i)
    if (PointsCoincide(results[i].X, results[i].Y, p.x, p.y)) return true;
  return false;
}

// The spline's power-basis coefficients (relative to its start): B(t) = A t^3 + B t^2 + C t + D.
struct TPowerBasis {
  T2DPoint A, B, C, D;
  explicit TPowerBasis(const TBezierCurve& c) {
    const T2DPoint* p = c.P;
    A = {-p[0].x + 3 * p[1].x - 3 * p[2].x + p[3].x, -p[0].y + 3 * p[1].y - 3 * p[2].y + p[3].y};
    B = {3 * p[0].x - 6 * p[1].x + 3 * p[2].x, 3 * p[0].y - 6 * p[1].y + 3 * p[2].y};
    C = {3 * (p[1].x - p[0].x), 3 * (p[1].y - p[0].y)};
    D = p[0];
  }
};

// The straight start-end as the piece searches see it: its direction, normal and the signed
// distance of the spline from its line as a cubic in t.
struct TStraightOnSpline {
  TStraightOnSpline(const TPlacedBezier& s, const T2DPoint& from, const T2DPoint& to, const TBox& box)
      : Start(from), End(to), Box(box), Length(Distance(from, to)) {
    if (!(Length > 0)) return;
    U = {(to.x - from.x) / Length, (to.y - from.y) / Length};
    N = {-U.y, U.x};
    const TPowerBasis w(s.Curve);
    const double o = N.x * (s.StartX - from.x) + N.y * (s.StartY - from.y);
    Ka = N.x * w.A.x + N.y * w.A.y;
    Kb = N.x * w.B.x + N.y * w.B.y;
    Kc = N.x * w.C.x + N.y * w.C.y;
    Kd = N.x * w.D.x + N.y * w.D.y + o;
  }
  double DistanceAt(double t) const { return ((Ka * t + Kb) * t + Kc) * t + Kd; }

  T2DPoint Start, End;
  TBox Box;
  double Length;
  T2DPoint U{}, N{};
  double Ka = 0, Kb = 0, Kc = 0, Kd = 0;
};

// The straight against the piece [t0, t1] of the spline (p0, p1 its points there).
void SearchPieceAgainstStraight(const TPlacedBezier& s, double t0, double t1, const T2DPoint& p0,
                                const T2DPoint& p1, const TStraightOnSpline& line, TIntersectionList& results,
                                std::size_t first, CDrawingPrim* splinePrim, CDrawingPrim* segmentPrim) {
  if (!(line.Length > 0)) return;
  T2DPoint hull[4];
  PieceHull(s, t0, t1, p0, p1, hull);
  if (!BoxesOverlap(BoxOfHull(hull), line.Box)) return;
  // A piece whose hull lies wholly on one side of the straight's line stays off it.
  int above = 0, below = 0;
  for (const T2DPoint& h : hull) {
    const double d = line.N.x * (h.x - line.Start.x) + line.N.y * (h.y - line.Start.y);
    if (d > kTouch) ++above;
    else if (d < -kTouch) ++below;
  }
  if (above == 4 || below == 4) return;
  // The distance's extremes solve a quadratic.
  TParams extremes;
  const double qa = 3 * line.Ka, qb = 2 * line.Kb, qc = line.Kc;
  if (std::fabs(qa) > 1e-300) {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double root = std::sqrt(disc);
      extremes.Add((-qb + root) / (2 * qa));
      extremes.Add((-qb - root) / (2 * qa));
    }
  } else if (std::fabs(qb) > 1e-300) {
    extremes.Add(-qc / qb);
  }
  TParams zeros;
  ZerosOnPiece([&](double t) { return line.DistanceAt(t); }, t0, t1, extremes, zeros);
  const double slack = TolerantIntersectionFlag ? 0.0001 : 1e-9;
  for (double t : zeros) {
    const T2DPoint p = s.At(t);
    const double along = line.U.x * (p.x - line.Start.x) + line.U.y * (p.y - line.Start.y);
    if (along < -slack || along > line.Length + slack || AlreadyFound(results, first, p)) continue;
    Record(results, p, t, 0, splinePrim, segmentPrim, IsSplineEnd(s, p),
           Coincide(p, line.Start) || Coincide(p, line.End));
  }
}

// The circle or arc against the piece [t0, t1] of the spline.
void SearchPieceAgainstCircular(const TPlacedBezier& s, double t0, double t1, const T2DPoint& p0,
                                const T2DPoint& p1, double cx, double cy, double r, bool isCircle, double start,
                                double sweep, TIntersectionList& results, std::size_t first,
                                CDrawingPrim* splinePrim, CDrawingPrim* circularPrim) {
  T2DPoint hull[4];
  PieceHull(s, t0, t1, p0, p1, hull);
  const TBox piece = BoxOfHull(hull);
  if (!BoxesOverlap(piece, {cx - r, cy - r, cx + r, cy + r})) return;
  // The ring of the circle must pass through the piece's box.
  const double nx = std::clamp(cx, piece.MinX, piece.MaxX), ny = std::clamp(cy, piece.MinY, piece.MaxY);
  const double farX = std::max(std::fabs(cx - piece.MinX), std::fabs(cx - piece.MaxX));
  const double farY = std::max(std::fabs(cy - piece.MinY), std::fabs(cy - piece.MaxY));
  if (std::hypot(nx - cx, ny - cy) > r + 0.0001 || std::hypot(farX, farY) < r - 0.0001) return;
  auto f = [&](double t) {
    const T2DPoint p = s.At(t);
    return std::hypot(p.x - cx, p.y - cy) - r;
  };
  // The distance from the centre has its extremes where (B - C) . B' changes sign.
  auto slope = [&](double t) {
    const T2DPoint p = s.At(t), d = BezierDerivative(s.Curve, t);
    return (p.x - cx) * d.x + (p.y - cy) * d.y;
  };
  constexpr int kSamples = 16;
  TParams extremes;
  double a = t0, sa = slope(a);
  for (int i = 1; i <= kSamples; ++i) {
    double b = t0 + (t1 - t0) * i / kSamples, sb = slope(b);
    if (sa != 0.0 && sb != 0.0 && (sa < 0) != (sb < 0)) {
      double lo = a, hi = b, slo = sa;
      for (int iteration = 0; iteration < 200 && hi - lo > 1e-15; ++iteration) {
        const double m = (lo + hi) / 2, sm = slope(m);
        if ((sm < 0) == (slo < 0)) {
          lo = m;
          slo = sm;
        } else {
          hi = m;
        }
      }
      extremes.Add((lo + hi) / 2);
    } else if (sb == 0.0 && i < kSamples) {
      extremes.Add(b);
    }
    a = b;
    sa = sb;
  }
  TParams zeros;
  ZerosOnPiece(f, t0, t1, extremes, zeros);
  const T2DPoint e1{cx + r * std::cos(start), cy + r * std::sin(start)};
  const T2DPoint e2{cx + r * std::cos(start + sweep), cy + r * std::sin(start + sweep)};
  for (double t : zeros) {
    const T2DPoint p = s.At(t);
    if (!isCircle && !AngleInRange(VectorAngle(p.x - cx, p.y - cy), start, sweep, r)) continue;
    if (AlreadyFound(results, first, p)) continue;
    const bool arcEnd = !isCircle && (Coincide(p, e1) || Coincide(p, e2));
    Record(results, p, t, 0, splinePrim, circularPrim, IsSplineEnd(s, p), arcEnd);
  }
}

struct TSplineSpan {
  double T0, T1;
  bool Done = false;
};

int SplineRange(const TPlacedBezier& a, const TPlacedBezier& b, TIntersectionList& results,
                double ta0, double ta1, const TBox& boxB, const T2DPoint* pointsB,
                CDrawingPrim* primA, CDrawingPrim* primB, int depth);

// Refines a crossing of two splines on both parameter intervals at once.
void RefinePair(const TPlacedBezier& a, const TPlacedBezier& b, TSplineSpan sa, TSplineSpan sb,
                T2DPoint p, TIntersectionList& results, CDrawingPrim* primA,
                CDrawingPrim* primB) {
  int failures = 0;
  for (int iteration = 0; iteration < 61 && !(sa.Done && sb.Done); ++iteration) {
    const double ma = (sa.T0 + sa.T1) / 2, mb = (sb.T0 + sb.T1) / 2;
    const T2DPoint a0 = a.At(sa.T0), am = a.At(ma), a1 = a.At(sa.T1);
    const T2DPoint b0 = b.At(sb.T0), bm = b.At(mb), b1 = b.At(sb.T1);
    const T2DPoint* halvesA[2][2] = {{&a0, &am}, {&am, &a1}};
    const T2DPoint* halvesB[2][2] = {{&b0, &bm}, {&bm, &b1}};
    bool hit = false;
    for (int ha = 0; ha < 2 && !hit; ++ha) {
      for (int hb = 0; hb < 2 && !hit; ++hb) {
        const TBox boxHalfB = BoxOf(*halvesB[hb][0], *halvesB[hb][1]);
        if (!SegmentOverlapsBox(*halvesA[ha][0], *halvesA[ha][1], boxHalfB)) continue;
        T2DPoint h;
        if (!Intersect(*halvesA[ha][0], *halvesA[ha][1], *halvesB[hb][0], *halvesB[hb][1], h))
          continue;
        hit = true;
        p = h;
        if (!sa.Done && Within(am, p, 1e-9)) sa.Done = true;
        if (!sb.Done && Within(bm, p, 1e-9)) sb.Done = true;
        if (!sa.Done) (ha == 0 ? sa.T1 : sa.T0) = ma;
        if (!sb.Done) (hb == 0 ? sb.T1 : sb.T0) = mb;
      }
    }
    if (hit) continue;
    if (++failures > kMaxFailures) break;
    SlideTowardsNearest(p, sa.T0, sa.T1, a0, am, a1);
    SlideTowardsNearest(p, sb.T0, sb.T1, b0, bm, b1);
  }
  Record(results, p, (sa.T0 + sa.T1) / 2, (sb.T0 + sb.T1) / 2, primA, primB, IsSplineEnd(a, p),
         IsSplineEnd(b, p));
}

double BoxSize(const TBox& box) { return (box.MaxX - box.MinX) + (box.MaxY - box.MinY); }

int SplinePairs(const TPlacedBezier& a, const TPlacedBezier& b, TIntersectionList& results,
                double ta0, double step, const T2DPoint* pointsA, const T2DPoint* pointsB,
                CDrawingPrim* primA, CDrawingPrim* primB) {
  const std::size_t first = results.size();
  for (int i = 1; i <= kSegments; ++i) {
    for (int j = 1; j <= kSegments; ++j) {
      if (!SegmentOverlapsBox(pointsA[i - 1], pointsA[i], BoxOf(pointsB[j - 1], pointsB[j])))
        continue;
      T2DPoint p;
      if (!Intersect(pointsA[i - 1], pointsA[i], pointsB[j - 1], pointsB[j], p)) continue;
      const double tA = ta0 + (i - 1) * step;
      const double tB = double(j - 1) / kSegments;
      if (IsSplineEnd(a, p) && IsSplineEnd(b, p)) {
        Record(results, p, tA <= 0.5 ? 0 : 1, tB <= 0.5 ? 0 : 1, primA, primB, true, true);
        continue;
      }
      RefinePair(a, b, {tA, ta0 + i * step}, {tB, double(j) / kSegments}, p, results, primA,
                 primB);
    }
  }
  return static_cast<int>(results.size() - first);
}

int SplineRange(const TPlacedBezier& a, const TPlacedBezier& b, TIntersectionList& results,
                double ta0, double ta1, const TBox& boxB, const T2DPoint* pointsB,
                CDrawingPrim* primA, CDrawingPrim* primB, int depth) {
  const TBox pieceA = (ta0 == 0 && ta1 == 1) ? TBox{a.MinX, a.MinY, a.MaxX, a.MaxY}
                                             : BoxOf(a.At(ta0), a.At(ta1));
  const bool ratioBig = BoxSize(pieceA) / BoxSize(boxB) > 3;
  const double step = (ta1 - ta0) / kSegments;
  T2DPoint pointsA[kSegments + 1];
  for (int k = 0; k <= kSegments; ++k) pointsA[k] = a.At(ta0 + k * step);

  // Narrow the larger spline to the runs near the smaller one's box. A run that spans the
  // whole range would recurse on itself; it is tested directly instead, and so is anything
  // left after a deep narrowing.
  if (ratioBig && depth < 40) {
    std::vector<std::pair<double, double>> runs;
    bool open = false;
    double runStart = 0;
    for (int k = 1; k <= kSegments; ++k) {
      const bool overlaps = SegmentOverlapsBox(pointsA[k - 1], pointsA[k], boxB);
      if (overlaps && !open) {
        open = true;
        runStart = ta0 + (k - 1) * step;
      } else if (!overlaps && open) {
        open = false;
        runs.emplace_back(runStart, ta0 + k * step);
      }
    }
    if (open) runs.emplace_back(runStart, ta1);
    const bool wholeRange = runs.size() == 1 && runs[0].first == ta0 && runs[0].second == ta1;
    if (!wholeRange) {
      int count = 0;
      for (const auto& run : runs)
        count += SplineRange(a, b, results, run.first, run.second, boxB, pointsB, primA, primB,
                             depth + 1);
      return count;
    }
  }
  return SplinePairs(a, b, results, ta0, step, pointsA, pointsB, primA, primB);
}

}  // namespace

void SortDistanceIndex(TDistanceIndex* entries, int first, int last) {
  if (first >= last) return;
  std::sort(entries + first, entries + last + 1,
            [](const TDistanceIndex& x, const TDistanceIndex& y) { return x.Distance < y.Distance; });
}

TPlacedBezier MakePlacedBezier(double startX, double startY, const TBezierCurve& relative) {
  TPlacedBezier s;
  s.StartX = startX;
  s.StartY = startY;
  s.Curve = relative;
  BezierBounds(relative, s.MinX, s.MinY, s.MaxX, s.MaxY);
  s.MinX += startX;
  s.MaxX += startX;
  s.MinY += startY;
  s.MaxY += startY;
  s.Length = BezierLength(relative);
  return s;
}

int IntersectBezierWithSegment(const TPlacedBezier& s, double x1, double y1, double x2,
                               double y2, TIntersectionList& results, CDrawingPrim* splinePrim,
                               CDrawingPrim* segmentPrim) {
  const std::size_t first = results.size();
  const double straight[4] = {x1, y1, x2, y2};
  const T2DPoint start{x1, y1}, end{x2, y2};
  const TBox box = BoxOf(start, end);
  T2DPoint points[kSegments + 1];
  for (int k = 0; k <= kSegments; ++k) points[k] = s.At(double(k) / kSegments);
  const TStraightOnSpline line(s, start, end, box);
  for (int k = 1; k <= kSegments; ++k) {
    const double t0 = double(k - 1) / kSegments, t1 = double(k) / kSegments;
    T2DPoint p;
    if (!SegmentOverlapsBox(points[k - 1], points[k], box) || !Intersect(points[k - 1], points[k], straight, p)) {
      SearchPieceAgainstStraight(s, t0, t1, points[k - 1], points[k], line, results, first, splinePrim,
                                 segmentPrim);
      continue;
    }
    const bool nearSplineEnd = Distance(p, s.First()) <= 0.01 || Distance(p, s.Last()) <= 0.01;
    if (nearSplineEnd) {
      const bool nearStraightEnd = Distance(p, end) <= 0.01 || Distance(p, start) <= 0.01;
      Record(results, p, t0 <= 0.5 ? 0 : 1, 0, splinePrim, segmentPrim, true, nearStraightEnd);
      continue;
    }
    T2DPoint refined;
    double t;
    if (!RefineOnStraight(s, straight, box, t0, t1, p, refined, t)) {
      // The chord is crossed where the spline is not (the straight ends in the bulge).
      SearchPieceAgainstStraight(s, t0, t1, points[k - 1], points[k], line, results, first, splinePrim,
                                 segmentPrim);
      continue;
    }
    Record(results, refined, t, 0, splinePrim, segmentPrim, IsSplineEnd(s, refined),
           Coincide(refined, start) || Coincide(refined, end));
  }
  return static_cast<int>(results.size() - first);
}

int IntersectBezierWithCircular(const TPlacedBezier& s, double cx, double cy, double r,
                                bool isCircle, double start, double sweep,
                                TIntersectionList& results, CDrawingPrim* splinePrim,
                                CDrawingPrim* circularPrim) {
  const std::size_t first = results.size();
  ScopedIntersectionFlag strict(StrictCircleRangeFlag, true);
  const TCircularArgs c{cx, cy, r, isCircle, start, sweep, {cx - r, cy - r, cx + r, cy + r}};
  // One polyline segment per millimetre of length, at least 20 and at most 200.
  const double length = std::isfinite(s.Length) ? s.Length : 200.0;
  const int n = std::clamp(static_cast<int>(std::min(length, 1e6)), 20, 200);
  std::vector<T2DPoint> points(n + 1);
  for (int k = 0; k <= n; ++k) points[k] = s.At(double(k) / n);

  for (int k = 1; k <= n; ++k) {
    T2DPoint p;
    bool arcEnd = false;
    if (!ChordMeetsCircular(points[k - 1], points[k], c, p, arcEnd)) {
      SearchPieceAgainstCircular(s, double(k - 1) / n, double(k) / n, points[k - 1], points[k], cx, cy, r,
                                 isCircle, start, sweep, results, first, splinePrim, circularPrim);
      continue;
    }
    if (IsSplineEnd(s, p) && arcEnd) {
      Record(results, p, double(k - 1) / n <= 0.5 ? 0 : 1, 0, splinePrim, circularPrim, true,
             true);
      continue;
    }
    double t0 = double(k - 1) / n, t1 = double(k) / n;
    T2DPoint c0 = points[k - 1], c1 = points[k];
    int failures = 0;
    double f0 = t0, f1 = t1;
    bool gaveUp = false;
    for (;;) {
      const double m = (t0 + t1) / 2;
      const T2DPoint sm = s.At(m);
      if (Within(sm, p, 1e-9) || std::fabs(t1 - t0) <= 1e-14) break;
      T2DPoint h;
      bool end = false;
      if (ChordMeetsCircular(c0, sm, c, h, end)) {
        p = h; arcEnd = end; t1 = m; c1 = sm; failures = 0;
        continue;
      }
      if (ChordMeetsCircular(sm, c1, c, h, end)) {
        p = h; arcEnd = end; t0 = m; c0 = sm; failures = 0;
        continue;
      }
      if (++failures > kMaxFailures) {
        gaveUp = true;
        break;
      }
      if (failures == 1) {
        f0 = t0;
        f1 = t1;
      }
      SlideTowardsNearest(p, t0, t1, c0, sm, c1);
      c0 = s.At(t0);
      c1 = s.At(t1);
    }
    double t = (t0 + t1) / 2;
    if (gaveUp) {
      // Place the kept point along the chord of the interval where the bisection lost it.
      const T2DPoint s0 = s.At(f0), s1 = s.At(f1);
      const double chord = Distance(s0, s1);
      t = chord > 0 ? f0 + Distance(p, s0) / chord * (f1 - f0) : f0;
    }
    Record(results, p, t, 0, splinePrim, circularPrim, IsSplineEnd(s, p), arcEnd);
  }
  return static_cast<int>(results.size() - first);
}

int IntersectBezierWithBezier(const TPlacedBezier& a0, const TPlacedBezier& b0,
                              TIntersectionList& results, CDrawingPrim* primA0,
                              CDrawingPrim* primB0) {
  if (a0.StartX == b0.StartX && a0.StartY == b0.StartY && a0.Curve == b0.Curve) {
    IntersectionOverlapFlag = true;  // the same curve: it runs along itself everywhere
    return 0;
  }
  const TPlacedBezier* a = &a0;
  const TPlacedBezier* b = &b0;
  CDrawingPrim* primA = primA0;
  CDrawingPrim* primB = primB0;
  const double sizeA = (a->MaxX - a->MinX) + (a->MaxY - a->MinY);
  const double sizeB = (b->MaxX - b->MinX) + (b->MaxY - b->MinY);
  if (sizeB > sizeA) {
    std::swap(a, b);
    std::swap(primA, primB);
  }
  T2DPoint pointsB[kSegments + 1];
  for (int k = 0; k <= kSegments; ++k) pointsB[k] = b->At(double(k) / kSegments);
  const TBox boxB{b->MinX, b->MinY, b->MaxX, b->MaxY};
  const std::size_t first = results.size();
  const int count = SplineRange(*a, *b, results, 0, 1, boxB, pointsB, primA, primB, 0);

  // Two different cubics cross at most 9 times; more distinct common points mean that the
  // splines share a stretch. The points are reported either way.
  int distinct = 0;
  for (std::size_t i = first; i < results.size() && distinct <= 9; ++i) {
    bool repeated = false;
    for (std::size_t j = first; j < i && !repeated; ++j)
      repeated = PointsCoincide(results[i], results[j]);
    if (!repeated) ++distinct;
  }
  IntersectionOverlapFlag = distinct > 9;
  return count;
}
