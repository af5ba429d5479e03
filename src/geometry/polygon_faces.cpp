// Preparing a polygon's face for drawing: the ear-clipping triangulation that fills it and the
// outline breaks that keep a wireframe from showing the bridges to merged holes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"

namespace {

constexpr double kTolerance = 0.0001;

double Direction(const T2DCoordDef& from, const T2DCoordDef& to) {
  return NormalizeAngle(VectorAngle(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y));
}

// Whether the diagonal a-c leaves both of its ends on the inner side of the outline: c lies
// between the edges at a, and a between the edges at c.
bool DiagonalInside(const T2DCoordDef& p, const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c,
                    const T2DCoordDef& d, bool clockwise) {
  double cB = Direction(c, b), cD = Direction(c, d), cA = Direction(c, a);
  double aP = Direction(a, p), aB = Direction(a, b);
  double aC = NormalizeAngle(cA + kPi);
  if (clockwise) {
    std::swap(cB, cD);
    std::swap(aP, aB);
  }
  if (cB < cD) {
    if (cB + kTolerance > cA) cA += kTwoPi;
    cB += kTwoPi;
  }
  if (aP < aB) {
    if (aP + kTolerance > aC) aC += kTwoPi;
    aP += kTwoPi;
  }
  return cD - kTolerance < cA && cA < cB + kTolerance && aB - kTolerance < aC && aC < aP + kTolerance;
}

// Whether the turn a, b, c runs against the outline's winding, however little. The angle test
// above allows a ten-thousandth of a radian either way, which an ear between points almost in line
// (the bottoms of a row of holes) can pass the wrong way round; its triangle would then lie over
// its neighbours. Exact for float points: their differences and products are exact in double.
bool TurnsAgainst(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c, bool clockwise) {
  const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
  const double bcx = static_cast<double>(c.x) - b.x, bcy = static_cast<double>(c.y) - b.y;
  const double turn = abx * bcy - aby * bcx;
  // Points in line within the rounding of the sum are no turn either way.
  const double noise = 1e-12 * (abx * abx + aby * aby + bcx * bcx + bcy * bcy);
  return clockwise ? turn > noise : turn < -noise;
}

// Whether the ear a, b, c fits the corners it is cut from, exactly: it turns with the outline,
// and at a corner a or c that is convex (or straight) the diagonal leaves on its inner side. Points
// almost in line pass the angle test's tolerance on either side.
bool EarFitsCorners(const T2DCoordDef& p, const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c,
                    const T2DCoordDef& d, bool clockwise) {
  if (TurnsAgainst(a, b, c, clockwise)) return false;
  if (!TurnsAgainst(p, a, b, clockwise) && TurnsAgainst(p, a, c, clockwise)) return false;
  if (!TurnsAgainst(b, c, d, clockwise) && TurnsAgainst(c, d, a, clockwise)) return false;
  return true;
}

// Whether b lies on the segment a-c (exactly, for float points, as TurnsAgainst measures).
bool InLine(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c) {
  const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
  const double bcx = static_cast<double>(c.x) - b.x, bcy = static_cast<double>(c.y) - b.y;
  const double turn = abx * bcy - aby * bcx;
  const double noise = 1e-12 * (abx * abx + aby * aby + bcx * bcx + bcy * bcy);
  return std::fabs(turn) <= noise && abx * bcx + aby * bcy > 0.0;
}

// Whether the triangle a, b, c has no more width than the tolerance across its longest side: its
// corners lie in line as far as an exporter welding at the tolerance can tell. Such a sliver, with
// a corner within a ten-thousandth of the long side, is seen as a crack or as triangles crossing
// there.
bool FlatTriangle(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c) {
  const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
  const double acx = static_cast<double>(c.x) - a.x, acy = static_cast<double>(c.y) - a.y;
  const double bcx = static_cast<double>(c.x) - b.x, bcy = static_cast<double>(c.y) - b.y;
  const double twiceArea = std::fabs(abx * acy - aby * acx);
  const double longest2 = std::max({abx * abx + aby * aby, acx * acx + acy * acy, bcx * bcx + bcy * bcy});
  return twiceArea * twiceArea <= kTolerance * kTolerance * longest2;
}

// Whether p lies nearer than the crowding distance to the diagonal a-c, off its ends: a triangle
// whose side passes that close by a corner of another is a sliver that a mesh welded at its
// corners' tolerance would take for a corner on that side.
constexpr double kCrowding = 2.5 * kTolerance;
bool Crowds(const T2DCoordDef& a, const T2DCoordDef& c, const T2DCoordDef& p) {
  const double dx = static_cast<double>(c.x) - a.x, dy = static_cast<double>(c.y) - a.y;
  const double l2 = dx * dx + dy * dy;
  const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
  const double t = l2 > 0.0 ? (px * dx + py * dy) / l2 : 0.0;
  if (t <= 0.0 || t >= 1.0) return false;
  const double ox = px - t * dx, oy = py - t * dy;
  return ox * ox + oy * oy < kCrowding * kCrowding;
}

bool Near(float x0, float y0, float x1, float y1) {
  return std::fabs(static_cast<double>(x0) - x1) <= kTolerance && std::fabs(static_cast<double>(y0) - y1) <= kTolerance;
}

// Whether both ends of t lie on one side of s's line, each farther from it than a hundredth:
// then the lines meet, if at all, well beyond t's ends, outside the reach of the exact test's
// tolerance, and that test would answer no. Plain double products of the float inputs suffice.
bool ClearlyOneSide(const float s[4], const float t[4]) {
  constexpr double kClear = 0.01;
  const double dx = static_cast<double>(s[2]) - s[0], dy = static_cast<double>(s[3]) - s[1];
  const double c0 = dx * (static_cast<double>(t[1]) - s[1]) - dy * (static_cast<double>(t[0]) - s[0]);
  const double c1 = dx * (static_cast<double>(t[3]) - s[1]) - dy * (static_cast<double>(t[2]) - s[0]);
  const double reach = kClear * kClear * (dx * dx + dy * dy);
  return (c0 > 0) == (c1 > 0) && c0 * c0 > reach && c1 * c1 > reach;
}

// Whether the segment crosses the diagonal anywhere but at a vertex the two share. Most edges a
// long diagonal's box takes in pass well to one side of it, which is seen before the extended
// precision test.
bool BlocksDiagonal(const float diagonal[4], const float edge[4]) {
  const double t = kTolerance;
  if (std::min(diagonal[0], diagonal[2]) > std::max(edge[0], edge[2]) + t ||
      std::max(diagonal[0], diagonal[2]) < std::min(edge[0], edge[2]) - t ||
      std::min(diagonal[1], diagonal[3]) > std::max(edge[1], edge[3]) + t ||
      std::max(diagonal[1], diagonal[3]) < std::min(edge[1], edge[3]) - t)
    return false;
  if (ClearlyOneSide(diagonal, edge) || ClearlyOneSide(edge, diagonal)) return false;
  float x = 0.0f, y = 0.0f;
  if (!SegmentsIntersectionF(diagonal, edge, x, y)) return false;
  const bool onDiagonalEnd = Near(x, y, diagonal[0], diagonal[1]) || Near(x, y, diagonal[2], diagonal[3]);
  const bool onEdgeEnd = Near(x, y, edge[0], edge[1]) || Near(x, y, edge[2], edge[3]);
  return !(onDiagonalEnd && onEdgeEnd);
}

// The ring's edges in a uniform grid of about one cell per point, so that a candidate diagonal
// meets only the edges near it instead of every edge of the ring. An edge is named by its first
// ring entry; clipping an ear removes one entry and gives its predecessor a new edge, so entries
// carry a version and stale ones are skipped. Edges too long for the grid (bridges across the
// face) sit in a list that every query reads.
class CRingEdgeGrid {
public:
  CRingEdgeGrid(const std::vector<T2DCoordDef>& points, const std::vector<std::int32_t>& next)
      : points_(points), next_(next), version_(points.size(), 0), seen_(points.size(), 0) {
    const auto n = static_cast<std::int32_t>(points.size());
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const T2DCoordDef& p : points) {
      x0 = std::min(x0, static_cast<double>(p.x));
      y0 = std::min(y0, static_cast<double>(p.y));
      x1 = std::max(x1, static_cast<double>(p.x));
      y1 = std::max(y1, static_cast<double>(p.y));
    }
    const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
    const double side = std::sqrt(w * h / n);
    columns_ = std::clamp(static_cast<std::int32_t>(w / side) + 1, 1, 4096);
    rows_ = std::clamp(static_cast<std::int32_t>(h / side) + 1, 1, 4096);
    x0_ = x0;
    y0_ = y0;
    cellW_ = w / columns_;
    cellH_ = h / rows_;
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    limit_ = 2 * (columns_ + rows_) + 16;
    for (std::int32_t i = 0; i < n; ++i) Insert(i);
  }

