#include "geometry/arrangement.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>

#include "geometry/spatial_index.h"

// A block of hundreds of pockets and holes, each outline cut into fine straights, makes an
// arrangement of some 150,000 edges: every structure here is a flat array or an open-addressed
// table.

namespace {

std::size_t TableSizeFor(std::size_t entries) {
  std::size_t size = 16;
  while (size < 2 * entries) size *= 2;
  return size;
}

// Whether the point lies inside the closed loop (crossing count of a ray towards +x).
bool InsideLoop(const std::vector<T2DCoordDef>& loop, double x, double y) {
  bool inside = false;
  const std::size_t n = loop.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double yi = loop[i].y, yj = loop[j].y;
    if ((yi > y) == (yj > y)) continue;
    const double xi = loop[i].x, xj = loop[j].x;
    if (x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

// The symmetric difference of two ascending lists.
std::vector<std::int32_t> Toggled(const std::vector<std::int32_t>& a, const std::int32_t* b, const std::int32_t* bEnd) {
  std::vector<std::int32_t> out;
  out.reserve(a.size() + static_cast<std::size_t>(bEnd - b));
  std::set_symmetric_difference(a.begin(), a.end(), b, bEnd, std::back_inserter(out));
  return out;
}

// The half-edges of a plane graph linked round its cycles. Half-edge 2i leaves edge i's first
// end, 2i + 1 its second.
struct TCycleLinks {
  std::vector<std::int32_t> Start;   // per node, where its leaving half-edges begin in Around
  std::vector<std::int32_t> Around;  // the half-edges leaving each node, counter-clockwise
  std::vector<std::int32_t> Next;    // per half-edge, the next one along its cycle
  std::vector<double> Angle;

  void Link(const std::vector<double>& x, const std::vector<double>& y,
            const std::vector<std::pair<std::int32_t, std::int32_t>>& edges) {
    const std::size_t n = x.size(), m = 2 * edges.size();
    auto from = [&](std::size_t h) { return (h & 1) == 0 ? edges[h / 2].first : edges[h / 2].second; };
    auto to = [&](std::size_t h) { return (h & 1) == 0 ? edges[h / 2].second : edges[h / 2].first; };
    Start.assign(n + 1, 0);
    for (const auto& [a, b] : edges) ++Start[static_cast<std::size_t>(a)], ++Start[static_cast<std::size_t>(b)];
    std::int32_t sum = 0;
    for (std::size_t v = 0; v <= n; ++v) sum += std::exchange(Start[v], sum);
    // Each node's half-edges in ascending order before the sort, as they were first listed.
    Around.resize(m);
    for (std::size_t h = 0; h < m; ++h) Around[static_cast<std::size_t>(Start[static_cast<std::size_t>(from(h))]++)] = static_cast<std::int32_t>(h);
    for (std::size_t v = n; v > 0; --v) Start[v] = Start[v - 1];
    Start[0] = 0;
    Angle.resize(m);
    Next.resize(m);
    for (std::size_t v = 0; v < n; ++v) {
      std::int32_t* first = Around.data() + Start[v];
      const auto d = static_cast<std::size_t>(Start[v + 1] - Start[v]);
      // Round a node of one or two half-edges the cycle turns back or goes on by the other one,
      // whatever their order: only a node of three or more needs their angles.
      if (d >= 3) {
        for (std::size_t i = 0; i < d; ++i) {
          const auto h = static_cast<std::size_t>(first[i]);
          const auto a = static_cast<std::size_t>(from(h)), b = static_cast<std::size_t>(to(h));
          Angle[h] = std::atan2(y[b] - y[a], x[b] - x[a]);
        }
        std::sort(first, first + d, [&](std::int32_t a, std::int32_t b) {
          return Angle[static_cast<std::size_t>(a)] != Angle[static_cast<std::size_t>(b)]
                     ? Angle[static_cast<std::size_t>(a)] < Angle[static_cast<std::size_t>(b)]
                     : a < b;
        });
      }
      // After arriving at the node a cycle leaves by the half-edge before the way back.
      for (std::size_t i = 0; i < d; ++i) Next[static_cast<std::size_t>(first[i] ^ 1)] = first[(i + d - 1) % d];
    }
  }

  // Walks the cycles in the order of their first half-edges, giving each node as it is passed
  // (node(a)) and each cycle's first node and sums as it closes (cycle(first, area, mx, my)).
  template <typename TNode, typename TCycle>
  void Trace(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<std::pair<std::int32_t, std::int32_t>>& edges, std::vector<std::int32_t>& cycleOf,
             TNode&& node, TCycle&& cycle) const {
    const std::size_t m = 2 * edges.size();
    cycleOf.assign(m, -1);
    std::int32_t id = 0;
    for (std::size_t start = 0; start < m; ++start) {
      if (cycleOf[start] >= 0) continue;
      double area = 0.0, mx = 0.0, my = 0.0;
      auto h = static_cast<std::size_t>(start);
      while (cycleOf[h] < 0) {
        cycleOf[h] = id;
        const auto& e = edges[h / 2];
        const auto a = static_cast<std::size_t>((h & 1) == 0 ? e.first : e.second);
        const auto b = static_cast<std::size_t>((h & 1) == 0 ? e.second : e.first);
        node(static_cast<std::int32_t>(a));
        const double cross = x[a] * y[b] - x[b] * y[a];
        area += cross / 2;
        mx += (x[a] + x[b]) * cross / 6;
        my += (y[a] + y[b]) * cross / 6;
        h = static_cast<std::size_t>(Next[h]);
      }
      const auto& e = edges[start / 2];
      cycle((start & 1) == 0 ? e.first : e.second, area, mx, my);
      ++id;
    }
  }
};

// Where an edge is cut: the edge, the other edge of the pair that cuts it, which of the pair's
// cuts (0 and 1 the other's ends lying on it, 2 the crossing), its parameter and the point. A
// pair's cuts of an edge come in that order and the pairs by the other edge, as a scan of all
// pairs (i, j > i) in order would make them.
struct TCutRecord {
  std::int32_t Segment, Partner, Order;
  double T, X, Y;
};
struct TCut {
  double T, X, Y;
};

// A loop's edge: its ends, its length taken the two ways the tests take it (the square root of
// the sum of squares, and hypot), and its loop.
struct TSegment {
  double Ax, Ay, Bx, By;
  double Root, Norm;
  std::int32_t Loop;
};

// The boxes that meet (touching counts), each pair once: a box that is not finite meets every
// other, as the spatial index answers. The finite boxes go into the cells of a grid about twice
// their mean size that they cover, sorted by cell (only the cells that hold a box count), a pair
// told in the one cell that holds the lower left corner of their overlap; a box over very many
// cells is tried against all instead.
struct TBoxPairs {
  std::vector<char> Kind;  // 0 in the grid, 1 tried against all, 2 not finite
  std::vector<std::int32_t> CellX0, CellY0;
  std::vector<std::uint64_t> Entries, Sorted;  // a cell's number above, a box's below
  std::vector<std::int32_t> Large, Unbounded;

  template <typename TVisit>
  void ForEach(const std::vector<TIndexBox>& boxes, TVisit&& visit) {
    const std::size_t n = boxes.size();
    Kind.assign(n, 0);
    Large.clear();
    Unbounded.clear();
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX, extent = 0.0;
    std::size_t finite = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const TIndexBox& b = boxes[i];
      // As TIndexBox::IsFinite.
      if (!(std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
            b.MinX <= b.MaxX && b.MinY <= b.MaxY)) {
        Kind[i] = 2;
        Unbounded.push_back(static_cast<std::int32_t>(i));
        continue;
      }
      ++finite;
      minX = std::min(minX, b.MinX), minY = std::min(minY, b.MinY);
      maxX = std::max(maxX, b.MaxX), maxY = std::max(maxY, b.MaxY);
      extent += std::max(b.MaxX - b.MinX, b.MaxY - b.MinY);
    }
    for (const std::int32_t u : Unbounded)
      for (std::size_t t = 0; t < n; ++t) {
        const auto k = static_cast<std::int32_t>(t);
        if (k == u || (Kind[t] == 2 && k < u)) continue;
        visit(std::min(u, k), std::max(u, k));
      }
    if (finite < 2) return;
    const double width = maxX - minX, height = maxY - minY;
    double cell = 2 * extent / static_cast<double>(finite);
    std::int64_t nx = 1, ny = 1;
    if (std::isfinite(width) && std::isfinite(height)) {
      if (!(cell > 0.0) || !std::isfinite(cell)) cell = std::max({width, height, 1.0});
      // Cells numbered in 32 bits.
      while ((std::floor(width / cell) + 1) * (std::floor(height / cell) + 1) > 4294967296.0) cell *= 2;
      nx = static_cast<std::int64_t>(std::floor(width / cell)) + 1;
      ny = static_cast<std::int64_t>(std::floor(height / cell)) + 1;
    }
    // Monotone in the coordinate, so the cell of the larger of two sides is the larger cell (and
    // truncated, as it is never negative, the floor).
    const double inverse = 1.0 / cell;
    auto cellOf = [inverse](double v, double lo, std::int64_t count) -> std::int32_t {
      if (count == 1) return 0;
      const double c = (v - lo) * inverse;
      return c <= 0.0 ? 0 : c >= static_cast<double>(count - 1) ? static_cast<std::int32_t>(count - 1) : static_cast<std::int32_t>(c);
    };
    // A box over more cells than an eighth of the boxes costs less tried against all of them.
    const auto largeCells = std::max<std::int64_t>(64, static_cast<std::int64_t>(finite / 8));
    CellX0.resize(n), CellY0.resize(n);
    Entries.clear();
    Entries.reserve(2 * finite);
    for (std::size_t i = 0; i < n; ++i) {
      if (Kind[i] != 0) continue;
      const TIndexBox& b = boxes[i];
      const std::int32_t x0 = cellOf(b.MinX, minX, nx), x1 = cellOf(b.MaxX, minX, nx);
      const std::int32_t y0 = cellOf(b.MinY, minY, ny), y1 = cellOf(b.MaxY, minY, ny);
      if (static_cast<std::int64_t>(x1 - x0 + 1) * (y1 - y0 + 1) > largeCells) {
        Kind[i] = 1;
        Large.push_back(static_cast<std::int32_t>(i));
        continue;
      }
      CellX0[i] = x0, CellY0[i] = y0;
      for (std::int32_t cy = y0; cy <= y1; ++cy)
        for (std::int32_t cx = x0; cx <= x1; ++cx)
          Entries.push_back(static_cast<std::uint64_t>(cy * nx + cx) << 32 | static_cast<std::uint32_t>(i));
    }
    // By cell, the boxes of a cell ascending as they came (a stable sort by digits of 11 bits).
    Sorted.resize(Entries.size());
    const int cellBits = std::bit_width(static_cast<std::uint64_t>(nx * ny - 1));
    for (int shift = 32; shift < 32 + cellBits; shift += 11) {
      std::size_t count[2049] = {};
      for (const std::uint64_t e : Entries) ++count[(e >> shift & 2047) + 1];
      for (std::size_t d = 1; d < 2049; ++d) count[d] += count[d - 1];
      for (const std::uint64_t e : Entries) Sorted[count[e >> shift & 2047]++] = e;
      Entries.swap(Sorted);
    }
    for (std::size_t begin = 0; begin < Entries.size();) {
      const std::uint64_t number = Entries[begin] >> 32;
      std::size_t end = begin + 1;
      while (end < Entries.size() && Entries[end] >> 32 == number) ++end;
      const auto cx = static_cast<std::int32_t>(static_cast<std::int64_t>(number) % nx);
      const auto cy = static_cast<std::int32_t>(static_cast<std::int64_t>(number) / nx);
      for (std::size_t p = begin; p + 1 < end; ++p) {
        const auto i = static_cast<std::uint32_t>(Entries[p]);
        for (std::size_t q = p + 1; q < end; ++q) {
          const auto j = static_cast<std::uint32_t>(Entries[q]);
          if (std::max(CellX0[i], CellX0[j]) != cx || std::max(CellY0[i], CellY0[j]) != cy) continue;
          if (boxes[i].Meets(boxes[j])) visit(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
        }
      }
      begin = end;
    }
    for (std::size_t k = 0; k < Large.size(); ++k) {
      const std::int32_t l = Large[k];
      const TIndexBox& b = boxes[static_cast<std::size_t>(l)];
      for (std::size_t j = 0; j < n; ++j)
        if (Kind[j] == 0 && b.Meets(boxes[j])) visit(std::min(l, static_cast<std::int32_t>(j)), std::max(l, static_cast<std::int32_t>(j)));
      for (std::size_t j = k + 1; j < Large.size(); ++j)
        if (b.Meets(boxes[static_cast<std::size_t>(Large[j])])) visit(l, Large[j]);
    }
  }
};

// The working arrays of a build.
struct TBuildStore {
  std::vector<TSegment> Segments;
  std::vector<TIndexBox> Boxes;
  TBoxPairs Pairs;
  std::vector<std::pair<std::int32_t, std::int32_t>> Found;
  std::vector<std::int32_t> PairStart, Partners;
  std::vector<TCutRecord> Cuts;
  std::vector<TCut> SegmentCuts;
  std::vector<std::pair<std::int32_t, std::int32_t>> Edges;
  std::vector<std::int32_t> FirstAtLower, NextAtLower;
  std::vector<std::pair<std::int32_t, std::int32_t>> PieceLoops;  // (edge, loop), as the pieces come
  std::vector<std::int32_t> LoopsStart, Loops, OddStart, OddLoops;
  TCycleLinks Links;
  std::vector<std::int32_t> CycleOf;
  struct TCycle {
    std::int32_t First;
    double Area, Mx, My;
  };
  std::vector<TCycle> Cycles;
  std::vector<std::int32_t> Root, PartOf, OuterOf, Parts;
  std::vector<std::pair<std::int32_t, std::int32_t>> PartLoops;  // (part, loop)
  std::vector<std::int32_t> HalfEdgesStart, HalfEdges, Queue;
  std::vector<char> Known;
  std::vector<int> Near;
  std::vector<std::int32_t> Holding;
};

// The values of items 0 to n - 1 listed under their keys (below count), in the items' order:
// each key's list ends at end[key] and starts where the list of the key before it ends.
template <typename KeyOf, typename ValueOf>
void ListByKey(std::size_t n, KeyOf keyOf, ValueOf valueOf, std::size_t count, std::vector<std::int32_t>& end,
               std::vector<std::int32_t>& values) {
  end.assign(count + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++end[static_cast<std::size_t>(keyOf(i))];
  std::int32_t sum = 0;
  for (std::int32_t& at : end) sum += std::exchange(at, sum);
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) values[static_cast<std::size_t>(end[static_cast<std::size_t>(keyOf(i))]++)] = valueOf(i);
}

// The second of each pair listed under its first, as ListByKey lists them.
void ListByFirst(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs, std::size_t count,
                 std::vector<std::int32_t>& end, std::vector<std::int32_t>& seconds) {
  ListByKey(
      pairs.size(), [&](std::size_t i) { return pairs[i].first; }, [&](std::size_t i) { return pairs[i].second; },
      count, end, seconds);
}

}  // namespace

void CArrangementNodes::Reserve(std::size_t nodes) {
  X.reserve(nodes);
  Y.reserve(nodes);
  next_.reserve(nodes);
  GrowCells(nodes);
}

// A cell key's place in the table is the low bits of its scattered key (the finaliser of
// MurmurHash3: the keys of neighbouring cells differ in a few bits only), its bit in the filter
// the high bits.
void CArrangementNodes::GrowCells(std::size_t cells) {
  const std::size_t size = TableSizeFor(cells);
  if (size <= cells_.size()) return;
  std::vector<TCellSlot> old = std::move(cells_);
  cells_.assign(size, TCellSlot{});
  // Eight bits of the filter to a slot of the table.
  const std::size_t bits = 8 * size;
  filter_.assign(bits / 64, 0);
  filterShift_ = 64 - std::countr_zero(bits);
  for (const TCellSlot& slot : old)
    if (slot.Head >= 0) {
      const std::uint64_t scattered = Scatter(slot.Key);
      cells_[SlotOf(slot.Key, scattered)] = slot;
      const std::uint64_t bit = FilterBit(scattered);
      filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
}

std::size_t CArrangementNodes::SlotOf(std::uint64_t key, std::uint64_t scattered) const {
  const std::size_t mask = cells_.size() - 1;
  std::size_t i = static_cast<std::size_t>(scattered) & mask;
  while (cells_[i].Head >= 0 && cells_[i].Key != key) i = (i + 1) & mask;
  return i;
}

CArrangementNodes::TPlace CArrangementNodes::Locate(double x, double y) const {
  TPlace place;
  place.X = x, place.Y = y;
  place.Cx = Cell(x), place.Cy = Cell(y);
  place.Key = Key(place.Cx, place.Cy);
  place.Scattered = Scatter(place.Key);
  if (!cells_.empty()) {
    // The cell's bit of the filter, and its slot, where a new node goes.
    const std::uint64_t* word = &filter_[FilterBit(place.Scattered) >> 6];
    const TCellSlot* slot = &cells_[static_cast<std::size_t>(place.Scattered) & (cells_.size() - 1)];
    __builtin_prefetch(word);
    __builtin_prefetch(slot, 1);
    // The compiler may take the prefetches for work without effect: this empty statement is an
    // effect it keeps.
    asm volatile("" : : "r"(word), "r"(slot));
  }
  return place;
}

std::int32_t CArrangementNodes::Find(const TPlace& place) {
  const double x = place.X, y = place.Y;
  if (last_ >= 0 && x == lastX_ && y == lastY_) return last_;
  const std::int64_t cx = place.Cx, cy = place.Cy;
  const std::uint64_t key = place.Key, scattered = place.Scattered;
  // The nearest within the tolerance, of equally near ones the lowest: whatever the order the
  // cells and their nodes are met in.
  std::int32_t best = -1;
  double bestDistance = tolerance_ * tolerance_;
  auto search = [&](std::uint64_t cellKey, std::uint64_t cellScattered) {
    const std::uint64_t bit = FilterBit(cellScattered);
    if ((filter_[bit >> 6] >> (bit & 63) & 1) == 0) return;
    for (std::int32_t i = cells_[SlotOf(cellKey, cellScattered)].Head; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
      const double ex = X[static_cast<std::size_t>(i)] - x, ey = Y[static_cast<std::size_t>(i)] - y;
      const double d = ex * ex + ey * ey;
      if (d <= bestDistance && (best < 0 || d < bestDistance || i < best)) best = i, bestDistance = d;
    }
  };
  if (!cells_.empty()) {
    search(key, scattered);
    const bool reach[2][3] = {{Reaches(x, cx, -1), true, Reaches(x, cx, 1)}, {Reaches(y, cy, -1), true, Reaches(y, cy, 1)}};
    if (reach[0][0] || reach[0][2] || reach[1][0] || reach[1][2])
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          if ((dx != 0 || dy != 0) && reach[0][dx + 1] && reach[1][dy + 1]) {
            const std::uint64_t near = Key(cx + dx, cy + dy);
            search(near, Scatter(near));
          }
  }
  if (best < 0) {
    X.push_back(x);
    Y.push_back(y);
    best = static_cast<std::int32_t>(X.size() - 1);
    if (2 * (usedCells_ + 1) > cells_.size()) GrowCells(usedCells_ + 1);
    TCellSlot& slot = cells_[SlotOf(key, scattered)];
    if (slot.Head < 0) slot.Key = key, ++usedCells_;
    next_.push_back(slot.Head);
    slot.Head = best;
    const std::uint64_t bit = FilterBit(scattered);
    filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  lastX_ = x, lastY_ = y, last_ = best;
  return best;
}

void TraceArrangementCycles(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<std::pair<std::int32_t, std::int32_t>>& edges,
                            std::vector<TArrangementCycle>& cycles, std::vector<std::int32_t>& cycleOf) {
  cycles.clear();
  TCycleLinks links;
  links.Link(x, y, edges);
  TArrangementCycle current;
  links.Trace(
      x, y, edges, cycleOf, [&](std::int32_t node) { current.Nodes.push_back(node); },
      [&](std::int32_t, double area, double mx, double my) {
        current.Area = area, current.Mx = mx, current.My = my;
        cycles.push_back(std::move(current));
        current = TArrangementCycle{};
      });
}

std::int32_t CLoopArrangement::AddLoop(const std::vector<T2DCoordDef>& points) {
  if (points.size() < 3) return -1;
  loops_.push_back(points);
  return static_cast<std::int32_t>(loops_.size() - 1);
}

void CLoopArrangement::Build(double tolerance) {
  faces_.clear();
  edges_.clear();
  around_.assign(loops_.size(), {});
  TBuildStore store;
  // The loops' edges.
  std::vector<TSegment>& segments = store.Segments;
  segments.clear();
  std::size_t points = 0;
  for (const auto& loop : loops_) points += loop.size();
  segments.reserve(points);
  for (std::size_t l = 0; l < loops_.size(); ++l) {
    const auto& loop = loops_[l];
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const T2DCoordDef& p = loop[k];
      const T2DCoordDef& q = loop[(k + 1) % loop.size()];
      const double ax = p.x, ay = p.y, bx = q.x, by = q.y, dx = bx - ax, dy = by - ay;
      const double norm = std::hypot(dx, dy);
      if (norm <= tolerance) continue;
      segments.push_back({ax, ay, bx, by, std::sqrt(dx * dx + dy * dy), norm, static_cast<std::int32_t>(l)});
    }
  }
  if (segments.empty()) return;
  std::vector<TIndexBox>& boxes = store.Boxes;
  boxes.resize(segments.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const TSegment& g = segments[s];
    boxes[s] = TIndexBox{std::min(g.Ax, g.Bx) - tolerance, std::min(g.Ay, g.By) - tolerance, std::max(g.Ax, g.Bx) + tolerance,
                         std::max(g.Ay, g.By) + tolerance};
  }
  // Where each edge is cut. An end lying on another edge (within the tolerance, strictly between
  // its ends) cuts it there.
  std::vector<TCutRecord>& cuts = store.Cuts;
  cuts.clear();
  // A point whose foot on the edge's line does not fall strictly between its ends is turned away
  // before the division: its parameter would come out at most 0 or at least 1, and the test of
  // the ends' nearness turn it away as well (the tolerance not being negative; the loops' float
  // points square to no overflow).
  const bool tolerancePositive = tolerance >= 0.0;
  auto endOn = [&](std::int32_t s, std::int32_t partner, std::int32_t order, double px, double py) {
    const TSegment& g = segments[static_cast<std::size_t>(s)];
    const double dx = g.Bx - g.Ax, dy = g.By - g.Ay, length2 = dx * dx + dy * dy;
    const double along = (px - g.Ax) * dx + (py - g.Ay) * dy;
    if (tolerancePositive && length2 > 0.0 && (along <= 0.0 || along >= length2)) return;
    const double t = along / length2;
    const double l = g.Root;
    if (t * l <= tolerance || (1 - t) * l <= tolerance) return;
    if (std::hypot(g.Ax + t * dx - px, g.Ay + t * dy - py) <= tolerance) cuts.push_back({s, partner, order, t, px, py});
  };
  // Signed distance of a point from an edge's line.
  auto side = [](const TSegment& g, double px, double py) {
    const double dx = g.Bx - g.Ax, dy = g.By - g.Ay;
    return (dx * (py - g.Ay) - dy * (px - g.Ax)) / g.Norm;
  };
  // Where one edge goes on from the other's end (the next edge of a loop) neither end they share
  // cuts either edge (its parameter on them is 0 or 1, or NaN) and neither edge crosses the other
  // (that end's distance from the other's line is 0): only the far ends are tried.
  auto sharedEnd = [&](const TSegment& g, const TSegment& h) {
    return tolerancePositive && std::isfinite(g.Norm) && std::isfinite(h.Norm) && g.Norm > 0.0 && h.Norm > 0.0;
  };
  // The pairs come cell by cell; tried in the order of their first edges they read the edges
  // one after another instead of all over.
  std::vector<std::int32_t>& pairStart = store.PairStart;
  std::vector<std::int32_t>& partners = store.Partners;
  std::vector<std::pair<std::int32_t, std::int32_t>>& found = store.Found;
  found.clear();
  store.Pairs.ForEach(boxes, [&](std::int32_t s, std::int32_t t) { found.emplace_back(s, t); });
  ListByFirst(found, segments.size(), pairStart, partners);
  auto tryPair = [&](std::int32_t s, std::int32_t t) {
    const TSegment& g = segments[static_cast<std::size_t>(s)];
    const TSegment& h = segments[static_cast<std::size_t>(t)];
    if (g.Bx == h.Ax && g.By == h.Ay && sharedEnd(g, h)) {
      endOn(s, t, 1, h.Bx, h.By);
      endOn(t, s, 0, g.Ax, g.Ay);
      return;
    }
    if (g.Ax == h.Bx && g.Ay == h.By && sharedEnd(g, h)) {
      endOn(s, t, 0, h.Ax, h.Ay);
      endOn(t, s, 1, g.Bx, g.By);
      return;
    }
    endOn(s, t, 0, h.Ax, h.Ay);
    endOn(s, t, 1, h.Bx, h.By);
    endOn(t, s, 0, g.Ax, g.Ay);
    endOn(t, s, 1, g.Bx, g.By);
    // A crossing through both edges' insides.
    const double d1 = side(g, h.Ax, h.Ay), d2 = side(g, h.Bx, h.By);
    const double d3 = side(h, g.Ax, g.Ay), d4 = side(h, g.Bx, g.By);
    if (std::fabs(d1) <= tolerance || std::fabs(d2) <= tolerance || std::fabs(d3) <= tolerance ||
        std::fabs(d4) <= tolerance)
      return;
    if ((d1 > 0) == (d2 > 0) || (d3 > 0) == (d4 > 0)) return;
    const double u = d3 / (d3 - d4), v = d1 / (d1 - d2);
    const double px = g.Ax + u * (g.Bx - g.Ax), py = g.Ay + u * (g.By - g.Ay);
    cuts.push_back({s, t, 2, u, px, py});
    cuts.push_back({t, s, 2, v, px, py});
  };
  for (std::size_t s = 0, k = 0; s < segments.size(); ++s)
    for (; k < static_cast<std::size_t>(pairStart[s]); ++k) tryPair(static_cast<std::int32_t>(s), partners[k]);
  std::sort(cuts.begin(), cuts.end(), [](const TCutRecord& a, const TCutRecord& b) {
    return a.Segment != b.Segment ? a.Segment < b.Segment : a.Partner != b.Partner ? a.Partner < b.Partner : a.Order < b.Order;
  });

  // The pieces of the edges between their cuts, each piece once with the loops along it.
  CArrangementNodes nodes(tolerance);
  nodes.Reserve(segments.size() + cuts.size());
  std::vector<std::pair<std::int32_t, std::int32_t>>& edges = store.Edges;
  edges.clear();
  edges.reserve(segments.size() + cuts.size());
  // A piece's edge is found among the edges of its lower node (a few, and at hand: the nodes
  // just met), each edge listed at its lower node.
  std::vector<std::int32_t>& firstAtLower = store.FirstAtLower;
  std::vector<std::int32_t>& nextAtLower = store.NextAtLower;
  firstAtLower.clear();
  firstAtLower.reserve(segments.size() + cuts.size());
  nextAtLower.clear();
  nextAtLower.reserve(segments.size() + cuts.size());
  constexpr std::size_t kPlacedAhead = 16;
  CArrangementNodes::TPlace ahead[kPlacedAhead];
  for (std::size_t s = 0; s < std::min(kPlacedAhead, segments.size()); ++s) ahead[s] = nodes.Locate(segments[s].Bx, segments[s].By);
  std::vector<std::pair<std::int32_t, std::int32_t>>& pieceLoops = store.PieceLoops;
  pieceLoops.clear();
  pieceLoops.reserve(segments.size() + cuts.size());
  std::vector<TCut>& list = store.SegmentCuts;
  std::size_t nextCut = 0;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const TSegment& g = segments[s];
    list.clear();
    for (; nextCut < cuts.size() && cuts[nextCut].Segment == static_cast<std::int32_t>(s); ++nextCut)
      list.push_back({cuts[nextCut].T, cuts[nextCut].X, cuts[nextCut].Y});
    std::sort(list.begin(), list.end(), [](const TCut& a, const TCut& b) { return a.T < b.T; });
    // The edge's far end, placed ahead.
    const CArrangementNodes::TPlace end = ahead[s % kPlacedAhead];
    if (s + kPlacedAhead < segments.size())
      ahead[s % kPlacedAhead] = nodes.Locate(segments[s + kPlacedAhead].Bx, segments[s + kPlacedAhead].By);
    auto found = [&](const auto&... point) {
      const std::int32_t node = nodes.Find(point...);
      if (static_cast<std::size_t>(node) == firstAtLower.size()) firstAtLower.push_back(-1);
      return node;
    };
    std::int32_t previous = found(g.Ax, g.Ay);
    auto piece = [&](std::int32_t node) {
      if (node == previous) return;
      const std::int32_t lower = std::min(previous, node), upper = std::max(previous, node);
      std::int32_t e = firstAtLower[static_cast<std::size_t>(lower)];
      while (e >= 0 && std::max(edges[static_cast<std::size_t>(e)].first, edges[static_cast<std::size_t>(e)].second) != upper)
        e = nextAtLower[static_cast<std::size_t>(e)];
      if (e < 0) {
        e = static_cast<std::int32_t>(edges.size());
        edges.emplace_back(previous, node);
        nextAtLower.push_back(std::exchange(firstAtLower[static_cast<std::size_t>(lower)], e));
      }
      pieceLoops.emplace_back(e, g.Loop);
      previous = node;
    };
    for (const TCut& c : list) piece(found(c.X, c.Y));
    piece(found(end));
  }
  // The loops along each piece, ascending; a loop along a piece twice (out and back) does not
  // part its sides.
  std::vector<std::int32_t>& loopsStart = store.LoopsStart;
  std::vector<std::int32_t>& loopsAlong = store.Loops;
  ListByFirst(pieceLoops, edges.size(), loopsStart, loopsAlong);
  std::vector<std::int32_t>& oddStart = store.OddStart;
  std::vector<std::int32_t>& oddLoops = store.OddLoops;
  oddStart.resize(edges.size() + 1);
  oddLoops.clear();
  oddLoops.reserve(loopsAlong.size());
  for (std::size_t e = 0, begin = 0; e < edges.size(); ++e) {
    oddStart[e] = static_cast<std::int32_t>(oddLoops.size());
    const auto end = static_cast<std::size_t>(loopsStart[e]);
    std::sort(loopsAlong.begin() + static_cast<std::ptrdiff_t>(begin), loopsAlong.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t i = begin; i < end;) {
      std::size_t j = i;
      while (j < end && loopsAlong[j] == loopsAlong[i]) ++j;
      if ((j - i) % 2 == 1) oddLoops.push_back(loopsAlong[i]);
      i = j;
    }
    begin = end;
  }
  oddStart[edges.size()] = static_cast<std::int32_t>(oddLoops.size());
  auto loopsOf = [&](std::size_t e) {
    return std::make_pair(oddLoops.data() + oddStart[e], oddLoops.data() + oddStart[e + 1]);
  };

  using TCycle = TBuildStore::TCycle;
  std::vector<TCycle>& cycles = store.Cycles;
  cycles.clear();
  std::vector<std::int32_t>& cycleOf = store.CycleOf;
  store.Links.Link(nodes.X, nodes.Y, edges);
  store.Links.Trace(
      nodes.X, nodes.Y, edges, cycleOf, [](std::int32_t) {},
      [&](std::int32_t first, double area, double mx, double my) { cycles.push_back({first, area, mx, my}); });

  // The connected parts of the graph, each with the cycle round its outside.
  std::vector<std::int32_t>& root = store.Root;
  root.resize(nodes.X.size());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](std::int32_t i) {
    while (root[static_cast<std::size_t>(i)] != i)
      i = root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(i)])];
    return i;
  };
  // Each part's root its lowest node, so that the trees stay flat.
  for (const auto& [a, b] : edges) {
    const std::int32_t ra = find(a), rb = find(b);
    root[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
  }
  std::vector<std::int32_t>& partOf = store.PartOf;
  partOf.resize(root.size());
  for (std::size_t v = 0; v < root.size(); ++v) partOf[v] = find(static_cast<std::int32_t>(v));
  std::vector<std::int32_t>& outerOf = store.OuterOf;  // part's root -> its outer cycle
  outerOf.assign(root.size(), -1);
  std::vector<std::int32_t>& parts = store.Parts;
  parts.clear();
  for (std::size_t c = 0; c < cycles.size(); ++c) {
    if (cycles[c].Area >= 0.0) continue;
    const std::int32_t part = partOf[static_cast<std::size_t>(cycles[c].First)];
    std::int32_t& outer = outerOf[static_cast<std::size_t>(part)];
    if (outer < 0) {
      outer = static_cast<std::int32_t>(c);
      parts.push_back(part);
    } else if (cycles[c].Area < cycles[static_cast<std::size_t>(outer)].Area) {
      outer = static_cast<std::int32_t>(c);
    }
  }
  // The loops of each part, ascending; a loop's edges all lie in one part.
  std::vector<std::pair<std::int32_t, std::int32_t>>& partLoops = store.PartLoops;
  partLoops.clear();
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const std::int32_t part = partOf[static_cast<std::size_t>(edges[e].first)];
    const auto [first, last] = loopsOf(e);
    for (const std::int32_t* l = first; l != last; ++l)
      if (partLoops.empty() || partLoops.back() != std::make_pair(part, *l)) partLoops.emplace_back(part, *l);
  }
  std::sort(partLoops.begin(), partLoops.end());
  partLoops.erase(std::unique(partLoops.begin(), partLoops.end()), partLoops.end());
  std::vector<TIndexBox> loopBoxes(loops_.size());
  for (std::size_t l = 0; l < loops_.size(); ++l) {
    TIndexBox b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const T2DCoordDef& p : loops_[l]) {
      b.MinX = std::min(b.MinX, static_cast<double>(p.x)), b.MinY = std::min(b.MinY, static_cast<double>(p.y));
      b.MaxX = std::max(b.MaxX, static_cast<double>(p.x)), b.MaxY = std::max(b.MaxY, static_cast<double>(p.y));
    }
    loopBoxes[l] = b;
  }
  const CSpatialIndex loopIndex(loopBoxes);
  // The half-edges of each cycle, ascending, to walk from a face to its neighbours.
  std::vector<std::int32_t>& halfEdgesStart = store.HalfEdgesStart;
  std::vector<std::int32_t>& halfEdges = store.HalfEdges;
  ListByKey(
      cycleOf.size(), [&](std::size_t h) { return cycleOf[h]; }, [](std::size_t h) { return static_cast<std::int32_t>(h); },
      cycles.size(), halfEdgesStart, halfEdges);
  for (std::size_t c = cycles.size(); c > 0; --c) halfEdgesStart[c] = halfEdgesStart[c - 1];
  halfEdgesStart[0] = 0;
  faces_.resize(cycles.size());
  std::vector<char>& known = store.Known;
  known.assign(cycles.size(), 0);
  std::vector<std::int32_t>& queue = store.Queue;
  std::vector<int>& near = store.Near;
  std::vector<std::int32_t>& holding = store.Holding;
  // The parts apart from one another: the walk from one part's outside never reaches another's
  // faces, so the order of the parts changes nothing.
  for (const std::int32_t part : parts) {
    const std::int32_t start = outerOf[static_cast<std::size_t>(part)];
    // Round a part's outside: the loops of other parts that hold it (told by one of its nodes).
    const std::int32_t node = cycles[static_cast<std::size_t>(start)].First;
    const double px = nodes.X[static_cast<std::size_t>(node)], py = nodes.Y[static_cast<std::size_t>(node)];
    holding.clear();
    near.clear();
    loopIndex.Query(TIndexBox::Around(px, py, 0.0), near);
    for (int l : near)
      if (!std::binary_search(partLoops.begin(), partLoops.end(), std::make_pair(part, static_cast<std::int32_t>(l))) &&
          InsideLoop(loops_[static_cast<std::size_t>(l)], px, py))
        holding.push_back(l);
    std::sort(holding.begin(), holding.end());
    // Across each piece of edge the loops along it change sides.
    queue.clear();
    queue.push_back(start);
    faces_[static_cast<std::size_t>(start)].Loops.assign(holding.begin(), holding.end());
    known[static_cast<std::size_t>(start)] = 1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::int32_t c = queue[head];
      const auto first = static_cast<std::size_t>(halfEdgesStart[static_cast<std::size_t>(c)]);
      const auto last = static_cast<std::size_t>(halfEdgesStart[static_cast<std::size_t>(c) + 1]);
      for (std::size_t k = first; k < last; ++k) {
        const std::int32_t h = halfEdges[k];
        const std::int32_t d = cycleOf[static_cast<std::size_t>(h ^ 1)];
        if (known[static_cast<std::size_t>(d)] != 0) continue;
        known[static_cast<std::size_t>(d)] = 1;
        const auto [along, alongEnd] = loopsOf(static_cast<std::size_t>(h / 2));
        faces_[static_cast<std::size_t>(d)].Loops = Toggled(faces_[static_cast<std::size_t>(c)].Loops, along, alongEnd);
        queue.push_back(d);
      }
    }
  }
  for (std::size_t c = 0; c < cycles.size(); ++c) {
    faces_[c].Area = cycles[c].Area;
    faces_[c].Mx = cycles[c].Mx;
    faces_[c].My = cycles[c].My;
  }
  edges_.resize(edges.size());
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const auto a = static_cast<std::size_t>(edges[e].first), b = static_cast<std::size_t>(edges[e].second);
    edges_[e].Length = std::hypot(nodes.X[b] - nodes.X[a], nodes.Y[b] - nodes.Y[a]);
    edges_[e].Left = cycleOf[2 * e];
    edges_[e].Right = cycleOf[2 * e + 1];
  }
  // A loop is held by the loops that hold every bounded face inside it: the others of the first
  // such face, narrowed by each further one (the loop itself is never among them).
  std::vector<char>& seen = store.Known;
  seen.assign(loops_.size(), 0);
  for (const TFace& f : faces_) {
    if (f.Area <= 0.0) continue;
    for (std::int32_t l : f.Loops) {
      auto& around = around_[static_cast<std::size_t>(l)];
      if (seen[static_cast<std::size_t>(l)] == 0) {
        around.reserve(f.Loops.size() - 1);
        for (std::int32_t k : f.Loops)
          if (k != l) around.push_back(k);
        seen[static_cast<std::size_t>(l)] = 1;
      } else {
        // The common ones, kept in place (both lists ascending).
        std::size_t kept = 0;
        auto other = f.Loops.begin();
        for (const std::int32_t k : around) {
          while (other != f.Loops.end() && *other < k) ++other;
          if (other != f.Loops.end() && *other == k) around[kept++] = k;
        }
        around.resize(kept);
      }
    }
  }
}
