// Where placed faces meet. The line along which the two planes cross is traced on each outline;
// the crossings of both outlines are sorted along it and walked with an inside flag per face, and
// every stretch inside both gives one segment on each face.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/intersect3d.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"

namespace {

constexpr double kE = 0.0001;
constexpr double kCoincide = 0.0002;
// A face of this many points is met through its prepared outline where a small face lies well
// inside it.
constexpr std::int32_t kManyPoints = 64;

// The trace line in one polygon's plane, with a unit direction: Side is the signed distance,
// positive on the line's right (the frame in which the line is the vertical axis).
struct TTrace {
  double X0 = 0.0, Y0 = 0.0, Dx = 0.0, Dy = 1.0;

  TTrace(double x0, double y0, double x1, double y1) : X0(x0), Y0(y0) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length > 0.0) {
      Dx = (x1 - x0) / length;
      Dy = (y1 - y0) / length;
    }
  }
  double Side(double x, double y) const { return (x - X0) * Dy - (y - Y0) * Dx; }
};

// A crossing with what the walk needs beside the record.
struct TCrossing {
  TLineCrossing C;
  int Owner = 0;          // 0 the first polygon, 1 the other
  double OffSide = 0.0;   // side of the edge's end away from the line (runs)
};

double Distance(float ax, float ay, float bx, float by) {
  return std::hypot(static_cast<double>(ax) - bx, static_cast<double>(ay) - by);
}

bool Coincide(const TCrossing& a, const TCrossing& b) { return Distance(a.C.x, a.C.y, b.C.x, b.C.y) <= kCoincide; }

// Whether t lies between a and b (either order) with the margin.
bool Within(double t, double a, double b) { return t >= std::min(a, b) - kE && t <= std::max(a, b) + kE; }

// Whether (x, y) lies within the segment's extent on the coordinate along which it is longer.
bool WithinExtent(double x, double y, double x0, double y0, double x1, double y1) {
  return std::fabs(x1 - x0) >= std::fabs(y1 - y0) ? Within(x, x0, x1) : Within(y, y0, y1);
}

