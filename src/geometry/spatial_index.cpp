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

// ------------------------------------------------------------------------------------ box grid

namespace {
// A box spanning more cells than this is asked through the spatial index.
constexpr std::int64_t kMostGridCells = 16;
}  // namespace

CBoxGrid::CBoxGrid(const std::vector<TIndexBox>& boxes) : boxes_(boxes.data()), count_(boxes.size()) {
  const auto n = static_cast<std::int32_t>(boxes.size());
  bool any = false;
  double sides = 0.0;
  std::int32_t finite = 0;
  for (const TIndexBox& b : boxes) {
    if (!b.IsFinite()) continue;
    if (!any) extent_ = b;
    any = true;
    extent_.MinX = std::min(extent_.MinX, b.MinX);
    extent_.MinY = std::min(extent_.MinY, b.MinY);
    extent_.MaxX = std::max(extent_.MaxX, b.MaxX);
    extent_.MaxY = std::max(extent_.MaxY, b.MaxY);
    sides += std::max(b.MaxX - b.MinX, b.MaxY - b.MinY);
    ++finite;
  }
  // Cells as wide as the average box, never so narrow that the extent holds more than about
  // 2^40 of them across (the cell numbers stay exact).
  const double span = std::max(extent_.MaxX - extent_.MinX, extent_.MaxY - extent_.MinY);
  cell_ = finite > 0 ? sides / finite : 1.0;
  cell_ = std::max({cell_, span * 1e-12, 1e-12});
  std::size_t slots = 16;
  while (slots < 2 * boxes.size()) slots *= 2;
  slotStart_.assign(slots + 1, 0);
  std::vector<char> inGrid(boxes.size(), 0);
  for (std::int32_t j = 0; j < n; ++j) {
    const TIndexBox& b = boxes[static_cast<std::size_t>(j)];
    if (!b.IsFinite() || !Small(b)) {
      large_.push_back(j);
      continue;
    }
    inGrid[static_cast<std::size_t>(j)] = 1;
    for (std::int64_t cy = Cell(b.MinY, extent_.MinY); cy <= Cell(b.MaxY, extent_.MinY); ++cy)
      for (std::int64_t cx = Cell(b.MinX, extent_.MinX); cx <= Cell(b.MaxX, extent_.MinX); ++cx) ++slotStart_[Slot(cx, cy) + 1];
  }
  for (std::size_t k = 1; k < slotStart_.size(); ++k) slotStart_[k] += slotStart_[k - 1];
  slotItems_.resize(static_cast<std::size_t>(slotStart_.back()));
  std::vector<std::int32_t> cursor(slotStart_.begin(), slotStart_.end() - 1);
  for (std::int32_t j = 0; j < n; ++j) {
    if (!inGrid[static_cast<std::size_t>(j)]) continue;
    const TIndexBox& b = boxes[static_cast<std::size_t>(j)];
    for (std::int64_t cy = Cell(b.MinY, extent_.MinY); cy <= Cell(b.MaxY, extent_.MinY); ++cy)
      for (std::int64_t cx = Cell(b.MinX, extent_.MinX); cx <= Cell(b.MaxX, extent_.MinX); ++cx) slotItems_[static_cast<std::size_t>(cursor[Slot(cx, cy)]++)] = j;
  }
  if (!large_.empty()) {
    std::vector<TIndexBox> largeBoxes;
    largeBoxes.reserve(large_.size());
    for (std::int32_t j : large_) largeBoxes.push_back(boxes[static_cast<std::size_t>(j)]);
    largeIndex_ = std::make_unique<CSpatialIndex>(largeBoxes);
  }
  seen_.assign(boxes.size(), -1);
}

CBoxGrid::~CBoxGrid() = default;

std::int64_t CBoxGrid::Cell(double v, double origin) const {
  // Clamped so that a far box's cell number stays a number.
  return static_cast<std::int64_t>(std::clamp(std::floor((v - origin) / cell_), -4e18, 4e18));
}

std::size_t CBoxGrid::Slot(std::int64_t column, std::int64_t row) const {
  const std::uint64_t h = (static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(row) * 0xC2B2AE3D27D4EB4Full);
  return static_cast<std::size_t>((h ^ (h >> 29)) & (slotStart_.size() - 2));
}

bool CBoxGrid::Small(const TIndexBox& box) const {
  // Asked in cell widths first: a box far larger than the cells must not count its cells one by one.
  const double across = (box.MaxX - box.MinX) / cell_ + 1.0, up = (box.MaxY - box.MinY) / cell_ + 1.0;
  if (!(across * up <= 4.0 * kMostGridCells)) return false;
  return (Cell(box.MaxX, extent_.MinX) - Cell(box.MinX, extent_.MinX) + 1) * (Cell(box.MaxY, extent_.MinY) - Cell(box.MinY, extent_.MinY) + 1) <= kMostGridCells;
}

const CSpatialIndex& CBoxGrid::WholeIndex() const {
  if (!wholeIndex_) wholeIndex_ = std::make_unique<CSpatialIndex>(std::vector<TIndexBox>(boxes_, boxes_ + count_));
  return *wholeIndex_;
}

void CBoxGrid::QuerySorted(const TIndexBox& box, std::vector<int>& ids) const {
  ids.clear();
  if (!box.IsFinite()) {
    WholeIndex().QuerySorted(box, ids);
    return;
  }
  if (box.Meets(extent_)) {
    const TIndexBox clipped{std::max(box.MinX, extent_.MinX), std::max(box.MinY, extent_.MinY), std::min(box.MaxX, extent_.MaxX),
                            std::min(box.MaxY, extent_.MaxY)};
    if (!Small(clipped)) {
      WholeIndex().QuerySorted(box, ids);
      return;
    }
    if (++query_ == 0) {
      // The counter came round: forget who saw what.
      std::fill(seen_.begin(), seen_.end(), -1);
      query_ = 1;
    }
    for (std::int64_t cy = Cell(clipped.MinY, extent_.MinY); cy <= Cell(clipped.MaxY, extent_.MinY); ++cy)
      for (std::int64_t cx = Cell(clipped.MinX, extent_.MinX); cx <= Cell(clipped.MaxX, extent_.MinX); ++cx) {
        const std::size_t slot = Slot(cx, cy);
        for (std::int32_t k = slotStart_[slot]; k < slotStart_[slot + 1]; ++k) {
          const std::int32_t j = slotItems_[static_cast<std::size_t>(k)];
          if (seen_[static_cast<std::size_t>(j)] == query_) continue;
          seen_[static_cast<std::size_t>(j)] = query_;
          if (box.Meets(boxes_[static_cast<std::size_t>(j)])) ids.push_back(j);
        }
      }
  }
  if (largeIndex_) {
    const std::size_t from = ids.size();
    largeIndex_->Query(box, ids);
    for (std::size_t k = from; k < ids.size(); ++k) ids[k] = large_[static_cast<std::size_t>(ids[k])];
  }
  std::sort(ids.begin(), ids.end());
}
