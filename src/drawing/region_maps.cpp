// The machine lists and region maps of a machine view.
#include <algorithm>
#include <functional>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/polygon_routines.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "drawing/region_map_stamp.h"
#include "foundation/word_hash.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "geometry/polygon_inset.h"
#include "geometry/polygon_relations.h"
#include "geometry/spatial_index.h"

namespace {

constexpr int kAllMachinesSlot = kMachineToolTypeCount;  // slot of the all-machines map
// Insets of a copy that touches the outline it is tested against.
constexpr double kInsetStraightOnly = 0.08;
constexpr double kInsetWithCurves = 0.02;
// How far an outline may stick out of another's box and still be tried for nesting (the
// inset copy is what is tested, and it lies inside its own box by at least the inset).
constexpr float kNestingBoxMargin = 0.5f;

int SlotOf(std::uint8_t map) { return map == mttAllMachines ? kAllMachinesSlot : map; }

void Fail(const char* text) { AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__)); }

// The stamps of the views' lists and maps, kept beside the views (views of different designs
// change under different map locks, hence a lock of their own). Never freed: a view destroyed
// during the program's exit may still drop its stamp.
struct TStampTable {
  std::mutex Lock;
  std::unordered_map<const CMachineDrawingContainer*, std::uint64_t> Stamps;
  std::uint64_t Next = 1;
};
TStampTable& Stamps() {
  static auto* table = new TStampTable;
  return *table;
}
void NewStamp(const CMachineDrawingContainer* view) {
  TStampTable& t = Stamps();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Stamps[view] = t.Next++;
}
void DropStamp(const CMachineDrawingContainer* view) {
  TStampTable& t = Stamps();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Stamps.erase(view);
}

// The check runs before every outermost query: a mix of whole words stays cheap.
using Fingerprint = TWordHash;

// Adds the line's geometry; answers whether every value it added moves the shape stamp when
// written (the exact classes of straights, arcs and circles).
bool AddGeometry(Fingerprint& f, CDrawingPrim* prim) {
  f.Add(prim);
  // Exact class tests first: they cost a pointer comparison, a cast through the hierarchy
  // costs name comparisons, and this runs over every line before every outermost query.
  const std::type_info& type = typeid(*prim);
  CGraphic* g = nullptr;
  CStraight* straight = nullptr;
  CArc* arc = nullptr;
  CCircular* circular = nullptr;
  CSpline* spline = nullptr;
  bool followed = true;
  if (type == typeid(CStraight)) straight = static_cast<CStraight*>(prim);
  else if (type == typeid(CCircle)) circular = static_cast<CCircle*>(prim);
  else if (type == typeid(CArc)) arc = static_cast<CArc*>(prim);
  else if (type == typeid(CSpline)) spline = static_cast<CSpline*>(prim), followed = false;
  else if ((g = dynamic_cast<CGraphic*>(prim)) != nullptr) {
    straight = dynamic_cast<CStraight*>(g);
    arc = dynamic_cast<CArc*>(g);
    circular = dynamic_cast<CCircular*>(g);
    spline = dynamic_cast<CSpline*>(g);
    followed = false;
  }
  if (straight) g = straight;
  else if (arc) g = arc;
  else if (circular) g = circular;
  else if (spline) g = spline;
  if (g == nullptr) return followed;
  f.Add(g->PositionX);
  f.Add(g->PositionY);
  f.Add(g->Angle);
  f.Add(g->ScaleX);
  f.Add(g->ScaleY);
  f.Add(static_cast<std::int64_t>(g->Reversed));
  if (straight) {
    f.Add(straight->DeltaX);
    f.Add(straight->DeltaY);
  } else if (arc) {
    f.Add(arc->Radius);
    f.Add(arc->StartAngle);
    f.Add(arc->DeltaAngle);
  } else if (circular) {
    f.Add(circular->Radius);
  } else if (spline) {
    f.Add(spline->PX, MAXSPLINEPOINTS);
    f.Add(spline->PY, MAXSPLINEPOINTS);
  } else {
    // Texts and other items: their key points and box stand for their geometry.
    const int n = g->GetKeyPointCount();
    for (int i = 0; i < n; ++i) {
      double x = 0.0, y = 0.0;
      if (g->GetKeyPoint(i, x, y)) {
        f.Add(x);
        f.Add(y);
      }
    }
    double b[4] = {};
    g->GetBounds(b[0], b[1], b[2], b[3]);
    f.Add(b, 4);
  }
  return followed;
}

// Whether every map found unchanged by its agreement is compared with its lines all the same,
// and a difference fails: the check of the agreements, for a run of the tests by hand
// (TESSALINE_CHECK_MAP_AGREEMENT set in the environment).
std::atomic<bool>& AgreementChecked() {
  static std::atomic<bool> checked{std::getenv("TESSALINE_CHECK_MAP_AGREEMENT") != nullptr};
  return checked;
}

bool IsCurved(CDrawingPrim* member) { return ItemCast<CStraight>(member) == nullptr; }

bool HasCurvedMember(CDrawingPrim* region) {
  for (int i = region->GetItemsCount() - 1; i >= 0; --i)
    if (IsCurved(region->GetItem(i))) return true;
  return false;
}

void ScaleAboutBoxCentre(CPolygon& polygon, float factor) {
  if (polygon.PointCount <= 0) return;
  T2DCoordDef min{}, max{};
  polygon.GetBounds(min, max);
  const float cx = (min.x + max.x) / 2.0f, cy = (min.y + max.y) / 2.0f;
  for (int i = 0; i < polygon.PointCount; ++i) {
    polygon.Points[i].x = cx + (polygon.Points[i].x - cx) * factor;
    polygon.Points[i].y = cy + (polygon.Points[i].y - cy) * factor;
  }
  polygon.UpdateProperties();
  polygon.RefreshBounds();
}

// Whether the inner box can lie inside the outer one.
bool BoxMayHold(const CRegionMapItem& outer, const CRegionMapItem& inner) {
  return inner.MinX + kNestingBoxMargin >= outer.MinX && inner.MinY + kNestingBoxMargin >= outer.MinY &&
         inner.MaxX - kNestingBoxMargin <= outer.MaxX && inner.MaxY - kNestingBoxMargin <= outer.MaxY;
}

// The relation of outer's outline to a copy of inner's, retried once with the copy moved
// inward when the two touch.
std::int8_t RelationWithRetry(const CPolygon& outer, const CPolygon& inner, double inset) {
  CPolygon copy(inner);
  std::int8_t relation = outer.GetRelation(copy, nullptr, false, false);
  if (relation == prCrossing) {
    if (!InsetPolygon(copy, inset) || copy.PointCount == 0) return prCrossing;
    relation = outer.GetRelation(copy, nullptr, false, false);
  }
  return relation;
}

// The polygon's point count when its point array agrees with it, else -1 (left to the checks of
// the polygon's own routines).
std::int32_t SoundCount(const CPolygon& polygon) {
  return polygon.PointCount >= 0 && static_cast<std::size_t>(polygon.PointCount) == polygon.Points.size()
             ? polygon.PointCount
             : -1;
}