  // The edge of the entry changed (its successor was clipped away).
  void Renew(std::int32_t entry) {
    ++version_[static_cast<std::size_t>(entry)];
    Insert(entry);
  }

  // Visits every live edge whose box may meet the box (x0, y0)-(x1, y1); false when the box is too
  // large for the grid (the caller then scans the ring).
  template <typename Visit>
  bool Query(double x0, double y0, double x1, double y1, const std::vector<std::uint8_t>& alive, Visit visit) {
    std::int32_t c0, r0, c1, r1;
    Range(x0, y0, x1, y1, c0, r0, c1, r1);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > limit_) return false;
    ++stamp_;
    if (!OfferLive(long_, alive, visit)) return true;
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c)
        if (!OfferLive(cells_[static_cast<std::size_t>(r) * columns_ + c], alive, visit)) return true;
    return true;
  }

private:
  struct TEntry {
    std::int32_t Edge;
    std::uint32_t Version;
  };

  void Range(double x0, double y0, double x1, double y1, std::int32_t& c0, std::int32_t& r0, std::int32_t& c1,
             std::int32_t& r1) const {
    auto column = [&](double x) {
      return std::clamp(static_cast<std::int32_t>(std::floor((x - x0_) / cellW_)), 0, columns_ - 1);
    };
    auto row = [&](double y) {
      return std::clamp(static_cast<std::int32_t>(std::floor((y - y0_) / cellH_)), 0, rows_ - 1);
    };
    // The margin covers the blocking test's tolerance on both boxes.
    const double m = 3 * kTolerance;
    c0 = column(x0 - m);
    c1 = column(x1 + m);
    r0 = row(y0 - m);
    r1 = row(y1 + m);
  }

  // Offers the list's live edges not yet seen in this query; false when the visit stops early.
  // An entry of a clipped vertex or of an edge since renewed can never be live again, so it is
  // dropped on the way: otherwise the lists a long clipping run crosses again and again fill up
  // with dead entries and every query reads them all.
  template <typename Visit>
  bool OfferLive(std::vector<TEntry>& list, const std::vector<std::uint8_t>& alive, Visit& visit) {
    std::size_t kept = 0, i = 0;
    bool going = true;
    for (; i < list.size() && going; ++i) {
      const TEntry e = list[i];
      const auto u = static_cast<std::size_t>(e.Edge);
      if (!alive[u] || version_[u] != e.Version) continue;
      list[kept++] = e;
      if (seen_[u] == stamp_) continue;
      seen_[u] = stamp_;
      going = visit(e.Edge);
    }
    if (kept != i) {
      list.erase(std::copy(list.begin() + static_cast<std::ptrdiff_t>(i), list.end(),
                           list.begin() + static_cast<std::ptrdiff_t>(kept)),
                 list.end());
    }
    return going;
  }

  void Insert(std::int32_t entry) {
    const T2DCoordDef& a = points_[static_cast<std::size_t>(entry)];
    const T2DCoordDef& b = points_[static_cast<std::size_t>(next_[static_cast<std::size_t>(entry)])];
    std::int32_t c0, r0, c1, r1;
    Range(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), c0, r0, c1, r1);
    const TEntry e{entry, version_[static_cast<std::size_t>(entry)]};
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > limit_) {
      long_.push_back(e);
      return;
    }
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c) cells_[static_cast<std::size_t>(r) * columns_ + c].push_back(e);
  }

  const std::vector<T2DCoordDef>& points_;
  const std::vector<std::int32_t>& next_;
  std::vector<std::uint32_t> version_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
  std::vector<std::vector<TEntry>> cells_;
  std::vector<TEntry> long_;
  std::int32_t columns_ = 1, rows_ = 1, limit_ = 0;
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
};

