#include "geometry/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>
#include <utility>

#include <boost/iterator/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;
using TValue = std::pair<TBox, int>;
using TTreeType = bgi::rtree<TValue, bgi::quadratic<16>>;

TBox ToBox(const TIndexBox& b) { return TBox(TPoint(b.MinX, b.MinY), TPoint(b.MaxX, b.MaxY)); }

thread_local bool tPlainScans = false;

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

  TTree() = default;
  explicit TTree(std::vector<TValue>&& values) : Tree(values) {}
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
  if (box.IsFinite()) tree_->Tree.insert(TValue(ToBox(box), id));
  else tree_->Unbounded.push_back(id);
}

bool CSpatialIndex::Remove(int id, const TIndexBox& box) {
  if (box.IsFinite()) return tree_->Tree.remove(TValue(ToBox(box), id)) > 0;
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
  std::vector<std::pair<double, int>> batch;
  std::unordered_set<int> visited;
  const std::size_t size = tree_->Tree.size();
  for (std::size_t k = 8;; k *= 8) {
    batch.clear();
    tree_->Tree.query(bgi::nearest(query, static_cast<unsigned>(std::min(k, size))),
                      boost::make_function_output_iterator(
                          [&](const TValue& v) { batch.emplace_back(distanceOf(v.first), v.second); }));
    std::sort(batch.begin(), batch.end());
    for (const auto& [distance, id] : batch) {
      // The nearer ones came in the batch before (ties may come in another order).
      if (!visited.insert(id).second) continue;
      if (!visit(id, distance)) return;
    }
    if (k >= size) return;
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
