#include "geometry/spline_intersect.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  for (int k = 1; k <= kSegments; ++k) {
    if (!SegmentOverlapsBox(points[k - 1], points[k], box)) continue;
    T2DPoint p;
    if (!Intersect(points[k - 1], points[k], straight, p)) continue;
    const bool nearSplineEnd = Distance(p, s.First()) <= 0.01 || Distance(p, s.Last()) <= 0.01;
    if (nearSplineEnd) {
      const bool nearStraightEnd = Distance(p, end) <= 0.01 || Distance(p, start) <= 0.01;
      Record(results, p, double(k - 1) / kSegments <= 0.5 ? 0 : 1, 0, splinePrim, segmentPrim,
             true, nearStraightEnd);
      continue;
    }
    T2DPoint refined;
    double t;
    if (!RefineOnStraight(s, straight, box, double(k - 1) / kSegments, double(k) / kSegments, p,
                          refined, t))
      continue;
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
    if (!ChordMeetsCircular(points[k - 1], points[k], c, p, arcEnd)) continue;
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
