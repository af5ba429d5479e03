#include "geometry/polygon_relations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/angles.h"
#include "geometry/intersect.h"
#include "geometry/transform_matrix.h"

namespace {

constexpr float kE = 0.0001f;

struct TBox {
  float minX, minY, maxX, maxY;
};

TBox EdgeBox(const T2DCoordDef& a, const T2DCoordDef& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool BoxesOverlap(const TBox& a, const TBox& b) {
  return a.minX < b.maxX + kE && a.maxX > b.minX - kE && a.minY < b.maxY + kE &&
         a.maxY > b.minY - kE;
}

bool EdgesMeet(const T2DCoordDef& a1, const T2DCoordDef& a2, const T2DCoordDef& b1,
               const T2DCoordDef& b2, float& x, float& y) {
  const float a[4] = {a1.x, a1.y, a2.x, a2.y};
  const float b[4] = {b1.x, b1.y, b2.x, b2.y};
  return SegmentsIntersectionF(a, b, x, y);
}

int Sign(double v) { return (v > 0) - (v < 0); }

// An edge box as the spatial index holds it: grown beyond the tolerance of BoxesOverlap and the
// rounding of its single-precision sums, so that every pair that test lets through meets.
TIndexBox IndexBoxOf(const TBox& b) {
  const double largest = std::max({std::fabs(b.minX), std::fabs(b.minY), std::fabs(b.maxX), std::fabs(b.maxY)});
  const double grow = 2.0 * kE + 1e-6 * largest;
  return TIndexBox{b.minX - grow, b.minY - grow, b.maxX + grow, b.maxY + grow};
}

// The polygon's first `edges` edges in the spatial index (edge k under id k).
CSpatialIndex IndexEdges(const std::vector<T2DCoordDef>& points, std::int32_t n, std::int32_t edges) {
  std::vector<TIndexBox> boxes(static_cast<std::size_t>(std::max(edges, 0)));
  for (std::int32_t j = 0; j < edges; ++j) boxes[static_cast<std::size_t>(j)] = IndexBoxOf(EdgeBox(points[j], points[(j + 1) % n]));
  return CSpatialIndex(boxes);
}

// Below this many edge pairs a plain scan is as quick as making the index.
constexpr double kIndexedPairs = 4096.0;

// A run of consecutive edges along which x and y never turn back (either may stay put): edges
// First to Last - 1, edge k running from point k to point k + 1 (point n is point 0). The box
// of any stretch of a chain is that of its two end points, so a chain is searched by halving
// and only the chains go into the spatial index, not every edge.
struct TMonotoneChain {
  std::int32_t First = 0, Last = 0;
  int Dx = 0, Dy = 0;  // the way x and y go along the chain (0: not at all)
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

int Direction(float from, float to) { return (to > from) - (to < from); }

// Whether every point is a finite number: the chains rely on it.
bool AllFinite(const std::vector<T2DCoordDef>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const T2DCoordDef& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The chains of the outline's n edges; with yOnly, chains along which y alone never turns back.
std::vector<TMonotoneChain> MonotoneChains(const std::vector<T2DCoordDef>& points, std::int32_t n, bool yOnly) {
  std::vector<TMonotoneChain> chains;
  auto point = [&](std::int32_t k) -> const T2DCoordDef& { return points[static_cast<std::size_t>(k % n)]; };
  for (std::int32_t k = 0; k < n; ++k) {
    const T2DCoordDef& a = point(k);
    const T2DCoordDef& b = point(k + 1);
    const int dx = yOnly ? 0 : Direction(a.x, b.x), dy = Direction(a.y, b.y);
    const bool joins = !chains.empty() && (dx == 0 || chains.back().Dx == 0 || dx == chains.back().Dx) &&
                       (dy == 0 || chains.back().Dy == 0 || dy == chains.back().Dy);
    if (!joins) {
      TMonotoneChain chain;
      chain.First = k;
      chain.MinX = chain.MaxX = a.x;
      chain.MinY = chain.MaxY = a.y;
      chains.push_back(chain);
    }
    TMonotoneChain& chain = chains.back();
    chain.Last = k + 1;
    if (chain.Dx == 0) chain.Dx = dx;
    if (chain.Dy == 0) chain.Dy = dy;
    chain.MinX = std::min(chain.MinX, static_cast<double>(b.x));
    chain.MaxX = std::max(chain.MaxX, static_cast<double>(b.x));
    chain.MinY = std::min(chain.MinY, static_cast<double>(b.y));
    chain.MaxY = std::max(chain.MaxY, static_cast<double>(b.y));
  }
  return chains;
}

// Whether the point lies on the edge a-b within e; a level edge it lies on is a touch.
bool OnEdge(const T2DCoordDef& a, const T2DCoordDef& b, double px, double py, double e, bool& touch) {
  const double ay = a.y, by = b.y, ax = a.x, bx = b.x;
  if (!(std::min(ay, by) - e <= py && std::max(ay, by) + e >= py)) return false;
  if (std::fabs(ay - by) <= e) {
    if (std::fabs(ay - py) <= e && px >= std::min(ax, bx) - e && px <= std::max(ax, bx) + e) {
      touch = true;
      return true;
    }
    return false;
  }
  const double xi = ax + (py - ay) * (bx - ax) / (by - ay);
  return std::fabs(px - xi) <= e;
}

}  // namespace

// A ray from the point towards +x. A point on an edge (within 0.0001 along x of the edge at
// the point's height, or on a horizontal edge) answers boundaryInside. Vertices lying on the
// ray's line are taken a run at a time: a run of consecutive such vertices right of the point
// counts as one crossing when the outline comes from one side of the line and leaves to the
// other, and as none when it only touches the line.
bool CPolygon::ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const {
  touch = false;
  const std::int32_t n = CheckedCount();
  if (n == 0) return false;
  const double px = x, py = y, e = kE;
  auto onLine = [&](std::int32_t i) { return std::fabs(Points[i].y - py) <= e; };

  // The boundary, edge by edge in order.
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = Points[i];
    const T2DCoordDef& b = Points[(i + 1) % n];
    if (OnEdge(a, b, px, py, e, touch)) return boundaryInside;
  }

  // A vertex off the line to start from, so that no run is cut by the start of the scan.
  std::int32_t start = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!onLine(i)) {
      start = i;
      break;
    }
  }
  if (start < 0) return false;  // the whole outline lies on the ray's line: no area