// The edges of a large outline in a grid of their boxes, for the nesting of the many small
// regions in its box (a pocket's islands): an inner outline whose box no edge comes near lies
// wholly inside or wholly outside, and the outline's test of the inner's probe point tells which,
// as GetRelation tells it once its scan of the edges has found none near.
class TOutlineEdges {
public:
  explicit TOutlineEdges(const CPolygon& outline) {
    const std::int32_t n = SoundCount(outline);
    if (n < 1) return;
    boxes_.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      const T2DCoordDef& a = outline.Points[static_cast<std::size_t>(i)];
      const T2DCoordDef& b = outline.Points[static_cast<std::size_t>((i + 1) % n)];
      boxes_.push_back(Grown(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
      if (!boxes_.back().IsFinite()) return;
    }
    grid_ = std::make_unique<CBoxGrid>(boxes_);
  }

  bool Usable() const { return grid_ != nullptr; }

  // Whether an edge's box may come within the edge scan's tolerance of the box (never false
  // when one does).
  bool AnyNear(float minX, float minY, float maxX, float maxY) const {
    grid_->QuerySorted(Grown(minX, minY, maxX, maxY), found_);
    return !found_.empty();
  }

private:
  // The scan tests boxes with a tolerance of 1e-4 in single precision: both sides are grown by
  // twice that and their rounding.
  static TIndexBox Grown(double minX, double minY, double maxX, double maxY) {
    const double largest = std::max({std::fabs(minX), std::fabs(minY), std::fabs(maxX), std::fabs(maxY)});
    const double grow = 2e-4 + 1e-6 * largest;
    return TIndexBox{minX - grow, minY - grow, maxX + grow, maxY + grow};
  }

  std::vector<TIndexBox> boxes_;  // stays put while the grid lives
  std::unique_ptr<CBoxGrid> grid_;
  mutable std::vector<int> found_;
};

// The outline's edge grid, made once it is asked about enough regions to pay for it.
struct TNestingOutline {
  int Asked = 0;
  std::unique_ptr<TOutlineEdges> Edges;
};
constexpr std::int32_t kEdgeGridFromPoints = 256;
constexpr int kEdgeGridFromQuestions = 4;

// What RelationWithRetry(outer, inner) == prOtherInside tells, when it is told without the scan
// of outer's edges: inner's probe point inside outer while no edge of outer comes near inner's
// box (the scan finds no crossing then, and the probe decides). Unknown (nullopt) otherwise.
std::optional<bool> InsideWithoutCrossing(const CPolygon& outer, const TOutlineEdges& edges, const CPolygon& inner) {
  const std::int32_t n = SoundCount(outer), m = SoundCount(inner);
  if (n < 1 || m < 1 || !outer.HasPrepared()) return std::nullopt;
  T2DCoordDef outerMin{}, outerMax{}, innerMin{}, innerMax{};
  outer.GetBounds(outerMin, outerMax);
  inner.GetBounds(innerMin, innerMax);
  // Boxes apart answer "outside" before the probe is asked.
  constexpr float kE = 0.0001f;
  if (!(outerMin.x < innerMax.x + kE && outerMax.x > innerMin.x - kE && outerMin.y < innerMax.y + kE &&
        outerMax.y > innerMin.y - kE))
    return false;
  if (edges.AnyNear(innerMin.x, innerMin.y, innerMax.x, innerMax.y)) return std::nullopt;
  const T2DCoordDef& probe = inner.Points[static_cast<std::size_t>(m > 1 ? 1 : 0)];
  bool touch = false;
  if (outer.GetPrepared().ContainsPoint(probe.x, probe.y, touch, false)) return true;
  // Outside: the scan goes on to ask whether outer lies inside inner instead.
  return std::nullopt;
}

bool Encloses(const CRegionMapItem& w, const CRegionMapItem& o, bool outerSearch, TNestingOutline* outline = nullptr) {
  if (!BoxMayHold(w, o)) return false;
  // The outline is asked about every smaller region in its box: its prepared form answers the
  // inside tests of all of them.
  if (w.Polygon != nullptr && w.Polygon->PointCount >= kPreparedFromPoints) w.Polygon->GetPrepared();
  if (!o.Closed) {
    return o.MemberPolygons != nullptr && w.Polygon->GetRelationToList(*o.MemberPolygons) == prOtherInside;
  }
  if (outline != nullptr && w.Polygon->PointCount >= kEdgeGridFromPoints &&
      ++outline->Asked >= kEdgeGridFromQuestions) {
    if (outline->Edges == nullptr) outline->Edges = std::make_unique<TOutlineEdges>(*w.Polygon);
    if (outline->Edges->Usable())
      if (const std::optional<bool> inside = InsideWithoutCrossing(*w.Polygon, *outline->Edges, *o.Polygon))
        return *inside;
  }
  // The search for an outer insets by 0.08 for straight-only outlines and 0.02 for curved
  // ones; the search for an inner pairs them the other way round.
  const bool small = outerSearch ? o.HasCurvedMembers : !o.HasCurvedMembers;
  return RelationWithRetry(*w.Polygon, *o.Polygon, small ? kInsetWithCurves : kInsetStraightOnly) == prOtherInside;
}

bool IsNestingCandidate(const CRegionMapItem& e) { return e.Closed && e.Region->GetRegionRole() != 3; }

// The entries whose boxes may hold an entry's or lie in it: every other entry whose box meets
// its box grown by the nesting margin (a box that may hold another, or lie in it, meets it so
// grown). A grid over the boxes answers each entry from its neighbourhood, so nesting a plate
// with thousands of holes does not compare every hole with every other.
class TNestingNeighbours {
public:
  explicit TNestingNeighbours(const std::vector<std::unique_ptr<CRegionMapItem>>& entries) {
    all_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const CRegionMapItem& e = *entries[i];
      all_.push_back(TIndexBox{e.MinX, e.MinY, e.MaxX, e.MaxY});
      if (Usable(all_.back())) {
        placedBoxes_.push_back(all_.back());
        placed_.push_back(static_cast<int>(i));
      } else {
        unplaced_.push_back(static_cast<int>(i));
      }
    }
    grid_ = std::make_unique<CBoxGrid>(placedBoxes_);
  }

  // The entries near entry i (itself included), ascending; every entry for one without a
  // usable box, and always those without one.
  void Near(std::size_t i, std::vector<int>& ids) {
    ids.clear();
    if (!Usable(all_[i])) {
      for (std::size_t k = 0; k < all_.size(); ++k) ids.push_back(static_cast<int>(k));
      return;
    }
    // A little more than the margin: the boxes and the margin are compared in floats.
    grid_->QuerySorted(all_[i].Grown(kNestingBoxMargin + 0.001), found_);
    for (int k : found_) ids.push_back(placed_[static_cast<std::size_t>(k)]);
    ids.insert(ids.end(), unplaced_.begin(), unplaced_.end());
    std::sort(ids.begin(), ids.end());
  }

private:
  static bool Usable(const TIndexBox& b) {
    for (double v : {b.MinX, b.MinY, b.MaxX, b.MaxY})
      if (!(std::fabs(v) < 1e30)) return false;
    return b.MinX <= b.MaxX && b.MinY <= b.MaxY;
  }

  std::vector<TIndexBox> all_, placedBoxes_;  // placedBoxes_ stays put while the grid lives
  std::vector<int> placed_, unplaced_, found_;
  std::unique_ptr<CBoxGrid> grid_;
};