// The crossings of the outline with the (unbounded) trace line, in the polygon's own frame.
// Crossings at a vertex the line only touches are left out; the ends of a stretch of edges on the
// line carry the run flag.
void CollectCrossings(const CPolygon& polygon, const TTrace& line, int owner, std::vector<TCrossing>& out) {
  const std::int32_t n = polygon.PointCount;
  if (n < 3 || static_cast<std::int32_t>(polygon.Points.size()) < n) return;
  std::vector<double> side(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) side[i] = line.Side(polygon.Points[i].x, polygon.Points[i].y);
  auto onLine = [&](std::int32_t k) { return std::fabs(side[k]) <= kE && std::fabs(side[(k + 1) % n]) <= kE; };
  // Start at an edge off the line after another one off it, so that no run of edges on the line
  // wraps round the start and the crossing where a run begins is met before the run: a run that
  // began at the start would find no crossing before it and be lost.
  std::int32_t start = -1;
  for (std::int32_t k = 0; k < n && start < 0; ++k)
    if (!onLine(k) && !onLine((k - 1 + n) % n)) start = k;
  for (std::int32_t k = 0; k < n && start < 0; ++k)
    if (!onLine((k - 1 + n) % n)) start = k;
  if (start < 0) return;

  std::vector<TCrossing> crossings;
  bool runOpen = false, runAfterCrossing = false;
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t k = (start + j) % n, next = (k + 1) % n, prev = (k - 1 + n) % n;
    if (onLine(k)) {
      if (!runOpen) {
        runOpen = true;
        runAfterCrossing = !crossings.empty() && crossings.back().C.Edge == prev && crossings.back().C.AtVertex;
        if (runAfterCrossing) crossings.back().C.Run = true;
      }
      continue;
    }
    const T2DCoordDef& p0 = polygon.Points[k];
    const T2DCoordDef& p1 = polygon.Points[next];
    const double s0 = side[k], s1 = side[next];
    TCrossing c;
    c.Owner = owner;
    c.C.Edge = k;
    c.C.Polygon = const_cast<CPolygon*>(&polygon);
    bool found = false;
    if (std::fabs(s0) <= kE) {
      c.C.OwnX = p0.x, c.C.OwnY = p0.y, c.C.AtVertex = true, c.OffSide = s1, found = true;
    } else if (std::fabs(s1) <= kE) {
      c.C.OwnX = p1.x, c.C.OwnY = p1.y, c.C.AtVertex = true, c.OffSide = s0, found = true;
    } else if ((s0 > 0) != (s1 > 0)) {
      const double t = s0 / (s0 - s1);
      const double x = p0.x + t * (static_cast<double>(p1.x) - p0.x), y = p0.y + t * (static_cast<double>(p1.y) - p0.y);
      if (WithinExtent(x, y, p0.x, p0.y, p1.x, p1.y)) {
        c.C.OwnX = static_cast<float>(x), c.C.OwnY = static_cast<float>(y), found = true;
      }
    }
    if (runOpen) {
      runOpen = false;
      // A run that began without a crossing before it is no crossing of the outline.
      if (found && runAfterCrossing) {
        c.C.Run = true;
        crossings.push_back(c);
      }
      continue;
    }
    if (!found) continue;
    if (!crossings.empty() && crossings.back().C.Edge == prev &&
        Distance(crossings.back().C.OwnX, crossings.back().C.OwnY, c.C.OwnX, c.C.OwnY) <= kCoincide) {
      // The line passes through vertex k: one crossing, none when it only touches the vertex.
      const double a = side[prev], b = side[next];
      if ((a > -kE && b > -kE) || (a < kE && b < kE)) crossings.pop_back();
      continue;
    }
    crossings.push_back(c);
  }
  const std::int32_t last = (start - 1 + n) % n;
  if (crossings.size() >= 2 && crossings.back().C.Edge == last && crossings.front().C.Edge == start &&
      Distance(crossings.back().C.OwnX, crossings.back().C.OwnY, crossings.front().C.OwnX, crossings.front().C.OwnY) <=
          kCoincide)
    crossings.pop_back();
  for (const TCrossing& c : crossings) {
    if (c.C.AtVertex && !c.C.Run) {
      const T2DCoordDef& p0 = polygon.Points[c.C.Edge];
      const std::int32_t vertex = (p0.x == c.C.OwnX && p0.y == c.C.OwnY) ? c.C.Edge : (c.C.Edge + 1) % n;
      const double a = side[(vertex - 1 + n) % n], b = side[(vertex + 1) % n];
      // The line touches the outline at the vertex without passing.
      if (a * b > 0.0) continue;
    }
    out.push_back(c);
  }
}