  int crossings = 0;
  std::int32_t k = 0;
  while (k < n) {
    const std::int32_t ia = (start + k) % n;
    const std::int32_t ib = (start + k + 1) % n;
    if (!onLine(ib)) {
      // An edge between two vertices off the line crosses it when they lie on opposite sides.
      const T2DCoordDef& a = Points[ia];
      const T2DCoordDef& b = Points[ib];
      if (Sign(a.y - py) != Sign(b.y - py)) {
        const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        if (xi > px) ++crossings;
      }
      ++k;
      continue;
    }
    // A run of vertices on the line, from ib up to the last one before the next vertex off it.
    std::int32_t m = k + 1;
    while (onLine((start + m) % n)) ++m;  // ends: the start vertex is off the line
    const T2DCoordDef& before = Points[ia];
    const T2DCoordDef& after = Points[(start + m) % n];
    const T2DCoordDef& first = Points[ib];
    if (first.x > px && Sign(before.y - py) != Sign(after.y - py)) ++crossings;
    k = m;
  }
  return crossings % 2 == 1;
}

CPreparedPolygon::CPreparedPolygon(const CPolygon& polygon) : polygon_(polygon) {
  const std::int32_t n = polygon.PointCount;
  if (n <= 0 || static_cast<std::size_t>(n) != polygon.Points.size() || !AllFinite(polygon.Points)) return;
  // Chains along which y never turns back: the edges at a height make one run in each.
  const std::vector<TMonotoneChain> chains = MonotoneChains(polygon.Points, n, true);
  const double e = kE;
  std::vector<TIndexBox> boxes;
  boxes.reserve(chains.size());
  chains_.reserve(chains.size());
  for (const TMonotoneChain& c : chains) {
    chains_.push_back(TChain{c.First, c.Last, c.Dy});
    // A point up to the tolerance above or below an edge meets the edge's line beyond its end:
    // the boundary test reaches that far to the side (a whole edge's width for a flat one).
    double reach = e;
    for (std::int32_t k = c.First; k < c.Last; ++k) {
      const T2DCoordDef& a = polygon.Points[static_cast<std::size_t>(k)];
      const T2DCoordDef& b = polygon.Points[static_cast<std::size_t>((k + 1) % n)];
      const double dx = std::fabs(static_cast<double>(b.x) - a.x), dy = std::fabs(static_cast<double>(b.y) - a.y);
      if (dy > e) reach = std::max(reach, dx * (e / dy) * (1.0 + 1e-9) + e);
    }
    boxes.push_back(TIndexBox{c.MinX - reach, c.MinY - e, c.MaxX + reach, c.MaxY + e});
    minY_ = chains_.size() == 1 ? c.MinY : std::min(minY_, c.MinY);
    maxY_ = chains_.size() == 1 ? c.MaxY : std::max(maxY_, c.MaxY);
    maxX_ = chains_.size() == 1 ? c.MaxX : std::max(maxX_, c.MaxX);
    largest_ = std::max({largest_, std::fabs(c.MinX), std::fabs(c.MaxX), std::fabs(c.MinY), std::fabs(c.MaxY)});
  }
  index_ = CSpatialIndex(boxes);
  prepared_ = true;
}