// The entry of a closed item as a build makes it, from the item's outline asked just before
// under the outline lock.
std::unique_ptr<CRegionMapItem> ClosedEntry(CDrawingPrim* item, const CPolygon& polygon) {
  auto entry = std::make_unique<CRegionMapItem>(item);
  entry->Closed = true;
  entry->Boundary = item->GetRegionRole() == 3;
  entry->PolygonSerial = item->PolygonSerial;
  entry->Polygon = std::make_unique<CPolygon>(polygon);
  if (entry->Polygon->Area < 0.0) entry->Polygon->UpdateProperties();
  T2DCoordDef min{}, max{};
  entry->Polygon->GetBounds(min, max);
  entry->Area = static_cast<float>(entry->Polygon->Area);
  entry->MinX = min.x;
  entry->MinY = min.y;
  entry->MaxX = max.x;
  entry->MaxY = max.y;
  return entry;
}

// Whether the entry made of the item before is the one a build would make of it now: the same
// outline (by its serial, and its points as a check), role and kind of members.
bool EntryStillMadeOf(const CRegionMapItem& e, CDrawingPrim* item, const CPolygon& polygon) {
  if (!e.Closed || e.Polygon == nullptr || e.PolygonSerial != item->PolygonSerial) return false;
  if (e.Boundary != (item->GetRegionRole() == 3) || e.HasCurvedMembers != HasCurvedMember(item)) return false;
  const CPolygon& kept = *e.Polygon;
  if (kept.PointCount != polygon.PointCount || SoundCount(kept) < 0 || SoundCount(polygon) < 0) return false;
  // Bit for bit, which is asked once per through question of every region of the view: points
  // that differ only in the sign of a zero are taken for new ones, and the map is then built.
  if (kept.PointCount > 0 && std::memcmp(kept.Points.data(), polygon.Points.data(),
                                         static_cast<std::size_t>(kept.PointCount) * sizeof(T2DCoordDef)) != 0)
    return false;
  return polygon.Area < 0.0 || polygon.Area == kept.Area;
}

bool NestsWithOthers(const CRegionMapItem& e) { return e.Closed && !e.Boundary; }

// Whether the entries around e are its parent and the entries around the parent.
bool IsParentAndItsAncestors(const CRegionMapItem& e, CRegionMapItem& parent) {
  if (e.Ancestors.size() != parent.Ancestors.size() + 1) return false;
  std::vector<CRegionMapItem*> expected(parent.Ancestors);
  expected.insert(std::upper_bound(expected.begin(), expected.end(), &parent, std::less<>()), &parent);
  return expected == e.Ancestors;
}

// Whether w holds o as both searches of a build ask it; nullopt where they differ.
std::optional<bool> HoldsEitherWay(const CRegionMapItem& w, const CRegionMapItem& o) {
  const bool outward = Encloses(w, o, true), inward = Encloses(w, o, false);
  if (outward != inward) return std::nullopt;
  return outward;
}

// The nesting of a map's entries as a tree, found from their outlines: every entry held by the
// same entries whichever search asks, each of them larger in area (so before it in any order
// of the build), the smallest of them (its parent) held by all the others. The build then gives
// every entry its parent as its outer region, whatever order it put equal areas in: the parent
// holds the children before any other entry it holds, and the other entries around a child
// hold the parent. And it gives every entry the last of its children in its order as its inner
// region: the first is found by the entry's own search, each later one finds the entry. False
// where the map is no such tree, or its outer regions are not the parents.
bool FindTreeNesting(std::vector<std::unique_ptr<CRegionMapItem>>& entries) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(entries.size());
  for (const auto& e : entries) {
    if (!e->Closed) return false;
    boxes.push_back(TIndexBox{e->MinX, e->MinY, e->MaxX, e->MaxY});
  }
  const CBoxGrid grid(boxes);
  std::vector<int> near;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CRegionMapItem& o = *entries[i];
    o.ParentEntry = nullptr;
    o.Ancestors.clear();
    if (o.Boundary) {
      if (o.Outer != nullptr) return false;
      continue;
    }
    grid.QuerySorted(boxes[i].Grown(kNestingBoxMargin + 0.001), near);
    for (int k : near) {
      CRegionMapItem& w = *entries[static_cast<std::size_t>(k)];
      if (&w == &o || !NestsWithOthers(w) || !BoxMayHold(w, o)) continue;
      const std::optional<bool> holds = HoldsEitherWay(w, o);
      if (!holds) return false;
      if (!*holds) continue;
      if (!(w.Area > o.Area)) return false;
      o.Ancestors.push_back(&w);
    }
    for (CRegionMapItem* a : o.Ancestors)
      if (o.ParentEntry == nullptr || a->Area < o.ParentEntry->Area) o.ParentEntry = a;
    if ((o.ParentEntry != nullptr ? o.ParentEntry->Region : nullptr) != o.Outer) return false;
    std::sort(o.Ancestors.begin(), o.Ancestors.end(), std::less<>());
  }
  for (const auto& e : entries)
    if (e->ParentEntry != nullptr && !IsParentAndItsAncestors(*e, *e->ParentEntry)) return false;
  return true;
}

}  // namespace

bool CMachineDrawingContainer::MapChecksOn() { return AgreementChecked(); }

std::uint64_t RegionMapsStamp(const CMachineDrawingContainer& view) {
  TStampTable& t = Stamps();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto [it, fresh] = t.Stamps.try_emplace(&view, 0);
  if (fresh) it->second = t.Next++;
  return it->second;
}

// ---------------------------------------------------------------- CRegionMapItem

CRegionMapItem::CRegionMapItem(CDrawingPrim* region) : Region(region), HasCurvedMembers(HasCurvedMember(region)) {}

CRegionMapItem::CRegionMapItem(CDrawingPrim* region, TBare) : Region(region) {}

CRegionMapItem::~CRegionMapItem() = default;

std::unique_ptr<CRegionMapItem> CRegionMapItem::Clone() const {
  std::unique_ptr<CRegionMapItem> copy(new CRegionMapItem(Region, TBare{}));
  copy->MinX = MinX;
  copy->MinY = MinY;
  copy->MaxX = MaxX;
  copy->MaxY = MaxY;
  copy->Outer = Outer;
  copy->Inner = Inner;
  if (Polygon) copy->Polygon = std::make_unique<CPolygon>(*Polygon);
  if (MemberPolygons) {
    copy->MemberPolygons = std::make_unique<TListT<CPolygon>>(true, true);
    for (const CPolygon* p : *MemberPolygons) copy->MemberPolygons->Add(new CPolygon(*p));
  }
  copy->Area = Area;
  copy->MachineType = MachineType;
  copy->HasCurvedMembers = HasCurvedMembers;
  copy->Closed = Closed;
  copy->Boundary = Boundary;
  copy->PolygonSerial = PolygonSerial;
  return copy;
}

// ---------------------------------------------------------------- query scope

CMachineDrawingContainer::TQueryScope::TQueryScope(CMachineDrawingContainer& view)
    : view_(view), lock_(view.GetMapLock()) {
  if (view_.QueryDepth++ == 0 && view_.SteadyDepth == 0) ++view_.CheckRound;
}

CMachineDrawingContainer::TQueryScope::~TQueryScope() { --view_.QueryDepth; }

// ---------------------------------------------------------------- steady geometry and scratch

