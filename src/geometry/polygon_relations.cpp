#include "geometry/polygon_relations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The least single-precision number not below v, and the greatest not above it.
float FloatAtLeast(double v) {
  float f = static_cast<float>(v);
  if (f < v) f = std::nextafter(f, INFINITY);
  return f;
}
float FloatAtMost(double v) {
  float f = static_cast<float>(v);
  if (f > v) f = std::nextafter(f, -INFINITY);
  return f;
}

// An edge box as the spatial index holds it: grown beyond the tolerance of BoxesOverlap and the
// rounding of its single-precision sums, so that every pair that test lets through meets.
TIndexBox IndexBoxOf(const TBox& b) {
  const double largest = std::max({std::fabs(b.minX), std::fabs(b.minY), std::fabs(b.maxX), std::fabs(b.maxY)});
  const double grow = 2.0 * kE + 1e-6 * largest;
  return TIndexBox{b.minX - grow, b.minY - grow, b.maxX + grow, b.maxY + grow};
}

// The index boxes of the polygon's first `edges` edges (edge k at k).
std::vector<TIndexBox> EdgeIndexBoxes(const std::vector<T2DCoordDef>& points, std::int32_t n, std::int32_t edges) {
  std::vector<TIndexBox> boxes(static_cast<std::size_t>(std::max(edges, 0)));
  for (std::int32_t j = 0; j < edges; ++j) boxes[static_cast<std::size_t>(j)] = IndexBoxOf(EdgeBox(points[j], points[(j + 1) % n]));
  return boxes;
}

// Keeps the first of crossings lying within the tolerance of each other (in x and in y), in
// their order. The kept ones are found again by cells twice the tolerance wide: one within the
// tolerance lies in a cell the span x - kE .. x + kE (and likewise y) touches; the span looked
// at is twice that, for the rounding of the single-precision test. The cells are hashed into
// one flat table of chains, made once for the call (a node per kept crossing cost an allocation
// each): a crossing met in the chain of a cell it does not lie in is tested as well, and only
// one within the tolerance, which lies in a looked-at cell anyway, counts.
void DropRepeatedCrossings(std::vector<TPolygonCrossing>& crossings) {
  auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v / (2.0 * kE))); };
  std::size_t slotCount = 16;
  while (slotCount < 2 * crossings.size()) slotCount *= 2;
  auto slot = [&](std::int64_t i, std::int64_t j) {
    const std::uint64_t h = (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>((h ^ (h >> 29)) & (slotCount - 1));
  };
  std::vector<std::int32_t> head(slotCount, -1), next;
  std::vector<TPolygonCrossing> kept;
  next.reserve(crossings.size());
  kept.reserve(crossings.size());
  for (const TPolygonCrossing& c : crossings) {
    const double x = c.x, y = c.y, reach = 2.0 * kE;
    bool repeated = false;
    for (std::int64_t i = cell(x - reach); i <= cell(x + reach) && !repeated; ++i)
      for (std::int64_t j = cell(y - reach); j <= cell(y + reach) && !repeated; ++j)
        for (std::int32_t at = head[slot(i, j)]; at >= 0 && !repeated; at = next[static_cast<std::size_t>(at)]) {
          const TPolygonCrossing& k = kept[static_cast<std::size_t>(at)];
          repeated = std::fabs(k.x - c.x) <= kE && std::fabs(k.y - c.y) <= kE;
        }
    if (repeated) continue;
    std::int32_t& first = head[slot(cell(x), cell(y))];
    next.push_back(first);
    first = static_cast<std::int32_t>(kept.size());
    kept.push_back(c);
  }
  crossings = std::move(kept);
}

constexpr double kIndexedPairs = kIndexedEdgePairs;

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