// The crossings of the outline with the trace line near the stretch where the other face's
// crossings lie (theirs, in this frame), from the edges the polygon's prepared outline lists
// there, and whether the line is inside the outline just before that stretch. False when that
// cannot be told cleanly: a corner of a listed edge on the line, the test point on the outline.
// crossesClearly: a listed edge crosses with both ends farther than a thousandth from the line
// (the outline lies on both sides of it).
bool CrossingsNear(const CPolygon& polygon, const TTrace& line, const std::vector<TCrossing>& theirs,
                   std::vector<TCrossing>& out, bool& startsInside, bool& crossesClearly) {
  out.clear();
  crossesClearly = false;
  // The stretch, as distances along the line from its origin.
  double t0 = DBL_MAX, t1 = -DBL_MAX;
  for (const TCrossing& cr : theirs) {
    const double along = (cr.C.x - line.X0) * line.Dx + (cr.C.y - line.Y0) * line.Dy;
    t0 = std::min(t0, along), t1 = std::max(t1, along);
  }
  constexpr double kMargin = 0.01;
  t0 -= kMargin, t1 += kMargin;
  const double ax = line.X0 + t0 * line.Dx, ay = line.Y0 + t0 * line.Dy;
  const double bx = line.X0 + t1 * line.Dx, by = line.Y0 + t1 * line.Dy;
  const CPreparedPolygon& prepared = polygon.GetPrepared();
  const std::vector<std::int32_t> edges =
      prepared.EdgesMeeting(std::min(ax, bx) - kMargin, std::min(ay, by) - kMargin, std::max(ax, bx) + kMargin,
                            std::max(ay, by) + kMargin);
  const std::int32_t n = polygon.PointCount;
  for (std::int32_t k : edges) {
    const T2DCoordDef& p0 = polygon.Points[static_cast<std::size_t>(k)];
    const T2DCoordDef& p1 = polygon.Points[static_cast<std::size_t>(k + 1 < n ? k + 1 : 0)];
    const double s0 = line.Side(p0.x, p0.y), s1 = line.Side(p1.x, p1.y);
    if (std::fabs(s0) <= kE || std::fabs(s1) <= kE) return false;
    if ((s0 > 0) == (s1 > 0)) continue;
    const double u = s0 / (s0 - s1);
    const double x = p0.x + u * (static_cast<double>(p1.x) - p0.x), y = p0.y + u * (static_cast<double>(p1.y) - p0.y);
    if (!WithinExtent(x, y, p0.x, p0.y, p1.x, p1.y)) continue;
    const double along = (x - line.X0) * line.Dx + (y - line.Y0) * line.Dy;
    if (along < t0 || along > t1) continue;
    TCrossing c;
    c.Owner = 0;
    c.C.Edge = k;
    c.C.Polygon = const_cast<CPolygon*>(&polygon);
    c.C.OwnX = static_cast<float>(x), c.C.OwnY = static_cast<float>(y);
    c.C.x = c.C.OwnX, c.C.y = c.C.OwnY;
    out.push_back(c);
    crossesClearly = crossesClearly || (std::fabs(s0) > 0.001 && std::fabs(s1) > 0.001);
  }
  bool touch = false;
  const auto px = static_cast<float>(ax), py = static_cast<float>(ay);
  startsInside = prepared.ContainsPoint(px, py, touch, false);
  bool onOutline = false;
  if (prepared.ContainsPoint(px, py, onOutline, true) != startsInside || touch || onOutline) return false;
  return true;
}

// The plane a x + b y + c z = d through three points.
void PlaneThrough(const double p[3][3], double& a, double& b, double& c, double& d) {
  const double ma[9] = {p[0][1], p[0][2], 1, p[1][1], p[1][2], 1, p[2][1], p[2][2], 1};
  const double mb[9] = {p[0][2], p[0][0], 1, p[1][2], p[1][0], 1, p[2][2], p[2][0], 1};
  const double mc[9] = {p[0][0], p[0][1], 1, p[1][0], p[1][1], 1, p[2][0], p[2][1], 1};
  const double md[9] = {p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]};
  a = Determinant3x3(ma);
  b = Determinant3x3(mb);
  c = Determinant3x3(mc);
  d = Determinant3x3(md);
}

// Two points of the line a x + b y = d; false when it has none (|a| and |b| both tiny).
bool LinePoints(double a, double b, double d, double along, double half, double l[4]) {
  const bool hasA = std::fabs(a) > kE, hasB = std::fabs(b) > kE;
  if (hasA && hasB) {
    if (std::fabs(b) <= std::fabs(a)) {
      l[0] = d / a, l[1] = 0.0, l[2] = (d - along * b) / a, l[3] = along;
    } else {
      l[0] = 0.0, l[1] = d / b, l[2] = along, l[3] = (d - along * a) / b;
    }
  } else if (hasA) {
    l[0] = d / a, l[1] = 0.0, l[2] = d / a, l[3] = half;
  } else if (hasB) {
    l[0] = 0.0, l[1] = d / b, l[2] = half, l[3] = d / b;
  } else {
    return false;
  }
  return true;
}

int CyclicGap(std::int32_t a, std::int32_t b, std::int32_t n) {
  const int g = std::abs(a - b);
  return n > 0 ? std::min(g, n - g) : g;
}

TIntersectPoint3D MakePoint(CPolygon& polygon, float u, float v, const T3DCoordDef& world, std::int32_t edge,
                            std::int32_t sourceId) {
  TIntersectPoint3D p;
  p.x = world.x, p.y = world.y, p.z = world.z;
  p.u = u, p.v = v;
  p.Polygon = &polygon;
  p.Edge = edge;
  p.SourceId = sourceId;
  return p;
}