// Every point of the ring, clipped or not, in a uniform grid of about one cell per point: a
// diagonal that passes a corner of a triangle already cut off by less than the crowding distance
// makes a sliver as surely as one passing a corner still on the ring.
class CPointGrid {
public:
  explicit CPointGrid(const std::vector<T2DCoordDef>& points) : points_(points) {
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const T2DCoordDef& p : points) {
      x0 = std::min(x0, static_cast<double>(p.x)), y0 = std::min(y0, static_cast<double>(p.y));
      x1 = std::max(x1, static_cast<double>(p.x)), y1 = std::max(y1, static_cast<double>(p.y));
    }
    const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
    const double side = std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(points.size(), 1)));
    columns_ = std::clamp(static_cast<std::int32_t>(w / side) + 1, 1, 4096);
    rows_ = std::clamp(static_cast<std::int32_t>(h / side) + 1, 1, 4096);
    x0_ = x0, y0_ = y0, cellW_ = w / columns_, cellH_ = h / rows_;
    start_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
    for (const T2DCoordDef& p : points) ++start_[Cell(p.x, p.y) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    ids_.resize(points.size());
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i)
      ids_[static_cast<std::size_t>(fill[Cell(points[i].x, points[i].y)]++)] = static_cast<std::int32_t>(i);
  }

  // Whether a point other than the diagonal's ends (the ear's tip among them: an ear whose tip
  // lies that near its diagonal is a sliver itself) lies nearer than the crowding distance to the
  // diagonal a-c, off its ends.
  bool Crowded(const T2DCoordDef& a, const T2DCoordDef& c) const {
    const double m = kCrowding;
    const double ax = a.x, ay = a.y, cx = c.x, cy = c.y;
    const std::int32_t r0 = Row(std::min(ay, cy) - m), r1 = Row(std::max(ay, cy) + m);
    for (std::int32_t r = r0; r <= r1; ++r) {
      // The stretch of the diagonal within the row's band (and the margin): the cells it passes.
      double lo = std::min(ax, cx), hi = std::max(ax, cx);
      if (ay != cy) {
        const double y0 = y0_ + r * cellH_ - m, y1 = y0_ + (r + 1) * cellH_ + m;
        double t0 = (y0 - ay) / (cy - ay), t1 = (y1 - ay) / (cy - ay);
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::clamp(t0, 0.0, 1.0), t1 = std::clamp(t1, 0.0, 1.0);
        const double xa = ax + t0 * (cx - ax), xb = ax + t1 * (cx - ax);
        lo = std::min(xa, xb), hi = std::max(xa, xb);
      }
      const std::int32_t c0 = Column(lo - m), c1 = Column(hi + m);
      for (std::int32_t k = c0; k <= c1; ++k) {
        const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(k);
        for (std::int32_t j = start_[cell]; j < start_[cell + 1]; ++j) {
          const T2DCoordDef& p = points_[static_cast<std::size_t>(ids_[static_cast<std::size_t>(j)])];
          if ((p.x == a.x && p.y == a.y) || (p.x == c.x && p.y == c.y)) continue;
          if (Crowds(a, c, p)) return true;
        }
      }
    }
    return false;
  }

