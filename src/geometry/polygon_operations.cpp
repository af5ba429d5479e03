// Operations on two polygons of one plane: union, difference, the zero-width bridges that join a
// hole or a second outline into an outline, the merging of a polygon's holes and the scaling
// about a centre.
//
// The union and the difference overlay the two outlines: every edge is cut where the other
// outline crosses or touches it (points within 0.0001 are one point, so shared corners and
// shared stretches of edges line up), each piece is kept or dropped by where it lies to the
// other outline, and the kept pieces are linked into loops. Shared stretches are judged by the
// way both outlines run along them. Crossings are found through a grid of the edges (long edges
// through the spatial index; the difference's crossing test asks the same grid first and keeps
// its pairs for the overlay) and the inside tests run on the prepared outlines, so the work
// grows as n log n with the points.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "foundation/angles.h"
#include "foundation/thread_store.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/spatial_index.h"

namespace {

constexpr double kE = 0.0001;
// A loop enclosing less than this is a sliver of rounding, not a piece.
constexpr double kLeastLoopArea = 1e-9;

struct TPointD {
  double x = 0.0, y = 0.0;
};

// The polygon's winding: the cached one when the properties were computed, else from its points.
bool IsClockwise(const CPolygon& polygon) {
  if (polygon.Area >= 0.0) return polygon.Clockwise;
  return SignedLoopArea(polygon.Points) < 0.0;
}

void EnsureProperties(CPolygon& polygon) {
  if (polygon.Area < 0.0) polygon.UpdateProperties();
}

// Three points on one line (used at bridge junctions): all level, all plumb, or the middle one
// on the line through the outer two (it need not lie between them).
bool Collinear(const T2DCoordDef& p0, const T2DCoordDef& p1, const T2DCoordDef& p2) {
  const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
  if (std::fabs(y1 - y0) <= kE && std::fabs(y2 - y0) <= kE) return true;
  if (std::fabs(x1 - x0) <= kE && std::fabs(x2 - x0) <= kE) return true;
  if (std::fabs(x2 - x0) > kE && std::fabs(y2 - y0) > kE)
    return std::fabs((y1 - y0) / (y2 - y0) - (x1 - x0) / (x2 - x0)) <= kE;
  return false;
}

// The first point with the greatest x.
std::int32_t RightmostPoint(const CPolygon& polygon) {
  std::int32_t best = 0;
  for (std::int32_t i = 1; i < polygon.PointCount; ++i)
    if (polygon.Points[static_cast<std::size_t>(i)].x > polygon.Points[static_cast<std::size_t>(best)].x) best = i;
  return best;
}

// The nearest edge that a ray from p towards +x meets.
struct TBridgeHit {
  CPolygon* Polygon = nullptr;
  std::int32_t Edge = -1;
  double X = 0.0;
};

void SearchBridge(const T2DCoordDef& p, CPolygon& candidate, TBridgeHit& best) {
  const std::int32_t n = candidate.PointCount;
  const double px = p.x, py = p.y;
  for (std::int32_t k = 0; k < n; ++k) {
    const T2DCoordDef& p0 = candidate.Points[static_cast<std::size_t>(k)];
    const T2DCoordDef& p1 = candidate.Points[static_cast<std::size_t>(k + 1 < n ? k + 1 : 0)];
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    if (!(std::fabs(y0 - y1) > kE && std::max(x0, x1) >= px + kE && std::min(y0, y1) <= py + kE &&
          std::max(y0, y1) >= py - kE))
      continue;
    const double x = x1 - (x1 - x0) * ((y1 - py) / (y1 - y0));
    if (!(x > px)) continue;
    if (best.Polygon == nullptr || x < best.X) best = TBridgeHit{&candidate, k, x};
  }
}

// How near an end of the edge it meets a bridge may land and leave from that end instead: a point
// a few thousandths beside a corner would make slivers of the faces cut along it.
constexpr double kBridgeSnap = 0.01;

// Whether a corner of the polygon other than the vertex v lies within the triangle (p, h, v) or on
// its sides (besides the triangle's own corners).
bool CornerWithin(const CPolygon& polygon, std::int32_t v, const T2DCoordDef& p, double hx, double hy) {
  const double px = p.x, py = p.y;
  const double vx = polygon.Points[static_cast<std::size_t>(v)].x, vy = polygon.Points[static_cast<std::size_t>(v)].y;
  const double area = (hx - px) * (vy - py) - (hy - py) * (vx - px);
  if (area == 0.0) return false;
  for (std::int32_t i = 0; i < polygon.PointCount; ++i) {
    if (i == v) continue;
    const double x = polygon.Points[static_cast<std::size_t>(i)].x, y = polygon.Points[static_cast<std::size_t>(i)].y;
    if ((x == px && y == py) || (x == vx && y == vy)) continue;
    const double a = ((hx - px) * (y - py) - (hy - py) * (x - px)) / area;
    const double b = ((vx - hx) * (y - hy) - (vy - hy) * (x - hx)) / area;
    const double c = ((px - vx) * (y - vy) - (py - vy) * (x - vx)) / area;
    if (a >= 0.0 && b >= 0.0 && c >= 0.0) return true;
  }
  return false;
}

// Inserts the bridge point of the hit into its polygon and gives the index the bridge leaves
// from: the inserted point, or the vertex the ray met (which InsertPoint refused to repeat), or
// with snap an end of the edge met within kBridgeSnap when nothing of the polygon lies between the
// ray and the bridge to that end. p: where the bridge begins.
std::int32_t InsertBridgePoint(const TBridgeHit& hit, float y, const T2DCoordDef& p, bool snap) {
  CPolygon& w = *hit.Polygon;
  for (const std::int32_t end : {(hit.Edge + 1) % w.PointCount, hit.Edge}) {
    if (!snap) break;
    const T2DCoordDef& v = w.Points[static_cast<std::size_t>(end)];
    const double d = std::hypot(static_cast<double>(v.x) - hit.X, static_cast<double>(v.y) - y);
    if (d > kE && d <= kBridgeSnap && !CornerWithin(w, end, p, hit.X, y)) return end;
  }
  std::int32_t j = (hit.Edge + 1) % w.PointCount;
  w.InsertPoint(static_cast<float>(hit.X), y, j);
  if (std::fabs(static_cast<double>(w.Points[static_cast<std::size_t>(j)].y) - y) > kE)
    j = (j - 1 + w.PointCount) % w.PointCount;
  return j;
}

// ------------------------------------------------------------------------------------ overlay

// An edge's box as the overlay's grid keeps it: the corners in single precision (the ends of
// the operands' edges are their points, exact in single precision) and the room for the
// tolerance added as they are read, the very numbers of the grown box in double precision at
// half the memory.
constexpr double kEdgeBoxRoom = 2.0 * kE;
struct TEdgeBox {
  float MinX, MinY, MaxX, MaxY;
  TIndexBox Grown() const {
    return TIndexBox{MinX - kEdgeBoxRoom, MinY - kEdgeBoxRoom, MaxX + kEdgeBoxRoom, MaxY + kEdgeBoxRoom};
  }
  // TIndexBox::IsFinite of the grown box, inline: the grid asks it of every box and query.
  bool IsFinite() const {
    const TIndexBox b = Grown();
    return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
           b.MinX <= b.MaxX && b.MinY <= b.MaxY;
  }
};
struct TEdgeBoxAxes {
  static constexpr int kCount = 2;
  static double Lo(const TEdgeBox& b, int axis) { return static_cast<double>(axis == 0 ? b.MinX : b.MinY) - kEdgeBoxRoom; }
  static double Hi(const TEdgeBox& b, int axis) { return static_cast<double>(axis == 0 ? b.MaxX : b.MaxY) + kEdgeBoxRoom; }
  // A box cut to the grid's extent (the cells a query looks at) is rounded outwards: it covers
  // every cell the exact cut would.
  static void SetLo(TEdgeBox& b, int axis, double v) {
    const double corner = v + kEdgeBoxRoom;
    auto f = static_cast<float>(corner);
    if (f > corner) f = std::nextafter(f, -INFINITY);
    (axis == 0 ? b.MinX : b.MinY) = f;
  }
  static void SetHi(TEdgeBox& b, int axis, double v) {
    const double corner = v - kEdgeBoxRoom;
    auto f = static_cast<float>(corner);
    if (f < corner) f = std::nextafter(f, INFINITY);
    (axis == 0 ? b.MaxX : b.MaxY) = f;
  }
};
// The spatial index the grid falls back on, over the grown boxes.
class CEdgeBoxIndex {
public:
  explicit CEdgeBoxIndex(const std::vector<TEdgeBox>& boxes) : index_(Grown(boxes)) {}
  void QuerySorted(const TEdgeBox& box, std::vector<int>& ids) const { index_.QuerySorted(box.Grown(), ids); }

private:
  static std::vector<TIndexBox> Grown(const std::vector<TEdgeBox>& boxes) {
    std::vector<TIndexBox> grown;
    grown.reserve(boxes.size());
    for (const TEdgeBox& b : boxes) grown.push_back(b.Grown());
    return grown;
  }
  CSpatialIndex index_;
};
using CEdgeGrid = TBoxGrid<TEdgeBox, CEdgeBoxIndex, TEdgeBoxAxes>;

// The second outline's edges in the overlay's grid, asked in order with every edge of the
// first: made once by the difference for its crossing test and its overlay. The grid's pairs
// (boxes within twice the tolerance on every side) hold every pair the crossing test looks at:
// its boxes are the same single-precision corners, and a corner and the tolerance summed in
// single precision never exceed the corner by more than one and a half tolerances (where the
// numbers lie closer than the tolerance, the sum rounds by half a step at most; where they lie
// farther apart, it rounds back to the corner or up to the next number, and up only when that
// lies less than twice the tolerance away, that is 2^-13 away).
// The pairs are kept on the way, so that an overlay whose rings are the operands' points walks
// them instead of searching again.
struct TEdgePairStore {
  std::vector<TEdgeBox> Boxes;
  std::vector<std::int32_t> Starts, Pairs;
  bool InUse = false;
};

class CEdgePairs {
public:
  CEdgePairs(const CPolygon& a, const CPolygon& b) : a_(a), b_(b) {
    const std::int32_t na = a.PointCount, nb = b.PointCount;
    auto usable = [](const CPolygon& p) {
      return static_cast<std::size_t>(p.PointCount) == p.Points.size() &&
             std::all_of(p.Points.begin(), p.Points.end(), [](const T2DCoordDef& q) { return std::isfinite(q.x) && std::isfinite(q.y); });
    };
    if (na < 2 || nb < 2 || !usable(a) || !usable(b)) return;
    std::vector<TEdgeBox>& boxes = store_->Boxes;
    boxes.resize(static_cast<std::size_t>(nb));
    for (std::int32_t j = 0; j < nb; ++j) {
      const TEdgeBox e = BoxOf(b.Points[static_cast<std::size_t>(j)], b.Points[static_cast<std::size_t>((j + 1) % nb)]);
      boxes[static_cast<std::size_t>(j)] = e;
      extent_ = j == 0 ? e : TEdgeBox{std::min(extent_.MinX, e.MinX), std::min(extent_.MinY, e.MinY), std::max(extent_.MaxX, e.MaxX), std::max(extent_.MaxY, e.MaxY)};
    }
    grid_ = std::make_unique<CEdgeGrid>(boxes);
    store_->Starts.assign(1, 0);
    store_->Pairs.clear();
  }