// The chains of the outline's n edges.
std::vector<TMonotoneChain> MonotoneChains(const std::vector<T2DCoordDef>& points, std::int32_t n) {
  std::vector<TMonotoneChain> chains;
  auto point = [&](std::int32_t k) -> const T2DCoordDef& { return points[static_cast<std::size_t>(k % n)]; };
  for (std::int32_t k = 0; k < n; ++k) {
    const T2DCoordDef& a = point(k);
    const T2DCoordDef& b = point(k + 1);
    const int dx = Direction(a.x, b.x), dy = Direction(a.y, b.y);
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
//
// One pass over the edges in order. The first edge the point lies on answers at once; a run of
// vertices on the line is judged when the edge that leaves it is reached, and the run that
// holds point 0 when the pass has come round to it again. An edge whose two ends lie well
// beyond the tolerance on one side of the line can neither hold the point nor cross the ray,
// and costs two comparisons.
bool CPolygon::ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const {
  touch = false;
  const std::int32_t n = CheckedCount();
  if (n == 0) return false;
  const T2DCoordDef* points = Points.data();
  const double px = x, py = y, e = kE;
  // Beyond these single-precision heights a vertex is off the line by more than the tolerance,
  // whatever the rounding; between them the exact tests decide.
  const float high = FloatAtLeast(py + 2.0 * e + std::fabs(py) * 1e-12);
  const float low = FloatAtMost(py - 2.0 * e - std::fabs(py) * 1e-12);
  // 1: above the line, 2: below it, 0: near it (or not a number).
  auto side = [&](const T2DCoordDef& p) { return static_cast<int>(p.y > high) | static_cast<int>(p.y < low) << 1; };
  auto onLine = [&](const T2DCoordDef& p) { return std::fabs(p.y - py) <= e; };

  int crossings = 0;
  bool offSeen = false;  // some vertex lies off the line
  // The run of vertices on the line being walked: its first vertex's x and the side of the
  // line the outline came from.
  bool inRun = false;
  double runFirstX = 0.0;
  int runFrom = 0;
  // The run that holds point 0: the side the outline leaves it to (once seen).
  bool headLeft = false;
  int headTo = 0;
  // The edge from a to b; true when the point lies on it.
  auto edge = [&](const T2DCoordDef& a, const T2DCoordDef& b) {
    if (OnEdge(a, b, px, py, e, touch)) return true;
    const bool aOn = onLine(a), bOn = onLine(b);
    if (!aOn) offSeen = true;
    if (!aOn && !bOn) {
      // Between two vertices off the line: a crossing when they lie on opposite sides.
      if (Sign(a.y - py) != Sign(b.y - py)) {
        const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        if (xi > px) ++crossings;
      }
    } else if (!aOn) {
      inRun = true;
      runFirstX = b.x;
      runFrom = Sign(a.y - py);
    } else if (!bOn) {
      const int to = Sign(b.y - py);
      if (inRun) {
        if (runFirstX > px && runFrom != to) ++crossings;
        inRun = false;
      } else if (!headLeft) {
        headLeft = true;
        headTo = to;
      }
    }
    return false;
  };
  // Edge i, from point i to the next one; true when the point lies on it.
  auto step = [&](std::int32_t i) {
    const T2DCoordDef& a = points[i];
    const T2DCoordDef& b = points[i + 1 < n ? i + 1 : 0];
    // Both ends beyond the tolerance on one side.
    if ((side(a) & side(b)) != 0) {
      offSeen = true;
      return false;
    }
    return edge(a, b);
  };
  std::int32_t i = 0;
#if defined(__SSE2__)
  // Four edges at a time while their five points lie beyond the tolerance on one side.
  const __m128 highs = _mm_set1_ps(high), lows = _mm_set1_ps(low);
  const auto* coordinates = reinterpret_cast<const float*>(points);
  for (; i + 4 < n; i += 4) {
    const float* f = coordinates + 2 * static_cast<std::ptrdiff_t>(i);
    // The heights of points i to i + 3 and of points i + 1 to i + 4.
    const __m128 from = _mm_shuffle_ps(_mm_loadu_ps(f), _mm_loadu_ps(f + 4), _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 to = _mm_shuffle_ps(_mm_loadu_ps(f + 2), _mm_loadu_ps(f + 6), _MM_SHUFFLE(3, 1, 3, 1));
    const int above = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(from, highs), _mm_cmpgt_ps(to, highs)));
    const int below = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(from, lows), _mm_cmplt_ps(to, lows)));
    if ((above | below) == 15) {
      offSeen = true;
      continue;
    }
    for (std::int32_t k = i; k < i + 4; ++k)
      if (step(k)) return boundaryInside;
  }
#endif
  for (; i < n; ++i)
    if (step(i)) return boundaryInside;
  if (!offSeen) return false;  // the whole outline lies on the ray's line: no area
  // The run still open is the one that holds point 0; it ended where the pass saw it end.
  if (inRun && headLeft && runFirstX > px && runFrom != headTo) ++crossings;
  return crossings % 2 == 1;
}

