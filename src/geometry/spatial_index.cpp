#include "geometry/spatial_index.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <mutex>
#include <numeric>
#include <utility>

#include <boost/iterator/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "foundation/thread_store.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;
using TValue = std::pair<TBox, int>;
using TTreeType = bgi::rtree<TValue, bgi::quadratic<16>>;

TBox ToBox(const TIndexBox& b) { return TBox(TPoint(b.MinX, b.MinY), TPoint(b.MaxX, b.MaxY)); }

thread_local bool tPlainScans = false;

// The distance between two boxes (0 where they meet), as every nearest-first visit measures it.
double BoxDistance(const TIndexBox& a, double minX, double minY, double maxX, double maxY) {
  const double dx = std::max({0.0, minX - a.MaxX, a.MinX - maxX});
  const double dy = std::max({0.0, minY - a.MaxY, a.MinY - maxY});
  return std::hypot(dx, dy);
}

// A copy of the packed tree in flat arrays for the best-first walk: the entries' boxes and ids in
// the leaves' order, and the nodes, each a box around its children and the range of them (entries
// for a leaf, nodes of the level below otherwise), the root last. Packed by sort-tile-recursive
// grouping, kFanout to a node.
struct TPackedTree {
  struct TNode {
    TIndexBox Box;
    int First = 0;
    int Count = 0;
    bool Leaf = false;
  };
  static constexpr std::size_t kFanout = 8;
  std::vector<TNode> Nodes;
  std::vector<TIndexBox> Boxes;
  std::vector<int> Ids;

  static TIndexBox Around(const TIndexBox* boxes, std::size_t count) {
    TIndexBox around = boxes[0];
    for (std::size_t i = 1; i < count; ++i) {
      around.MinX = std::min(around.MinX, boxes[i].MinX);
      around.MinY = std::min(around.MinY, boxes[i].MinY);
      around.MaxX = std::max(around.MaxX, boxes[i].MaxX);
      around.MaxY = std::max(around.MaxY, boxes[i].MaxY);
    }
    return around;
  }
  // The order of the boxes that groups them into nodes: slices by the centres' x, runs of
  // kFanout by the centres' y within each slice.
  static std::vector<std::size_t> TileOrder(const std::vector<TIndexBox>& boxes) {
    const std::size_t n = boxes.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto byCentre = [&](bool x) {
      return [&boxes, x](std::size_t a, std::size_t b) {
        const double ca = x ? boxes[a].MinX + boxes[a].MaxX : boxes[a].MinY + boxes[a].MaxY;
        const double cb = x ? boxes[b].MinX + boxes[b].MaxX : boxes[b].MinY + boxes[b].MaxY;
        return ca < cb || (ca == cb && a < b);
      };
    };
    std::sort(order.begin(), order.end(), byCentre(true));
    const std::size_t groups = (n + kFanout - 1) / kFanout;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
    const std::size_t perSlice = std::max<std::size_t>(1, slices) * kFanout;
    for (std::size_t s = 0; s < n; s += perSlice)
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(s),
                order.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + perSlice)), byCentre(false));
    return order;
  }

  TPackedTree() = default;
  TPackedTree(const std::vector<TIndexBox>& boxes, const std::vector<int>& ids) {
    if (boxes.empty()) return;
    const std::vector<std::size_t> order = TileOrder(boxes);
    Boxes.reserve(boxes.size());
    Ids.reserve(boxes.size());
    for (std::size_t i : order) {
      Boxes.push_back(boxes[i]);
      Ids.push_back(ids[i]);
    }
    std::vector<TNode> level;
    for (std::size_t i = 0; i < Boxes.size(); i += kFanout) {
      const std::size_t count = std::min(kFanout, Boxes.size() - i);
      level.push_back({Around(&Boxes[i], count), static_cast<int>(i), static_cast<int>(count), true});
    }
    while (level.size() > 1) {
      std::vector<TIndexBox> around;
      around.reserve(level.size());
      for (const TNode& node : level) around.push_back(node.Box);
      const std::vector<std::size_t> tiles = TileOrder(around);
      const std::size_t base = Nodes.size();
      std::vector<TIndexBox> placed;
      placed.reserve(level.size());
      for (std::size_t i : tiles) {
        Nodes.push_back(level[i]);
        placed.push_back(level[i].Box);
      }
      std::vector<TNode> parents;
      for (std::size_t i = 0; i < placed.size(); i += kFanout) {
        const std::size_t count = std::min(kFanout, placed.size() - i);
        parents.push_back({Around(&placed[i], count), static_cast<int>(base + i), static_cast<int>(count), false});
      }
      level = std::move(parents);
    }
    Nodes.push_back(level.front());
  }
};