  // Whether the edges are in a grid (every point a finite number, two edges or more each).
  bool Usable() const { return grid_ != nullptr; }

  // The second outline's edges near edge i of the first (for the crossing test), ascending. The
  // edges are asked in order; those passed over (the crossing test asks only edges near the
  // other's box) are paired on the way.
  void Near(std::int32_t i, std::vector<int>& ids) {
    if (i < asked_) {
      // Out of order: answered, no pairs kept.
      Pair(i, ids);
      return;
    }
    PairUpTo(i, ids);
    Pair(i, ids);
    Keep(ids);
  }

  // Pairs the edges not asked yet: the pairs are then those of every edge.
  void Finish() {
    std::vector<int> ids;
    PairUpTo(a_.PointCount, ids);
  }

  // Whether every edge of the first outline was asked, in order: the overlay's pairs are kept.
  bool Complete() const { return grid_ != nullptr && asked_ == a_.PointCount; }
  const CPolygon& First() const { return a_; }
  const CPolygon& Second() const { return b_; }
  // The edges of the second outline that the overlay pairs with edge i of the first, ascending.
  const std::int32_t* PairsBegin(std::int32_t i) const { return store_->Pairs.data() + store_->Starts[static_cast<std::size_t>(i)]; }
  const std::int32_t* PairsEnd(std::int32_t i) const { return store_->Pairs.data() + store_->Starts[static_cast<std::size_t>(i) + 1]; }

private:
  // The points are exact in single precision.
  static TEdgeBox BoxOf(const T2DCoordDef& p, const T2DCoordDef& q) {
    return TEdgeBox{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
  }
  // The second outline's edges whose boxes meet edge i's in the grid.
  void Pair(std::int32_t i, std::vector<int>& ids) const {
    const std::int32_t na = a_.PointCount;
    const TEdgeBox edge = BoxOf(a_.Points[static_cast<std::size_t>(i)], a_.Points[static_cast<std::size_t>((i + 1) % na)]);
    // An edge beyond the reach of the whole second outline (a big outline about a small one)
    // has no pairs: the grid need not be asked.
    if (Meet(edge, extent_))
      grid_->QuerySorted(edge, ids);
    else
      ids.clear();
  }
  void Keep(const std::vector<int>& ids) {
    store_->Pairs.insert(store_->Pairs.end(), ids.begin(), ids.end());
    store_->Starts.push_back(static_cast<std::int32_t>(store_->Pairs.size()));
    ++asked_;
  }
  // Pairs and keeps the edges from the next one not asked up to edge end (not included).
  void PairUpTo(std::int32_t end, std::vector<int>& ids) {
    while (asked_ < end) {
      Pair(asked_, ids);
      Keep(ids);
    }
  }

  // The grid's own test of two boxes.
  static bool Meet(const TEdgeBox& a, const TEdgeBox& b) {
    for (int k = 0; k < TEdgeBoxAxes::kCount; ++k)
      if (!(TEdgeBoxAxes::Lo(a, k) <= TEdgeBoxAxes::Hi(b, k) && TEdgeBoxAxes::Lo(b, k) <= TEdgeBoxAxes::Hi(a, k))) return false;
    return true;
  }

  TThreadStoreLease<TEdgePairStore> store_;
  const CPolygon& a_;
  const CPolygon& b_;
  std::unique_ptr<CEdgeGrid> grid_;
  TEdgeBox extent_{};  // the box of the second outline's edge boxes
  std::int32_t asked_ = 0;
};

// A point of the overlay; points of either outline within 0.0001 are one node.
struct TEdgeCut {
  std::int32_t Edge;  // edge k runs from point k to point k + 1
  double T;           // along the edge, 0 at its start, 1 at its end
  std::int32_t Node;
};
struct TPiece {
  std::int32_t From, To;
  std::int32_t Ring;
};
struct TDirected {
  std::int32_t From, To;
};
struct TSharedPiece {
  std::int32_t Low, High;  // the lower and the higher of its two nodes
  std::int32_t Order;      // its place among the pieces
  TPiece Piece;
};

// The working arrays of an overlay, kept by the thread between operations: at thousands of
// points they are big enough that fresh ones come from the system as new pages each time, and
// the page faults then cost more than the overlay itself.
struct TOverlayStore {
  std::vector<TPointD> Nodes;
  std::vector<std::int32_t> Heads, Chain;
  std::vector<std::uint8_t> RingsOf, Crossings;
  std::vector<TSharedPiece> Shared;
  std::vector<TEdgeCut> CutsA, CutsB;
  std::vector<TEdgeBox> BoxesB;
  std::vector<TDirected> Kept;
  std::vector<std::int32_t> First;
  std::vector<TDirected> Sorted;
  std::vector<char> Used;
  bool InUse = false;
};

using COverlayStoreLease = TThreadStoreLease<TOverlayStore>;

// The two outlines cut at each other and sorted into what lies inside, outside or on the other.
class COverlay {
public:
  // pairs: the edge pairs of a and b, when a crossing test asked them already (or null).
  COverlay(const CPolygon& a, const CPolygon& b, const CEdgePairs* pairs = nullptr) : pairs_(pairs) {
    std::size_t slots = 64;
    while (slots < static_cast<std::size_t>(a.PointCount + b.PointCount)) slots *= 2;
    heads_.assign(slots, -1);
    nodes_.clear();
    chain_.clear();
    AddRing(a, 0);
    AddRing(b, 1);
    firstCrossingNode_ = static_cast<std::int32_t>(nodes_.size());
    crossings_.clear();
    Cut();
  }

  // The loops of the union or the difference of the two areas, counter-clockwise around areas
  // and clockwise around gaps. The union links pieces that meet in a single point into one
  // loop, the difference keeps them apart.
  std::vector<std::vector<T2DCoordDef>> Loops(bool unite) {
    std::vector<TDirected>& kept = store_->Kept;
    kept.clear();
    TPlace place = TPlace::Outside;
    TPiece before{-1, -1, -1};
    ForEachPiece([&](const TPiece& piece, std::int32_t) {
      const bool follows = before.Ring == piece.Ring && before.To == piece.From;
      before = piece;
      // Along an outline the place changes only where the other outline comes: a piece that
      // starts at a node of this outline alone lies where the piece before it lies.
      const bool continues = follows && rings_of_[static_cast<std::size_t>(piece.From)] != 3 &&
                             (place == TPlace::Inside || place == TPlace::Outside);
      // Where the other outline simply crosses through, the piece lies on the other side.
      const bool crossesOver =
          follows && (place == TPlace::Inside || place == TPlace::Outside) && SimpleCrossing(piece.From);
      if (crossesOver) place = place == TPlace::Inside ? TPlace::Outside : TPlace::Inside;
      else if (!continues) place = Place(piece);
      if (unite) {
        // Each area's own outline outside the other, and a stretch both run along the same way
        // once (the first outline's).
        if (place == TPlace::Outside || (place == TPlace::SameWay && piece.Ring == 0))
          kept.push_back({piece.From, piece.To});
      } else if (piece.Ring == 0) {
        // The first area's outline outside the second, and where the two run against each other.
        if (place == TPlace::Outside || place == TPlace::OtherWay) kept.push_back({piece.From, piece.To});
      } else if (place == TPlace::Inside) {
        // The second outline inside the first, turned round.
        kept.push_back({piece.To, piece.From});
      }
    });
    return Link(kept, unite);
  }

  // Whether the outlines touch or cross anywhere.
  bool Meet() const { return meet_; }

private:
  struct TRing {
    std::vector<std::int32_t> Nodes;  // the node of each point, counter-clockwise
    // The same points as a polygon for inside tests: the operand itself when its points are the
    // ring's, in the same order (no copy to make), else Outline, made when first asked for.
    const CPolygon* Operand = nullptr;
    mutable std::unique_ptr<CPolygon> Outline;
  };
  enum class TPlace { Inside, Outside, SameWay, OtherWay };