CPreparedPolygon::CPreparedPolygon(const CPolygon& polygon)
    : polygon_(polygon), points_(polygon.Points.data()), count_(polygon.PointCount) {
  const std::int32_t n = polygon.PointCount;
  if (n <= 0 || static_cast<std::size_t>(n) != polygon.Points.size() || !AllFinite(polygon.Points)) return;
  const T2DCoordDef* points = polygon.Points.data();
  // Every edge goes into the bands its height range meets, widened well beyond the tolerance
  // of the tests and the rounding of their sums: an edge the point may lie on, an edge that
  // crosses the ray's line and an edge that leads into a vertex on the line all reach it.
  double minY = points[0].y, maxY = points[0].y, largest = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    minY = std::min(minY, static_cast<double>(points[i].y));
    maxY = std::max(maxY, static_cast<double>(points[i].y));
    largest = std::max(largest, std::fabs(static_cast<double>(points[i].y)));
  }
  const double widen = 2.0 * kE + 1e-9 * largest;
  origin_ = minY - widen;
  top_ = maxY + widen;
  const double height = top_ - origin_;
  // As many bands as edges, fewer when the edges' height ranges add up to many outlines' worth
  // (a comb of long teeth): the lists then hold at most about five entries per edge.
  double spans = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double ay = points[i].y, by = points[i + 1 < n ? i + 1 : 0].y;
    spans += std::fabs(ay - by) + 2.0 * widen;
  }
  const double across = spans / height;  // edges at an average height
  const double bands = std::clamp(std::min(static_cast<double>(n), 4.0 * n / std::max(across, 1.0)), 1.0, 1e8);
  bands_ = static_cast<std::int32_t>(bands);
  scale_ = bands_ / height;
  auto bandRange = [&](std::int32_t i, std::int32_t& first, std::int32_t& last) {
    const double ay = points[i].y, by = points[i + 1 < n ? i + 1 : 0].y;
    first = Band(std::min(ay, by) - widen);
    last = Band(std::max(ay, by) + widen);
  };
  // Counted, then filled edge by edge, so that each band lists its edges in order.
  starts_.assign(static_cast<std::size_t>(bands_) + 1, 0);
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t first, last;
    bandRange(i, first, last);
    for (std::int32_t b = first; b <= last; ++b) ++starts_[static_cast<std::size_t>(b) + 1];
  }
  for (std::int32_t b = 0; b < bands_; ++b) starts_[static_cast<std::size_t>(b) + 1] += starts_[static_cast<std::size_t>(b)];
  edges_.resize(static_cast<std::size_t>(starts_.back()));
  std::vector<std::int32_t> fill(starts_.begin(), starts_.end() - 1);
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t first, last;
    bandRange(i, first, last);
    for (std::int32_t b = first; b <= last; ++b) edges_[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = i;
  }
  prepared_ = true;
}

std::int32_t CPreparedPolygon::Band(double y) const {
  // Rounded operations keep their order: a height inside an edge's range falls into a band
  // between those of the range's ends.
  const double band = std::floor((y - origin_) * scale_);
  if (!(band > 0.0)) return 0;
  return band >= bands_ - 1 ? bands_ - 1 : static_cast<std::int32_t>(band);
}

