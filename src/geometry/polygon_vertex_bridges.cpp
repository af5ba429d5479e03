// A face's holes spliced into its outline through bridges from vertex to vertex
// (CPolygon::MergeHolesAtVertices). Unlike MergeHoles no point is added where a ray meets an edge
// and none is dropped where a bridge runs on along an edge, so the face keeps exactly the points
// of its outline and holes, as the walls built on the same outlines have them: the solid's mesh
// meets itself corner to corner. Each bridge is tested exactly (orientations of float points are
// exact in double): it crosses and touches no edge and no other bridge, leaves and enters on the
// material's side, and, where one can, keeps clear of every other point, so that rows of holes
// on one line or a few thousandths off it are not joined along that line.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/polygon.h"

namespace {

using TPoint = T2DCoordDef;

// (a - o) x (b - o): positive when o, a, b turn left.
double Cross(const TPoint& o, const TPoint& a, const TPoint& b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

bool Same(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

double Distance2(const TPoint& a, const TPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Whether p lies on the closed segment a-b (in line with it, exactly).
bool OnSegment(const TPoint& a, const TPoint& b, const TPoint& p) {
  if (Cross(a, b, p) != 0.0) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Whether the closed segments meet.
bool SegmentsMeet(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return OnSegment(c, d, a) || OnSegment(c, d, b) || OnSegment(a, b, c) || OnSegment(a, b, d);
}

// The squared distance from p to the segment a-b.
double SegmentDistance2(const TPoint& a, const TPoint& b, const TPoint& p) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
  return qx * qx + qy * qy;
}

// Whether the direction d leaves the corner prev - at - next on the material's side (its left,
// as every ring runs here), strictly; with a margin, d keeps at least that sine of an angle off
// both edges.
bool InSector(const TPoint& prev, const TPoint& at, const TPoint& next, const TPoint& towards, double margin) {
  const double ex1 = static_cast<double>(at.x) - prev.x, ey1 = static_cast<double>(at.y) - prev.y;
  const double ex2 = static_cast<double>(next.x) - at.x, ey2 = static_cast<double>(next.y) - at.y;
  const double dx = static_cast<double>(towards.x) - at.x, dy = static_cast<double>(towards.y) - at.y;
  const double turn = ex1 * ey2 - ey1 * ex2;
  const double c1 = ex1 * dy - ey1 * dx;  // d left of the edge coming in
  const double c2 = ex2 * dy - ey2 * dx;  // d left of the edge going out
  if (margin > 0.0) {
    const double d = std::sqrt(dx * dx + dy * dy);
    const double l1 = std::sqrt(ex1 * ex1 + ey1 * ey1), l2 = std::sqrt(ex2 * ex2 + ey2 * ey2);
    if (std::fabs(c1) < margin * d * l1 || std::fabs(c2) < margin * d * l2) return false;
  }
  if (turn > 0.0) return c1 > 0.0 && c2 > 0.0;
  if (turn < 0.0) return c1 > 0.0 || c2 > 0.0;
  // Straight on (or back): the half plane on the left.
  return ex1 * ex2 + ey1 * ey2 > 0.0 ? c2 > 0.0 : c1 > 0.0 || c2 > 0.0;
}

class CVertexBridges {
public:
  CVertexBridges(CPolygon& outline, const std::vector<CPolygon*>& holes) : outline_(outline) {
    // Every ring runs with the material on its left: the outline counter-clockwise, the holes
    // clockwise.
    reversed_ = SignedLoopArea(outline.Points) < 0.0;
    AddRing(outline.Points, reversed_);
    for (const CPolygon* hole : holes) AddRing(hole->Points, SignedLoopArea(hole->Points) > 0.0);
    merged_.assign(rings_.size(), 0);
    merged_[0] = 1;
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const TNode& n : nodes_) {
      x0 = std::min(x0, static_cast<double>(n.P.x)), y0 = std::min(y0, static_cast<double>(n.P.y));
      x1 = std::max(x1, static_cast<double>(n.P.x)), y1 = std::max(y1, static_cast<double>(n.P.y));
    }
    x0_ = x0, y0_ = y0;
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    // About two points a cell.
    const double side = std::max(std::sqrt(w * h * 2.0 / static_cast<double>(std::max<std::size_t>(nodes_.size(), 1))),
                                 std::max(w, h) * 1e-6);
    columns_ = std::clamp(static_cast<std::int32_t>(w / side) + 1, 1, 2048);
    rows_ = std::clamp(static_cast<std::int32_t>(h / side) + 1, 1, 2048);
    cellW_ = w / columns_ * (1.0 + 1e-9);
    cellH_ = h / rows_ * (1.0 + 1e-9);
    pointCells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    segmentCells_.resize(pointCells_.size());
    segmentSeen_.clear();
    for (std::int32_t u = 0; u < static_cast<std::int32_t>(nodes_.size()); ++u) {
      FilePoint(u);
      AddSegment(u, nodes_[static_cast<std::size_t>(u)].Next);
    }
    const double extent = std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
    clearance_ = std::max(kClearance, extent * 1e-6);
  }

  std::int32_t Run() {
    // The holes by their rightmost points, the rightmost first: the ray of each meets the
    // outline or a hole already joined to it.
    std::vector<std::int32_t> order;
    for (std::int32_t r = 1; r < static_cast<std::int32_t>(rings_.size()); ++r) order.push_back(r);
    std::vector<std::int32_t> from(rings_.size(), -1);
    for (const std::int32_t r : order) from[static_cast<std::size_t>(r)] = Rightmost(r);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      const TPoint& p = Node(from[static_cast<std::size_t>(a)]).P;
      const TPoint& q = Node(from[static_cast<std::size_t>(b)]).P;
      return p.x > q.x || (p.x == q.x && p.y < q.y);
    });
    std::int32_t unreached = 0;
    for (const std::int32_t r : order) {
      const std::int32_t m = from[static_cast<std::size_t>(r)];
      // The nearest clear bridge; else the ray's, clear, or any clear one; else, where none is
      // clear (points crowding every way out), the ray's or any one at all.
      std::int32_t v = NearBridge(m);
      if (v < 0) v = RayBridge(m, true);
      if (v < 0) v = AnyBridge(m, true);
      if (v < 0) v = RayBridge(m, false);
      if (v < 0) v = AnyBridge(m, false);
      if (v < 0) {
        ++unreached;
        continue;
      }
      Splice(v, m, r);
    }
    std::vector<TPoint> points;
    points.reserve(nodes_.size());
    std::int32_t u = rings_[0];
    do {
      points.push_back(Node(u).P);
      u = Node(u).Next;
    } while (u != rings_[0]);
    if (reversed_) std::reverse(points.begin(), points.end());
    outline_.Points = std::move(points);
    outline_.PointCount = static_cast<std::int32_t>(outline_.Points.size());
    return unreached;
  }

private:
  static constexpr double kClearance = 0.002;
  // The sine of the least angle a bridge keeps off the edges at its ends, where one can.
  static constexpr double kAngleMargin = 1e-3;
  // The nearest points tried before the ray's bridge.
  static constexpr std::int32_t kNearTries = 24;
  static constexpr std::int32_t kNearRadius = 4;

  struct TNode {
    TPoint P;
    std::int32_t Next, Prev, Ring;
  };

  TNode& Node(std::int32_t u) { return nodes_[static_cast<std::size_t>(u)]; }

  void AddRing(const std::vector<TPoint>& points, bool reverse) {
    const auto first = static_cast<std::int32_t>(nodes_.size());
    const auto n = static_cast<std::int32_t>(points.size());
    const auto ring = static_cast<std::int32_t>(rings_.size());
    for (std::int32_t i = 0; i < n; ++i) {
      const TPoint& p = points[static_cast<std::size_t>(reverse ? n - 1 - i : i)];
      nodes_.push_back(TNode{p, first + (i + 1) % n, first + (i + n - 1) % n, ring});
    }
    rings_.push_back(first);
  }

  std::int32_t Rightmost(std::int32_t ring) {
    const std::int32_t head = rings_[static_cast<std::size_t>(ring)];
    std::int32_t best = head;
    for (std::int32_t u = Node(head).Next; u != head; u = Node(u).Next) {
      const TPoint& p = Node(u).P;
      const TPoint& b = Node(best).P;
      if (p.x > b.x || (p.x == b.x && p.y < b.y)) best = u;
    }
    return best;
  }

  std::int32_t Column(double x) const {
    return std::clamp(static_cast<std::int32_t>(std::floor((x - x0_) / cellW_)), 0, columns_ - 1);
  }
  std::int32_t Row(double y) const {
    return std::clamp(static_cast<std::int32_t>(std::floor((y - y0_) / cellH_)), 0, rows_ - 1);
  }
  std::size_t Cell(std::int32_t c, std::int32_t r) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c);
  }

  void FilePoint(std::int32_t u) {
    const TPoint& p = Node(u).P;
    pointCells_[Cell(Column(p.x), Row(p.y))].push_back(u);
  }

  // A segment between two nodes' points, filed under the cells its box covers; long ones apart.
  void AddSegment(std::int32_t a, std::int32_t b) {
    const auto id = static_cast<std::int32_t>(segments_.size());
    segments_.push_back({Node(a).P, Node(b).P});
    segmentSeen_.push_back(0);
    const TPoint& p = Node(a).P;
    const TPoint& q = Node(b).P;
    const std::int32_t c0 = Column(std::min(p.x, q.x)), c1 = Column(std::max(p.x, q.x));
    const std::int32_t r0 = Row(std::min(p.y, q.y)), r1 = Row(std::max(p.y, q.y));
    if (static_cast<std::int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
      longSegments_.push_back(id);
      return;
    }
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c) segmentCells_[Cell(c, r)].push_back(id);
  }

  // Whether the bridge a-b meets a segment anywhere but at its own ends (a segment from one of
  // its ends only blocks it by running along it).
  bool Blocked(const TPoint& a, const TPoint& b) {
    ++stamp_;
    auto blocks = [&](std::int32_t id) {
      if (segmentSeen_[static_cast<std::size_t>(id)] == stamp_) return false;
      segmentSeen_[static_cast<std::size_t>(id)] = stamp_;
      const TPoint& c = segments_[static_cast<std::size_t>(id)].A;
      const TPoint& d = segments_[static_cast<std::size_t>(id)].B;
      const bool ca = Same(c, a) || Same(c, b), da = Same(d, a) || Same(d, b);
      if (ca && da) return true;  // the same segment
      if (ca || da) {
        const TPoint& other = ca ? d : c;
        const TPoint& shared = ca ? c : d;
        const TPoint& far = Same(shared, a) ? b : a;
        // In line and on the same side of the shared end: they overlap.
        return Cross(shared, far, other) == 0.0 &&
               (static_cast<double>(other.x) - shared.x) * (static_cast<double>(far.x) - shared.x) +
                       (static_cast<double>(other.y) - shared.y) * (static_cast<double>(far.y) - shared.y) >
                   0.0;
      }
      return SegmentsMeet(a, b, c, d);
    };
    for (const std::int32_t id : longSegments_)
      if (blocks(id)) return true;
    const std::int32_t c0 = Column(std::min(a.x, b.x)), c1 = Column(std::max(a.x, b.x));
    const std::int32_t r0 = Row(std::min(a.y, b.y)), r1 = Row(std::max(a.y, b.y));
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c)
        for (const std::int32_t id : segmentCells_[Cell(c, r)])
          if (blocks(id)) return true;
    return false;
  }

  // Whether a point other than the bridge's ends lies nearer than the clearance to it.
  bool Crowded(const TPoint& a, const TPoint& b) {
    const double room = clearance_;
    const std::int32_t c0 = Column(std::min(a.x, b.x) - room), c1 = Column(std::max(a.x, b.x) + room);
    const std::int32_t r0 = Row(std::min(a.y, b.y) - room), r1 = Row(std::max(a.y, b.y) + room);
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c)
        for (const std::int32_t u : pointCells_[Cell(c, r)]) {
          const TPoint& p = Node(u).P;
          if (Same(p, a) || Same(p, b)) continue;
          if (SegmentDistance2(a, b, p) < room * room) return true;
        }
    return false;
  }

  // The place of the joined rings at point v's spot where a bridge from m enters on the
  // material's side; -1 when none.
  std::int32_t Entry(std::int32_t v, const TPoint& towards, double margin) {
    const TPoint& p = Node(v).P;
    for (const std::int32_t u : pointCells_[Cell(Column(p.x), Row(p.y))]) {
      const TNode& n = Node(u);
      if (!Same(n.P, p) || !merged_[static_cast<std::size_t>(n.Ring)]) continue;
      if (InSector(Node(n.Prev).P, n.P, Node(n.Next).P, towards, margin)) return u;
    }
    return -1;
  }

  // Whether the bridge from the hole's point m to the joined point v can be taken; the place it
  // enters at (or -1).
  std::int32_t Try(std::int32_t m, std::int32_t v, bool strict) {
    const TNode& from = Node(m);
    const TPoint& a = from.P;
    const TPoint& b = Node(v).P;
    if (Same(a, b)) return -1;
    const double margin = strict ? kAngleMargin : 0.0;
    if (!InSector(Node(from.Prev).P, a, Node(from.Next).P, b, margin)) return -1;
    const std::int32_t entry = Entry(v, a, margin);
    if (entry < 0 || Blocked(a, b)) return -1;
    if (strict && Crowded(a, b)) return -1;
    return entry;
  }

  // The nearest joined points round m that a clear bridge reaches; -1 when none within reach.
  std::int32_t NearBridge(std::int32_t m) {
    const TPoint& a = Node(m).P;
    const std::int32_t c = Column(a.x), r = Row(a.y);
    std::vector<std::int32_t>& near = scratch_;
    near.clear();
    for (std::int32_t k = 0; k <= kNearRadius; ++k) {
      for (std::int32_t row = r - k; row <= r + k; ++row) {
        if (row < 0 || row >= rows_) continue;
        for (std::int32_t column = c - k; column <= c + k; ++column) {
          if (column < 0 || column >= columns_) continue;
          if (std::max(std::abs(row - r), std::abs(column - c)) != k) continue;
          for (const std::int32_t u : pointCells_[Cell(column, row)])
            if (merged_[static_cast<std::size_t>(Node(u).Ring)]) near.push_back(u);
        }
      }
      if (static_cast<std::int32_t>(near.size()) >= kNearTries && k >= 1) break;
    }
    std::sort(near.begin(), near.end(), [&](std::int32_t u, std::int32_t w) {
      const double du = Distance2(Node(u).P, a), dw = Distance2(Node(w).P, a);
      return du < dw || (du == dw && u < w);
    });
    std::int32_t tried = 0;
    const TPoint* last = nullptr;
    for (const std::int32_t u : near) {
      // A spot is tried once, whichever of its places it is.
      if (last != nullptr && Same(*last, Node(u).P)) continue;
      last = &Node(u).P;
      if (++tried > kNearTries) break;
      const std::int32_t entry = Try(m, u, true);
      if (entry >= 0) return entry;
    }
    return -1;
  }

  // The ray's bridge: towards +x from m to the nearest joined edge it meets, then to the point
  // of that edge, or of the joined points in the triangle between, that the ray sees first.
  std::int32_t RayBridge(std::int32_t m, bool strict) {
    const TPoint& a = Node(m).P;
    const double y = a.y;
    double bestX = DBL_MAX;
    std::int32_t hitA = -1, hitB = -1;
    auto consider = [&](std::int32_t u) {
      const TNode& n = Node(u);
      if (!merged_[static_cast<std::size_t>(n.Ring)]) return;
      const TPoint& p = n.P;
      const TPoint& q = Node(n.Next).P;
      if ((p.y > y && q.y > y) || (p.y < y && q.y < y) || p.y == q.y) return;
      double x;
      if (p.y == y) x = p.x;
      else if (q.y == y) x = q.x;
      else x = p.x + (static_cast<double>(q.x) - p.x) * ((y - p.y) / (static_cast<double>(q.y) - p.y));
      if (!(x > a.x) || x > bestX) return;
      if (x == bestX && hitA >= 0 && std::max(p.x, q.x) <= std::max(Node(hitA).P.x, Node(hitB).P.x)) return;
      bestX = x, hitA = u, hitB = n.Next;
    };
    for (std::size_t u = 0; u < nodes_.size(); ++u) consider(static_cast<std::int32_t>(u));
    if (hitA < 0) return -1;
    const TPoint& p = Node(hitA).P;
    const TPoint& q = Node(hitB).P;
    std::int32_t target;
    if (p.y == y && p.x == static_cast<float>(bestX)) target = hitA;
    else if (q.y == y && q.x == static_cast<float>(bestX)) target = hitB;
    else target = p.x >= q.x ? hitA : hitB;
    const TPoint& t = Node(target).P;
    // Joined points inside the triangle (a, hit, t) hide t; the one nearest the ray in angle
    // is seen.
    const double side = static_cast<double>(t.y) - y;
    const double edgeSideOfA = Cross(p, q, a);
    std::int32_t seen = target;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const TNode& n = nodes_[i];
      if (!merged_[static_cast<std::size_t>(n.Ring)] || Same(n.P, t) || Same(n.P, a)) continue;
      const double dy = static_cast<double>(n.P.y) - y;
      if (!(n.P.x > a.x) || (dy != 0.0 && (dy > 0.0) != (side > 0.0))) continue;
      if (side == 0.0 && dy != 0.0) continue;
      const double c = Cross(p, q, n.P);
      if (c != 0.0 && (c > 0.0) != (edgeSideOfA > 0.0)) continue;
      const double ct = Cross(a, t, n.P);
      if (ct != 0.0 && (ct > 0.0) == (side > 0.0)) continue;  // beyond the line from a to t
      // Nearer the ray in angle: |dy| / dx smaller.
      const TPoint& s = Node(seen).P;
      const double ds = std::fabs(static_cast<double>(s.y) - y) * (static_cast<double>(n.P.x) - a.x);
      const double dn = std::fabs(dy) * (static_cast<double>(s.x) - a.x);
      if (seen == target || dn < ds || (dn == ds && Distance2(n.P, a) < Distance2(s, a))) seen = static_cast<std::int32_t>(i);
    }
    for (const std::int32_t v : {seen, target}) {
      const std::int32_t entry = Try(m, v, strict);
      if (entry >= 0) return entry;
    }
    return -1;
  }

  // Any joined point a bridge reaches, the nearest first.
  std::int32_t AnyBridge(std::int32_t m, bool strict) {
    const TPoint& a = Node(m).P;
    std::vector<std::int32_t> all;
    for (std::size_t u = 0; u < nodes_.size(); ++u)
      if (merged_[static_cast<std::size_t>(nodes_[u].Ring)]) all.push_back(static_cast<std::int32_t>(u));
    std::sort(all.begin(), all.end(), [&](std::int32_t u, std::int32_t w) { return Distance2(Node(u).P, a) < Distance2(Node(w).P, a); });
    const TPoint* last = nullptr;
    for (const std::int32_t u : all) {
      if (last != nullptr && Same(*last, Node(u).P)) continue;
      last = &Node(u).P;
      const std::int32_t entry = Try(m, u, strict);
      if (entry >= 0) return entry;
    }
    return -1;
  }

  // The hole's ring from m round to m again joined after the place v: v, m, ..., m', v', on.
  void Splice(std::int32_t v, std::int32_t m, std::int32_t ring) {
    const std::int32_t vNext = Node(v).Next, mPrev = Node(m).Prev;
    const auto mCopy = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(TNode{Node(m).P, -1, -1, ring});
    const auto vCopy = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(TNode{Node(v).P, -1, -1, Node(v).Ring});
    auto link = [&](std::int32_t a, std::int32_t b) {
      Node(a).Next = b;
      Node(b).Prev = a;
    };
    link(v, m);
    link(mPrev, mCopy);
    link(mCopy, vCopy);
    link(vCopy, vNext);
    merged_[static_cast<std::size_t>(ring)] = 1;
    FilePoint(mCopy);
    FilePoint(vCopy);
    AddSegment(v, m);
  }

  struct TSegment {
    TPoint A, B;
  };

  CPolygon& outline_;
  bool reversed_ = false;
  std::vector<TNode> nodes_;
  std::vector<std::int32_t> rings_;
  std::vector<char> merged_;
  std::vector<TSegment> segments_;
  std::vector<std::uint32_t> segmentSeen_;
  std::uint32_t stamp_ = 0;
  std::vector<std::vector<std::int32_t>> pointCells_, segmentCells_;
  std::vector<std::int32_t> longSegments_;
  std::vector<std::int32_t> scratch_;
  std::int32_t columns_ = 1, rows_ = 1;
  double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
  double clearance_ = kClearance;
};

}  // namespace

std::int32_t CPolygon::MergeHolesAtVertices() {
  if (CheckedCount() < 3 || Holes.GetCount() == 0) return 0;
  std::vector<CPolygon*> holes;
  for (CPolygon* hole : Holes)
    if (hole != nullptr && hole->PointCount >= 3 && static_cast<std::size_t>(hole->PointCount) == hole->Points.size())
      holes.push_back(hole);
  DropPrepared();
  const std::int32_t unreached = CVertexBridges(*this, holes).Run();
  Holes.FreeAll();
  Concave = true;
  return unreached;
}