// The same answers as CPolygon::ContainsPoint from the edges whose y range (widened by the
// tolerance) holds the point's height and that reach the point's x (less a margin): every
// edge the boundary test can accept, every edge that crosses the ray and the edge that leads
// into each run of vertices on the ray's line that can count. The crossing parity does not
// depend on where the plain scan starts, so each run is taken from the edge that leads into it.
bool CPreparedPolygon::ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const {
  if (!prepared_ || !SpatialIndexingEnabled() || !std::isfinite(x) || !std::isfinite(y) ||
      static_cast<std::size_t>(polygon_.PointCount) != polygon_.Points.size())
    return polygon_.ContainsPoint(x, y, touch, boundaryInside);
  touch = false;
  const std::vector<T2DCoordDef>& points = polygon_.Points;
  const std::int32_t n = polygon_.PointCount;
  const double px = x, py = y, e = kE;
  auto onLine = [&](std::int32_t i) { return std::fabs(points[static_cast<std::size_t>(i)].y - py) <= e; };

  // Room for the rounding of the crossing abscissa, which lies between the edge's ends.
  const double margin = 2.0 * e + 1e-9 * (std::fabs(px) + largest_);
  // Scratch lists of the calling thread, so that a test allocates nothing.
  thread_local std::vector<int> chains;
  thread_local std::vector<std::int32_t> near;
  chains.clear();
  near.clear();
  index_.Query(TIndexBox{px - margin, py, std::max(maxX_, px) + 1.0, py}, chains);
  // In each chain the edges whose widened y range holds py (the very test below) make one run.
  for (int c : chains) {
    const TChain& chain = chains_[static_cast<std::size_t>(c)];
    std::int32_t first = chain.First, last = chain.Last;
    auto height = [&](std::int32_t k) { return static_cast<double>(points[static_cast<std::size_t>(k % n)].y); };
    auto firstWhere = [](std::int32_t from, std::int32_t to, auto test) {
      while (from < to) {
        const std::int32_t mid = from + (to - from) / 2;
        if (test(mid)) to = mid;
        else from = mid + 1;
      }
      return from;
    };
    if (chain.Dy >= 0) {
      first = firstWhere(first, last, [&](std::int32_t k) { return height(k + 1) + e >= py; });
      last = firstWhere(first, last, [&](std::int32_t k) { return !(height(k) - e <= py); });
    } else {
      first = firstWhere(first, last, [&](std::int32_t k) { return height(k + 1) - e <= py; });
      last = firstWhere(first, last, [&](std::int32_t k) { return !(height(k) + e >= py); });
    }
    for (std::int32_t k = first; k < last; ++k) near.push_back(k);
  }
  std::sort(near.begin(), near.end());

  for (std::int32_t i : near) {
    const T2DCoordDef& a = points[static_cast<std::size_t>(i)];
    const T2DCoordDef& b = points[static_cast<std::size_t>((i + 1) % n)];
    if (OnEdge(a, b, px, py, e, touch)) return boundaryInside;
  }

  // Every vertex on the ray's line: no area.
  if (std::fabs(minY_ - py) <= e && std::fabs(maxY_ - py) <= e) return false;

  int crossings = 0;
  for (std::int32_t i : near) {
    const std::int32_t ia = i, ib = (i + 1) % n;
    if (onLine(ia)) continue;  // inside a run, or leaving one: counted at its entry
    const T2DCoordDef& a = points[static_cast<std::size_t>(ia)];
    if (!onLine(ib)) {
      const T2DCoordDef& b = points[static_cast<std::size_t>(ib)];
      if (Sign(a.y - py) != Sign(b.y - py)) {
        const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        if (xi > px) ++crossings;
      }
      continue;
    }
    // The run of vertices on the line that starts at ib; a vertex off the line ends it.
    std::int32_t m = ib;
    while (onLine(m)) m = (m + 1) % n;
    const T2DCoordDef& first = points[static_cast<std::size_t>(ib)];
    const T2DCoordDef& after = points[static_cast<std::size_t>(m)];
    if (first.x > px && Sign(a.y - py) != Sign(after.y - py)) ++crossings;
  }
  return crossings % 2 == 1;
}

