#include "drawing/kernel/item_index.h"

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"
#include "foundation/radix_sort.h"
#include "foundation/thread_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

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

// The working arrays of the sweep, kept by the thread: the near pairs of an outline of tens of
// thousands of lines are asked for at every build of its outline.
struct TSweepStore {
  // A box in the sweep: the right side of its grown box, and for a sweep by y too its y range,
  // read where the sweep compares them rather than from the box's entry.
  struct TActive {
    double MaxX;
    int Box;
  };
  struct TActiveWithY {
    double MaxX, MinY, MaxY;
    int Box;
  };
  std::vector<TIndexBox> Grown;
  std::vector<std::pair<double, int>> Order;
  std::vector<std::uint32_t> Keys, KeysTo;
  std::vector<int> Index, IndexTo;
  std::vector<std::size_t> Count;
  std::vector<TActive> Active;
  std::vector<TActiveWithY> ActiveWithY;
  std::vector<std::size_t> Start, Next;
  std::vector<std::pair<int, int>> Sorted;
  // The bucket of each box by its left side, and each bucket's count and least left side.
  std::vector<std::uint32_t> BucketOf;
  std::vector<std::uint32_t> BucketCount;
  std::vector<double> BucketLeast;
  bool InUse = false;
};

// The largest float not above the number (which lies within 1e30 of zero), as an unsigned
// number of the same order: -0 and 0 as one.
std::uint32_t FloorKey(double x) {
  float f = static_cast<float>(x);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  // Rounded up: the float one step below, stepped on its bits (a finite float's magnitude
  // falls by one step as a positive one's bits fall, rises as a negative one's bits rise; below
  // a zero of either sign lies the least negative float).
  if (static_cast<double>(f) > x) {
    if (f > 0.0f) --bits;
    else if (f < 0.0f) ++bits;
    else bits = std::uint32_t{0x80000001};
  }
  // -0 as 0.
  if (bits == std::uint32_t{0x80000000}) bits = 0;
  return (bits >> 31) != 0 ? ~bits : bits | (std::uint32_t{1} << 31);
}

// The float of a key from FloorKey.
double KeyValue(std::uint32_t key) {
  const std::uint32_t bits = (key >> 31) != 0 ? key & ~(std::uint32_t{1} << 31) : ~key;
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The boxes in buckets by their left sides, as OrderByLeftSide wants them: each bucket's boxes in
// index order, each given the least left side of its bucket. The bucket is the left side's place
// between the least and the greatest, in as many equal steps as there are boxes, which never
// falls as the left side grows (a difference and a product by a positive number round
// monotonically): every box of a later bucket lies no farther left than every box of an earlier
// one, so that the least left sides never fall either and none exceeds its boxes' own. False,
// with nothing done, where the left sides crowd a few buckets (the boxes of one bucket stay in
// the sweep beside each other however far apart they lie) or span too little for the steps.
bool OrderByBuckets(TSweepStore& store, std::size_t n, double least, double greatest) {
  // As many boxes in one bucket as the sweep passes by on its own.
  constexpr std::uint32_t kMostInBucket = 48;
  const double scale = static_cast<double>(n) / (greatest - least);
  if (!(scale > 0.0 && scale <= 1e300)) return false;
  std::vector<std::uint32_t>& bucketOf = store.BucketOf;
  std::vector<std::uint32_t>& count = store.BucketCount;
  std::vector<double>& bucketLeast = store.BucketLeast;
  bucketOf.resize(n);
  count.assign(n, 0);
  bucketLeast.assign(n, greatest);
  const std::size_t last = n - 1;
  std::uint32_t crowd = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double left = store.Grown[k].MinX;
    const auto bucket = std::min(static_cast<std::size_t>((left - least) * scale), last);
    bucketOf[k] = static_cast<std::uint32_t>(bucket);
    crowd = std::max(crowd, ++count[bucket]);
    bucketLeast[bucket] = std::min(bucketLeast[bucket], left);
  }
  if (crowd > kMostInBucket) return false;
  // Each bucket's count becomes the place of its first box.
  std::uint32_t at = 0;
  for (std::uint32_t& c : count) {
    const std::uint32_t here = c;
    c = at;
    at += here;
  }
  std::vector<std::pair<double, int>>& order = store.Order;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t bucket = bucketOf[k];
    order[count[bucket]++] = {bucketLeast[bucket], static_cast<int>(k)};
  }
  return true;
}

// Orders the boxes for the sweep by the left sides of their grown boxes: store.Order gets
// (left, index) pairs where left is the exact side (few boxes, sorted as pairs), the least side
// of its bucket (many boxes, OrderByBuckets) or else the largest float not above it (three
// passes of a counting sort over its bits, which keeps the index order of equal keys). A left
// side never exceeds the true one and never falls as the sweep goes on, which is all the sweep
// needs of it. least and greatest: the least and the greatest left side.
void OrderByLeftSide(TSweepStore& store, std::size_t n, double least, double greatest) {
  std::vector<std::pair<double, int>>& order = store.Order;
  order.resize(n);
  if (n < 512) {
    for (std::size_t k = 0; k < n; ++k) order[k] = {store.Grown[k].MinX, static_cast<int>(k)};
    std::sort(order.begin(), order.end());
    return;
  }
  // The boxes along an outline spread over its width: one counting pass into buckets orders them
  // well enough.
  if (OrderByBuckets(store, n, least, greatest)) return;
  std::vector<std::uint32_t>&keys = store.Keys, &keysTo = store.KeysTo;
  std::vector<int>&index = store.Index, &indexTo = store.IndexTo;
  keys.resize(n);
  index.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    keys[k] = FloorKey(store.Grown[k].MinX);
    index[k] = static_cast<int>(k);
  }
  RadixSortByKey(keys, index, keysTo, indexTo, store.Count);
  for (std::size_t k = 0; k < n; ++k) order[k] = {KeyValue(keys[k]), index[k]};
}

