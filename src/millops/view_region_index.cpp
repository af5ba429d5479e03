#include "millops/view_region_index.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/item_index.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/region_map_stamp.h"
#include "foundation/lists.h"

namespace {

struct TKept {
  std::uint64_t Stamp = 0;
  std::shared_ptr<const CViewRegionIndex> Index;
};

// The kept indexes, under a lock of their own: views of different designs are queried under
// different map locks. A view destroyed leaves its entry behind until a view at its address
// asks again; the stamp never matches then. A few views are planned at a time.
using TKey = std::pair<const CMachineDrawingContainer*, TRegionTypes>;
// A key looked up without copying its list of types.
struct TKeyView {
  const CMachineDrawingContainer* View;
  const TRegionTypes* Types;
};
struct TKeyOrder {
  using is_transparent = void;
  static std::pair<const CMachineDrawingContainer*, const TRegionTypes*> Parts(const TKey& k) {
    return {k.first, &k.second};
  }
  static std::pair<const CMachineDrawingContainer*, const TRegionTypes*> Parts(const TKeyView& k) {
    return {k.View, k.Types};
  }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    const auto [viewA, typesA] = Parts(a);
    const auto [viewB, typesB] = Parts(b);
    return viewA != viewB ? std::less<const CMachineDrawingContainer*>()(viewA, viewB) : *typesA < *typesB;
  }
};
struct TKeptIndexes {
  std::mutex Lock;
  std::map<TKey, TKept, TKeyOrder> Entries;
};
constexpr std::size_t kKeptLimit = 16;

TKeptIndexes& Kept() {
  static auto* kept = new TKeptIndexes;
  return *kept;
}

}  // namespace

std::shared_ptr<const CViewRegionIndex> CViewRegionIndex::Of(CMachineDrawingContainer& view,
                                                               const TRegionTypes& types) {
  if (!SpatialIndexingEnabled()) return nullptr;
  // A type named twice: the lists are a few types long, asked thousands of times in a run.
  for (std::size_t i = 0; i < types.size(); ++i)
    if (std::find(types.begin() + static_cast<std::ptrdiff_t>(i) + 1, types.end(), types[i]) != types.end())
      return nullptr;
  // The lists and the maps of the types are checked against the view first: a stale map is
  // built again here, and the stamp read after it tells.
  const CMachineDrawingContainer::TQueryBatch batch(view);
  for (std::uint8_t type : types) {
    view.GetRegionCount(type);
    view.FindFirstRegion(type);
  }
  view.GetRegionItemList();
  const std::uint64_t stamp = RegionMapsStamp(view);
  {
    TKeptIndexes& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.Lock);
    auto it = kept.Entries.find(TKeyView{&view, &types});
    if (it != kept.Entries.end() && it->second.Stamp == stamp) return it->second.Index;
  }
  const auto key = std::make_pair(static_cast<const CMachineDrawingContainer*>(&view), types);

  auto made = std::make_shared<CViewRegionIndex>();
  for (std::uint8_t type : types) {
    const int count = view.GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = view.GetRegion(type, i);
      made->position_.emplace(region, static_cast<int>(made->regions_.size()));
      made->regions_.push_back(region);
    }
  }
  for (std::uint8_t type : types) {
    const int count = view.GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = view.GetRegion(type, i);
      CDrawingPrim* outer = view.GetOuterRegionOfMachine(type, region);
      made->parent_[region] = outer;
      if (outer != nullptr) made->children_[outer].push_back(region);
    }
  }
  made->index_ = IndexItems(made->regions_);
  for (const CRegionMapItem* e : *view.GetRegionItemList()) {
    if (e->Closed) made->closedAny_.insert(e->Region);
    if (e->Outer != nullptr) made->belowAny_[e->Outer].push_back(e->Region);
  }

  // Made under a stamp that moved meanwhile: answers this question, not kept.
  if (RegionMapsStamp(view) != stamp) return made;
  TKeptIndexes& kept = Kept();
  std::lock_guard<std::mutex> guard(kept.Lock);
  if (kept.Entries.size() >= kKeptLimit && kept.Entries.count(key) == 0) kept.Entries.clear();
  kept.Entries[key] = TKept{stamp, made};
  return made;
}

int CViewRegionIndex::PositionOf(CDrawingPrim* region) const {
  auto it = position_.find(region);
  return it != position_.end() ? it->second : -1;
}

CDrawingPrim* CViewRegionIndex::ParentOf(CDrawingPrim* region) const {
  auto it = parent_.find(region);
  return it != parent_.end() ? it->second : nullptr;
}

const TRegionList& CViewRegionIndex::ChildrenOf(CDrawingPrim* region) const {
  static const TRegionList none;
  auto it = children_.find(region);
  return it != children_.end() ? it->second : none;
}

bool CViewRegionIndex::IsNestedIn(CDrawingPrim* region, CDrawingPrim* reference) const {
  // A region's chain of parents is its only way down from the reference; every region on it
  // below the reference must be own and visible for the search to pass through.
  CDrawingPrim* r = region;
  for (std::size_t guard = 0; r != nullptr && guard <= regions_.size(); ++guard) {
    if (r->CopySourceIdent != -1 || r->Hidden) return false;
    CDrawingPrim* up = ParentOf(r);
    if (up == reference) return up != nullptr;
    r = up;
  }
  return false;
}

TRegionList CViewRegionIndex::Near(CDrawingPrim* region, double reach) const {
  std::vector<int> ids;
  index_.QuerySorted(ItemBox(region).Grown(reach), ids);
  TRegionList near;
  near.reserve(ids.size());
  for (int id : ids) near.push_back(regions_[static_cast<std::size_t>(id)]);
  return near;
}

void CViewRegionIndex::VisitNearest(CDrawingPrim* region,
                                    const std::function<bool(int position, double distance)>& visit) const {
  index_.VisitByDistance(ItemBox(region), visit);
}

TRegionList CViewRegionIndex::InsideAny(CDrawingPrim* region) const {
  TRegionList inside;
  if (region == nullptr || region->Hidden || closedAny_.count(region) == 0) return inside;
  // The map's nesting is a tree (a region's outer is always a larger one): no region is met twice.
  std::vector<CDrawingPrim*> pending{region};
  while (!pending.empty()) {
    CDrawingPrim* r = pending.back();
    pending.pop_back();
    const auto it = belowAny_.find(r);
    if (it == belowAny_.end()) continue;
    for (CDrawingPrim* below : it->second) {
      if (Holds(below)) inside.push_back(below);
      pending.push_back(below);
    }
  }
  std::sort(inside.begin(), inside.end(),
            [&](CDrawingPrim* a, CDrawingPrim* b) { return PositionOf(a) < PositionOf(b); });
  return inside;
}
