#include "drawing/kernel/item_index.h"

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

TIndexBox ItemBox(CDrawingPrim* item) {
  TIndexBox box;
  item->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box;
}

CSpatialIndex IndexPoints(const std::vector<T2DPoint>& points) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(points.size());
  for (const T2DPoint& p : points) boxes.push_back(TIndexBox{p.x, p.y, p.x, p.y});
  return CSpatialIndex(boxes);
}

bool CViewPrimitiveIndex::Matches(const std::vector<CGraphic*>& items) const {
  if (items != Items) return false;
  for (std::size_t k = 0; k < Items.size(); ++k) {
    const TIndexBox now = ItemBox(Items[k]);
    const TIndexBox& then = Boxes[k];
    // Compared as numbers: a box that is not a number never matches, and the index is made anew.
    if (!(now.MinX == then.MinX && now.MinY == then.MinY && now.MaxX == then.MaxX && now.MaxY == then.MaxY))
      return false;
  }
  return true;
}

namespace {

// Sorts the entries ascending by (key, index), as std::sort of the pairs would, in passes of a
// counting sort over the keys' bits: the boxes of an outline of tens of thousands of lines are
// ordered in a few linear passes instead of a comparison sort. The keys must be numbers and the
// entries come in ascending order of their indices.
void SortByLeftSide(std::vector<std::pair<double, int>>& order) {
  const std::size_t n = order.size();
  if (n < 512) {
    std::sort(order.begin(), order.end());
    return;
  }
  // Doubles as unsigned numbers of the same order (-0 and 0 as one); the entries come in index
  // order, and every pass keeps the order of equal digits.
  std::vector<std::uint64_t> keys(n), keysTo(n);
  std::vector<int> index(n), indexTo(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = order[k].first + 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    keys[k] = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    index[k] = static_cast<int>(k);
  }
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::size_t> count(kBuckets);
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t key : keys) ++count[(key >> shift) & (kBuckets - 1)];
    // A digit that all keys share moves nothing.
    if (count[(keys[0] >> shift) & (kBuckets - 1)] == n) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = at;
      at += here;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t to = count[(keys[k] >> shift) & (kBuckets - 1)]++;
      keysTo[to] = keys[k];
      indexTo[to] = index[k];
    }
    keys.swap(keysTo);
    index.swap(indexTo);
  }
  const std::vector<std::pair<double, int>> entries(order);
  for (std::size_t k = 0; k < n; ++k) order[k] = entries[static_cast<std::size_t>(index[k])];
}

// Sorts distinct pairs (i, j) of indices below n ascending: counted into rows by i, each row
// (a few partners) then sorted by j.
void SortPairs(std::vector<std::pair<int, int>>& pairs, std::size_t n) {
  if (pairs.size() < 512) {
    std::sort(pairs.begin(), pairs.end());
    return;
  }
  std::vector<std::size_t> start(n + 1, 0);
  for (const auto& [i, j] : pairs) ++start[static_cast<std::size_t>(i) + 1];
  for (std::size_t k = 0; k < n; ++k) start[k + 1] += start[k];
  std::vector<std::pair<int, int>> sorted(pairs.size());
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (const auto& pair : pairs) sorted[next[static_cast<std::size_t>(pair.first)]++] = pair;
  for (std::size_t k = 0; k < n; ++k) {
    auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start[k]);
    auto last = sorted.begin() + static_cast<std::ptrdiff_t>(start[k + 1]);
    // Insertion sort: a row holds the few boxes beside one.
    for (auto it = first; it != last; ++it)
      for (auto back = it; back != first && *back < *(back - 1); --back) std::iter_swap(back, back - 1);
  }
  pairs.swap(sorted);
}

}  // namespace

bool NearPairsBySweep(const std::vector<TIndexBox>& boxes, double reach, std::vector<std::pair<int, int>>& pairs) {
  pairs.clear();
  const std::size_t n = boxes.size();
  if (n > 0x7fffffff) return false;
  std::vector<TIndexBox> grown;
  grown.reserve(n);
  for (const TIndexBox& b : boxes) {
    // Far or open boxes are left to the grid, which takes them as its index does.
    const TIndexBox g = b.Grown(reach);
    if (!b.IsFinite() || !g.IsFinite() || !(std::fabs(g.MinX) <= 1e30 && std::fabs(g.MaxX) <= 1e30 &&
                                            std::fabs(g.MinY) <= 1e30 && std::fabs(g.MaxY) <= 1e30))
      return false;
    grown.push_back(g);
  }
  // The boxes by the left sides of their grown boxes, each with its index beside it.
  std::vector<std::pair<double, int>> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = {grown[k].MinX, static_cast<int>(k)};
  SortByLeftSide(order);
  // Every grown box spans the box itself: a pair whose grown box meets the other's box has grown
  // boxes whose x ranges meet, which the sweep lists; the pair is then asked as the grid asks it.
  const std::size_t budget = 64 * n + 4096;
  std::size_t work = 0;
  struct TActive {
    double MaxX;
    int Box;
  };
  std::vector<TActive> active;
  for (const auto& [left, k] : order) {
    std::size_t kept = 0;
    for (const TActive& a : active) {
      if (a.MaxX < left) continue;
      active[kept++] = a;
      const int i = std::min(a.Box, k), j = std::max(a.Box, k);
      if (grown[static_cast<std::size_t>(i)].Meets(boxes[static_cast<std::size_t>(j)])) pairs.emplace_back(i, j);
    }
    work += active.size();
    if (work > budget) {
      pairs.clear();
      return false;
    }
    active.resize(kept);
    active.push_back({grown[static_cast<std::size_t>(k)].MaxX, k});
  }
  SortPairs(pairs, n);
  return true;
}
