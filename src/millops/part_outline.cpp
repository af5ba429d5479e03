#include "millops/part_outline.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "drawing/machine_drawing_container.h"
#include "drawing/region_map_stamp.h"

namespace {

bool IsListed(const std::vector<std::uint8_t>& types, std::uint8_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A marked user boundary of a listed type among the view's own items: an auxiliary item counts
// only as a linked copy, hidden items and items without a height never.
CDrawingPrim* FindUserBoundary(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types) {
  const int count = view.GetTopLevelItemCount(true);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* item = view.GetTopLevelItem(i);
    if (item == nullptr) continue;
    if (item->Auxiliary && item->CopySourceIdent == -1) continue;
    if (item->Hidden) continue;
    if (std::fabs(item->GetLineHeight() - UndefinedHeight) <= 1e-9) continue;
    if (IsListed(types, item->GetLineMachineTool()) && item->IsBoundary()) return item;
  }
  return nullptr;
}

// The first (largest) region of the type that is not hidden.
CDrawingPrim* FirstVisibleRegion(CMachineDrawingContainer& view, std::uint8_t type) {
  CDrawingPrim* first = view.FindFirstRegion(type);
  if (first == nullptr || !first->Hidden) return first;
  CDrawingPrim* best = nullptr;
  double largest = -1.0;
  const int count = view.GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view.GetRegion(type, i);
    if (region->Hidden) continue;
    const double area = std::fabs(region->GetArea());
    if (area > largest) {
      largest = area;
      best = region;
    }
  }
  return best;
}

}  // namespace

CDrawingPrim* FirstVisibleClosedRegion(CMachineDrawingContainer* view) {
  if (view == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(view->GetMapLock());
  for (CRegionMapItem* entry : *view->GetRegionItemList())
    if (entry->Closed && !entry->Region->Hidden) return entry->Region;
  return nullptr;
}

namespace {

// The outlines found while a view's geometry is steady, by the view's map stamp: every wall
// toolpath of a planning run asks for the outline, and finding it walks the view.
struct TKeptOutline {
  const CMachineDrawingContainer* View = nullptr;
  std::uint64_t Stamp = 0;
  std::vector<std::uint8_t> Types;
  CDrawingPrim* Outline = nullptr;
};
struct TKeptOutlines {
  std::mutex Lock;
  std::vector<TKeptOutline> Kept;
  std::size_t Next = 0;
};
TKeptOutlines& KeptOutlines() {
  static auto* kept = new TKeptOutlines;
  return *kept;
}
constexpr std::size_t kKeptOutlines = 16;

CDrawingPrim* FindPartOuterRegionOnce(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& lineTypes);

}  // namespace

CDrawingPrim* FindPartOuterRegion(CMachineDrawingContainer* view, std::vector<std::uint8_t> lineTypes) {
  if (view == nullptr) return nullptr;
  if (!view->IsGeometrySteady()) return FindPartOuterRegionOnce(view, lineTypes);
  std::lock_guard<std::recursive_mutex> lock(view->GetMapLock());
  TKeptOutlines& kept = KeptOutlines();
  const std::uint64_t stamp = RegionMapsStamp(*view);
  {
    std::lock_guard<std::mutex> guard(kept.Lock);
    for (const TKeptOutline& k : kept.Kept)
      if (k.View == view && k.Stamp == stamp && k.Types == lineTypes) return k.Outline;
  }
  CDrawingPrim* outline = FindPartOuterRegionOnce(view, lineTypes);
  // Found under a stamp that moved meanwhile (the maps were made or dropped): answers this
  // question only.
  if (RegionMapsStamp(*view) == stamp) {
    std::lock_guard<std::mutex> guard(kept.Lock);
    TKeptOutline entry{view, stamp, lineTypes, outline};
    if (kept.Kept.size() < kKeptOutlines) {
      kept.Kept.push_back(std::move(entry));
    } else {
      kept.Kept[kept.Next] = std::move(entry);
      kept.Next = (kept.Next + 1) % kKeptOutlines;
    }
  }
  return outline;
}

namespace {

CDrawingPrim* FindPartOuterRegionOnce(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& lineTypes) {
  if (CDrawingPrim* boundary = FindUserBoundary(*view, lineTypes)) return boundary;

  std::vector<CDrawingPrim*> firsts;
  for (std::uint8_t type : lineTypes) {
    CDrawingPrim* region = FirstVisibleRegion(*view, type);
    if (region != nullptr && std::find(firsts.begin(), firsts.end(), region) == firsts.end()) firsts.push_back(region);
  }
  // A region that lies inside another of the list is no outline.
  bool removed = true;
  while (removed && firsts.size() > 1) {
    removed = false;
    for (std::size_t l = 0; l < firsts.size() && !removed; ++l)
      for (std::size_t m = 0; m < firsts.size() && !removed; ++m) {
        if (l == m || !view->IsInsideRegion(firsts[m], firsts[l])) continue;
        firsts.erase(firsts.begin() + static_cast<std::ptrdiff_t>(m));
        removed = true;
      }
  }
  if (!firsts.empty()) return firsts.front();
  return FirstVisibleClosedRegion(view);
}

}  // namespace

std::uint8_t GetOppositeView(std::uint8_t view) {
  switch (view) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return 0;
  }
}