  // Cells are kCellWidths tolerances wide: the span x - kE .. x + kE that holds every point
  // within the tolerance of (x, y) mostly lies in one cell (in each direction), so that a look-up
  // mostly reads one slot of the table. Nodes lie more than the tolerance apart, so a cell holds
  // a bounded few however dense the points.
  // The floor taken by hand, the same as std::floor here and without a library call: this runs
  // six times for every point.
  static constexpr double kCellWidths = 16.0;
  static std::int64_t CellOf(double v) {
    const double q = v / (kCellWidths * kE);
    auto cell = static_cast<std::int64_t>(q);
    if (static_cast<double>(cell) > q && cell != std::numeric_limits<std::int64_t>::min()) --cell;
    return cell;
  }

  std::int32_t NodeAt(double x, double y) {
    const std::int64_t x0 = CellOf(x - kE), x1 = CellOf(x + kE), y0 = CellOf(y - kE), y1 = CellOf(y + kE);
    for (std::int64_t i = x0; i <= x1; ++i)
      for (std::int64_t j = y0; j <= y1; ++j) {
        for (std::int32_t node = heads_[Slot(i, j)]; node >= 0; node = chain_[static_cast<std::size_t>(node)]) {
          const TPointD& p = nodes_[static_cast<std::size_t>(node)];
          if (std::fabs(p.x - x) <= kE && std::fabs(p.y - y) <= kE) return node;
        }
      }
    const auto node = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back({x, y});
    std::int32_t& head = heads_[Slot(CellOf(x), CellOf(y))];
    chain_.push_back(head);
    head = node;
    return node;
  }

  // The slot of a cell in the table of cells: cells sharing a slot share its chain, which the
  // distance test sorts out.
  std::size_t Slot(std::int64_t i, std::int64_t j) const {
    const std::uint64_t h = (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>((h ^ (h >> 29)) & (heads_.size() - 1));
  }

  void AddRing(const CPolygon& polygon, std::int32_t index) {
    TRing& ring = rings_[index];
    ring.Nodes.reserve(polygon.Points.size());
    // Whether every point is a node of its own with the point's very coordinates.
    bool same = static_cast<std::size_t>(polygon.PointCount) == polygon.Points.size();
    for (const T2DCoordDef& p : polygon.Points) {
      const std::int32_t node = NodeAt(p.x, p.y);
      if (ring.Nodes.empty() || ring.Nodes.back() != node) {
        ring.Nodes.push_back(node);
        const TPointD& q = nodes_[static_cast<std::size_t>(node)];
        same = same && q.x == p.x && q.y == p.y;
      } else {
        same = false;
      }
    }
    while (ring.Nodes.size() > 1 && ring.Nodes.back() == ring.Nodes.front()) {
      ring.Nodes.pop_back();
      same = false;
    }
    // Worked counter-clockwise: the area lies left of every edge.
    if (SignedLoopArea(polygon.Points) < 0.0) {
      std::reverse(ring.Nodes.begin(), ring.Nodes.end());
      same = false;
    }
    ring.Operand = same ? &polygon : nullptr;
  }

  // The ring's points as a polygon.
  const CPolygon& OutlineOf(const TRing& ring) const {
    if (ring.Operand != nullptr) return *ring.Operand;
    if (!ring.Outline) {
      ring.Outline = std::make_unique<CPolygon>();
      ring.Outline->SetPointCount(static_cast<std::int32_t>(ring.Nodes.size()));
      for (std::size_t i = 0; i < ring.Nodes.size(); ++i) {
        const TPointD& p = nodes_[static_cast<std::size_t>(ring.Nodes[i])];
        ring.Outline->Points[i] = T2DCoordDef{static_cast<float>(p.x), static_cast<float>(p.y)};
      }
    }
    return *ring.Outline;
  }

  TPointD Node(std::int32_t node) const { return nodes_[static_cast<std::size_t>(node)]; }

  // Crossings: a node made where two edges cross inside both, and by no other pair nor at a
  // point of either outline, is a simple crossing, where the side of the other outline changes.
  void NoteCrossing(std::int32_t node) {
    if (node < firstCrossingNode_) return;
    const auto k = static_cast<std::size_t>(node - firstCrossingNode_);
    if (crossings_.size() <= k) crossings_.resize(k + 1, 0);
    if (crossings_[k] < 2) ++crossings_[k];
  }
  void NoteTouch(std::int32_t node) {
    if (node < firstCrossingNode_) return;
    const auto k = static_cast<std::size_t>(node - firstCrossingNode_);
    if (crossings_.size() <= k) crossings_.resize(k + 1, 0);
    crossings_[k] = 2;
  }
  bool SimpleCrossing(std::int32_t node) const {
    if (node < firstCrossingNode_) return false;
    const auto k = static_cast<std::size_t>(node - firstCrossingNode_);
    return k < crossings_.size() && crossings_[k] == 1;
  }

  // Whether c and d lie on one side of the line through a and b, both farther from it than
  // three tolerances.
  static bool Apart(const TPointD& a, const TPointD& b, const TPointD& c, const TPointD& d) {
    const double rx = b.x - a.x, ry = b.y - a.y;
    const double dc = rx * (c.y - a.y) - ry * (c.x - a.x), dd = rx * (d.y - a.y) - ry * (d.x - a.x);
    const double least = 9.0 * kE * kE * (rx * rx + ry * ry);
    return (dc > 0.0) == (dd > 0.0) && dc * dc > least && dd * dd > least;
  }

  // Where along the edge a-b the point lies (0 at a, 1 at b), and whether it lies on it within
  // the tolerance.
  static bool OnSegment(const TPointD& a, const TPointD& b, const TPointD& p, double& t) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0)) return false;
    t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    if (t < 0.0 || t > 1.0) return false;
    const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::fabs(qx) <= kE && std::fabs(qy) <= kE;
  }

  // Everything the cut calls is inlined into it (the grid's making and asking, the pair tests,
  // the node look-ups): they run once for every edge or pair, and the grid's template, which
  // the difference's crossing test asks as well, is otherwise called out of line.
  [[gnu::flatten]] void Cut() {
    const TRing& ra = rings_[0];
    const TRing& rb = rings_[1];
    const auto na = static_cast<std::int32_t>(ra.Nodes.size()), nb = static_cast<std::int32_t>(rb.Nodes.size());
    std::vector<TEdgeCut>& cutsA = store_->CutsA;
    std::vector<TEdgeCut>& cutsB = store_->CutsB;
    cutsA.clear();
    cutsB.clear();
    auto nodeA = [&](std::int32_t i) { return ra.Nodes[static_cast<std::size_t>(i % na)]; };
    auto nodeB = [&](std::int32_t j) { return rb.Nodes[static_cast<std::size_t>(j % nb)]; };
    // The points of the rings are the operands' points: exact in single precision.
    auto box = [&](std::int32_t from, std::int32_t to) {
      const TPointD p = Node(from), q = Node(to);
      return TEdgeBox{static_cast<float>(std::min(p.x, q.x)), static_cast<float>(std::min(p.y, q.y)),
                      static_cast<float>(std::max(p.x, q.x)), static_cast<float>(std::max(p.y, q.y))};
    };
    auto pair = [&](std::int32_t i, std::int32_t j) {
      const std::int32_t a0 = nodeA(i), a1 = nodeA(i + 1), b0 = nodeB(j), b1 = nodeB(j + 1);
      const TPointD p0 = Node(a0), p1 = Node(a1), q0 = Node(b0), q1 = Node(b1);
      // Most pairs whose boxes meet lie well apart: one edge wholly on one side of the other's
      // line, farther than three tolerances, has no end on the other edge (that takes a
      // distance within the tolerance on both axes), holds no end of it (the other's ends lie
      // on the line) and does not cross it.
      if (Apart(p0, p1, q0, q1) || Apart(q0, q1, p0, p1)) return;
      // Ends lying on the other edge: touches and shared stretches.
      bool endOn = false;
      double t = 0.0;
      for (std::int32_t end : {b0, b1}) {
        if (end == a0 || end == a1) {
          endOn = true;
          continue;
        }
        if (OnSegment(p0, p1, Node(end), t)) {
          cutsA.push_back({i, t, end});
          NoteTouch(end);
          endOn = true;
        }
      }
      for (std::int32_t end : {a0, a1}) {
        if (end == b0 || end == b1) continue;
        if (OnSegment(q0, q1, Node(end), t)) {
          cutsB.push_back({j, t, end});
          NoteTouch(end);
          endOn = true;
        }
      }
      if (endOn) {
        meet_ = true;
        return;
      }
      // A crossing inside both edges.
      const double rx = p1.x - p0.x, ry = p1.y - p0.y, sx = q1.x - q0.x, sy = q1.y - q0.y;
      const double denominator = rx * sy - ry * sx;
      if (denominator == 0.0) return;
      const double wx = q0.x - p0.x, wy = q0.y - p0.y;
      const double ta = (wx * sy - wy * sx) / denominator, tb = (wx * ry - wy * rx) / denominator;
      if (!(ta > 0.0 && ta < 1.0 && tb > 0.0 && tb < 1.0)) return;
      meet_ = true;
      const std::int32_t node = NodeAt(p0.x + ta * rx, p0.y + ta * ry);
      NoteCrossing(node);
      cutsA.push_back({i, ta, node});
      cutsB.push_back({j, tb, node});
    };
    if (na >= 2 && nb >= 2 && pairs_ != nullptr && pairs_->Complete() && ra.Operand == &pairs_->First() &&
        rb.Operand == &pairs_->Second()) {
      // The rings are the operands' points: their edges are the ones the crossing test paired.
      for (std::int32_t i = 0; i < na; ++i)
        for (const std::int32_t* j = pairs_->PairsBegin(i); j != pairs_->PairsEnd(i); ++j) pair(i, *j);
    } else if (na >= 2 && nb >= 2) {
      // Only the second outline's edge boxes are kept (the grid reads them); the first one's
      // are made as its edges are asked about, from the two points already at hand.
      std::vector<TEdgeBox>& boxesB = store_->BoxesB;
      boxesB.resize(static_cast<std::size_t>(nb));
      // The box round all of the second outline's edges: an edge of the first that misses it
      // has no partners, and the grid need not be asked (a big outline beside a small one).
      bool allFinite = true;
      TIndexBox extentB = box(nodeB(0), nodeB(1)).Grown();
      for (std::int32_t j = 0; j < nb; ++j) {
        const TEdgeBox e = box(nodeB(j), nodeB(j + 1));
        boxesB[static_cast<std::size_t>(j)] = e;
        const TIndexBox b = e.Grown();
        allFinite = allFinite && e.IsFinite();
        extentB.MinX = std::min(extentB.MinX, b.MinX), extentB.MinY = std::min(extentB.MinY, b.MinY);
        extentB.MaxX = std::max(extentB.MaxX, b.MaxX), extentB.MaxY = std::max(extentB.MaxY, b.MaxY);
      }
      const CEdgeGrid grid(boxesB);
      std::vector<int> near;
      for (std::int32_t i = 0; i < na; ++i) {
        const TEdgeBox edgeA = box(nodeA(i), nodeA(i + 1));
        const TIndexBox boxA = edgeA.Grown();
        if (allFinite && !boxA.Meets(extentB) && std::isfinite(boxA.MinX) && std::isfinite(boxA.MinY) &&
            std::isfinite(boxA.MaxX) && std::isfinite(boxA.MaxY) && boxA.MinX <= boxA.MaxX && boxA.MinY <= boxA.MaxY)
          continue;
        grid.QuerySorted(edgeA, near);
        for (int j : near) pair(i, j);
      }
    }
    rings_of_.assign(nodes_.size(), 0);
    MarkRing(0, cutsA);
    MarkRing(1, cutsB);
    // The pieces between two nodes that both outlines pass through, by the lower node and then
    // in their order: only these can run along a piece of the other outline (whose ends are
    // the same two nodes), and they are few beside all the pieces.
    shared_.clear();
    ForEachPiece([&](const TPiece& piece, std::int32_t k) {
      if (rings_of_[static_cast<std::size_t>(piece.From)] == 3 && rings_of_[static_cast<std::size_t>(piece.To)] == 3)
        shared_.push_back({std::min(piece.From, piece.To), std::max(piece.From, piece.To), k, piece});
    });
    std::sort(shared_.begin(), shared_.end(),
              [](const TSharedPiece& a, const TSharedPiece& b) { return a.Low != b.Low ? a.Low < b.Low : a.Order < b.Order; });
  }