CMachineDrawingContainer::TSteadyGeometry::TSteadyGeometry(CMachineDrawingContainer& view) : view_(view) {
  std::lock_guard<std::recursive_mutex> lock(view_.GetMapLock());
  // A new round: the first query compares the maps with the lines once more.
  if (view_.SteadyDepth++ == 0) ++view_.CheckRound;
}

CMachineDrawingContainer::TSteadyGeometry::~TSteadyGeometry() {
  std::lock_guard<std::recursive_mutex> lock(view_.GetMapLock());
  if (--view_.SteadyDepth == 0) ++view_.CheckRound;
}

CMachineDrawingContainer::TScratchLines::TScratchLines(CMachineDrawingContainer& view)
    : view_(view), lock_(view.GetMapLock()) {
  ++view_.ScratchDepth;
}

CMachineDrawingContainer::TScratchLines::~TScratchLines() {
  if (--view_.ScratchDepth > 0) return;
  const bool left = !view_.ScratchItems.empty();
  view_.ScratchItems.clear();
  // What stays is the view's own from now on: the lists and maps must take it in.
  if (left) view_.DrawingChanged();
}

void CMachineDrawingContainer::AdmitScratchItem(CDrawingPrim* item) {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  if (item == nullptr || ScratchItems.erase(item) == 0) return;
  for (int i = 0; i < item->GetItemsCount(); ++i) ScratchItems.erase(item->GetItem(i));
  DrawingChanged();
}

void CMachineDrawingContainer::NoticeMachineTypeChange(CMachineDrawingPrim* item) {
  // Every new line takes the current machine type in its constructor, while it is not yet a
  // drawing item (the cast finds none) and before the view is told that it is made. That
  // notice follows, and is kept apart as scratch while a scratch build lasts: this one adds
  // nothing to it. Passed on, it would reach the view as a change of no item, which drops
  // the lists and maps even in the middle of a scratch build.
  if (RememberedCast<CDrawingPrim>(item) == nullptr) return;
  LineMachineToolChanged(item);
}

void CMachineDrawingContainer::NoticeItemChange(CDrawingPrim* item, TItemChange change) {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  if (ScratchDepth > 0 && item != nullptr) {
    // The selection group is no region, and a line in it counts as top-level as before: what
    // a build puts in and takes out changes no list or map.
    if (item == ftmpGroup.get() && change == TItemChange::Changed) return;
    if (change == TItemChange::Made) {
      ScratchItems.insert(item);
      return;
    }
    const auto it = ScratchItems.find(item);
    if (it != ScratchItems.end()) {
      if (change == TItemChange::Destroyed) ScratchItems.erase(it);
      return;
    }
  }
  DrawingChanged();
}

// ---------------------------------------------------------------- life and change

std::recursive_mutex& CMachineDrawingContainer::GetMapLock() {
  return FParent != nullptr ? FParent->GetViewsMapLock() : OwnMapLock;
}

CMachineDrawingContainer::~CMachineDrawingContainer() {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  RegionItemList.FreeAll();
  for (auto& map : MachineRegionItemList)
    if (map) map->FreeAll();
  for (auto& list : MachineItemLists) list.SetCount(0);
  TopLevelItems.clear();
  RegionItemListValid = MachineListsValid = false;
  std::fill(std::begin(MachineMapValid), std::end(MachineMapValid), false);
  DropStamp(this);
}

void CMachineDrawingContainer::DrawingChanged() {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  // Every new, changed or deleted line of the view comes here, a trajectory's thousands one
  // after the other: when nothing was built since the last call there is nothing to clear.
  if (DerivedCleared) return;
  auto nothingBuilt = [&] {
    if (RegionItemListValid || RegionItemList.GetCount() != 0 || MachineListsValid || !TopLevelItems.empty())
      return false;
    for (const auto& index : MapIndex)
      if (!index.empty()) return false;
    for (int t = 0; t < kMachineToolTypeCount; ++t) {
      if (MachineMapValid[t] || MachineItemLists[t].GetCount() != 0) return false;
      if (MachineRegionItemList[t] && MachineRegionItemList[t]->GetCount() != 0) return false;
    }
    return true;
  };
  if (nothingBuilt()) {
    DerivedCleared = true;
    return;
  }
  NewStamp(this);
  ClearRegionItemList();
  ClearAllMachineRegionMaps();
  for (auto& list : MachineItemLists) list.SetCount(0);
  TopLevelItems.clear();
  MachineListsValid = false;
  DerivedCleared = true;
}

void CMachineDrawingContainer::ClearRegionItemList() {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  // Clearing an empty table still sweeps its buckets; every new line of a view comes here.
  if (!MapIndex[kAllMachinesSlot].empty()) MapIndex[kAllMachinesSlot].clear();
  if (RegionItemListValid || RegionItemList.GetCount() != 0) NewStamp(this);
  RegionItemList.FreeAll();
  RegionItemListValid = false;
}

void CMachineDrawingContainer::ClearMachineRegionMap(std::uint8_t mtt) {
  if (!IsValidMachineType(mtt)) return;
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  if (!MapIndex[mtt].empty()) MapIndex[mtt].clear();
  if (MachineMapValid[mtt]) NewStamp(this);
  if (MachineMapValid[mtt]) KeepAsPrevious(mtt);
  if (MachineRegionItemList[mtt]) MachineRegionItemList[mtt]->FreeAll();
  MachineMapValid[mtt] = false;
}

void CMachineDrawingContainer::KeepAsPrevious(std::uint8_t mtt) {
  if (!MachineRegionItemList[mtt] || MachineRegionItemList[mtt]->GetCount() == 0) return;
  // The map as it stood is what the next one of the machine is made from.
  CRegionMapItemList& list = *MachineRegionItemList[mtt];
  auto previous = std::make_unique<TPreviousMap>();
  previous->Entries.reserve(static_cast<std::size_t>(list.GetCount()));
  for (CRegionMapItem* e : list) previous->Entries.emplace_back(e);
  list.SetCount(0);
  previous->TreeNesting = MapTreeNesting[mtt];
  PreviousMaps[mtt] = std::move(previous);
}

void CMachineDrawingContainer::ClearAllMachineRegionMaps() {
  for (int t = 0; t < kMachineToolTypeCount; ++t) ClearMachineRegionMap(static_cast<std::uint8_t>(t));
}

// ---------------------------------------------------------------- top-level items and lists

bool CMachineDrawingContainer::IsTopLevel(CDrawingPrim* item) {
  if (item == nullptr || item == ftmpGroup.get()) return false;
  CDrawingPrim* parent = item->GetGroup();
  return parent == nullptr || parent->GetIdent() == kSelectionGroupIdent;
}

bool CMachineDrawingContainer::IsLinkedOutlineCopy(CDrawingPrim* item) {
  return item != nullptr && item->CopySourceIdent == -1 && item->Linked && item->Auxiliary;
}

void CMachineDrawingContainer::CollectTopLevelItems() {
  DerivedCleared = false;
  TopLevelItems.clear();
  for (CGroup* g : *GroupObjList)
    if (IsTopLevel(g) && !IsScratch(g)) TopLevelItems.push_back(g);
  for (CGraphic* p : *GraphObjList)
    if (IsTopLevel(p) && !IsScratch(p)) TopLevelItems.push_back(p);
}