// One waiting node or entry of a best-first walk. The nearest comes out first; at one distance
// the nodes before the entries (an entry at that distance may still wait in one), the entries by
// id.
struct TWaiting {
  double Distance;
  int Entry;  // 0 for a node, 1 for an entry
  int Index;  // the node's place, or the entry's id
};
struct TLater {
  bool operator()(const TWaiting& a, const TWaiting& b) const {
    if (a.Distance != b.Distance) return a.Distance > b.Distance;
    if (a.Entry != b.Entry) return a.Entry > b.Entry;
    return a.Index > b.Index;
  }
};
// The walk's queue, kept by the thread between walks (a walk begun inside another one's visit
// gets one of its own).
struct TWalkStore {
  bool InUse = false;
  std::vector<TWaiting> Queue;
  std::vector<std::pair<double, int>> Sorted;
  void Released() {
    Queue.clear();
    Sorted.clear();
  }
};
// The batches of the nearest-first visit, the same way: a store of its own, since its visits
// run inside the best-first walks' (a distance measured on the way searches the outlines' edges).
struct TBatchStore {
  bool InUse = false;
  std::vector<std::pair<double, int>> Batch;
  std::vector<int> Visited;
  std::vector<std::pair<int, std::size_t>> ById;
  std::vector<char> Repeated;
  void Released() {
    Batch.clear();
    Visited.clear();
  }
};

}  // namespace

TIndexBox TIndexBox::Around(double x, double y, double margin) {
  return TIndexBox{x - margin, y - margin, x + margin, y + margin};
}

TIndexBox TIndexBox::Grown(double margin) const {
  return TIndexBox{MinX - margin, MinY - margin, MaxX + margin, MaxY + margin};
}

bool TIndexBox::IsFinite() const {
  return std::isfinite(MinX) && std::isfinite(MinY) && std::isfinite(MaxX) && std::isfinite(MaxY) &&
         MinX <= MaxX && MinY <= MaxY;
}


// The R-tree, and beside it the entries whose boxes it cannot hold.
struct CSpatialIndex::TTree {
  TTreeType Tree;
  std::vector<int> Unbounded;
  // The flat copy for the best-first walk, made when a walk first asks (most indexes are only
  // asked for boxes), for a tree packed in one go and never changed since.
  bool Packable = false;
  std::once_flag PackOnce;
  TPackedTree Packed;

  TTree() = default;
  explicit TTree(std::vector<TValue>&& values) : Tree(values), Packable(true) {}
  const TPackedTree& PackedCopy() {
    std::call_once(PackOnce, [this] {
      std::vector<TIndexBox> boxes;
      std::vector<int> ids;
      boxes.reserve(Tree.size());
      ids.reserve(Tree.size());
      for (const TValue& v : Tree) {
        boxes.push_back({v.first.min_corner().get<0>(), v.first.min_corner().get<1>(), v.first.max_corner().get<0>(),
                         v.first.max_corner().get<1>()});
        ids.push_back(v.second);
      }
      Packed = TPackedTree(boxes, ids);
    });
    return Packed;
  }
};

CSpatialIndex::CSpatialIndex() : tree_(std::make_unique<TTree>()) {}

CSpatialIndex::CSpatialIndex(const std::vector<TIndexBox>& boxes) {
  std::vector<TValue> values;
  values.reserve(boxes.size());
  std::vector<int> unbounded;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].IsFinite()) values.emplace_back(ToBox(boxes[i]), static_cast<int>(i));
    else unbounded.push_back(static_cast<int>(i));
  }
  // The range constructor packs the tree (sort-tile-recursive).
  tree_ = std::make_unique<TTree>(std::move(values));
  tree_->Unbounded = std::move(unbounded);
}