bool SamePlanePoint(const TIntersectPoint3D& a, const TIntersectPoint3D& b) {
  return std::fabs(static_cast<double>(a.u) - b.u) <= kE && std::fabs(static_cast<double>(a.v) - b.v) <= kE;
}

}  // namespace

// ------------------------------------------------------------------------------- sorting, pairing

void SortIntersectionPoints(TIntersectPoint3D* points, std::int32_t first, std::int32_t last, bool byU) {
  if (points == nullptr || first >= last) return;
  std::stable_sort(points + first, points + last + 1, [byU](const TIntersectPoint3D& a, const TIntersectPoint3D& b) {
    return byU ? a.u < b.u : a.v < b.v;
  });
}

void SortLineCrossings(TLineCrossing* crossings, std::int32_t first, std::int32_t last, bool byX) {
  if (crossings == nullptr || first >= last) return;
  std::stable_sort(crossings + first, crossings + last + 1,
                   [byX](const TLineCrossing& a, const TLineCrossing& b) { return byX ? a.x < b.x : a.y < b.y; });
}

void PairIntersectionPoints(std::vector<TIntersectPoint3D>& points, bool byU, std::int32_t& segmentCounter) {
  std::size_t n = points.size();
  if (n < 3) {
    if (n < 2 || SamePlanePoint(points[0], points[1])) {
      points.clear();
      return;
    }
    ++segmentCounter;
    points[0].SegmentId = points[1].SegmentId = segmentCounter;
    return;
  }
  SortIntersectionPoints(points.data(), 0, static_cast<std::int32_t>(n - 1), byU);
  const CPolygon* polygon = points[0].Polygon;
  const bool clockwise = polygon != nullptr && polygon->Clockwise;
  const bool order = points[n - 1].v <= points[0].v ? clockwise : !clockwise;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!SamePlanePoint(points[i], points[i + 1])) continue;
    const bool swap = order ? points[i].Edge > points[i + 1].Edge : points[i].Edge < points[i + 1].Edge;
    if (swap) std::swap(points[i], points[i + 1]);
    ++i;  // the next point has been ordered with this one
  }
  if (n >= 3 && SamePlanePoint(points[0], points[1]) && SamePlanePoint(points[1], points[2]))
    points.erase(points.begin(), points.begin() + 2);
  n = points.size();
  if (n >= 3 && SamePlanePoint(points[n - 1], points[n - 2]) && SamePlanePoint(points[n - 2], points[n - 3]))
    points.erase(points.end() - 2, points.end());
  if (points.size() % 2 != 0) points.pop_back();
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    ++segmentCounter;
    points[i].SegmentId = points[i + 1].SegmentId = segmentCounter;
  }
}

double PlaneHeightAt(const TTransformMatrix& placement, double x, double y) {
  double p[3][3];
  TTransformMatrix::TransformPoint(placement, 0.0, 0.0, 0.0, p[0][0], p[0][1], p[0][2]);
  TTransformMatrix::TransformPoint(placement, 200.0, 0.0, 0.0, p[1][0], p[1][1], p[1][2]);
  TTransformMatrix::TransformPoint(placement, 0.0, 200.0, 0.0, p[2][0], p[2][1], p[2][2]);
  double a, b, c, d;
  PlaneThrough(p, a, b, c, d);
  if (std::fabs(c) <= kE) return DBL_MAX;
  return (d - a * x - b * y) / c;
}

// ------------------------------------------------------------------------------------ box tests

bool CPolygon::Bounds3DOverlap(CPolygon& other) {
  if (PointCount == 0 || other.PointCount == 0) return false;
  T3DCoordDef aMin, aMax, bMin, bMax;
  Get3DBounds(aMin, aMax);
  other.Get3DBounds(bMin, bMax);
  const float* a0 = &aMin.x;
  const float* a1 = &aMax.x;
  const float* b0 = &bMin.x;
  const float* b1 = &bMax.x;
  for (int k = 0; k < 3; ++k)
    if (!(a0[k] < b1[k] + kE && a1[k] > b0[k] - kE)) return false;
  return true;
}