void CMachineDrawingContainer::UpdateMachineLists() {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  DerivedCleared = false;
  for (auto& list : MachineItemLists) list.SetCount(0);
  CollectTopLevelItems();
  for (CDrawingPrim* item : TopLevelItems) {
    const std::uint8_t mtt = item->GetLineMachineTool();
    // A type outside the machine lists (one that a damaged record could carry) indexes
    // nothing: the item stays in the all-machines map only.
    if (IsValidMachineType(mtt)) MachineItemLists[mtt].Add(item);
  }
  MachineListsValid = true;
  NewStamp(this);
}

int CMachineDrawingContainer::GetRegionCount(std::uint8_t mtt) {
  TQueryScope scope(*this);
  if (!IsValidMachineType(mtt)) return 0;
  if (!MachineListsValid) UpdateMachineLists();
  return MachineItemLists[mtt].GetCount();
}

int CMachineDrawingContainer::CountRegionsOfMachine(std::uint8_t mtt, bool includeAux) {
  TQueryScope scope(*this);
  if (!IsValidMachineType(mtt)) return 0;
  if (!MachineListsValid) UpdateMachineLists();
  int n = 0;
  for (CDrawingPrim* item : MachineItemLists[mtt])
    if (includeAux || !item->Auxiliary) ++n;
  return n;
}

CDrawingPrim* CMachineDrawingContainer::GetRegion(std::uint8_t mtt, int index) {
  TQueryScope scope(*this);
  if (mtt == mttUndefined) Fail("MTT != mtUndefined");
  if (!IsValidMachineType(mtt)) throw Exception("TVoidList - index overflow");
  if (!MachineListsValid) UpdateMachineLists();
  if (index < 0 || index >= MachineItemLists[mtt].GetCount()) throw Exception("TVoidList - index overflow");
  return MachineItemLists[mtt][index];
}

int CMachineDrawingContainer::GetTopLevelItemCount(bool includeAux) {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  if (includeAux) return static_cast<int>(TopLevelItems.size());
  return static_cast<int>(std::count_if(TopLevelItems.begin(), TopLevelItems.end(),
                                        [](CDrawingPrim* p) { return !p->Auxiliary; }));
}

CDrawingPrim* CMachineDrawingContainer::GetTopLevelItem(int index) {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  if (index < 0 || index >= static_cast<int>(TopLevelItems.size())) return nullptr;
  return TopLevelItems[static_cast<std::size_t>(index)];
}

bool CMachineDrawingContainer::IsEmpty() { return GetTopLevelItemCount(true) == 0; }

TListT<CDrawingPrim>* CMachineDrawingContainer::GetTopLevelItemsOfMachine(std::uint8_t mtt) {
  TQueryScope scope(*this);
  auto* list = new TListT<CDrawingPrim>(false, true);
  if (!MachineListsValid) UpdateMachineLists();
  for (CDrawingPrim* item : TopLevelItems)
    if (item->GetLineMachineTool() == mtt) list->Add(item);
  return list;
}

CDrawingPrim* CMachineDrawingContainer::FindTopLevelItemByCopySource(std::int32_t ident) {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  for (CDrawingPrim* item : TopLevelItems)
    if (item->CopySourceIdent == ident) return item;
  return nullptr;
}

bool CMachineDrawingContainer::HasLinesOfMachine(std::uint8_t mtt) {
  TQueryScope scope(*this);
  if (!IsValidMachineType(mtt)) return false;
  if (!MachineListsValid) UpdateMachineLists();
  for (CDrawingPrim* item : MachineItemLists[mtt])
    if (!item->Auxiliary) return true;
  return false;
}

int CMachineDrawingContainer::CountLinesOfMachine(std::uint8_t mtt, bool includeAux) {
  int n = 0;
  for (CGraphic* p : *GraphObjList)
    if (p->GetLineMachineTool() == mtt && (includeAux || !p->Auxiliary)) ++n;
  return n;
}

CGraphic* CMachineDrawingContainer::GetLineOfMachine(std::uint8_t mtt, int n) {
  for (CGraphic* p : *GraphObjList)
    if (p->GetLineMachineTool() == mtt && n-- == 0) return p;
  return nullptr;
}

TListT<CGraphic>* CMachineDrawingContainer::GetLinesOfMachine(std::uint8_t mtt) {
  auto* list = new TListT<CGraphic>(false, false);
  for (CGraphic* p : *GraphObjList)
    if (p->GetLineMachineTool() == mtt) list->Add(p);
  return list;
}

namespace {
bool IsMachineLine(CGraphic* p) {
  const std::uint8_t t = p->GetLineMachineTool();
  return t != mttComment && t != mttExport;
}
}  // namespace

int CMachineDrawingContainer::CountMachineLines() {
  return static_cast<int>(std::count_if(GraphObjList->begin(), GraphObjList->end(), IsMachineLine));
}

TListT<CGraphic>* CMachineDrawingContainer::GetMachineLines() {
  auto* list = new TListT<CGraphic>(false, false);
  for (CGraphic* p : *GraphObjList)
    if (IsMachineLine(p)) list->Add(p);
  return list;
}

CGraphic* CMachineDrawingContainer::GetMachineLine(int n) {
  for (CGraphic* p : *GraphObjList)
    if (IsMachineLine(p) && n-- == 0) return p;
  return nullptr;
}

CGraphic* CMachineDrawingContainer::FindLineByIdent(std::int32_t ident) {
  for (CGraphic* p : *GraphObjList)
    if (p->GetIdent() == ident) return p;
  return nullptr;
}

CDrawingPrim* CMachineDrawingContainer::FindRegionByIdent(std::int32_t ident) {
  if (ident < kFirstGroupIdent) return FindLineByIdent(ident);
  for (CGroup* g : *GroupObjList)
    if (g->GetIdent() == ident) return g;
  return nullptr;
}

bool CMachineDrawingContainer::HasBendLines() {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  return MachineItemLists[6].GetCount() > 0;
}

bool CMachineDrawingContainer::HasSeveralBendLines() {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  return MachineItemLists[6].GetCount() > 1;
}

bool CMachineDrawingContainer::HasFlaggedCommentItem() {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  for (int i = 0; i < MachineItemLists[mttComment].GetCount(); ++i) {
    auto* item = static_cast<CDrawingPrim*>(MachineItemLists[mttComment][i]);
    CMachineParams* params = item->GetMachineParams();
    if (params != nullptr && params->IsFlaggedComment()) return true;
  }
  return false;
}

bool CMachineDrawingContainer::HasThroughItem() {
  TQueryScope scope(*this);
  if (!MachineListsValid) UpdateMachineLists();
  for (CDrawingPrim* item : TopLevelItems)
    if (item->CanCutThrough()) return true;
  return false;
}