  // Notes the ring's nodes and cuts in rings_of_ and sorts its cuts along it.
  void MarkRing(std::int32_t index, std::vector<TEdgeCut>& cuts) {
    const TRing& ring = rings_[index];
    const auto bit = static_cast<std::uint8_t>(1 << index);
    for (std::int32_t node : ring.Nodes) rings_of_[static_cast<std::size_t>(node)] |= bit;
    for (const TEdgeCut& cut : cuts) rings_of_[static_cast<std::size_t>(cut.Node)] |= bit;
    if (ring.Nodes.size() < 3) return;
    std::sort(cuts.begin(), cuts.end(),
              [](const TEdgeCut& a, const TEdgeCut& b) { return a.Edge != b.Edge ? a.Edge < b.Edge : a.T < b.T; });
  }

  // Visits the pieces of the two rings cut at their cuts, the first ring's and then the
  // second's, each along its ring, with their places in that order. They are walked again where
  // needed rather than kept: at many points a list of them costs more to write and read back
  // than the walk.
  template <typename TVisit>
  void ForEachPiece(TVisit&& visit) const {
    std::int32_t order = 0;
    for (std::int32_t index = 0; index < 2; ++index) {
      const TRing& ring = rings_[index];
      const std::vector<TEdgeCut>& cuts = index == 0 ? store_->CutsA : store_->CutsB;
      const auto n = static_cast<std::int32_t>(ring.Nodes.size());
      if (n < 3) continue;
      std::size_t c = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t from = ring.Nodes[static_cast<std::size_t>(i)];
        const std::int32_t end = ring.Nodes[static_cast<std::size_t>((i + 1) % n)];
        for (; c < cuts.size() && cuts[c].Edge == i; ++c) {
          if (cuts[c].Node == from || cuts[c].Node == end) continue;
          visit(TPiece{from, cuts[c].Node, index}, order++);
          from = cuts[c].Node;
        }
        if (from != end) visit(TPiece{from, end, index}, order++);
      }
    }
  }

  bool InsideOther(const TPiece& piece, double x, double y, bool boundaryInside) const {
    const CPolygon& other = OutlineOf(rings_[1 - piece.Ring]);
    bool touch = false;
    // The prepared outline pays for itself over many tests; a big outline beside a small one is
    // mostly placed along its own run and asked only a few times, which the plain test answers
    // (the same answers) without preparing it.
    const bool prepare = other.PointCount >= kPreparedFromPoints && ++insideTests_[1 - piece.Ring] > kPlainInsideTests;
    return prepare
               ? other.GetPrepared().ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, boundaryInside)
               : other.ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, boundaryInside);
  }

  TPlace Place(const TPiece& piece) const {
    // The first piece of the other outline between the same two nodes.
    if (rings_of_[static_cast<std::size_t>(piece.From)] == 3 && rings_of_[static_cast<std::size_t>(piece.To)] == 3) {
      const std::int32_t low = std::min(piece.From, piece.To), high = std::max(piece.From, piece.To);
      for (auto it = std::lower_bound(shared_.begin(), shared_.end(), low,
                                      [](const TSharedPiece& e, std::int32_t v) { return e.Low < v; });
           it != shared_.end() && it->Low == low; ++it) {
        const TPiece& other = it->Piece;
        if (other.Ring != piece.Ring && it->High == high)
          return other.From == piece.From ? TPlace::SameWay : TPlace::OtherWay;
      }
    }
    const TPointD a = Node(piece.From), b = Node(piece.To);
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    const bool in = InsideOther(piece, mx, my, true), strictlyIn = InsideOther(piece, mx, my, false);
    if (in == strictlyIn) return in ? TPlace::Inside : TPlace::Outside;
    // Along the other outline without sharing its points (nearly parallel edges): decided by
    // the side away from this area, a little off the piece.
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (!(length > 0.0)) return TPlace::Inside;
    const double off = 10.0 * kE / length;
    const bool rightIn = InsideOther(piece, mx + dy * off, my - dx * off, false);
    const bool leftIn = InsideOther(piece, mx - dy * off, my + dx * off, false);
    if (rightIn == leftIn) return rightIn ? TPlace::Inside : TPlace::Outside;
    // The other area on the right runs against this one along the piece, on the left with it.
    return rightIn ? TPlace::OtherWay : TPlace::SameWay;
  }

  // Links the directed pieces into loops. At a node where several pieces leave, the union
  // takes the sharpest right turn (areas meeting in a point become one loop) and the
  // difference the sharpest left turn (they stay apart).
  std::vector<std::vector<T2DCoordDef>> Link(std::vector<TDirected>& edges, bool rightTurns) {
    // Sorted by their start and then their end: counted out by the start, each start's few
    // ends sorted in place.
    {
      std::vector<std::int32_t>& at = store_->First;
      at.assign(nodes_.size() + 1, 0);
      for (const TDirected& e : edges) ++at[static_cast<std::size_t>(e.From) + 1];
      std::partial_sum(at.begin(), at.end(), at.begin());
      std::vector<TDirected>& sorted = store_->Sorted;
      sorted.resize(edges.size());
      for (const TDirected& e : edges) sorted[static_cast<std::size_t>(at[static_cast<std::size_t>(e.From)]++)] = e;
      std::size_t begin = 0;
      while (begin < sorted.size()) {
        std::size_t end = begin + 1;
        while (end < sorted.size() && sorted[end].From == sorted[begin].From) ++end;
        if (end - begin > 1)
          std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin), sorted.begin() + static_cast<std::ptrdiff_t>(end),
                    [](const TDirected& a, const TDirected& b) { return a.To < b.To; });
        begin = end;
      }
      edges.swap(sorted);
    }
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const TDirected& a, const TDirected& b) { return a.From == b.From && a.To == b.To; }),
                edges.end());
    std::vector<std::int32_t>& first = store_->First;
    first.assign(nodes_.size() + 1, 0);
    for (const TDirected& e : edges) ++first[static_cast<std::size_t>(e.From) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<char>& used = store_->Used;
    used.assign(edges.size(), 0);
    auto direction = [&](const TDirected& e) {
      const TPointD a = Node(e.From), b = Node(e.To);
      return std::atan2(b.y - a.y, b.x - a.x);
    };
    std::vector<std::vector<T2DCoordDef>> loops;
    std::vector<std::int32_t> loop;
    for (std::size_t start = 0; start < edges.size(); ++start) {
      if (used[start]) continue;
      used[start] = true;
      loop.assign(1, edges[start].From);
      std::size_t current = start;
      bool closed = false;
      for (std::size_t steps = 0; steps <= edges.size(); ++steps) {
        const std::int32_t node = edges[current].To;
        const auto from = static_cast<std::size_t>(first[static_cast<std::size_t>(node)]);
        const auto to = static_cast<std::size_t>(first[static_cast<std::size_t>(node) + 1]);
        std::size_t best = edges.size();
        std::size_t open = 0;
        for (std::size_t k = from; k < to; ++k)
          if (!used[k] || k == start) ++open, best = k;
        // A single way on needs no angles.
        if (open > 1) best = edges.size();
        const double back = open > 1 ? direction(edges[current]) + kPi : 0.0;
        double bestTurn = 0.0;
        for (std::size_t k = from; open > 1 && k < to; ++k) {
          if (used[k] && k != start) continue;
          // Counter-clockwise from the way back, in (0, 2pi]: small is a sharp right turn.
          double turn = NormalizeAngle(direction(edges[k]) - back);
          if (turn <= 0.0) turn = kTwoPi;
          if (best == edges.size() || (rightTurns ? turn < bestTurn : turn > bestTurn)) {
            best = k;
            bestTurn = turn;
          }
        }
        if (best == edges.size()) break;  // a dead end: the loop is dropped
        if (best == start) {
          closed = true;
          break;
        }
        used[best] = true;
        loop.push_back(node);
        current = best;
      }
      if (!closed || loop.size() < 3) continue;
      std::vector<T2DCoordDef> points;
      points.reserve(loop.size());
      for (std::int32_t node : loop) {
        const TPointD& p = nodes_[static_cast<std::size_t>(node)];
        points.push_back(T2DCoordDef{static_cast<float>(p.x), static_cast<float>(p.y)});
      }
      if (std::fabs(SignedLoopArea(points)) <= kLeastLoopArea) continue;
      // Start at the leftmost (then lowest) point: a corner, never the middle of a straight run.
      const auto leftmost = std::min_element(points.begin(), points.end(), [](const T2DCoordDef& a, const T2DCoordDef& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
      });
      std::rotate(points.begin(), leftmost, points.end());
      loops.push_back(std::move(points));
    }
    return loops;
  }

  // The tests of each outline answered without preparing it, before it is prepared.
  static constexpr int kPlainInsideTests = 16;

  const CEdgePairs* pairs_;
  COverlayStoreLease store_;
  TRing rings_[2];
  mutable int insideTests_[2] = {0, 0};
  bool meet_ = false;
  std::vector<TPointD>& nodes_ = store_->Nodes;
  std::vector<std::int32_t>& heads_ = store_->Heads;  // the first node of each slot, -1 for none
  std::vector<std::int32_t>& chain_ = store_->Chain;  // the next node in the same slot
  // The nodes that both outlines pass through (bit 0: the first, bit 1: the second).
  std::vector<std::uint8_t>& rings_of_ = store_->RingsOf;
  // The pieces between two nodes of both outlines, by their lower node: shared stretches are
  // found there.
  std::vector<TSharedPiece>& shared_ = store_->Shared;
  // The nodes from here on were made at crossings; how many pairs made each (2: two or more, or
  // a touch there as well).
  std::int32_t firstCrossingNode_ = 0;
  std::vector<std::uint8_t>& crossings_ = store_->Crossings;
};