bool CPolygon::EdgeOverlapsBounds3D(CPolygon& other, std::int32_t k, const TTransformMatrix& m) {
  if (k < 0 || k >= PointCount || other.PointCount == 0) return false;
  T3DCoordDef bMin, bMax;
  other.Get3DBounds(bMin, bMax);
  double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX};
  for (int corner = 0; corner < 8; ++corner) {
    double x, y, z;
    TTransformMatrix::TransformPoint(m, (corner & 1) ? bMax.x : bMin.x, (corner & 2) ? bMax.y : bMin.y,
                                     (corner & 4) ? bMax.z : bMin.z, x, y, z);
    lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
    hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
  }
  const T2DCoordDef& p0 = Points[k];
  const T2DCoordDef& p1 = Points[(k + 1) % PointCount];
  const double e0[2] = {std::min(p0.x, p1.x), std::min(p0.y, p1.y)};
  const double e1[2] = {std::max(p0.x, p1.x), std::max(p0.y, p1.y)};
  for (int a = 0; a < 2; ++a)
    if (!(e0[a] < hi[a] + kE && e1[a] > lo[a] - kE)) return false;
  return true;
}

// --------------------------------------------------------------------------------- face and face

void CPolygon::Intersect3D(CPolygon& other, std::vector<TIntersectPoint3D>& outA, std::vector<TIntersectPoint3D>& outB,
                           const TTransformMatrix& inverseOfPlacement, std::int32_t& segmentsA,
                           std::int32_t& segmentsB, std::int32_t sourceId, bool& coplanar, bool& oneSided,
                           bool force) {
  outA.clear();
  outB.clear();
  coplanar = false;
  oneSided = false;
  if (PointCount < 3 || other.PointCount < 3) return;

  // The other plane in this face's frame.
  TTransformMatrix t;
  TTransformMatrix::Multiply(other.Placement, inverseOfPlacement, t);
  double p[3][3];
  TTransformMatrix::TransformPoint(t, 0.0, 0.0, 0.0, p[0][0], p[0][1], p[0][2]);
  TTransformMatrix::TransformPoint(t, 10000.0, 0.0, 0.0, p[1][0], p[1][1], p[1][2]);
  TTransformMatrix::TransformPoint(t, 0.0, 10000.0, 0.0, p[2][0], p[2][1], p[2][2]);
  if (std::fabs(p[0][2]) <= 0.001 && std::fabs(p[1][2]) <= 0.001 && std::fabs(p[2][2]) <= 0.001) {
    coplanar = true;
    return;
  }
  double a, b, c, d;
  PlaneThrough(p, a, b, c, d);
  double l[4];
  if (!LinePoints(a, b, d, 1000.0, 500.0, l)) return;

  // The line in the other face's frame.
  TTransformMatrix otherInverse, toOther;
  TTransformMatrix::Invert(other.Placement, otherInverse);
  TTransformMatrix::Multiply(Placement, otherInverse, toOther);
  double lb[4], zz;
  TTransformMatrix::TransformPoint(toOther, l[0], l[1], 0.0, lb[0], lb[1], zz);
  TTransformMatrix::TransformPoint(toOther, l[2], l[3], 0.0, lb[2], lb[3], zz);
  // A face of many points met by a far smaller one (a block's top and a hole's wall): only the
  // stretch of the line the other covers can give a segment. This face's crossings there come
  // from the edges its prepared outline lists near that stretch, and whether the walk starts
  // inside it from an inside test just before the stretch; the plain walk of its whole outline
  // is taken where that cannot be told cleanly (a corner on the line, the test point on an edge).
  std::vector<TCrossing> theirs, ours;
  bool windowed = false, startsInside = false, crossesClearly = false;
  if (PointCount >= kManyPoints && other.PointCount * 4 <= PointCount) {
    CollectCrossings(other, TTrace(lb[0], lb[1], lb[2], lb[3]), 1, theirs);
    for (TCrossing& cr : theirs) {
      double x, y, z;
      TTransformMatrix::TransformPoint(t, cr.C.OwnX, cr.C.OwnY, 0.0, x, y, z);
      cr.C.x = static_cast<float>(x), cr.C.y = static_cast<float>(y);
    }
    windowed = !theirs.empty() && CrossingsNear(*this, TTrace(l[0], l[1], l[2], l[3]), theirs, ours, startsInside, crossesClearly);
  }
  const bool oneSidedA =
      windowed && (startsInside || crossesClearly)
          ? false
          : LiesOnOneSideOfLine(static_cast<float>(l[0]), static_cast<float>(l[1]), static_cast<float>(l[2]),
                                static_cast<float>(l[3]));
  if (oneSidedA && !force) {
    oneSided = true;
    return;
  }
  const bool oneSidedB = other.LiesOnOneSideOfLine(static_cast<float>(lb[0]), static_cast<float>(lb[1]),
                                                   static_cast<float>(lb[2]), static_cast<float>(lb[3]));
  // Forced or not, a pair where each face lies on one side of the other's plane gives no points:
  // each side drops its own.
  if (oneSidedB && (!force || oneSidedA)) {
    oneSided = true;
    return;
  }

  std::vector<TCrossing> crossings;
  if (windowed) {
    crossings = std::move(ours);
    crossings.insert(crossings.end(), theirs.begin(), theirs.end());
  } else {
    CollectCrossings(*this, TTrace(l[0], l[1], l[2], l[3]), 0, crossings);
    for (TCrossing& cr : crossings) cr.C.x = cr.C.OwnX, cr.C.y = cr.C.OwnY;
    const std::size_t ownCount = crossings.size();
    CollectCrossings(other, TTrace(lb[0], lb[1], lb[2], lb[3]), 1, crossings);
    for (std::size_t i = ownCount; i < crossings.size(); ++i) {
      double x, y, z;
      TTransformMatrix::TransformPoint(t, crossings[i].C.OwnX, crossings[i].C.OwnY, 0.0, x, y, z);
      crossings[i].C.x = static_cast<float>(x), crossings[i].C.y = static_cast<float>(y);
    }
  }
  const bool byX = std::fabs(a) < std::fabs(b);
  std::stable_sort(crossings.begin(), crossings.end(), [byX](const TCrossing& u, const TCrossing& w) {
    return byX ? u.C.x < w.C.x : u.C.y < w.C.y;
  });

  // Coincident crossings where both outlines run along the line or meet at one point.
  auto polygonOf = [&](int owner) -> CPolygon& { return owner == 0 ? *this : other; };
  for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
    const TCrossing& c0 = crossings[i];
    const TCrossing& c1 = crossings[i + 1];
    if (c0.Owner != c1.Owner || !c0.C.Run || !c1.C.Run || !c0.C.AtVertex || !c1.C.AtVertex || !Coincide(c0, c1))
      continue;
    const std::int32_t n = polygonOf(c0.Owner).PointCount;
    std::vector<std::size_t> near;
    for (std::size_t j = 0; j < i; ++j) {
      const TCrossing& e = crossings[j];
      if (e.Owner == c0.Owner && e.C.Run && e.C.AtVertex &&
          (CyclicGap(e.C.Edge, c0.C.Edge, n) <= 2 || CyclicGap(e.C.Edge, c1.C.Edge, n) <= 2))
        near.push_back(j);
    }
    if (near.size() != 2) continue;
    const double d0 = Distance(crossings[near[0]].C.x, crossings[near[0]].C.y, c0.C.x, c0.C.y);
    const double d1 = Distance(crossings[near[1]].C.x, crossings[near[1]].C.y, c0.C.x, c0.C.y);
    const std::size_t nearer = d0 <= d1 ? near[0] : near[1];
    const std::size_t drop = CyclicGap(crossings[nearer].C.Edge, c0.C.Edge, n) <= 2 ? i : i + 1;
    crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(drop));
    crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(nearer));
    i = nearer > 0 ? nearer - 1 : 0;
  }
  const bool both = ((windowed && startsInside) ||
                     std::any_of(crossings.begin(), crossings.end(), [](const TCrossing& c) { return c.Owner == 0; })) &&
                    std::any_of(crossings.begin(), crossings.end(), [](const TCrossing& c) { return c.Owner == 1; });
  if (both && crossings.size() > 4) {
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      if (!Coincide(crossings[i], crossings[i + 1])) continue;
      if (crossings[i].Owner == 1 && crossings[i + 1].Owner == 0) {
        std::swap(crossings[i], crossings[i + 1]);
      } else if (crossings[i].Owner == crossings[i + 1].Owner) {
        bool order = polygonOf(crossings[i].Owner).Clockwise;
        if (crossings.front().C.y < crossings.back().C.y) order = !order;
        const bool swap = order ? crossings[i].C.Edge > crossings[i + 1].C.Edge
                                : crossings[i].C.Edge < crossings[i + 1].C.Edge;
        if (swap) std::swap(crossings[i], crossings[i + 1]);
        ++i;
      }
    }
    if (crossings.size() > 5) {
      const int last = crossings.back().Owner;
      for (std::size_t j = crossings.size() - 2; j >= 4; --j) {
        if (crossings[j].Owner == last) continue;
        if (crossings[j - 1].Owner == last && crossings[j - 2].Owner == last && Coincide(crossings[j], crossings[j - 1]) &&
            Coincide(crossings[j - 1], crossings[j - 2]))
          std::rotate(crossings.begin() + static_cast<std::ptrdiff_t>(j - 2), crossings.begin() + static_cast<std::ptrdiff_t>(j),
                      crossings.begin() + static_cast<std::ptrdiff_t>(j + 1));
        break;
      }
    }
  }
  oneSided = oneSidedA || oneSidedB;
  if (!both) return;

  // The walk along the line: bit 1 inside this face, bit 2 inside the other.
  const bool sided[2] = {oneSidedA, oneSidedB};
  int state = windowed && startsInside ? 1 : 0;
  bool inRun[2] = {false, false};
  double runSide[2] = {0.0, 0.0};
  auto edgeOn = [&](std::size_t i, int owner) -> std::int32_t {
    if (crossings[i].Owner == owner) return crossings[i].C.Edge;
    if (i + 1 < crossings.size() && crossings[i + 1].Owner == owner && Coincide(crossings[i], crossings[i + 1]))
      return crossings[i + 1].C.Edge;
    if (i > 0 && crossings[i - 1].Owner == owner && Coincide(crossings[i], crossings[i - 1])) return crossings[i - 1].C.Edge;
    return -1;
  };
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const TCrossing& cr = crossings[i];
    const int bit = cr.Owner == 0 ? 1 : 2;
    const int before = state;
    if (!sided[cr.Owner] && cr.C.Run && !inRun[cr.Owner]) {
      inRun[cr.Owner] = true;
      runSide[cr.Owner] = cr.OffSide;
    } else if (inRun[cr.Owner]) {
      inRun[cr.Owner] = false;
      // The outline passes the line along the run only when its two ends leave to either side.
      if (runSide[cr.Owner] * cr.OffSide < 0.0) state ^= bit;
    } else {
      state ^= bit;
    }
    // A point where the stretch inside both begins or ends; a run of one outline beginning or
    // ending within the stretch changes nothing.
    if (before == state || (before != 3 && state != 3)) continue;
    const T3DCoordDef world = PlacePoint(cr.C.x, cr.C.y, 0.0);
    outA.push_back(MakePoint(*this, cr.C.x, cr.C.y, world, edgeOn(i, 0), sourceId));
    float ub = cr.C.OwnX, vb = cr.C.OwnY;
    if (cr.Owner == 0) {
      double x, y, z;
      TTransformMatrix::TransformPoint(toOther, cr.C.x, cr.C.y, 0.0, x, y, z);
      ub = static_cast<float>(x), vb = static_cast<float>(y);
    }
    outB.push_back(MakePoint(other, ub, vb, world, edgeOn(i, 1), sourceId));
  }
  if (outA.empty()) return;
  if (oneSidedA)
    outA.clear();
  else
    PairIntersectionPoints(outA, std::fabs(a) < std::fabs(b), segmentsA);
  if (oneSidedB) {
    outB.clear();
  } else if (!outB.empty()) {
    const bool byU = std::fabs(static_cast<double>(outB.back().u) - outB.front().u) >
                     std::fabs(static_cast<double>(outB.back().v) - outB.front().v);
    PairIntersectionPoints(outB, byU, segmentsB);
  }
}