CStraight* CMachineDrawingContainer::AddStraightForMachine(std::uint8_t mtt, bool add, double x0, double y0,
                                                           double x1, double y1) {
  CStraight* s = CDrawingContainer::AddStraight(add, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  if (s != nullptr && mtt != mttKeepDefault && mtt != mttUndefined) s->SetLineMachineTool(mtt);
  return s;
}

CCircle* CMachineDrawingContainer::AddCircleForMachine(std::uint8_t mtt, bool add, double cx, double cy,
                                                       double radius) {
  CCircle* c = CDrawingContainer::AddCircle(add, T2DPoint{cx, cy}, radius);
  if (c != nullptr && mtt != mttKeepDefault && mtt != mttUndefined) c->SetLineMachineTool(mtt);
  return c;
}

CArc* CMachineDrawingContainer::AddArcForMachine(std::uint8_t mtt, bool add, double cx, double cy, double radius,
                                                 double start, double sweep) {
  CArc* a = CDrawingContainer::AddArc(add, T2DPoint{cx, cy}, radius, start, sweep);
  if (a != nullptr && mtt != mttKeepDefault && mtt != mttUndefined) a->SetLineMachineTool(mtt);
  return a;
}

void CMachineDrawingContainer::DeleteRegionGroup(CDrawingPrim* item) {
  if (item == nullptr) return;
  if (auto* group = dynamic_cast<CGroup*>(item)) group->DeleteContents(true);
  DeleteItem(item);
}

// ---------------------------------------------------------------- region maps

std::uint64_t CMachineDrawingContainer::GeometryFingerprint(std::uint8_t map, bool* followed) {
  Fingerprint f;
  bool all = true;
  ForEachItemOfMap(map, [&](CDrawingPrim* item, std::uint8_t mtt) {
    const int n = item->GetItemsCount();
    // Of the role the maps read only whether it is 3 (a side view's boundary nests with nothing).
    const std::int64_t boundary = item->GetRegionRole() == 3 ? 1 : 0;
    f.Add(static_cast<std::int64_t>(mtt) << 40 | boundary << 32 | n);
    for (int i = 0; i < n; ++i) all = AddGeometry(f, item->GetItem(i)) && all;
    return true;
  });
  if (followed != nullptr) *followed = all;
  return f.Value;
}

CMachineDrawingContainer::TMapAgreement CMachineDrawingContainer::CurrentAgreement(bool followed) const {
  // The stamp first: a write after it moves it again, so the map is never taken to agree with
  // values written after they were read.
  TMapAgreement agreement;
  agreement.Stamp = ShapeStamp();
  agreement.Graphics = GraphObjList->Version();
  agreement.Groups = GroupObjList->Version();
  agreement.Followed = followed;
  return agreement;
}

bool CMachineDrawingContainer::StillAgrees(const TMapAgreement& agreement) const {
  return agreement.Followed && agreement.Stamp == ShapeStamp() && agreement.Graphics == GraphObjList->Version() &&
         agreement.Groups == GroupObjList->Version();
}

void CMachineDrawingContainer::IndexMap(std::uint8_t map) {
  TMapAgreement agreement = CurrentAgreement(false);
  bool followed = false;
  const std::uint64_t fingerprint = GeometryFingerprint(map, &followed);
  agreement.Followed = followed;
  IndexMap(map, fingerprint, agreement);
}

void CMachineDrawingContainer::IndexMap(std::uint8_t map, std::uint64_t fingerprint, const TMapAgreement& agreement) {
  const int slot = SlotOf(map);
  CRegionMapItemList* list = slot == kAllMachinesSlot ? &RegionItemList : MachineRegionItemList[slot].get();
  auto& index = MapIndex[slot];
  index.clear();
  if (list == nullptr) return;
  DerivedCleared = false;
  index.reserve(static_cast<std::size_t>(list->GetCount()));
  for (CRegionMapItem* e : *list) index.Add(e->Region, e);
  index.Sort();
  NewStamp(this);
  MapFingerprint[slot] = fingerprint;
  MapAgreement[slot] = agreement;
  MapCheckedRound[slot] = CheckRound;
}

bool CMachineDrawingContainer::CopyMapOfSameRegions(std::uint8_t map) {
  const int slot = SlotOf(map);
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  // The one machine type of the items the maps take in, as the builds and the fingerprint
  // pick them.
  std::uint8_t only = mttUndefined;
  bool found = false;
  const auto sameType = [&](CDrawingPrim* item) {
    if (!IsTopLevel(item) || IsScratch(item)) return true;
    const std::uint8_t mtt = item->GetLineMachineTool();
    if (!found) {
      only = mtt;
      found = true;
    }
    return mtt == only;
  };
  for (CGroup* g : *GroupObjList)
    if (!sameType(g)) return false;
  for (CGraphic* p : *GraphObjList)
    if (!sameType(p)) return false;
  if (!found || !IsValidMachineType(only) || (slot != kAllMachinesSlot && only != map)) return false;
  // The other map, current: made or compared with the geometry in this round.
  const int other = slot == kAllMachinesSlot ? only : kAllMachinesSlot;
  const bool otherValid = other == kAllMachinesSlot ? RegionItemListValid : MachineMapValid[other];
  CRegionMapItemList* from = other == kAllMachinesSlot ? &RegionItemList : MachineRegionItemList[other].get();
  if (!otherValid || from == nullptr || MapCheckedRound[other] != CheckRound) return false;
  // An open region's member outlines are made afresh by every build (a circle's from a random
  // start, drawn from the numbers the later outlines take theirs from): only a map that needs
  // none of them is copied.
  for (const CRegionMapItem* e : *from)
    if (!e->Closed) return false;

  DerivedCleared = false;
  CRegionMapItemList* to = nullptr;
  if (slot == kAllMachinesSlot) {
    if (RegionItemListValid || RegionItemList.GetCount() != 0) ClearRegionItemList();
    to = &RegionItemList;
  } else {
    if (!MachineRegionItemList[slot]) MachineRegionItemList[slot] = std::make_unique<CRegionMapItemList>(true, true);
    MapIndex[slot].clear();
    MachineRegionItemList[slot]->FreeAll();
    to = MachineRegionItemList[slot].get();
  }
  for (const CRegionMapItem* e : *from) to->Add(e->Clone().release());
  if (slot == kAllMachinesSlot) {
    RegionItemListValid = true;
  } else {
    MachineMapValid[slot] = true;
    MapTreeNesting[slot] = -1;
  }
  // The same items in the same order: the fingerprint and what it agrees with are the other map's.
  IndexMap(map, MapFingerprint[other], MapAgreement[other]);
  return true;
}

void CMachineDrawingContainer::BuildRegionMap(bool acceptOpen, CRegionMapItemList* returnList, std::uint8_t mtt) {
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  DerivedCleared = false;
  if (returnList != nullptr && returnList->GetCount() != 0) Fail("!(ReturnRegionList && ReturnRegionList->Count)");
  const std::uint8_t m = returnList != nullptr ? mtt : mttAllMachines;
  if (returnList == nullptr && RegionItemListValid) ClearRegionItemList();

  std::vector<std::unique_ptr<CRegionMapItem>> work;
  ForEachItemOfMap(m, [&](CDrawingPrim* item, std::uint8_t) {
    // The entry copies the item's outline while no other thread can mark it changed.
    std::lock_guard<std::recursive_mutex> outlineGuard(ItemOutlineLock());
    CPolygon* polygon = item->GetPolygon();
    const bool closed = !item->FictPolygon;
    if (!closed && !acceptOpen) return true;
    if (closed) {
      work.push_back(ClosedEntry(item, *polygon));
      return true;
    }
    auto entry = std::make_unique<CRegionMapItem>(item);
    entry->Closed = false;
    entry->Boundary = item->GetRegionRole() == 3;
    T2DCoordDef min{}, max{};
    if (dynamic_cast<CGroup*>(item) != nullptr) entry->Polygon = std::make_unique<CPolygon>(*polygon);
    entry->MemberPolygons.reset(BuildItemPolygons(item, -1.0));
    if (!entry->MemberPolygons) entry->MemberPolygons = std::make_unique<TListT<CPolygon>>(true, true);
    for (CPolygon* p : *entry->MemberPolygons) ScaleAboutBoxCentre(*p, 0.99f);
    GetPolygonListBounds(*entry->MemberPolygons, min, max);
    entry->Area = 0.0f;
    entry->MinX = min.x;
    entry->MinY = min.y;
    entry->MaxX = max.x;
    entry->MaxY = max.y;
    work.push_back(std::move(entry));
    return true;
  });

  if (work.size() > 1)
    std::sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a->Area > b->Area; });

  const std::size_t n = work.size();
  TNestingNeighbours neighbours(work);
  std::vector<TNestingOutline> outlines(n);
  std::vector<int> near;
  for (std::size_t p = 0; p < n; ++p) {
    CRegionMapItem& o = *work[p];
    if (o.Region->GetRegionRole() == 3) continue;
    if (o.Outer == nullptr || (o.Inner == nullptr && o.Closed)) neighbours.Near(p, near);
    if (o.Outer == nullptr) {
      // The smallest larger region that holds it: the nearest before it in area order.
      for (auto it = std::lower_bound(near.begin(), near.end(), static_cast<int>(p)); it != near.begin();) {
        CRegionMapItem& w = *work[static_cast<std::size_t>(*--it)];
        if (!IsNestingCandidate(w) || !Encloses(w, o, true, &outlines[static_cast<std::size_t>(*it)])) continue;
        o.Outer = w.Region;
        w.Inner = o.Region;
        break;
      }
    }
    if (o.Inner == nullptr && o.Closed) {
      for (auto it = std::upper_bound(near.begin(), near.end(), static_cast<int>(p)); it != near.end(); ++it) {
        CRegionMapItem& v = *work[static_cast<std::size_t>(*it)];
        if (!IsNestingCandidate(v) || !Encloses(o, v, false, &outlines[p])) continue;
        v.Outer = o.Region;
        o.Inner = v.Region;
        break;
      }
    }
  }

  CRegionMapItemList* target = returnList != nullptr ? returnList : &RegionItemList;
  for (auto& e : work) {
    e->MemberPolygons.reset();
    CRegionMapItem* raw = e.release();
    if (!target->AllowDuplicates && target->IndexOf(raw) >= 0) {
      delete raw;
      continue;
    }
    target->Add(raw);
  }
  if (returnList == nullptr) {
    RegionItemListValid = true;
    IndexMap(mttAllMachines);
  }
}