// A result polygon from a loop of points (of this signed area): the winding asked for, the first
// operand's facing.
std::unique_ptr<CPolygon> PolygonOf(std::vector<T2DCoordDef> points, double signedArea, bool clockwise,
                                    const CPolygon& first) {
  if ((signedArea < 0.0) != clockwise) std::reverse(points.begin(), points.end());
  auto polygon = std::make_unique<CPolygon>();
  // The loop's array becomes the polygon's (a copy of a big outline costs its pages again).
  polygon->PointCount = static_cast<std::int32_t>(points.size());
  polygon->Points = std::move(points);
  polygon->Reversed = first.Reversed;
  return polygon;
}

// The loops of an overlay as polygons with this winding: the areas, each with the gaps inside
// it bridged in. Null when no area is left.
std::vector<std::unique_ptr<CPolygon>> Assemble(std::vector<std::vector<T2DCoordDef>> loops, bool clockwise,
                                                const CPolygon& first) {
  std::vector<std::unique_ptr<CPolygon>> areas;
  std::vector<std::vector<T2DCoordDef>> gaps;
  for (std::vector<T2DCoordDef>& loop : loops) {
    const double area = SignedLoopArea(loop);
    if (area > 0.0) {
      areas.push_back(PolygonOf(std::move(loop), area, clockwise, first));
      areas.back()->UpdateProperties();
    } else {
      gaps.push_back(std::move(loop));
    }
  }
  for (std::vector<T2DCoordDef>& gap : gaps) {
    // The gap goes to the smallest area that holds a point of it off the area's outline.
    CPolygon* holder = areas.size() == 1 ? areas.front().get() : nullptr;
    for (const std::unique_ptr<CPolygon>& area : areas) {
      if (holder != nullptr && areas.size() == 1) break;
      bool inside = false;
      for (const T2DCoordDef& p : gap) {
        bool touch = false;
        const bool loose = area->ContainsPoint(p.x, p.y, touch, true), strict = area->ContainsPoint(p.x, p.y, touch, false);
        if (loose != strict) continue;  // on the area's outline: the next point decides
        inside = strict;
        break;
      }
      if (inside && (holder == nullptr || area->Area < holder->Area)) holder = area.get();
    }
    if (holder == nullptr) continue;  // a gap outside every area is rounding, not a hole
    // Kept with the winding its points have, so that the bridge runs it against the area's.
    auto hole = std::make_unique<CPolygon>();
    hole->PointCount = static_cast<std::int32_t>(gap.size());
    hole->Points = std::move(gap);
    hole->UpdateProperties();
    holder->Holes.Add(hole.release());
  }
  for (std::unique_ptr<CPolygon>& area : areas) {
    // Every gap lies inside its area, so a ray from it always reaches the outline.
    if (area->Holes.GetCount() > 0) area->MergeHoles();
    area->RemoveRedundantPoints();
    area->UpdateProperties();
    area->Concave = true;
  }
  return areas;
}

std::unique_ptr<CPolygon> CopyOf(const CPolygon& polygon) {
  auto copy = std::make_unique<CPolygon>();
  copy->CopyFrom(polygon, false);
  copy->Concave = true;
  return copy;
}

// The index of the loop of the largest area.
std::size_t LargestLoop(const std::vector<std::vector<T2DCoordDef>>& loops) {
  std::size_t outer = 0;
  double largest = -1.0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const double area = std::fabs(SignedLoopArea(loops[i]));
    if (area > largest) largest = area, outer = i;
  }
  return outer;
}

// Whether the loops a split at bridges gave are an outline (the largest) and holes: every other
// loop runs the other way round. Loops that run the outline's way are areas meeting it in a point.
bool OnlyHoles(const std::vector<std::vector<T2DCoordDef>>& loops) {
  if (loops.size() < 2) return false;
  const std::size_t outer = LargestLoop(loops);
  const bool outerClockwise = SignedLoopArea(loops[outer]) < 0.0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const double area = SignedLoopArea(loops[i]);
    if (i != outer && std::fabs(area) > kLeastLoopArea && (area < 0.0) == outerClockwise) return false;
  }
  return true;
}