std::vector<std::int32_t> CPreparedPolygon::EdgesMeeting(double x0, double y0, double x1, double y1) const {
  const T2DCoordDef* points = polygon_.Points.data();
  const std::int32_t n = polygon_.PointCount;
  auto meets = [&](std::int32_t i) {
    const T2DCoordDef& a = points[i];
    const T2DCoordDef& b = points[i + 1 < n ? i + 1 : 0];
    return std::min<double>(a.x, b.x) <= x1 && std::max<double>(a.x, b.x) >= x0 && std::min<double>(a.y, b.y) <= y1 &&
           std::max<double>(a.y, b.y) >= y0;
  };
  std::vector<std::int32_t> found;
  if (!prepared_ || !Describes(polygon_)) {
    for (std::int32_t i = 0; i < n; ++i)
      if (meets(i)) found.push_back(i);
    return found;
  }
  const std::int32_t first = Band(y0), last = Band(y1);
  for (std::int32_t b = first; b <= last; ++b)
    for (std::int32_t k = starts_[static_cast<std::size_t>(b)]; k < starts_[static_cast<std::size_t>(b) + 1]; ++k)
      if (meets(edges_[static_cast<std::size_t>(k)])) found.push_back(edges_[static_cast<std::size_t>(k)]);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

bool CPreparedPolygon::Describes(const CPolygon& polygon) const {
  return &polygon == &polygon_ && polygon.Points.data() == points_ && polygon.PointCount == count_ &&
         polygon.Points.size() == static_cast<std::size_t>(count_);
}

// The same answers as CPolygon::ContainsPoint from the edges of the point's band, taken in
// order: every edge the point may lie on, every edge that crosses the ray and the edge that
// leads into each run of vertices on the ray's line. The crossing parity does not depend on
// where the plain scan starts, so each run is judged from the edge that leads into it.
bool CPreparedPolygon::ContainsPoint(float x, float y, bool& touch, bool boundaryInside) const {
  if (!prepared_ || !SpatialIndexingEnabled() || !std::isfinite(x) || !std::isfinite(y) || !Describes(polygon_))
    return polygon_.ContainsPoint(x, y, touch, boundaryInside);
  touch = false;
  const double px = x, py = y, e = kE;
  // No edge comes near the line: the point is on no edge and the ray crosses nothing.
  if (py < origin_ || py > top_) return false;
  const T2DCoordDef* points = points_;
  const std::int32_t n = count_;
  auto onLine = [&](std::int32_t i) { return std::fabs(points[i].y - py) <= e; };
  const std::int32_t band = Band(py);
  const std::int32_t* edge = edges_.data() + starts_[static_cast<std::size_t>(band)];
  const std::int32_t* const end = edges_.data() + starts_[static_cast<std::size_t>(band) + 1];
  int crossings = 0;
  for (; edge != end; ++edge) {
    const std::int32_t ia = *edge, ib = ia + 1 < n ? ia + 1 : 0;
    const T2DCoordDef& a = points[ia];
    const T2DCoordDef& b = points[ib];
    if (OnEdge(a, b, px, py, e, touch)) return boundaryInside;
    if (onLine(ia)) continue;  // inside a run, or leaving one: counted where it was entered
    if (!onLine(ib)) {
      if (Sign(a.y - py) != Sign(b.y - py)) {
        const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
        if (xi > px) ++crossings;
      }
      continue;
    }
    // The run of vertices on the line that starts at ib; a vertex off the line ends it (a
    // enters it, so there is one).
    std::int32_t m = ib;
    while (onLine(m)) m = m + 1 < n ? m + 1 : 0;
    if (b.x > px && Sign(a.y - py) != Sign(points[m].y - py)) ++crossings;
  }
  return crossings % 2 == 1;
}

const CPreparedPolygon& CPolygon::GetPrepared() const {
  CPreparedPolygon* kept = prepared_.load(std::memory_order_acquire);
  if (kept != nullptr && kept->Describes(*this)) return *kept;
  auto made = std::make_unique<CPreparedPolygon>(*this);
  if (kept == nullptr) {
    if (prepared_.compare_exchange_strong(kept, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return *made.release();
    // Another reader made one first.
    if (kept->Describes(*this)) return *kept;
  }
  // The point array was replaced or resized behind the polygon's back: readers cannot be at
  // work now, so the old form goes.
  CPreparedPolygon* fresh = made.release();
  delete prepared_.exchange(fresh, std::memory_order_acq_rel);
  return *fresh;
}

namespace {

// The relation of two outlines (CPolygon::GetRelation). near(i, asked, ids) is called for each
// edge i of the polygon in order; when asked (the edge's box comes within the tolerance of the
// other's box) it fills ids ascending with every edge of the other whose box may come within
// the tolerance of edge i's (more do no harm: the box test sorts them out) and answers true, or
// answers false for a scan of all the other's edges.
// n and m are the checked point counts of the polygon and the other.
template <typename TNear>
std::int8_t Relation(const CPolygon& polygon, std::int32_t n, const CPolygon& other, std::int32_t m,
                     std::vector<TPolygonCrossing>* crossings, bool openOther, bool deduplicate, TNear&& near) {
  if (m == 0) return 3;
  if (crossings) crossings->clear();
  if (n == 0) return 1;  // nothing of this polygon can cross or hold the other
  const std::vector<T2DCoordDef>& points = polygon.Points;

  T2DCoordDef thisMin{}, thisMax{}, otherMin{}, otherMax{};
  polygon.GetBounds(thisMin, thisMax);
  other.GetBounds(otherMin, otherMax);
  const TBox thisBox{thisMin.x, thisMin.y, thisMax.x, thisMax.y};
  const TBox otherBox{otherMin.x, otherMin.y, otherMax.x, otherMax.y};
  if (!BoxesOverlap(thisBox, otherBox)) return 1;

  bool found = false;
  const std::int32_t otherEdges = openOther ? m - 1 : m;
  std::vector<int> nearEdges;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a1 = points[i];
    const T2DCoordDef& a2 = points[(i + 1) % n];
    const TBox edgeBox = EdgeBox(a1, a2);
    const bool asked = BoxesOverlap(edgeBox, otherBox);
    const bool listed = near(i, asked, edgeBox, nearEdges);
    if (!asked) continue;
    // Tests edge j of the other; false when the scan stops.
    auto test = [&](std::int32_t j) {
      const T2DCoordDef& b1 = other.Points[j];
      const T2DCoordDef& b2 = other.Points[(j + 1) % m];
      if (!BoxesOverlap(EdgeBox(b1, b2), edgeBox)) return true;
      float x, y;
      if (!EdgesMeet(a1, a2, b1, b2, x, y)) return true;
      found = true;
      if (!crossings) return false;
      crossings->push_back(TPolygonCrossing{x, y, &polygon, &other, i, j});
      return true;
    };
    if (listed) {
      for (int j : nearEdges)
        if (j < otherEdges && !test(j)) break;
    } else {
      for (std::int32_t j = 0; j < otherEdges; ++j)
        if (!test(j)) break;
    }
    if (found && !crossings) break;
  }

  if (found) {
    if (deduplicate && crossings) DropRepeatedCrossings(*crossings);
    return 0;
  }

  // The other's second point decides nesting (its first is often a shared corner).
  const T2DCoordDef& probe = other.Points[m > 1 ? 1 : 0];
  bool touch = false;
  // A polygon asked about many others keeps its prepared form (GetRelationToList, nesting).
  const bool inside = polygon.HasPrepared() ? polygon.GetPrepared().ContainsPoint(probe.x, probe.y, touch, false)
                                            : polygon.ContainsPoint(probe.x, probe.y, touch, false);
  if (inside) return 2;
  if (otherBox.minX - kE < thisBox.minX && otherBox.minY - kE < thisBox.minY &&
      otherBox.maxX + kE > thisBox.maxX && otherBox.maxY + kE > thisBox.maxY) {
    // The boxes only say that this one may lie inside: a point of it must lie inside the other
    // too (a square in the box of a triangle need not lie in the triangle). The outlines do not
    // cross, so the first point off the other's outline tells for all of them.
    for (std::int32_t k = 0; k < n; ++k) {
      const T2DCoordDef& p = points[(k + 1) % n];
      const bool loose = other.ContainsPoint(p.x, p.y, touch, true);
      const bool strict = other.ContainsPoint(p.x, p.y, touch, false);
      if (loose == strict) return strict ? 4 : 1;
    }
  }
  return 1;
}

}  // namespace

std::int8_t CPolygon::GetRelation(const CPolygon& other, std::vector<TPolygonCrossing>* crossings,
                                  bool openOther, bool deduplicate) const {
  // The other's edges near each edge of this one, in order, through a grid of their boxes made
  // when first asked; those farther away fail the box test.
  std::vector<TIndexBox> otherBoxes;
  std::unique_ptr<CBoxGrid> otherGrid;
  const std::int32_t n = CheckedCount(), m = other.CheckedCount();
  return Relation(*this, n, other, m, crossings, openOther, deduplicate,
                  [&](std::int32_t, bool asked, const TBox& edgeBox, std::vector<int>& near) {
                    if (!asked) return false;
                    const std::int32_t otherEdges = openOther ? m - 1 : m;
                    if (!(SpatialIndexingEnabled() && static_cast<double>(n) * otherEdges > kIndexedPairs))
                      return false;
                    if (!otherGrid) {
                      otherBoxes = EdgeIndexBoxes(other.Points, m, otherEdges);
                      otherGrid = std::make_unique<CBoxGrid>(otherBoxes);
                    }
                    otherGrid->QuerySorted(IndexBoxOf(edgeBox), near);
                    return true;
                  });
}

std::int8_t GetRelationThroughNearEdges(const CPolygon& polygon, const CPolygon& other,
                                        std::vector<TPolygonCrossing>* crossings, bool deduplicate,
                                        const std::function<void(std::int32_t edge, std::vector<int>& ids)>& near) {
  // The caller's index lists edges of the points as they are.
  if (static_cast<std::size_t>(polygon.PointCount) != polygon.Points.size() ||
      static_cast<std::size_t>(other.PointCount) != other.Points.size())
    return polygon.GetRelation(other, crossings, false, deduplicate);
  return Relation(polygon, polygon.PointCount, other, other.PointCount, crossings, false, deduplicate,
                  [&](std::int32_t i, bool asked, const TBox&, std::vector<int>& ids) {
                    if (asked) near(i, ids);
                    return asked;
                  });
}

std::int8_t CPolygon::GetRelationToList(const TListT<CPolygon>& list) const {
  if (list.GetCount() == 0) return 3;
  if (list.GetCount() > 1 && PointCount >= kPreparedFromPoints) GetPrepared();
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
    const std::vector<TMonotoneChain> chains = MonotoneChains(Points, n);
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