void CMachineDrawingContainer::FillRegionList(bool acceptOpen, CRegionMapItemList* list, std::uint8_t mtt) {
  if (list == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  if (list->OwnsItems) list->FreeAll();
  else list->SetCount(0);
  BuildRegionMap(acceptOpen, list, mtt);
}

void CMachineDrawingContainer::UpdateMachineRegionMap(std::uint8_t mtt) {
  if (!IsValidMachineType(mtt)) return;
  std::lock_guard<std::recursive_mutex> lock(GetMapLock());
  DerivedCleared = false;
  if (!MachineRegionItemList[mtt]) MachineRegionItemList[mtt] = std::make_unique<CRegionMapItemList>(true, true);
  MapIndex[mtt].clear();
  // A map found to differ from the lines (moved without a notice) is as good a ground as any.
  KeepAsPrevious(mtt);
  if (UpdateMapFromPrevious(mtt)) {
    ++MapsFromPrevious;
    MachineMapValid[mtt] = true;
    IndexMap(mtt);
    if (AgreementChecked()) {
      // Held to the map the build makes: the outlines are all made now, and none is open.
      CRegionMapItemList whole(true, true);
      BuildRegionMap(true, &whole, mtt);
      const CRegionMapItemList& made = *MachineRegionItemList[mtt];
      bool same = whole.GetCount() == made.GetCount();
      for (std::int32_t i = 0; same && i < made.GetCount(); ++i) {
        const CRegionMapItem &a = *whole[i], &b = *made[i];
        same = a.Region == b.Region && a.Outer == b.Outer && a.Inner == b.Inner && a.Area == b.Area &&
               a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
      }
      if (!same) Fail("a map made from the previous one differs from the one the build makes");
    }
    return;
  }
  PreviousMaps[mtt].reset();
  BuildRegionMap(true, MachineRegionItemList[mtt].get(), mtt);
  MapTreeNesting[mtt] = -1;
  MachineMapValid[mtt] = true;
  IndexMap(mtt);
}

namespace {
// The most regions that may come, and go, between a map and the one made from it.
constexpr std::size_t kMostChangedRegions = 8;
}  // namespace

bool CMachineDrawingContainer::UpdateMapFromPrevious(std::uint8_t mtt) {
  std::unique_ptr<TPreviousMap>& kept = PreviousMaps[mtt];
  if (!kept) return false;
  // The items as the build takes them, their outlines asked in its order (a circle's first
  // outline draws its start). An open one stops here: the build asks the same outlines again,
  // all made, and goes on from it as it would have.
  std::vector<std::pair<CDrawingPrim*, CPolygon*>> items;
  std::lock_guard<std::recursive_mutex> outlineGuard(ItemOutlineLock());
  const bool allClosed = ForEachItemOfMap(mtt, [&](CDrawingPrim* item, std::uint8_t) {
    CPolygon* polygon = item->GetPolygon();
    if (item->FictPolygon) return false;
    items.emplace_back(item, polygon);
    return true;
  });
  if (!allClosed) return false;

  TPreviousMap& previous = *kept;
  if (previous.TreeNesting < 0) previous.TreeNesting = FindTreeNesting(previous.Entries) ? 1 : 0;
  if (previous.TreeNesting == 0) return false;
  // The previous entries by their regions and by themselves, in address order, and which of
  // them the new map takes over: asked once per through question, in sorted arrays rather than
  // hash tables of a node per entry.
  const std::size_t count = previous.Entries.size();
  TPointerIndex<const CDrawingPrim, std::size_t> byRegion;
  TPointerIndex<const CRegionMapItem, std::size_t> byEntry;
  byRegion.reserve(count);
  byEntry.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    byRegion.Add(previous.Entries[k]->Region, k);
    byEntry.Add(previous.Entries[k].get(), k);
  }
  byRegion.Sort();
  byEntry.Sort();
  if (byRegion.HasRepeatedKey()) return false;
  std::vector<char> takenAt(count, 0);
  std::size_t takenCount = 0;
  const auto taken = [&](const CRegionMapItem* e) {
    const std::size_t* at = byEntry.Find(e);
    return at != nullptr && takenAt[*at] != 0;
  };

  // Each item's entry: the previous one where the build would make the same, else a new one.
  std::vector<CRegionMapItem*> order;
  std::vector<std::unique_ptr<CRegionMapItem>> fresh;
  for (const auto& [item, polygon] : items) {
    if (const std::size_t* at = byRegion.Find(item)) {
      CRegionMapItem* e = previous.Entries[*at].get();
      if (EntryStillMadeOf(*e, item, *polygon)) {
        // An item is walked once: its entry is taken once.
        takenAt[*at] = 1;
        ++takenCount;
        order.push_back(e);
        continue;
      }
    }
    if (fresh.size() == kMostChangedRegions) return false;
    fresh.push_back(ClosedEntry(item, *polygon));
    order.push_back(fresh.back().get());
  }
  if (count - takenCount > kMostChangedRegions) return false;
  // A region gone held nothing that stays (the entries around one are its parent's chain).
  for (CRegionMapItem* e : order)
    if (e->ParentEntry != nullptr && !taken(e->ParentEntry)) return false;

  // Each new region lies in the tree and holds nothing: it takes the place of a leaf.
  for (const auto& n : fresh) {
    n->ParentEntry = nullptr;
    n->Ancestors.clear();
    if (n->Boundary) continue;
    for (CRegionMapItem* x : order) {
      if (x == n.get() || !NestsWithOthers(*x)) continue;
      if (BoxMayHold(*n, *x)) {
        const std::optional<bool> holds = HoldsEitherWay(*n, *x);
        if (!holds || *holds) return false;
      }
      if (!BoxMayHold(*x, *n)) continue;
      const std::optional<bool> held = HoldsEitherWay(*x, *n);
      if (!held) return false;
      if (!*held) continue;
      if (!(x->Area > n->Area) || !taken(x)) return false;
      n->Ancestors.push_back(x);
    }
    for (CRegionMapItem* a : n->Ancestors)
      if (n->ParentEntry == nullptr || a->Area < n->ParentEntry->Area) n->ParentEntry = a;
    std::sort(n->Ancestors.begin(), n->Ancestors.end(), std::less<>());
    if (n->ParentEntry != nullptr && !IsParentAndItsAncestors(*n, *n->ParentEntry)) return false;
  }

  // The build's order (its sort of the entries in the items' order), the parents as outer
  // regions and each one's last child as its inner region.
  std::vector<CRegionMapItem*> sorted(order);
  if (sorted.size() > 1)
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->Area > b->Area; });
  for (CRegionMapItem* e : sorted) {
    e->Outer = e->ParentEntry != nullptr ? e->ParentEntry->Region : nullptr;
    e->Inner = nullptr;
  }
  for (CRegionMapItem* e : sorted)
    if (e->ParentEntry != nullptr) e->ParentEntry->Inner = e->Region;

  CRegionMapItemList& list = *MachineRegionItemList[mtt];
  for (std::size_t k = 0; k < count; ++k)
    if (takenAt[k] != 0) static_cast<void>(previous.Entries[k].release());
  for (auto& e : fresh) static_cast<void>(e.release());
  for (CRegionMapItem* e : sorted) list.Add(e);
  kept.reset();
  MapTreeNesting[mtt] = 1;
  DerivedCleared = false;
  return true;
}