// Sorts distinct pairs (i, j) of indices below n ascending: counted into rows by i, each row
// (a few partners) then sorted by j.
void SortPairs(TSweepStore& store, std::vector<std::pair<int, int>>& pairs, std::size_t n) {
  if (pairs.size() < 512) {
    std::sort(pairs.begin(), pairs.end());
    return;
  }
  std::vector<std::size_t>& start = store.Start;
  start.assign(n + 1, 0);
  for (const auto& [i, j] : pairs) ++start[static_cast<std::size_t>(i) + 1];
  for (std::size_t k = 0; k < n; ++k) start[k + 1] += start[k];
  std::vector<std::pair<int, int>>& sorted = store.Sorted;
  sorted.resize(pairs.size());
  std::vector<std::size_t>& next = store.Next;
  next.assign(start.begin(), start.end() - 1);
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

// The sweep itself over the boxes in store.Order: the pairs whose grown box i meets box j, in
// the order found; false once it has looked at more than budget pairs. ByY: the sweep's entries
// carry their grown boxes' y ranges, and pairs whose ranges lie apart are not looked up.
template <bool ByY>
bool SweepPairs(TSweepStore& store, const std::vector<TIndexBox>& boxes, std::size_t budget,
                std::vector<std::pair<int, int>>& pairs) {
  const std::vector<TIndexBox>& grown = store.Grown;
  std::size_t work = 0;
  using TEntry = std::conditional_t<ByY, TSweepStore::TActiveWithY, TSweepStore::TActive>;
  std::vector<TEntry>& active = [&store]() -> std::vector<TEntry>& {
    if constexpr (ByY) return store.ActiveWithY;
    else return store.Active;
  }();
  active.clear();
  for (const auto& [left, k] : store.Order) {
    std::size_t kept = 0;
    const TIndexBox& own = grown[static_cast<std::size_t>(k)];
    [[maybe_unused]] const double minY = own.MinY, maxY = own.MaxY;
    for (const TEntry& a : active) {
      if (a.MaxX < left) continue;
      active[kept++] = a;
      // Grown boxes span the boxes: a pair whose grown boxes lie apart along y does not meet.
      if constexpr (ByY)
        if (a.MinY > maxY || minY > a.MaxY) continue;
      const int i = std::min(a.Box, k), j = std::max(a.Box, k);
      if (grown[static_cast<std::size_t>(i)].Meets(boxes[static_cast<std::size_t>(j)])) pairs.emplace_back(i, j);
    }
    work += active.size();
    if (work > budget) return false;
    active.resize(kept);
    if constexpr (ByY) active.push_back({own.MaxX, minY, maxY, k});
    else active.push_back({own.MaxX, k});
  }
  return true;
}

}  // namespace

bool NearPairsBySweep(const std::vector<TIndexBox>& boxes, double reach, std::vector<std::pair<int, int>>& pairs) {
  pairs.clear();
  const std::size_t n = boxes.size();
  if (n > 0x7fffffff) return false;
  const TThreadStoreLease<TSweepStore> lease;
  TSweepStore& store = *lease.operator->();
  std::vector<TIndexBox>& grown = store.Grown;
  grown.resize(n);
  double least = std::numeric_limits<double>::infinity(), greatest = -least;
  for (std::size_t k = 0; k < n; ++k) {
    const TIndexBox& b = boxes[k];
    // Far or open boxes are left to the grid, which takes them as its index does. TIndexBox::Grown's
    // sums; a grown side within 1e30 of zero is a number, and so is the side it was grown from.
    const TIndexBox g{b.MinX - reach, b.MinY - reach, b.MaxX + reach, b.MaxY + reach};
    const bool usual = (std::fabs(g.MinX) <= 1e30) & (std::fabs(g.MaxX) <= 1e30) & (std::fabs(g.MinY) <= 1e30) &
                       (std::fabs(g.MaxY) <= 1e30) & (b.MinX <= b.MaxX) & (b.MinY <= b.MaxY) &
                       (g.MinX <= g.MaxX) & (g.MinY <= g.MaxY);
    if (!usual) return false;
    grown[k] = g;
    least = std::min(least, g.MinX);
    greatest = std::max(greatest, g.MinX);
  }
  OrderByLeftSide(store, n, least, greatest);
  // Every grown box spans the box itself: a pair whose grown box meets the other's box has grown
  // boxes whose x ranges meet, which the sweep lists; the pair is then asked as the grid asks it.
  // A box leaves the sweep once its right side lies left of the side it has come to: no later
  // box reaches back to it.
  const std::size_t budget = 64 * n + 4096;
  // An outline's boxes meet about two others each.
  pairs.reserve(n);
  // Many boxes (a long outline) share an x range with many along its steep stretches: those
  // lying apart along y are passed over on the sweep's own entries. A few boxes mostly meet
  // whatever they share an x range with, and are tested straight away.
  const bool swept = n >= 512 ? SweepPairs<true>(store, boxes, budget, pairs) : SweepPairs<false>(store, boxes, budget, pairs);
  if (!swept) {
    pairs.clear();
    return false;
  }
  SortPairs(store, pairs, n);
  return true;
}