private:
  std::int32_t Column(double x) const {
    return std::clamp(static_cast<std::int32_t>(std::floor((x - x0_) / cellW_)), 0, columns_ - 1);
  }
  std::int32_t Row(double y) const {
    return std::clamp(static_cast<std::int32_t>(std::floor((y - y0_) / cellH_)), 0, rows_ - 1);
  }
  std::size_t Cell(double x, double y) const {
    return static_cast<std::size_t>(Row(y)) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(Column(x));
  }

  const std::vector<T2DCoordDef>& points_;
  std::vector<std::int32_t> start_, ids_;
  std::int32_t columns_ = 1, rows_ = 1;
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
};

}  // namespace

std::int8_t CPolygon::Triangulate() {
  const std::int32_t n = CheckedCount();
  Triangles.assign(static_cast<std::size_t>(std::max(n - 2, 0)), TPolygonTriangle{});
  TriangleCount = 0;
  if (n < 3) return 0;
  // Indices are 16 bits wide; a longer outline cannot be stored.
  if (n > std::numeric_limits<std::uint16_t>::max() + 1) return 8;
  const bool sameTurn = Reversed == Clockwise;
  auto store = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    TPolygonTriangle& t = Triangles[static_cast<std::size_t>(TriangleCount++)];
    t.a = static_cast<std::uint16_t>(a);
    t.b = static_cast<std::uint16_t>(sameTurn ? b : c);
    t.c = static_cast<std::uint16_t>(sameTurn ? c : b);
  };
  if (n == 3) {
    store(0, 1, 2);
    return 0;
  }

  // The ring as a linked list of point indices; s names the entry of A. Going back one place
  // after a failure and staying at A after a clipped ear visit the entries in the order a ring
  // of positions would.
  std::vector<std::int32_t> next(static_cast<std::size_t>(n)), previous(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> alive(static_cast<std::size_t>(n), 1);
  for (std::int32_t i = 0; i < n; ++i) {
    next[static_cast<std::size_t>(i)] = (i + 1) % n;
    previous[static_cast<std::size_t>(i)] = (i + n - 1) % n;
  }
  auto after = [&](std::int32_t i) { return next[static_cast<std::size_t>(i)]; };
  // Small rings gain nothing from the grid; the plain scans are the reference answers.
  const bool indexed = SpatialIndexingEnabled() && n >= 64;
  std::unique_ptr<CRingEdgeGrid> grid;
  std::unique_ptr<CPointGrid> pointGrid;
  if (indexed) {
    grid = std::make_unique<CRingEdgeGrid>(Points, next);
    pointGrid = std::make_unique<CPointGrid>(Points);
  }

  std::int32_t r = n;
  std::int32_t s = 0;
  bool failed = false;
  std::int32_t firstFailure = 0;
  // An ear whose diagonal passes a corner of the ring by less than the crowding distance (the
  // bottoms of a row of holes a few ten-thousandths off one line) makes a sliver; such ears are
  // clipped only when a round of the ring finds no other. An ear whose corners lie in line, or
  // within the tolerance of it, has no area at all: its diagonal would run through its middle
  // corner, a crack where the triangles on either side meet; such ears come last.
  bool crowdedEars = false;
  bool flatEars = false;
  while (r > 2) {
    if (failed && s == firstFailure) {
      if (flatEars) return 8;
      if (crowdedEars) flatEars = true;
      crowdedEars = true;
      failed = false;
    }
    const std::int32_t ip = previous[static_cast<std::size_t>(s)], ia = s, ib = after(ia), ic = after(ib),
                       id = after(ic);
    const T2DCoordDef& P = Points[static_cast<std::size_t>(ip)];
    const T2DCoordDef& A = Points[static_cast<std::size_t>(ia)];
    const T2DCoordDef& B = Points[static_cast<std::size_t>(ib)];
    const T2DCoordDef& C = Points[static_cast<std::size_t>(ic)];
    const T2DCoordDef& D = Points[static_cast<std::size_t>(id)];

    bool candidate =
        r == 3 || !Concave || (DiagonalInside(P, A, B, C, D, Clockwise) && EarFitsCorners(P, A, B, C, D, Clockwise));
    if (candidate && r > 3 && !flatEars && (InLine(A, B, C) || FlatTriangle(A, B, C))) candidate = false;
    if (candidate && r > 3) {
      const float diagonal[4] = {A.x, A.y, C.x, C.y};
      auto blocks = [&](std::int32_t e) {
        const T2DCoordDef& e0 = Points[static_cast<std::size_t>(e)];
        const T2DCoordDef& e1 = Points[static_cast<std::size_t>(after(e))];
        const float edge[4] = {e0.x, e0.y, e1.x, e1.y};
        return BlocksDiagonal(diagonal, edge);
      };
      if (!crowdedEars) {
        if (pointGrid != nullptr) {
          candidate = !pointGrid->Crowded(A, C);
        } else {
          for (std::int32_t k = 0; k < n && candidate; ++k) {
            const T2DCoordDef& q = Points[static_cast<std::size_t>(k)];
            if ((q.x == A.x && q.y == A.y) || (q.x == C.x && q.y == C.y)) continue;
            if (Crowds(A, C, q)) candidate = false;
          }
        }
      }
      bool scanned = false;
      if (candidate && grid != nullptr) {
        // Every edge but the three at A, B and the one ending at A, as the ring scan tests.
        scanned = grid->Query(std::min(A.x, C.x), std::min(A.y, C.y), std::max(A.x, C.x), std::max(A.y, C.y), alive,
                              [&](std::int32_t e) {
                                if (e == ip || e == ia || e == ib) return true;
                                if (blocks(e)) candidate = false;
                                return candidate;
                              });
      }
      if (!scanned) {
        for (std::int32_t e = ic; e != ip && candidate; e = after(e))
          if (blocks(e)) candidate = false;
      }
    }
    if (!candidate) {
      if (!failed) {
        failed = true;
        firstFailure = s;
      }
      s = ip;
      continue;
    }
    store(ia, ib, ic);
    failed = false;
    crowdedEars = false;
    flatEars = false;
    // B leaves the ring; A's edge now runs to C.
    next[static_cast<std::size_t>(ia)] = ic;
    previous[static_cast<std::size_t>(ic)] = ia;
    alive[static_cast<std::size_t>(ib)] = 0;
    --r;
    if (grid != nullptr) grid->Renew(ia);
  }
  FlipFlatTriangles();
  return 0;
}