CRegionMapItemList* CMachineDrawingContainer::CurrentMap(std::uint8_t map) {
  const int slot = SlotOf(map);
  if (slot != kAllMachinesSlot && !IsValidMachineType(map)) return nullptr;
  bool valid = slot == kAllMachinesSlot ? RegionItemListValid : MachineMapValid[slot];
  // A map is compared with the geometry it was built from once per outermost query: moving
  // lines notifies nothing, and a stale nesting must never be served. While nothing was written
  // that the map was made of (the shape stamp and the item lists stand), it agrees still.
  if (valid && MapCheckedRound[slot] != CheckRound) {
    MapCheckedRound[slot] = CheckRound;
    if (StillAgrees(MapAgreement[slot])) {
      if (AgreementChecked() && GeometryFingerprint(map) != MapFingerprint[slot])
        Fail("the region map changed behind the shape stamp");
    } else {
      TMapAgreement agreement = CurrentAgreement(false);
      bool followed = false;
      if (GeometryFingerprint(map, &followed) != MapFingerprint[slot]) {
        valid = false;
      } else {
        agreement.Followed = followed;
        MapAgreement[slot] = agreement;
      }
    }
  }
  if (!valid && !CopyMapOfSameRegions(map)) {
    if (slot == kAllMachinesSlot) BuildRegionMap(true, nullptr, mttAllMachines);
    else UpdateMachineRegionMap(map);
  }
  return slot == kAllMachinesSlot ? &RegionItemList : MachineRegionItemList[slot].get();
}

CRegionMapItem* CMachineDrawingContainer::FindEntry(std::uint8_t map, CDrawingPrim* region) {
  CRegionMapItem* const* entry = MapIndex[SlotOf(map)].Find(region);
  return entry != nullptr ? *entry : nullptr;
}

CRegionMapItemList* CMachineDrawingContainer::GetRegionItemList() {
  TQueryScope scope(*this);
  return CurrentMap(mttAllMachines);
}

CDrawingPrim* CMachineDrawingContainer::FindFirstRegion(std::uint8_t mtt) {
  TQueryScope scope(*this);
  if (!IsValidMachineType(mtt)) return nullptr;
  CRegionMapItemList* map = CurrentMap(mtt);
  return map->GetCount() > 0 ? (*map)[0]->Region : nullptr;
}

CDrawingPrim* CMachineDrawingContainer::GetFirstClosedRegion() {
  TQueryScope scope(*this);
  for (CRegionMapItem* e : *CurrentMap(mttAllMachines))
    if (e->Closed) return e->Region;
  return nullptr;
}

// ---------------------------------------------------------------- view kind and the items' questions

std::uint8_t CMachineDrawingContainer::GetViewKind() {
  if (ViewKind != kViewKindNotSet) return ViewKind;
  if (FParent == nullptr) return kViewKindNotSet;
  const int i = FParent->IndexOfContainer(this);
  return i < 0 ? kViewKindNotSet : static_cast<std::uint8_t>(i);
}

CMachineDrawingPrim* CMachineDrawingContainer::GetSolidOuterRegionOf(std::uint8_t machineType,
                                                                     CMachineDrawingPrim* item) {
  return GetSolidOuterRegionOf(machineType, RememberedCast<CDrawingPrim>(item));
}

CMachineDrawingPrim* CMachineDrawingContainer::GetOuterRegionOf(CMachineDrawingPrim* item) {
  return GetOuterRegionOf(RememberedCast<CDrawingPrim>(item));
}

CMachineDrawingPrim* CMachineDrawingContainer::GetOuterRegionOfMachine(CMachineDrawingPrim* item) {
  auto* prim = RememberedCast<CDrawingPrim>(item);
  if (prim == nullptr) return nullptr;
  return GetOuterRegionOfMachine(prim->GetLineMachineTool(), prim);
}

CMachineDrawingPrim* CMachineDrawingContainer::FindItemInView(std::uint8_t view, std::int32_t ident) {
  if (FParent == nullptr || view >= FParent->GetCount()) return nullptr;
  CDrawingContainer* container = FParent->GetContainer(view);
  return container != nullptr ? container->FindItemByIdent(ident) : nullptr;
}

CMachineDrawingPrim* CMachineDrawingContainer::FindItemInOppositeView(std::int32_t ident) {
  const std::uint8_t kind = GetViewKind();
  if (kind == kViewKindNotSet) return nullptr;
  return FindItemInView(ViewOpposite(kind), ident);
}

// Both work with copies in the opposite view (opposite_views.cpp).
bool CMachineDrawingContainer::GetThroughHeight(CMachineDrawingPrim* item, double& height) {
  return ComputeThroughHeight(*this, RememberedCast<CDrawingPrim>(item), height);
}
bool CMachineDrawingContainer::IsOppositeThrough(CMachineDrawingPrim* item) {
  return ComputeOppositeThrough(*this, RememberedCast<CDrawingPrim>(item));
}