// ---------------------------------------------------------------------------- face and quadrilateral

std::int32_t CPolygon::IntersectWithQuad(const T3DCoordDef q[4], std::vector<TIntersectPoint3D>& out,
                                         std::int32_t& segmentCounter, std::int32_t sourceId) {
  out.clear();
  if (PointCount < 3) return 0;
  TTransformMatrix inverse;
  TTransformMatrix::Invert(Placement, inverse);
  double m[4][3];
  for (int k = 0; k < 4; ++k) TTransformMatrix::TransformPoint(inverse, q[k].x, q[k].y, q[k].z, m[k][0], m[k][1], m[k][2]);
  const double tri[3][3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
  double a, b, c, d;
  PlaneThrough(tri, a, b, c, d);
  double l[4];
  if (!LinePoints(a, b, d, 500.0, 500.0, l)) return 0;

  const bool bounded = std::fabs(m[2][2] - m[0][2]) > kE;
  double c0[2] = {l[0], l[1]}, c1[2] = {l[2], l[3]};
  if (bounded) {
    const double t0 = -m[0][2] / (m[2][2] - m[0][2]);
    const double t1 = std::fabs(m[3][2] - m[1][2]) > kE ? -m[1][2] / (m[3][2] - m[1][2]) : t0;
    c0[0] = m[0][0] + t0 * (m[2][0] - m[0][0]), c0[1] = m[0][1] + t0 * (m[2][1] - m[0][1]);
    c1[0] = m[1][0] + t1 * (m[3][0] - m[1][0]), c1[1] = m[1][1] + t1 * (m[3][1] - m[1][1]);
    if (std::fabs(m[2][0] - m[0][0]) <= kE || std::fabs(m[3][0] - m[1][0]) <= kE) c0[0] = m[0][0], c1[0] = m[1][0];
    if (std::fabs(m[2][1] - m[0][1]) <= kE) c0[1] = m[0][1], c1[1] = m[1][1];
    for (const double* e : {c0, c1}) {
      bool touch = false;
      if (ContainsPoint(static_cast<float>(e[0]), static_cast<float>(e[1]), touch, false))
        out.push_back(MakePoint(*this, static_cast<float>(e[0]), static_cast<float>(e[1]), PlacePoint(e[0], e[1], 0.0), -1,
                                sourceId));
    }
  } else if (m[0][2] * m[1][2] > 0.0) {
    return 0;  // the quadrilateral lies on one side of the plane
  }

  const TTrace line(c0[0], c0[1], c1[0], c1[1]);
  const std::int32_t n = PointCount;
  for (std::int32_t k = 0; k < n; ++k) {
    const T2DCoordDef& p0 = Points[k];
    const T2DCoordDef& p1 = Points[(k + 1) % n];
    const double s0 = line.Side(p0.x, p0.y), s1 = line.Side(p1.x, p1.y);
    if (std::fabs(s0 - s1) <= 1e-12) continue;  // parallel
    const double t = s0 / (s0 - s1);
    const double x = p0.x + t * (static_cast<double>(p1.x) - p0.x), y = p0.y + t * (static_cast<double>(p1.y) - p0.y);
    if (!WithinExtent(x, y, p0.x, p0.y, p1.x, p1.y)) continue;
    if (bounded && !WithinExtent(x, y, c0[0], c0[1], c1[0], c1[1])) continue;
    if (!out.empty() && out.back().Edge == (k - 1 + n) % n && out.back().Edge != k &&
        std::fabs(out.back().u - x) <= kE && std::fabs(out.back().v - y) <= kE)
      continue;
    out.push_back(MakePoint(*this, static_cast<float>(x), static_cast<float>(y), PlacePoint(x, y, 0.0), k, sourceId));
  }
  if (out.size() >= 2 && out.back().Edge == n - 1) {
    const auto first = std::find_if(out.begin(), out.end(), [](const TIntersectPoint3D& e) { return e.Edge == 0; });
    if (first != out.end() && std::fabs(out.back().x - first->x) <= kE && std::fabs(out.back().y - first->y) <= kE)
      out.pop_back();
  }
  PairIntersectionPoints(out, std::fabs(b) > std::fabs(a), segmentCounter);
  return static_cast<std::int32_t>(out.size());
}