void CPolygon::FlipFlatTriangles() {
  auto point = [&](std::uint16_t i) -> const T2DCoordDef& { return Points[static_cast<std::size_t>(i)]; };
  auto flat = [&](const TPolygonTriangle& t) { return FlatTriangle(point(t.a), point(t.b), point(t.c)); };
  bool any = false;
  for (std::int32_t t = 0; t < TriangleCount && !any; ++t) any = flat(Triangles[static_cast<std::size_t>(t)]);
  if (!any) return;
  auto twice = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const T2DCoordDef &p = point(a), &q = point(b), &r = point(c);
    return (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
           (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
  };
  // The triangle on each directed edge; a triangle's edge and its neighbour's run opposite ways.
  std::unordered_map<std::uint32_t, std::int32_t> onEdge;
  auto key = [](std::uint16_t a, std::uint16_t b) { return static_cast<std::uint32_t>(a) << 16 | b; };
  auto file = [&](std::int32_t t) {
    const TPolygonTriangle& x = Triangles[static_cast<std::size_t>(t)];
    onEdge[key(x.a, x.b)] = t, onEdge[key(x.b, x.c)] = t, onEdge[key(x.c, x.a)] = t;
  };
  for (std::int32_t t = 0; t < TriangleCount; ++t) file(t);
  // Each flip turns a sliver and its neighbour across the sliver's long side into two triangles
  // with width, keeping their turn; a bounded number of rounds.
  for (int round = 0; round < 4; ++round) {
    bool flipped = false;
    for (std::int32_t t = 0; t < TriangleCount; ++t) {
      TPolygonTriangle& x = Triangles[static_cast<std::size_t>(t)];
      if (!flat(x)) continue;
      // The long side u -> v of the sliver, b the corner beside it.
      std::uint16_t corner[3] = {x.a, x.b, x.c};
      int longest = 0;
      double best = -1.0;
      for (int k = 0; k < 3; ++k) {
        const T2DCoordDef &p = point(corner[k]), &q = point(corner[(k + 1) % 3]);
        const double l = (static_cast<double>(q.x) - p.x) * (static_cast<double>(q.x) - p.x) +
                         (static_cast<double>(q.y) - p.y) * (static_cast<double>(q.y) - p.y);
        if (l > best) best = l, longest = k;
      }
      const std::uint16_t u = corner[longest], v = corner[(longest + 1) % 3], b = corner[(longest + 2) % 3];
      const auto other = onEdge.find(key(v, u));
      if (other == onEdge.end() || other->second == t) continue;
      TPolygonTriangle& y = Triangles[static_cast<std::size_t>(other->second)];
      std::uint16_t d = y.a;
      if (d == u || d == v) d = (y.b == u || y.b == v) ? y.c : y.b;
      if (d == u || d == v || d == b) continue;
      const double turn = twice(u, v, b);
      const TPolygonTriangle first{u, d, b}, second{d, v, b};
      if (twice(u, d, b) * turn <= 0.0 || twice(d, v, b) * turn <= 0.0 || flat(first) || flat(second)) continue;
      for (const std::pair<std::uint16_t, std::uint16_t>& e :
           {std::pair{x.a, x.b}, std::pair{x.b, x.c}, std::pair{x.c, x.a}, std::pair{y.a, y.b}, std::pair{y.b, y.c},
            std::pair{y.c, y.a}})
        onEdge.erase(key(e.first, e.second));
      const std::int32_t s = other->second;
      x = first;
      y = second;
      file(t);
      file(s);
      flipped = true;
    }
    if (!flipped) break;
  }
}

void CPolygon::BuildOutlineBreaks() {
  const std::int32_t n = CheckedCount();
  if (n == 0) return;
  struct Record {
    std::int32_t index;
    float x, y;
  };
  std::vector<Record> records;
  records.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    records.push_back({i, Points[static_cast<std::size_t>(i)].x, Points[static_cast<std::size_t>(i)].y});
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.x < b.x; });
  // Runs of four or more points on one vertical are put in order of y, so that coincident
  // points end up side by side.
  for (std::size_t j = 0; j < records.size(); ++j) {
    std::size_t k = j;
    while (k + 1 < records.size() && std::fabs(static_cast<double>(records[k + 1].x) - records[j].x) <= kTolerance) ++k;
    if (k - j + 1 >= 4)
      std::stable_sort(records.begin() + static_cast<std::ptrdiff_t>(j), records.begin() + static_cast<std::ptrdiff_t>(k + 1),
                       [](const Record& a, const Record& b) { return a.y < b.y; });
  }
  // Keep coincident pairs only.
  std::size_t j = 0;
  while (j + 1 < records.size()) {
    if (!Near(records[j].x, records[j].y, records[j + 1].x, records[j + 1].y)) {
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
      j += 2;
    }
  }
  if (records.size() % 2 != 0) records.pop_back();

  OutlineBreaks.clear();
  for (const Record& r : records) {
    const T2DCoordDef& here = Points[static_cast<std::size_t>(r.index)];
    const T2DCoordDef& next = Points[static_cast<std::size_t>((r.index + 1) % n)];
    const bool leavesLevel = std::fabs(static_cast<double>(here.y) - next.y) > kTolerance;
    OutlineBreaks.push_back(leavesLevel ? (r.index - 1 + n) % n : r.index);
  }
  std::sort(OutlineBreaks.begin(), OutlineBreaks.end());
  OutlineBreaks.erase(std::unique(OutlineBreaks.begin(), OutlineBreaks.end()), OutlineBreaks.end());
  OutlineBreakCount = static_cast<std::int32_t>(OutlineBreaks.size());
}

bool PointWellInside(const CPolygon& polygon, T2DCoordDef& inner) {
  if (polygon.PointCount < 3) return false;
  CPolygon copy(polygon);
  copy.UpdateProperties();
  copy.Triangulate();
  double largest = 0.0;
  for (std::int32_t t = 0; t < copy.TriangleCount; ++t) {
    const TPolygonTriangle& tri = copy.Triangles[static_cast<std::size_t>(t)];
    const T2DCoordDef& a = copy.Points[tri.a];
    const T2DCoordDef& b = copy.Points[tri.b];
    const T2DCoordDef& c = copy.Points[tri.c];
    const double area = std::fabs((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                                  (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
    if (area <= largest) continue;
    largest = area;
    inner = T2DCoordDef{static_cast<float>((static_cast<double>(a.x) + b.x + c.x) / 3.0),
                        static_cast<float>((static_cast<double>(a.y) + b.y + c.y) / 3.0)};
  }
  return largest > 0.0;
}