std::int8_t CPolygon::GetRelation(const CPolygon& other, std::vector<TPolygonCrossing>* crossings,
                                  bool openOther, bool deduplicate) const {
  const std::int32_t m = other.CheckedCount();
  if (m == 0) return 3;
  if (crossings) crossings->clear();
  const std::int32_t n = CheckedCount();
  if (n == 0) return 1;  // nothing of this polygon can cross or hold the other

  T2DCoordDef thisMin{}, thisMax{}, otherMin{}, otherMax{};
  GetBounds(thisMin, thisMax);
  other.GetBounds(otherMin, otherMax);
  const TBox thisBox{thisMin.x, thisMin.y, thisMax.x, thisMax.y};
  const TBox otherBox{otherMin.x, otherMin.y, otherMax.x, otherMax.y};
  if (!BoxesOverlap(thisBox, otherBox)) return 1;

  bool found = false;
  const std::int32_t otherEdges = openOther ? m - 1 : m;
  // The other's edges near each edge of this one, in order; those farther away fail the box
  // test below.
  const bool indexed = SpatialIndexingEnabled() && static_cast<double>(n) * otherEdges > kIndexedPairs;
  CSpatialIndex otherIndex;
  if (indexed) otherIndex = IndexEdges(other.Points, m, otherEdges);
  std::vector<int> near;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a1 = Points[i];
    const T2DCoordDef& a2 = Points[(i + 1) % n];
    const TBox edgeBox = EdgeBox(a1, a2);
    if (!BoxesOverlap(edgeBox, otherBox)) continue;
    // Tests edge j of the other; false when the scan stops.
    auto test = [&](std::int32_t j) {
      const T2DCoordDef& b1 = other.Points[j];
      const T2DCoordDef& b2 = other.Points[(j + 1) % m];
      if (!BoxesOverlap(EdgeBox(b1, b2), edgeBox)) return true;
      float x, y;
      if (!EdgesMeet(a1, a2, b1, b2, x, y)) return true;
      found = true;
      if (!crossings) return false;
      crossings->push_back(TPolygonCrossing{x, y, this, &other, i, j});
      return true;
    };
    if (indexed) {
      otherIndex.QuerySorted(IndexBoxOf(edgeBox), near);
      for (int j : near)
        if (!test(j)) break;
    } else {
      for (std::int32_t j = 0; j < otherEdges; ++j)
        if (!test(j)) break;
    }
    if (found && !crossings) break;
  }

  if (found) {
    if (deduplicate && crossings) {
      std::vector<TPolygonCrossing> kept;
      for (const TPolygonCrossing& c : *crossings) {
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const TPolygonCrossing& k) {
          return std::fabs(k.x - c.x) <= kE && std::fabs(k.y - c.y) <= kE;
        });
        if (!repeated) kept.push_back(c);
      }
      *crossings = std::move(kept);
    }
    return 0;
  }

  // The other's second point decides nesting (its first is often a shared corner).
  const T2DCoordDef& probe = other.Points[m > 1 ? 1 : 0];
  bool touch = false;
  if (ContainsPoint(probe.x, probe.y, touch, false)) return 2;
  if (otherBox.minX - kE < thisBox.minX && otherBox.minY - kE < thisBox.minY &&
      otherBox.maxX + kE > thisBox.maxX && otherBox.maxY + kE > thisBox.maxY) {
    return 4;
  }
  return 1;
}