// An outline's zero-width bridges: the loop passes twice through the point where a bridge leaves
// it (a hole joined through a bridge goes out and comes back the same way), and through the
// hole's point where the bridge arrives unless the bridge runs on along an edge of the hole.
// Splits the loop at the first point it passes twice into the part between the two passes and
// the rest, and goes on with each; false when no point is passed twice.
bool SplitAtBridges(const std::vector<T2DCoordDef>& loop, std::vector<std::vector<T2DCoordDef>>& parts) {
  const std::size_t n = loop.size();
  if (n < 6) return false;
  struct THash {
    std::size_t operator()(const std::pair<float, float>& p) const {
      return std::hash<float>()(p.first) * 31 + std::hash<float>()(p.second);
    }
  };
  std::unordered_map<std::pair<float, float>, std::size_t, THash> seen;
  for (std::size_t j = 0; j < n; ++j) {
    const auto [at, added] = seen.emplace(std::pair<float, float>{loop[j].x, loop[j].y}, j);
    if (added) continue;
    const std::size_t i = at->second;
    if (j == i + 1) continue;  // a repeated point, not a bridge
    // Between the two passes the hole: from the bridge's far end round the hole and back to it
    // when the point passed twice is that far end (the loop comes from the same point before the
    // first pass as it goes to after the second: the bridge's near end), the far end once; else
    // the bridge's near end, which belongs to the outline.
    const bool farEnd = i > 0 && j + 1 < n && loop[i - 1].x == loop[j + 1].x && loop[i - 1].y == loop[j + 1].y;
    std::vector<T2DCoordDef> inner(loop.begin() + static_cast<std::ptrdiff_t>(farEnd ? i : i + 1),
                                   loop.begin() + static_cast<std::ptrdiff_t>(j));
    std::vector<T2DCoordDef> outer(loop.begin() + static_cast<std::ptrdiff_t>(j), loop.end());
    outer.insert(outer.end(), loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::vector<T2DCoordDef>* part : {&outer, &inner}) {
      while (part->size() > 1 && part->front().x == part->back().x && part->front().y == part->back().y)
        part->pop_back();
      if (part->size() < 3) continue;
      if (!SplitAtBridges(*part, parts)) parts.push_back(std::move(*part));
    }
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<T2DCoordDef>> LoopsAtBridges(const std::vector<T2DCoordDef>& outline) {
  std::vector<std::vector<T2DCoordDef>> loops;
  if (!SplitAtBridges(outline, loops)) loops.assign(1, outline);
  return loops;
}

// ------------------------------------------------------------------------------------ bridges

void CPolygon::InsertThroughBridge(const CPolygon& source, std::int32_t index, std::int32_t start, bool opposite) {
  const std::int32_t n = CheckedCount();
  const std::int32_t m = source.PointCount;
  if (m == 0 || n == 0 || index < 0 || index >= n || start < 0 || start >= m) return;
  const bool sameWinding = IsClockwise(source) == IsClockwise(*this);
  const bool forward = opposite ? !sameWinding : sameWinding;
  // Spliced in place after point index: the source from its start round to its start again, then
  // the bridge point once more. (A fresh array per splice made merging many holes page in a new
  // copy of the whole outline each time.)
  std::vector<T2DCoordDef> inserted;
  inserted.reserve(static_cast<std::size_t>(m + 2));
  for (std::int32_t k = 0; k < m; ++k) {
    const std::int32_t s = forward ? (start + k) % m : (start - k % m + m) % m;
    inserted.push_back(source.Points[static_cast<std::size_t>(s)]);
  }
  inserted.push_back(source.Points[static_cast<std::size_t>(start)]);
  inserted.push_back(Points[static_cast<std::size_t>(index)]);
  DropPrepared();
  Points.insert(Points.begin() + index + 1, inserted.begin(), inserted.end());
  // The junctions: where the bridge continues an edge of either polygon straight on, the
  // point between is left out.
  auto removeMiddleIfStraight = [&](std::size_t a) {
    if (a + 2 < Points.size() && Collinear(Points[a], Points[a + 1], Points[a + 2]))
      Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(a + 1));
  };
  removeMiddleIfStraight(static_cast<std::size_t>(index + m));
  removeMiddleIfStraight(static_cast<std::size_t>(index));
  PointCount = static_cast<std::int32_t>(Points.size());
}

namespace {

// The holes merged through a linked ring of points instead of arrays: each hole's ray meets only
// the edges of the horizontal band it runs in, and a splice costs the hole's own points, so a face
// with a thousand holes is not searched and copied once per hole. It gives the array merge's
// points, in its order: the same rightmost points, the same nearest hits (the outline before
// the holes, the holes in their order), the same bridge points and junctions.
// The merge's working arrays, kept by the thread between merges (a face of a thousand holes
// needs megabytes of them; fresh ones would come as new pages each time, and grow by copying).
struct THoleMergeNode {
  T2DCoordDef P;
  std::int32_t Next, Prev;  // Next < 0: left the ring
  std::int32_t Ring;
};
// An edge filed in a band: the x of its right end (the larger of two single-precision
// coordinates, so single precision holds it exactly), the edge, its version when filed and the
// filing order.
struct THoleMergeFiled {
  float Right;
  std::int32_t Edge;
  std::uint32_t Version;
  std::uint32_t Seq;
};
static_assert(sizeof(THoleMergeFiled) == 16);
// A band's edges: those filed before the search sorted by the x of their right ends, those
// filed since in filing order (sorted in with the others once there are enough of them); and
// the widest edge's width.
struct THoleMergeBand {
  std::vector<THoleMergeFiled> Sorted, Recent;
  double Width = 0.0;
};
struct THoleMergeStore {
  std::vector<THoleMergeNode> Nodes;
  std::vector<std::uint32_t> Versions;
  std::vector<std::int32_t> Parents, Heads, Order;
  std::vector<char> Clockwise;
  // The bands in use are the first ones; the others keep their room for a later merge.
  std::vector<THoleMergeBand> Bands;
  std::vector<THoleMergeFiled> Merged;
  std::vector<T2DCoordDef> Points;
  bool InUse = false;
};

class CHoleMerge {
public:
  CHoleMerge(CPolygon& outline, const std::vector<CPolygon*>& holes)
      : outline_(outline), holes_(holes), nodes_(store_->Nodes), version_(store_->Versions),
        parent_(store_->Parents), head_(store_->Heads), clockwise_(store_->Clockwise), bands_(store_->Bands) {
    const std::size_t rings = holes.size() + 1;
    nodes_.clear();
    parent_.resize(rings);
    head_.resize(rings);
    clockwise_.resize(rings);
    // Every point, and room for what the splices add (a bridge point and two copies per hole):
    // the rings never move while they grow.
    std::size_t points = static_cast<std::size_t>(std::max(outline.PointCount, 0));
    for (const CPolygon* hole : holes) points += static_cast<std::size_t>(std::max(hole->PointCount, 0));
    nodes_.reserve(points + 3 * holes.size());
    version_.reserve(points + 3 * holes.size());
    for (std::size_t r = 0; r < rings; ++r) {
      parent_[r] = static_cast<std::int32_t>(r);
      const CPolygon& p = r == 0 ? outline : *holes[r - 1];
      clockwise_[r] = IsClockwise(p) ? 1 : 0;
      const auto first = static_cast<std::int32_t>(nodes_.size());
      head_[r] = first;
      const auto n = static_cast<std::int32_t>(p.PointCount);
      for (std::int32_t i = 0; i < n; ++i)
        nodes_.push_back(TNode{p.Points[static_cast<std::size_t>(i)], first + (i + 1) % n, first + (i + n - 1) % n,
                               static_cast<std::int32_t>(r)});
    }
    double y0 = DBL_MAX, y1 = -DBL_MAX;
    for (const TNode& v : nodes_) {
      y0 = std::min(y0, static_cast<double>(v.P.y));
      y1 = std::max(y1, static_cast<double>(v.P.y));
    }
    y0_ = y0;
    bandCount_ = std::clamp(static_cast<std::int32_t>(std::sqrt(static_cast<double>(nodes_.size()))), 1, 4096);
    if (bands_.size() < static_cast<std::size_t>(bandCount_)) bands_.resize(static_cast<std::size_t>(bandCount_));
    for (std::int32_t k = 0; k < bandCount_; ++k) {
      THoleMergeBand& band = bands_[static_cast<std::size_t>(k)];
      band.Sorted.clear();
      band.Recent.clear();
      band.Width = 0.0;
    }
    bandHeight_ = std::max((y1 - y0) / static_cast<double>(bandCount_), 1e-6);
    version_.assign(nodes_.size(), 0);
    for (std::int32_t u = 0; u < static_cast<std::int32_t>(nodes_.size()); ++u) Insert(u);
  }

  std::int32_t Run() {
    std::int32_t unreached = 0;
    for (std::size_t i = 0; i < holes_.size(); ++i) {
      const auto ring = static_cast<std::int32_t>(i + 1);
      const std::int32_t from = Rightmost(ring);
      const T2DCoordDef p = nodes_[static_cast<std::size_t>(from)].P;
      std::int32_t edge = -1, target = -1;
      double bestX = 0.0;
      std::uint32_t bestSeq = 0;
      const double px = p.x, py = p.y;
      // The band's edges by their right ends, from the ray's start on: an edge whose right end
      // lies so far right that even its left end (less its width, for the tolerance the ray
      // meets it with) lies beyond the nearest hit so far cannot be nearer, nor can the rest.
      THoleMergeBand& band = bands_[static_cast<std::size_t>(Band(py))];
      SortIn(band);
      const double reach = px + kE;
      auto visit = [&](const THoleMergeFiled& e) {
        const auto u = static_cast<std::size_t>(e.Edge);
        if (version_[u] != e.Version || nodes_[u].Next < 0) return;
        const std::int32_t owner = Root(nodes_[u].Ring);
        if (owner != 0 && owner <= ring) return;  // the outline and the holes still to come
        const T2DCoordDef& p0 = nodes_[u].P;
        const T2DCoordDef& p1 = nodes_[static_cast<std::size_t>(nodes_[u].Next)].P;
        const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
        if (!(std::fabs(y0 - y1) > kE && std::max(x0, x1) >= px + kE && std::min(y0, y1) <= py + kE &&
              std::max(y0, y1) >= py - kE))
          return;
        const double x = x1 - (x1 - x0) * ((y1 - py) / (y1 - y0));
        if (!(x > px)) return;
        // The nearest hit, of the lowest owner; of equals the one filed first, as a walk of the
        // band in filing order would keep.
        if (target < 0 || x < bestX || (x == bestX && (owner < target || (owner == target && e.Seq < bestSeq)))) {
          edge = e.Edge;
          target = owner;
          bestX = x;
          bestSeq = e.Seq;
        }
      };
      for (auto it = std::lower_bound(band.Sorted.begin(), band.Sorted.end(), reach,
                                      [](const THoleMergeFiled& f, double v) { return f.Right < v; });
           it != band.Sorted.end(); ++it) {
        if (target >= 0 && it->Right - 2.0 * band.Width > bestX + 1e-6 * (1.0 + std::fabs(bestX))) break;
        visit(*it);
      }
      for (const THoleMergeFiled& filed : band.Recent)
        if (filed.Right >= reach) visit(filed);
      if (target < 0) {
        ++unreached;
        continue;
      }
      const std::int32_t at = InsertBridgePoint(target, edge, bestX, p.y);
      Splice(target, at, ring, from);
    }
    // The outline's ring back into the array, from its first point: walked once into the
    // thread's spare array, then copied into one of the exact size.
    std::vector<T2DCoordDef>& points = store_->Points;
    points.clear();
    const std::int32_t head = head_[0];
    std::int32_t u = head;
    do {
      points.push_back(nodes_[static_cast<std::size_t>(u)].P);
      u = nodes_[static_cast<std::size_t>(u)].Next;
    } while (u != head);
    outline_.Points = std::vector<T2DCoordDef>(points.begin(), points.end());
    outline_.PointCount = static_cast<std::int32_t>(outline_.Points.size());
    return unreached;
  }

private:
  using TNode = THoleMergeNode;

  std::int32_t Root(std::int32_t r) {
    while (parent_[static_cast<std::size_t>(r)] != r) {
      parent_[static_cast<std::size_t>(r)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(r)])];
      r = parent_[static_cast<std::size_t>(r)];
    }
    return r;
  }

  std::int32_t Band(double y) const {
    return std::clamp(static_cast<std::int32_t>(std::floor((y - y0_) / bandHeight_)), 0, bandCount_ - 1);
  }

  // The edge from u to its successor, filed under the bands its heights reach (with room for the
  // ray's tolerance).
  void Insert(std::int32_t u) {
    const TNode& a = nodes_[static_cast<std::size_t>(u)];
    if (a.Next < 0) return;
    const TNode& b = nodes_[static_cast<std::size_t>(a.Next)];
    // A level edge is never met by the ray.
    if (!(std::fabs(static_cast<double>(a.P.y) - b.P.y) > kE)) return;
    const double lo = std::min(a.P.y, b.P.y) - 2 * kE, hi = std::max(a.P.y, b.P.y) + 2 * kE;
    const double x0 = a.P.x, x1 = b.P.x;
    const double right = std::max(x0, x1), width = right - std::min(x0, x1);
    const THoleMergeFiled e{std::max(a.P.x, b.P.x), u, version_[static_cast<std::size_t>(u)], nextSeq_++};
    for (std::int32_t k = Band(lo); k <= Band(hi); ++k) {
      THoleMergeBand& band = bands_[static_cast<std::size_t>(k)];
      band.Recent.push_back(e);
      band.Width = std::max(band.Width, width);
    }
  }

  // The band's recent edges sorted in with the others once they are more than a few, the stale
  // ones dropped: a search then walks only the sorted edges near its start and a short list.
  void SortIn(THoleMergeBand& band) {
    const std::size_t few = 16 + static_cast<std::size_t>(std::sqrt(static_cast<double>(band.Sorted.size())));
    if (band.Recent.size() <= few && !band.Sorted.empty()) return;
    if (band.Recent.empty()) return;
    auto stale = [&](const THoleMergeFiled& f) { return version_[static_cast<std::size_t>(f.Edge)] != f.Version; };
    band.Sorted.erase(std::remove_if(band.Sorted.begin(), band.Sorted.end(), stale), band.Sorted.end());
    band.Recent.erase(std::remove_if(band.Recent.begin(), band.Recent.end(), stale), band.Recent.end());
    auto byRight = [](const THoleMergeFiled& a, const THoleMergeFiled& b) { return a.Right < b.Right; };
    std::sort(band.Recent.begin(), band.Recent.end(), byRight);
    // Merged into the thread's spare array, which then changes places with the band's.
    std::vector<THoleMergeFiled>& merged = store_->Merged;
    merged.resize(band.Sorted.size() + band.Recent.size());
    std::merge(band.Sorted.begin(), band.Sorted.end(), band.Recent.begin(), band.Recent.end(), merged.begin(), byRight);
    band.Sorted.swap(merged);
    band.Recent.clear();
  }

  void Renew(std::int32_t u) {
    ++version_[static_cast<std::size_t>(u)];
    Insert(u);
  }

  std::int32_t NewNode(const T2DCoordDef& p, std::int32_t ring) {
    nodes_.push_back(TNode{p, -1, -1, ring});
    version_.push_back(0);
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }

  void Link(std::int32_t a, std::int32_t b) {
    nodes_[static_cast<std::size_t>(a)].Next = b;
    nodes_[static_cast<std::size_t>(b)].Prev = a;
  }

  // The first point of greatest x, in the order of the ring's array.
  std::int32_t Rightmost(std::int32_t ring) const {
    const std::int32_t head = head_[static_cast<std::size_t>(ring)];
    std::int32_t best = head;
    for (std::int32_t u = nodes_[static_cast<std::size_t>(head)].Next; u != head;
         u = nodes_[static_cast<std::size_t>(u)].Next)
      if (nodes_[static_cast<std::size_t>(u)].P.x > nodes_[static_cast<std::size_t>(best)].P.x) best = u;
    return best;
  }

  static bool Same(const T2DCoordDef& a, float x, float y) {
    return std::fabs(a.x - x) <= 0.0001f && std::fabs(a.y - y) <= 0.0001f;
  }

  // The bridge point on the edge from u: inserted unless it repeats an end; the place the bridge
  // leaves from.
  std::int32_t InsertBridgePoint(std::int32_t ring, std::int32_t u, double x, float y) {
    const std::int32_t v = nodes_[static_cast<std::size_t>(u)].Next;
    const auto fx = static_cast<float>(x);
    if (Same(nodes_[static_cast<std::size_t>(v)].P, fx, y) || Same(nodes_[static_cast<std::size_t>(u)].P, fx, y))
      return std::fabs(static_cast<double>(nodes_[static_cast<std::size_t>(v)].P.y) - y) > kE ? u : v;
    const std::int32_t w = NewNode(T2DCoordDef{fx, y}, ring);
    Link(w, v);
    Link(u, w);
    // Inserted before the array's first point, it becomes the first.
    if (v == head_[static_cast<std::size_t>(ring)]) head_[static_cast<std::size_t>(ring)] = w;
    Renew(u);
    Insert(w);
    return w;
  }

  // The hole's ring, from its start round to its start again, then the bridge point once more,
  // after point at of the target.
  void Splice(std::int32_t target, std::int32_t at, std::int32_t ring, std::int32_t start) {
    const bool sameWinding = clockwise_[static_cast<std::size_t>(ring)] == clockwise_[static_cast<std::size_t>(target)];
    // A hole joined to a later one keeps its winding, so that it comes in with that hole.
    const bool opposite = target == 0;
    const bool forward = opposite ? !sameWinding : sameWinding;
    std::vector<std::int32_t>& order = store_->Order;
    order.clear();
    std::int32_t u = start;
    do {
      order.push_back(u);
      u = forward ? nodes_[static_cast<std::size_t>(u)].Next : nodes_[static_cast<std::size_t>(u)].Prev;
    } while (u != start);
    const std::int32_t after = nodes_[static_cast<std::size_t>(at)].Next;
    const std::int32_t startCopy = NewNode(nodes_[static_cast<std::size_t>(start)].P, target);
    const std::int32_t atCopy = NewNode(nodes_[static_cast<std::size_t>(at)].P, target);
    std::int32_t previous = at;
    for (std::int32_t k : order) {
      nodes_[static_cast<std::size_t>(k)].Ring = target;
      Link(previous, k);
      previous = k;
    }
    Link(previous, startCopy);
    Link(startCopy, atCopy);
    Link(atCopy, after);
    parent_[static_cast<std::size_t>(ring)] = target;
    // The junctions: where the bridge continues an edge straight on, the point between goes.
    const std::int32_t last = order.back();
    if (Collinear(nodes_[static_cast<std::size_t>(last)].P, nodes_[static_cast<std::size_t>(startCopy)].P,
                  nodes_[static_cast<std::size_t>(atCopy)].P)) {
      Link(last, atCopy);
      nodes_[static_cast<std::size_t>(startCopy)].Next = -1;
    }
    if (order.size() > 1 && Collinear(nodes_[static_cast<std::size_t>(at)].P, nodes_[static_cast<std::size_t>(start)].P,
                                      nodes_[static_cast<std::size_t>(order[1])].P)) {
      Link(at, order[1]);
      nodes_[static_cast<std::size_t>(start)].Next = -1;
    }
    Renew(at);
    for (std::int32_t k : order) Renew(k);
    if (nodes_[static_cast<std::size_t>(startCopy)].Next >= 0) Insert(startCopy);
    Insert(atCopy);
  }

  CPolygon& outline_;
  const std::vector<CPolygon*>& holes_;
  TThreadStoreLease<THoleMergeStore> store_;
  std::vector<TNode>& nodes_;
  std::vector<std::uint32_t>& version_;
  std::vector<std::int32_t>& parent_;
  std::vector<std::int32_t>& head_;
  std::vector<char>& clockwise_;
  std::vector<THoleMergeBand>& bands_;
  std::int32_t bandCount_ = 1;
  // The filing order (a face's filings stay far below 2^32).
  std::uint32_t nextSeq_ = 0;
  double y0_ = 0.0, bandHeight_ = 1.0;
};

}  // namespace