CSpatialIndex::~CSpatialIndex() = default;
CSpatialIndex::CSpatialIndex(CSpatialIndex&&) noexcept = default;
CSpatialIndex& CSpatialIndex::operator=(CSpatialIndex&&) noexcept = default;

void CSpatialIndex::Insert(int id, const TIndexBox& box) {
  tree_->Packable = tree_->Packable && !box.IsFinite();
  if (box.IsFinite()) tree_->Tree.insert(TValue(ToBox(box), id));
  else tree_->Unbounded.push_back(id);
}

bool CSpatialIndex::Remove(int id, const TIndexBox& box) {
  if (box.IsFinite()) {
    const bool removed = tree_->Tree.remove(TValue(ToBox(box), id)) > 0;
    if (removed) tree_->Packable = false;
    return removed;
  }
  auto it = std::find(tree_->Unbounded.begin(), tree_->Unbounded.end(), id);
  if (it == tree_->Unbounded.end()) return false;
  tree_->Unbounded.erase(it);
  return true;
}

std::size_t CSpatialIndex::Size() const { return tree_->Tree.size() + tree_->Unbounded.size(); }

void CSpatialIndex::Query(const TIndexBox& box, std::vector<int>& ids) const {
  if (!box.IsFinite()) {
    // A query box that is not finite is no place: every entry may be meant.
    for (const TValue& v : tree_->Tree) ids.push_back(v.second);
  } else {
    // The visiting query, not the query iterator: it is several times quicker.
    tree_->Tree.query(bgi::intersects(ToBox(box)),
                      boost::make_function_output_iterator([&ids](const TValue& v) { ids.push_back(v.second); }));
  }
  ids.insert(ids.end(), tree_->Unbounded.begin(), tree_->Unbounded.end());
}