std::int8_t CPolygon::GetRelationToList(const TListT<CPolygon>& list) const {
  if (list.GetCount() == 0) return 3;
  bool inside = false, outside = false;
  for (const CPolygon* p : list) {
    if (!p) continue;
    const std::int8_t r = GetRelation(*p, nullptr, true, true);
    if (r == 0) return 0;
    if (r == 2) {
      inside = true;
    } else {
      outside = true;
    }
    if (inside && outside) return 0;
  }
  return (inside && !outside) ? 2 : 1;
}

bool CPolygon::IsSelfIntersecting() const {
  const std::int32_t n = CheckedCount();
  // Tests edge i against edge j; true when they meet.
  auto meet = [&](std::int32_t i, std::int32_t j) {
    if (i == 0 && j == n - 1) return false;  // the closing edge neighbours edge 0
    const T2DCoordDef& a1 = Points[i];
    const T2DCoordDef& a2 = Points[i + 1];
    const T2DCoordDef& b1 = Points[j];
    const T2DCoordDef& b2 = Points[(j + 1) % n];
    if (!BoxesOverlap(EdgeBox(a1, a2), EdgeBox(b1, b2))) return false;
    float x, y;
    return EdgesMeet(a1, a2, b1, b2, x, y);
  };
  if (SpatialIndexingEnabled() && static_cast<double>(n) * n > 2.0 * kIndexedPairs && AllFinite(Points)) {
    // Pairs of edges within `reach` of each other (box to box) are all the box test lets
    // through: the tolerance and the rounding of its single-precision sums.
    double largest = 0.0;
    for (const T2DCoordDef& p : Points) largest = std::max({largest, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y))});
    const double reach = 4.0 * kE + 4e-6 * largest;
    const std::vector<TMonotoneChain> chains = MonotoneChains(Points, n, false);
    std::vector<TIndexBox> boxes;
    boxes.reserve(chains.size());
    for (const TMonotoneChain& c : chains) boxes.push_back(TIndexBox{c.MinX, c.MinY, c.MaxX, c.MaxY});
    const CSpatialIndex index(boxes);
    auto px = [&](std::int32_t k) { return static_cast<double>(Points[static_cast<std::size_t>(k % n)].x); };
    auto py = [&](std::int32_t k) { return static_cast<double>(Points[static_cast<std::size_t>(k % n)].y); };
    auto box = [&](std::int32_t k) {
      return TIndexBox{std::min(px(k), px(k + 1)), std::min(py(k), py(k + 1)), std::max(px(k), px(k + 1)),
                       std::max(py(k), py(k + 1))};
    };
    // Tests the pair of edges i and j (any order) as the plain scan would.
    auto test = [&](std::int32_t i, std::int32_t j) {
      const std::int32_t lo = std::min(i, j), hi = std::max(i, j);
      if (hi - lo < 2 || !box(lo).Grown(reach).Meets(box(hi))) return false;
      return meet(lo, hi);
    };
    // The box of the edges first to last - 1 of a chain: its two end points, the chain being
    // monotone.
    auto stretch = [&](std::int32_t first, std::int32_t last) {
      return TIndexBox{std::min(px(first), px(last)), std::min(py(first), py(last)), std::max(px(first), px(last)),
                       std::max(py(first), py(last))};
    };
    // The pairs of two stretches of different chains that come within reach, found by halving
    // the longer stretch while the two boxes come within reach.
    struct TStretches {
      std::int32_t A0, A1, B0, B1;
    };
    std::vector<TStretches> pending;
    auto stretchesMeet = [&](std::int32_t a0, std::int32_t a1, std::int32_t b0, std::int32_t b1) {
      pending.assign(1, TStretches{a0, a1, b0, b1});
      while (!pending.empty()) {
        const TStretches t = pending.back();
        pending.pop_back();
        if (!stretch(t.A0, t.A1).Grown(reach).Meets(stretch(t.B0, t.B1))) continue;
        if (t.A1 - t.A0 == 1 && t.B1 - t.B0 == 1) {
          if (test(t.A0, t.B0)) return true;
          continue;
        }
        if (t.A1 - t.A0 >= t.B1 - t.B0) {
          const std::int32_t mid = t.A0 + (t.A1 - t.A0) / 2;
          pending.push_back(TStretches{mid, t.A1, t.B0, t.B1});
          pending.push_back(TStretches{t.A0, mid, t.B0, t.B1});
        } else {
          const std::int32_t mid = t.B0 + (t.B1 - t.B0) / 2;
          pending.push_back(TStretches{t.A0, t.A1, mid, t.B1});
          pending.push_back(TStretches{t.A0, t.A1, t.B0, mid});
        }
      }
      return false;
    };
    std::vector<int> near;
    for (std::size_t a = 0; a < chains.size(); ++a) {
      const TMonotoneChain& ca = chains[a];
      // Within one chain an edge is apart from every edge after the next but one, unless the
      // edges between add up to less than the reach on both axes; the gap only grows on.
      for (std::int32_t i = ca.First; i < ca.Last; ++i) {
        for (std::int32_t j = i + 2; j < ca.Last; ++j) {
          if (std::fabs(px(j) - px(i + 1)) > reach || std::fabs(py(j) - py(i + 1)) > reach) break;
          if (test(i, j)) return true;
        }
      }
      // Against the later chains whose boxes come within reach, over the stretches near each other.
      index.QueryAfter(static_cast<int>(a), boxes[a].Grown(reach), near);
      for (int b : near) {
        const TMonotoneChain& cb = chains[static_cast<std::size_t>(b)];
        if (stretchesMeet(ca.First, ca.Last, cb.First, cb.Last)) return true;
      }
    }
    return false;
  }
  for (std::int32_t i = 0; i + 3 <= n; ++i)
    for (std::int32_t j = i + 2; j < n; ++j)
      if (meet(i, j)) return true;
  return false;
}

bool CPolygon::LiesOnOneSideOfLine(float x0, float y0, float x1, float y1) const {
  const std::int32_t n = CheckedCount();
  if (n == 0) return true;
  const double theta = VectorAngle(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  // Move the line's start to the origin, then turn the line onto +y: x is then the signed
  // distance from the line, positive on its right. The operation added last acts first.
  TTransformMatrix m;
  TTransformMatrix::Rotate(m, NormalizeAngle(std::numbers::pi / 2 - theta), 0);
  TTransformMatrix::Translate(m, -static_cast<double>(x0), -static_cast<double>(y0), 0.0);
  double lo = 0.0, hi = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    double d, yy, zz;
    TTransformMatrix::TransformPoint(m, Points[i].x, Points[i].y, 0.0, d, yy, zz);
    if (i == 0 || d < lo) lo = d;
    if (i == 0 || d > hi) hi = d;
  }
  return !(lo < -0.001 && hi > 0.001);
}