std::int32_t CPolygon::MergeHoles() {
  if (CheckedCount() == 0 || Holes.GetCount() == 0) return 0;
  Concave = true;
  std::vector<CPolygon*> holes;
  for (CPolygon* hole : Holes)
    if (hole != nullptr && hole->PointCount > 0) holes.push_back(hole);
  EnsureProperties(*this);
  for (CPolygon* hole : holes) EnsureProperties(*hole);
  if (SpatialIndexingEnabled()) {
    DropPrepared();
    const std::int32_t unreached = CHoleMerge(*this, holes).Run();
    Holes.FreeAll();
    return unreached;
  }
  // Each hole's reach (lowest and highest y, rightmost x), grown by the holes joined to it: a
  // hole the ray cannot meet is not searched.
  struct TReach {
    double MinY, MaxY, MaxX;
  };
  std::vector<TReach> reach(holes.size());
  for (std::size_t i = 0; i < holes.size(); ++i) {
    TReach& r = reach[i];
    r = TReach{DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const T2DCoordDef& q : holes[i]->Points) {
      r.MinY = std::min(r.MinY, static_cast<double>(q.y));
      r.MaxY = std::max(r.MaxY, static_cast<double>(q.y));
      r.MaxX = std::max(r.MaxX, static_cast<double>(q.x));
    }
  }
  std::int32_t unreached = 0;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    CPolygon& hole = *holes[i];
    const std::int32_t from = RightmostPoint(hole);
    const T2DCoordDef p = hole.Points[static_cast<std::size_t>(from)];
    const double px = p.x, py = p.y;
    TBridgeHit best;
    SearchBridge(p, *this, best);
    std::size_t joined = holes.size();
    for (std::size_t j = i + 1; j < holes.size(); ++j) {
      const TReach& r = reach[j];
      if (r.MaxX < px + kE || r.MinY > py + kE || r.MaxY < py - kE) continue;
      const CPolygon* before = best.Polygon;
      SearchBridge(p, *holes[j], best);
      if (best.Polygon != before) joined = j;
    }
    if (best.Polygon == nullptr) {
      ++unreached;
      continue;
    }
    if (best.Polygon != this && joined < holes.size()) {
      const TReach& r = reach[i];
      TReach& into = reach[joined];
      into = TReach{std::min(into.MinY, r.MinY), std::max(into.MaxY, r.MaxY), std::max(into.MaxX, r.MaxX)};
    }
    const std::int32_t at = InsertBridgePoint(best, p.y, p, false);
    // A hole joined to a later one keeps its winding, so that it comes in with that hole.
    best.Polygon->InsertThroughBridge(hole, at, from, best.Polygon == this);
  }
  Holes.FreeAll();
  return unreached;
}