void CSpatialIndex::QuerySorted(const TIndexBox& box, std::vector<int>& ids) const {
  ids.clear();
  Query(box, ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void CSpatialIndex::QueryAfter(int after, const TIndexBox& box, std::vector<int>& ids) const {
  QuerySorted(box, ids);
  ids.erase(ids.begin(), std::upper_bound(ids.begin(), ids.end(), after));
}

void CSpatialIndex::VisitNearest(const TIndexBox& box, const std::function<bool(int, double)>& visit) const {
  for (const int id : tree_->Unbounded)
    if (!visit(id, 0.0)) return;
  if (tree_->Tree.empty() || !box.IsFinite()) {
    for (const TValue& v : tree_->Tree)
      if (!visit(v.second, 0.0)) return;
    return;
  }
  // The nearest few first, then ever more: most searches stop within the first few, and a
  // query for all entries at once would order the whole tree each time.
  const TBox query = ToBox(box);
  auto distanceOf = [&box](const TBox& found) {
    const double dx = std::max({0.0, found.min_corner().get<0>() - box.MaxX, box.MinX - found.max_corner().get<0>()});
    const double dy = std::max({0.0, found.min_corner().get<1>() - box.MaxY, box.MinY - found.max_corner().get<1>()});
    return std::hypot(dx, dy);
  };
  // The batch and the ids visited in the batches before (sorted), kept by the thread.
  const TThreadStoreLease<TBatchStore> store;
  std::vector<std::pair<double, int>>& batch = store->Batch;
  std::vector<int>& visited = store->Visited;
  const std::size_t size = tree_->Tree.size();
  for (std::size_t k = 8;; k *= 8) {
    batch.clear();
    tree_->Tree.query(bgi::nearest(query, static_cast<unsigned>(std::min(k, size))),
                      boost::make_function_output_iterator(
                          [&](const TValue& v) { batch.emplace_back(distanceOf(v.first), v.second); }));
    std::sort(batch.begin(), batch.end());
    // An id entered twice (under two boxes) is visited at its nearest only.
    std::vector<std::pair<int, std::size_t>>& byId = store->ById;
    byId.clear();
    for (std::size_t i = 0; i < batch.size(); ++i) byId.emplace_back(batch[i].second, i);
    std::sort(byId.begin(), byId.end());
    std::vector<char>& repeated = store->Repeated;
    repeated.assign(batch.size(), 0);
    for (std::size_t i = 1; i < byId.size(); ++i)
      if (byId[i].first == byId[i - 1].first) repeated[byId[i].second] = 1;
    const auto before = static_cast<std::ptrdiff_t>(visited.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const auto& [distance, id] = batch[i];
      // The nearer ones came in the batch before (ties may come in another order).
      if (repeated[i] != 0 || std::binary_search(visited.begin(), visited.begin() + before, id)) continue;
      visited.push_back(id);
      if (!visit(id, distance)) return;
    }
    if (k >= size) return;
    std::sort(visited.begin(), visited.end());
  }
}

void CSpatialIndex::VisitByDistance(const TIndexBox& box, const std::function<bool(int, double)>& visit) const {
  for (const int id : tree_->Unbounded)
    if (!visit(id, 0.0)) return;
  const TThreadStoreLease<TWalkStore> store;
  if (!box.IsFinite() || !tree_->Packable) {
    // Every entry at once: all at 0 from a query that is no place, else each by its distance.
    std::vector<std::pair<double, int>>& sorted = store->Sorted;
    for (const TValue& v : tree_->Tree) {
      const double d = box.IsFinite() ? BoxDistance(box, v.first.min_corner().get<0>(), v.first.min_corner().get<1>(),
                                                    v.first.max_corner().get<0>(), v.first.max_corner().get<1>())
                                      : 0.0;
      sorted.emplace_back(d, v.second);
    }
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [distance, id] : sorted)
      if (!visit(id, distance)) return;
    return;
  }
  const TPackedTree& packed = tree_->PackedCopy();
  if (packed.Nodes.empty()) return;
  // A node's distance is a floor for its entries': the hypotenuse taken a little short, so that a
  // rounding of it never lets a node wait behind one of its own entries.
  const auto nodeDistance = [&box](const TIndexBox& b) {
    return BoxDistance(box, b.MinX, b.MinY, b.MaxX, b.MaxY) * (1.0 - 4 * DBL_EPSILON);
  };
  std::vector<TWaiting>& queue = store->Queue;
  const TLater later;
  const int root = static_cast<int>(packed.Nodes.size()) - 1;
  queue.push_back({nodeDistance(packed.Nodes.back().Box), 0, root});
  while (!queue.empty()) {
    std::pop_heap(queue.begin(), queue.end(), later);
    const TWaiting next = queue.back();
    queue.pop_back();
    if (next.Entry != 0) {
      if (!visit(next.Index, next.Distance)) return;
      continue;
    }
    const TPackedTree::TNode& node = packed.Nodes[static_cast<std::size_t>(next.Index)];
    for (int i = node.First; i < node.First + node.Count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (node.Leaf) {
        const TIndexBox& b = packed.Boxes[k];
        queue.push_back({BoxDistance(box, b.MinX, b.MinY, b.MaxX, b.MaxY), 1, packed.Ids[k]});
      } else {
        queue.push_back({nodeDistance(packed.Nodes[k].Box), 0, i});
      }
      std::push_heap(queue.begin(), queue.end(), later);
    }
  }
}

int CSpatialIndex::Nearest(double x, double y) const {
  if (tree_->Tree.empty()) return -1;
  auto it = tree_->Tree.qbegin(bgi::nearest(TPoint(x, y), 1));
  return it == tree_->Tree.qend() ? -1 : it->second;
}

int CSpatialIndex::Nearest(double x, double y, const std::function<bool(int)>& accept) const {
  int found = -1;
  tree_->Tree.query(bgi::nearest(TPoint(x, y), 1) && bgi::satisfies([&](const TValue& v) { return accept(v.second); }),
                    boost::make_function_output_iterator([&found](const TValue& v) { found = v.second; }));
  return found;
}

bool SpatialIndexingEnabled() { return !tPlainScans; }

CPlainScans::CPlainScans() : saved_(tPlainScans) { tPlainScans = true; }

CPlainScans::~CPlainScans() { tPlainScans = saved_; }
