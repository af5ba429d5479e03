// The kernel's spatial index over drawing items: boxes of items and of their end points, the
// near pairs of a set of items in scan order, and the index of a view's primitives that the
// whole-view routines share (the main thread and a worker may ask for it at once).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/point.h"
#include "geometry/spatial_index.h"

class CDrawingPrim;
class CGraphic;

// The item's box (its GetBounds).
TIndexBox ItemBox(CDrawingPrim* item);

// Points under their positions as ids.
CSpatialIndex IndexPoints(const std::vector<T2DPoint>& points);

// The boxes of the items under their positions as ids.
template <typename T>
CSpatialIndex IndexItems(const std::vector<T*>& items) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(items.size());
  for (T* item : items) boxes.push_back(ItemBox(item));
  return CSpatialIndex(boxes);
}

// The pairs (i, j), i < j, whose boxes meet when box i is grown by reach (boxes[i].Grown(reach)
// meets boxes[j], touching included), in ascending order, found by a sweep along x: the boxes
// along an outline or a drawing share an x range with a few others only. False, with nothing
// found, for boxes that are not finite, or where the sweep would look at too many pairs (many
// boxes over the same x range): a grid answers those.
bool NearPairsBySweep(const std::vector<TIndexBox>& boxes, double reach, std::vector<std::pair<int, int>>& pairs);

// What ForEachNearPair (below) does with the spatial indexes on, on boxes the caller has read
// already (box k the ItemBox of item k).
template <typename Visit>
void ForEachNearBoxPair(const std::vector<TIndexBox>& boxes, double reach, Visit visit) {
  const std::size_t n = boxes.size();
  {
    std::vector<std::pair<int, int>> pairs;
    if (NearPairsBySweep(boxes, reach, pairs)) {
      for (const auto& [i, j] : pairs)
        if (!visit(static_cast<std::size_t>(i), static_cast<std::size_t>(j))) return;
      return;
    }
  }
  // The grid answers each box as the R-tree would, and is made in linear time.
  const CBoxGrid grid(boxes);
  std::vector<int> partners;
  for (std::size_t i = 0; i < n; ++i) {
    grid.QuerySorted(boxes[i].Grown(reach), partners);
    for (auto j = std::upper_bound(partners.begin(), partners.end(), static_cast<int>(i)); j != partners.end(); ++j)
      if (!visit(i, static_cast<std::size_t>(*j))) return;
  }
}

// Visits the pairs (i, j) with i < j of the items, in the order of a scan of all pairs (i
// ascending, then j ascending), leaving out the pairs whose boxes lie more than reach apart:
// those on which the caller's test cannot find anything. visit(i, j) returns false to stop.
// With plain scans switched on, every pair is visited.
template <typename T, typename Visit>
void ForEachNearPair(const std::vector<T*>& items, double reach, Visit visit) {
  const std::size_t n = items.size();
  if (!SpatialIndexingEnabled()) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (!visit(i, j)) return;
    return;
  }
  std::vector<TIndexBox> boxes;
  boxes.reserve(n);
  for (T* item : items) boxes.push_back(ItemBox(item));
  ForEachNearBoxPair(boxes, reach, visit);
}

// A view's primitives as they stood when the index was made: position k of the view's
// primitive list under id k, with the box each had then.
struct CViewPrimitiveIndex {
  std::vector<CGraphic*> Items;
  std::vector<TIndexBox> Boxes;
  CSpatialIndex Index;

  // Whether the list and every box are still what they were.
  bool Matches(const std::vector<CGraphic*>& items) const;
};

// The reach added to the boxes of two items for the pair tests of the intersection routines
// (IntersectPrimitives looks at pairs whose boxes lie within 0.001 of each other), with room for
// rounding.
inline constexpr double kPairReach = 0.002;