void CPolygon::Scale(float factor, float centreX, float centreY) {
  DropPrepared();
  for (T2DCoordDef& p : Points) {
    p.x = (p.x - centreX) * factor + centreX;
    p.y = (p.y - centreY) * factor + centreY;
  }
}

// ------------------------------------------------------------------------------------ union

std::unique_ptr<CPolygon> CPolygon::Union(CPolygon& other, std::int8_t relation) {
  if (CheckedCount() == 0) return nullptr;
  EnsureProperties(*this);
  EnsureProperties(other);
  if (Area < 0.0001) {
    auto copy = CopyOf(other);
    copy->Reversed = Reversed;
    return copy;
  }
  if (other.Area < 0.0001) return CopyOf(*this);
  // Asked for, the relation is that of the overlay: the outlines cross or touch, or they lie
  // apart or nested.
  const bool computed = relation == prCrossing || relation == prOtherEmpty;
  if (!computed) return nullptr;
  // An outline with holes bridged in: the overlay would take the bridges for edges like any
  // other and could close a hole the other outline only reaches over. The outer loop is united
  // on its own and what the other leaves of each hole is cut out again.
  std::vector<std::vector<T2DCoordDef>> parts, otherParts;
  const bool bridged = SplitAtBridges(Points, parts) && OnlyHoles(parts);
  if (bridged != (SplitAtBridges(other.Points, otherParts) && OnlyHoles(otherParts))) {
    if (bridged) return UnionKeepingHoles(other, parts);
    std::unique_ptr<CPolygon> united = other.UnionKeepingHoles(*this, otherParts);
    if (united != nullptr) {
      // This polygon's winding and facing, as every union has.
      if (united->Clockwise != Clockwise) {
        std::reverse(united->Points.begin(), united->Points.end());
        united->UpdateProperties();
        united->Concave = true;
      }
      united->Reversed = Reversed;
    }
    return united;
  }
  OperationCode = 1;
  CameBack = false;
  COverlay overlay(*this, other);
  if (computed && !overlay.Meet()) return nullptr;
  std::vector<std::unique_ptr<CPolygon>> areas = Assemble(overlay.Loops(true), Clockwise, *this);
  if (areas.empty()) return nullptr;
  // Areas that only meet in a point are linked into one loop, so one area is the rule; rounding
  // may leave a sliver beside it.
  auto largest = std::max_element(areas.begin(), areas.end(),
                                  [](const std::unique_ptr<CPolygon>& a, const std::unique_ptr<CPolygon>& b) { return a->Area < b->Area; });
  return std::move(*largest);
}

std::vector<std::vector<T2DCoordDef>> CPolygon::UnionLoops(CPolygon& other) {
  if (CheckedCount() == 0 || other.CheckedCount() == 0) return {};
  EnsureProperties(*this);
  EnsureProperties(other);
  OperationCode = 1;
  CameBack = false;
  COverlay overlay(*this, other);
  if (!overlay.Meet()) return {};
  std::vector<std::vector<T2DCoordDef>> loops = overlay.Loops(true);
  // A loop of no area is rounding.
  std::erase_if(loops, [](const std::vector<T2DCoordDef>& loop) {
    return loop.size() < 3 || std::fabs(SignedLoopArea(loop)) < kLeastLoopArea;
  });
  return loops;
}

std::unique_ptr<CPolygon> CPolygon::UnionKeepingHoles(CPolygon& other,
                                                      const std::vector<std::vector<T2DCoordDef>>& loops) {
  auto loopPolygon = [this](const std::vector<T2DCoordDef>& loop) {
    auto polygon = std::make_unique<CPolygon>();
    polygon->SetPointCount(static_cast<std::int32_t>(loop.size()));
    std::copy(loop.begin(), loop.end(), polygon->Points.begin());
    // The stub of the bridge left on a loop folds back on itself: no point of the outline.
    polygon->RemoveRedundantPoints();
    polygon->UpdateProperties();
    polygon->Reversed = Reversed;
    return polygon;
  };
  // The loop of the largest area is the outline, the others its holes.
  const std::size_t outer = LargestLoop(loops);

  std::unique_ptr<CPolygon> outline = loopPolygon(loops[outer]);
  if (outline->Clockwise != Clockwise) {
    std::reverse(outline->Points.begin(), outline->Points.end());
    outline->UpdateProperties();
  }
  std::unique_ptr<CPolygon> united;
  switch (outline->GetRelation(other, nullptr, false, false)) {
    case prCrossing: united = outline->Union(other, prCrossing); break;
    case prOtherInside: united = CopyOf(*outline); break;  // the other reaches into a hole only
    case prThisInside: united = CopyOf(other); break;
    default: return nullptr;
  }
  if (united == nullptr) return nullptr;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (i == outer) continue;
    std::unique_ptr<CPolygon> hole = loopPolygon(loops[i]);
    if (hole->Area < 0.0001) continue;
    // What the other outline leaves of the hole stays open.
    std::vector<std::unique_ptr<CPolygon>> left;
    switch (hole->GetRelation(other, nullptr, false, false)) {
      case prApart: left.push_back(std::move(hole)); break;
      case prCrossing:
        if (std::unique_ptr<TListT<CPolygon>> pieces = hole->Subtract(other, prCrossing)) {
          for (CPolygon* piece : *pieces) left.emplace_back(piece);
          pieces->SetCount(0);
        }
        break;
      default: break;  // covered by the other outline (or holding it: then the two do not meet)
    }
    for (std::unique_ptr<CPolygon>& piece : left) {
      std::unique_ptr<TListT<CPolygon>> cut = united->Subtract(*piece, prCrossing);
      if (cut == nullptr || cut->GetCount() == 0) continue;
      // A hole cuts no outline in two: the largest piece is the union.
      std::int32_t best = 0;
      for (std::int32_t k = 1; k < cut->GetCount(); ++k)
        if (cut->GetItem(k)->Area > cut->GetItem(best)->Area) best = k;
      united.reset(cut->GetItem(best));
      cut->Delete(best);
    }
  }
  united->Reversed = Reversed;
  united->Concave = true;
  return united;
}

// ------------------------------------------------------------------------------------ difference

std::unique_ptr<TListT<CPolygon>> CPolygon::Subtract(CPolygon& other, std::int8_t relation) {
  if (CheckedCount() == 0) return nullptr;
  EnsureProperties(*this);
  EnsureProperties(other);
  auto result = std::make_unique<TListT<CPolygon>>(true, true);
  if (other.Area < 0.0001) {
    result->Add(CopyOf(*this).release());
    return result;
  }
  // Nothing of an outline without area is left after any cut.
  if (Area < 0.0001) return nullptr;
  // The crossing test and the overlay pair the edges through one grid.
  std::unique_ptr<CEdgePairs> pairs;
  if (relation == prCrossing || relation == prOtherEmpty) {
    std::vector<TPolygonCrossing> crossings;
    // Where the crossing test would scan the pairs plainly, the grid would cost more than it
    // saves (outlines that turn out not to cross need no overlay).
    if (SpatialIndexingEnabled() && static_cast<double>(PointCount) * other.PointCount > kIndexedEdgePairs)
      pairs = std::make_unique<CEdgePairs>(*this, other);
    if (pairs && pairs->Usable())
      relation = GetRelationThroughNearEdges(*this, other, &crossings, true,
                                             [&](std::int32_t edge, std::vector<int>& ids) { pairs->Near(edge, ids); });
    else
      relation = GetRelation(other, &crossings, false, true);
    // An odd count means the outlines touch where they do not cross through; three is the one
    // such count that is taken (a touch beside a crossing pair).
    if (crossings.size() % 2 == 1 && crossings.size() != 3) return nullptr;
  }
  if (relation == prOtherInside) {
    // The other becomes a hole, bridged from its rightmost point to this outline.
    auto piece = CopyOf(*this);
    const std::int32_t from = RightmostPoint(other);
    const T2DCoordDef p = other.Points[static_cast<std::size_t>(from)];
    TBridgeHit hit;
    SearchBridge(p, *piece, hit);
    if (hit.Polygon == nullptr) return nullptr;
    const std::int32_t at = InsertBridgePoint(hit, p.y, p, true);
    piece->InsertThroughBridge(other, at, from, true);
    // The copy still carries this outline's area: the hole now takes its share.
    piece->UpdateProperties();
    piece->Concave = true;
    result->Add(piece.release());
    return result;
  }
  if (relation != prCrossing) return nullptr;
  OperationCode = 2;
  CameBack = false;
  if (pairs && pairs->Usable()) pairs->Finish();
  COverlay overlay(*this, other, pairs.get());
  for (std::unique_ptr<CPolygon>& piece : Assemble(overlay.Loops(false), Clockwise, *this)) result->Add(piece.release());
  if (result->GetCount() == 0) return nullptr;
  return result;
}

double SignedLoopArea(const std::vector<T2DCoordDef>& points) {
  const std::size_t n = points.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = points[i];
    const T2DCoordDef& b = points[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum * 0.5;
}
