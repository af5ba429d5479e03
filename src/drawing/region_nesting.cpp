// Region nesting of a machine view: outer, inner and outermost regions, crossings and touches
// of two regions, families of nested regions and the measures of a machine's drawing.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/region_lines.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/region_map_stamp.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "geometry/polygon_inset.h"
#include "geometry/polygon_relations.h"

namespace {

// The file and line added here are those of this helper, so the text alone tells which check
// failed; give each check its own wording.
void Fail(const char* text) { AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__)); }

// A quick rejection before the costly pairwise work. Boxes that meet within 1e-9 are not apart:
// with ax0 = 10 and bx1 = 10 the test 10 > 10 + 1e-9 is false, so regions sharing an edge still go
// on to the exact tests.
bool BoxesApart(CDrawingPrim* a, CDrawingPrim* b) {
  double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
  a->GetBounds(ax0, ay0, ax1, ay1);
  b->GetBounds(bx0, by0, bx1, by1);
  constexpr double tol = 1e-9;
  return ax0 > bx1 + tol || bx0 > ax1 + tol || ay0 > by1 + tol || by0 > ay1 + tol;
}

// A null item is no group, since dynamic_cast of a null pointer gives null.
bool IsGroup(CDrawingPrim* item) { return dynamic_cast<CGroup*>(item) != nullptr; }

// Both regions of a nesting question must be of the machine asked about.
void CheckRegionsOfMachine(std::uint8_t mtt, CDrawingPrim* possibleInner, CDrawingPrim* possibleOuter) {
  // A null region fails under the same text as a region of another machine; testing for null first
  // keeps the comparison from reading through it.
  if (possibleInner == nullptr || mtt != possibleInner->GetLineMachineTool())
    Fail("MTT == PossibleInnerRegion->LineMachineTool");
  if (possibleOuter == nullptr || mtt != possibleOuter->GetLineMachineTool())
    Fail("MTT == PossibleOuterRegion->LineMachineTool");
}

// Copies of both outlines, the larger first; their areas computed when they are not yet.
void LargerFirst(CDrawingPrim* a, CDrawingPrim* b, std::unique_ptr<CPolygon>& first, std::unique_ptr<CPolygon>& second) {
  // The outlines are shared with the items, so they are read only under the lock. The copies can
  // then be measured, swapped and inset by the caller without touching the items.
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  first = std::make_unique<CPolygon>(*a->GetPolygon());
  second = std::make_unique<CPolygon>(*b->GetPolygon());
  // Written as a negated comparison so that a NaN area is computed again too, along with zero and
  // negative ones.
  if (!(first->Area > 0.0001)) first->UpdateProperties();
  if (!(second->Area > 0.0001)) second->UpdateProperties();
  // Equal areas keep the order of the arguments, so first is then the outline of a.
  if (second->Area > first->Area) std::swap(first, second);
}

// View-wide answers kept while the view is held steady (TSteadyGeometry), where a planning
// run asks them for every region: keyed by the maps' stamp, which moves whenever a list or map
// is made again and which no two views share. Views of different designs answer under
// different map locks, hence a lock of their own.
class TSteadyAnswers {
public:
  struct TKey {
    std::uint64_t Stamp;
    int Question;
    int Machine;
    int Flag;
    bool operator<(const TKey& o) const {
      return std::tie(Stamp, Question, Machine, Flag) < std::tie(o.Stamp, o.Question, o.Machine, o.Flag);
    }
  };
  // The union does not record which member is set: the Question in the key decides.
  // kSingleOutermost uses Region and kMaxLineHeight uses Value, and an answer must be read as it
  // was written.
  union TAnswer {
    CDrawingPrim* Region;
    double Value;
  };
  // An answer that reads more than the lists and maps is kept with marks of what else it read
  // (the outermost region past linked copies outside a steady view: the link marks of the
  // view's regions), and given again only while the marks asked with are the same.
  bool Find(const TKey& key, TAnswer& answer, const std::vector<std::uint8_t>& marks = {}) {
    // On a miss the caller's answer is left as it was. An entry whose marks differ counts as a
    // miss but stays until Keep writes over it.
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = kept_.find(key);
    if (it == kept_.end() || it->second.Marks != marks) return false;
    answer = it->second.Answer;
    return true;
  }
  void Keep(const TKey& key, TAnswer answer, std::vector<std::uint8_t> marks = {}) {
    std::lock_guard<std::mutex> guard(lock_);
    // A few views are planned at a time; stale stamps never match again.
    if (kept_.size() >= 256) kept_.clear();
    // An answer under the same key is replaced together with its marks. As the map is emptied once
    // it holds 256 entries, it never grows past that number.
    kept_[key] = TKept{answer, std::move(marks)};
  }

private:
  struct TKept {
    TAnswer Answer{};
    std::vector<std::uint8_t> Marks;
  };
  std::mutex lock_;
  std::map<TKey, TKept> kept_;
};
// Made on first use and never deleted, so it can still be asked while other static objects are
// being destroyed at exit.
TSteadyAnswers& SteadyAnswers() {
  static auto* answers = new TSteadyAnswers;
  return *answers;
}
// Part of the key: without it the two questions would share an entry when stamp, machine and flag
// agree, and a height would be read as a region pointer.
enum : int { kSingleOutermost = 1, kMaxLineHeight = 2 };

// Whether an outermost region kept outside a steady view is found afresh all the same and a
// difference fails: part of the map agreement check (TESSALINE_CHECK_MAP_AGREEMENT set).
bool KeptOutermostChecked() {
  // The environment is read once, at the first call. The variable only has to exist, whatever its
  // value, and setting it later has no effect.
  static const bool checked = std::getenv("TESSALINE_CHECK_MAP_AGREEMENT") != nullptr;
  return checked;
}

}  // namespace

// ---------------------------------------------------------------- all machines

CDrawingPrim* CMachineDrawingContainer::NextClosedRegionOfAny(CDrawingPrim* startRegion, bool outward) {
  // Follows the links of the all-machines map one entry at a time and returns the first closed
  // region met, passing over open ones. Outward it also passes over hidden regions. For an open A
  // in a hidden closed B in a closed C, outward from A gives C, while inward from C can give B.
  TQueryScope scope(*this);
  if (startRegion == nullptr) Fail("StartRegion != NULL");
  if (!GetOutermostSelectable(startRegion)) return nullptr;
  CRegionMapItemList* map = CurrentMap(mttAllMachines);
  CDrawingPrim* region = startRegion;
  // The bound of one step more than the map has entries ends the walk with null if the links ever
  // form a ring.
  for (int guard = 0; guard <= map->GetCount(); ++guard) {
    CRegionMapItem* entry = FindEntry(mttAllMachines, region);
    if (entry == nullptr) {
      // A line of another view has no entry here: the caller asked the wrong view, which the
      // check must name rather than blame the map.
      if (map->GetCount() != 0) Fail(region->GetParent() != this ? "StartRegion->Parent == this" : "RegionItemList.Count == 0");
      return nullptr;
    }
    CDrawingPrim* next = outward ? entry->Outer : entry->Inner;
    if (next == nullptr) return nullptr;
    CRegionMapItem* nextEntry = FindEntry(mttAllMachines, next);
    // A neighbour without an entry is not judged here: it becomes the current region, and the next
    // round's lookup reports it.
    if (nextEntry != nullptr && nextEntry->Closed && !(outward && next->Hidden)) return next;
    region = next;
  }
  return nullptr;
}

CDrawingPrim* CMachineDrawingContainer::GetOuterRegionOfAny(CDrawingPrim* startRegion) {
  return NextClosedRegionOfAny(startRegion, true);
}

CDrawingPrim* CMachineDrawingContainer::GetInnerRegionOfAny(CDrawingPrim* startRegion) {
  return NextClosedRegionOfAny(startRegion, false);
}

// Climbs the outer links to the entry that has none. It stops early at an outer region without an
// entry of its own, so the result is never null for a non-null entry. The map number and the list
// must belong together, as the list only supplies the bound of the walk.
CRegionMapItem* CMachineDrawingContainer::RootEntry(std::uint8_t map, CRegionMapItemList* list,
                                                    CRegionMapItem* entry) {
  for (int guard = 0; entry->Outer != nullptr && guard <= list->GetCount(); ++guard) {
    CRegionMapItem* up = FindEntry(map, entry->Outer);
    if (up == nullptr) break;
    entry = up;
  }
  return entry;
}

CDrawingPrim* CMachineDrawingContainer::GetRootRegionOfAny(CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  if (startRegion == nullptr || !GetOutermostSelectable(startRegion)) return nullptr;
  CRegionMapItemList* map = CurrentMap(mttAllMachines);
  CRegionMapItem* entry = FindEntry(mttAllMachines, startRegion);
  if (entry == nullptr) return nullptr;
  entry = RootEntry(mttAllMachines, map, entry);
  // The root of the chain may be an open line; the answer is then the first closed region inward
  // from it, or null if there is none.
  return entry->Closed ? entry->Region : GetInnerRegionOfAny(entry->Region);
}

// Climbs from each top-level item to its last closed visible region and answers only if all the
// climbs end at the same one. With B and C inside A all three end at A; a separate D makes the
// answer null. An item with nothing closed around it stands for itself, so a stray line outside
// also gives null.
CDrawingPrim* CMachineDrawingContainer::GetDesignOutermostRegion() {
  TQueryScope scope(*this);
  CDrawingPrim* result = nullptr;
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* top = GetTopLevelItem(i);
    // A linked copy starts no climb of its own, but a climb from another item may still pass
    // through it or end at it.
    if (IsLinkedOutlineCopy(top)) continue;
    for (int guard = 0; guard <= n; ++guard) {
      CDrawingPrim* outer = GetOuterRegionOfAny(top);
      if (outer == nullptr) break;
      top = outer;
    }
    if (result == nullptr) result = top;
    else if (result != top) return nullptr;
  }
  return result;
}

int CMachineDrawingContainer::GetOuterRegions(TListT<CDrawingPrim>* outerRegions, bool includeAux) {
  TQueryScope scope(*this);
  if (outerRegions == nullptr) Fail("OuterRegions != NULL");
  // The list is emptied first, so earlier contents never mix with the answer.
  outerRegions->SetCount(0);
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* item = GetTopLevelItem(i);
    const std::uint8_t mtt = item->GetLineMachineTool();
    if (!item->IsClosedWP() || mtt == mttComment || mtt == mttExport || item->GetRegionRole() == 3) continue;
    if (item->Auxiliary && !includeAux) continue;
    // Hidden regions are passed over on the way out, so a region enclosed only by hidden ones is
    // listed as outer.
    if (GetOuterRegionOfAny(item) == nullptr) outerRegions->Add(item);
  }
  return outerRegions->GetCount();
}

TListT<CDrawingPrim>* CMachineDrawingContainer::GetInnerRegionsOfAny(CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  if (startRegion == nullptr) Fail("StartRegion != NULL");
  ClearRegionItemList();
  GetOutermostSelectable(startRegion);
  // The caller owns the returned list, which is empty rather than null when nothing lies inside.
  auto* list = new TListT<CDrawingPrim>(false, true);
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* item = GetTopLevelItem(i);
    // Compares the nearest closed visible region around each item, so only the first level inside
    // is listed. For C in B in A, asking for A gives B and not C. A hidden or open start region
    // gets an empty list, as no outward step ever returns it.
    if (item != startRegion && GetOuterRegionOfAny(item) == startRegion) list->Add(item);
  }
  return list;
}

bool CMachineDrawingContainer::IsInsideRegion(CDrawingPrim* region, CDrawingPrim* outer) {
  TQueryScope scope(*this);
  // Only items of this view have a place in its map; a line of no view (or of another one)
  // is simply not inside any of its regions.
  if (region == nullptr || outer == nullptr || region->GetParent() != this) return false;
  CDrawingPrim* start = region;
  // A start without an entry gets a second lookup after the current map is asked for, and only
  // then counts as not inside. Walking on without an entry would fail the check in
  // NextClosedRegionOfAny when the map holds other regions.
  if (!GetOutermostSelectable(start) || FindEntry(mttAllMachines, start) == nullptr) {
    CurrentMap(mttAllMachines);
    if (FindEntry(mttAllMachines, start) == nullptr) return false;
  }
  const int limit = GetTopLevelItemCount(true);
  CDrawingPrim* r = start;
  for (int guard = 0; guard <= limit; ++guard) {
    // The step comes before the comparison, so a region does not count as inside itself. A hidden
    // or open outer is never met on this walk and gives false.
    r = GetOuterRegionOfAny(r);
    if (r == nullptr) return false;
    if (r == outer) return true;
  }
  return false;
}

CDrawingPrim* CMachineDrawingContainer::FindEnclosingRegionOfMachines(CDrawingPrim* startRegion,
                                                                      std::vector<std::uint8_t> machineTypes) {
  TQueryScope scope(*this);
  CDrawingPrim* next = startRegion;
  const int limit = GetTopLevelItemCount(true);
  for (int guard = 0; guard <= limit; ++guard) {
    next = GetOuterRegionOfAny(next);
    if (next == nullptr) return nullptr;
    // Coming back to the start means that the outer links form a ring, which is reported instead
    // of being walked until the bound.
    if (next == startRegion) Fail("NextRegion != StartRegion");
    // The nearest match outward wins; with an empty machine list the walk runs to the end and
    // gives null.
    if (std::find(machineTypes.begin(), machineTypes.end(), next->GetLineMachineTool()) != machineTypes.end())
      return next;
  }
  return nullptr;
}

// ---------------------------------------------------------------- per machine

bool CMachineDrawingContainer::PrepareMachineLookup(std::uint8_t& mtt, CDrawingPrim*& startRegion) {
  // Tested before the null check, so an undefined machine gives false even for a null region,
  // where a defined one fails.
  if (mtt == mttUndefined) return false;
  if (startRegion == nullptr) Fail("StartRegion != NULL");
  if (!GetOutermostSelectable(startRegion)) return false;
  // The caller's machine is replaced by the region's own. Asked about machine 1 for a region of
  // machine 2, the lookup continues in the map of machine 2; the value passed in matters only for
  // being undefined or not.
  mtt = startRegion->GetLineMachineTool();
  if (!IsValidMachineType(mtt)) return false;
  if (startRegion == ftmpGroup.get()) Fail("StartRegion != ftmpGroup");
  if (startRegion->GetParent() != this) Fail("StartRegion->Parent == this");
  return true;
}

// Shared by the inner and outer lookups. PrepareMachineLookup changes the local copies of machine
// and region, and everything after it must use those. The text names the check to fail when the
// region is absent from a map that is not empty; with an empty map the result is simply null.
CRegionMapItem* CMachineDrawingContainer::MachineEntry(std::uint8_t mtt, CDrawingPrim* startRegion,
                                                       const char* emptyMapCheck) {
  if (!PrepareMachineLookup(mtt, startRegion)) return nullptr;
  CRegionMapItemList* map = CurrentMap(mtt);
  CRegionMapItem* entry = FindEntry(mtt, startRegion);
  if (entry == nullptr && map->GetCount() != 0) Fail(emptyMapCheck);
  return entry;
}

// Gives the direct neighbour in the machine's map, open or hidden as it may be, unlike
// GetOuterRegionOfAny, which looks for a closed visible one.
CDrawingPrim* CMachineDrawingContainer::GetOuterRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  CRegionMapItem* entry = MachineEntry(mtt, startRegion, "SaveMachineRegionItemListCount == 0");
  return entry != nullptr ? entry->Outer : nullptr;
}

CDrawingPrim* CMachineDrawingContainer::GetInnerRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  CRegionMapItem* entry = MachineEntry(mtt, startRegion, "MachineRegionItemList[MTT].Count == 0");
  return entry != nullptr ? entry->Inner : nullptr;
}

CDrawingPrim* CMachineDrawingContainer::GetOuterRegionOf(CDrawingPrim* startRegion) {
  if (startRegion == nullptr) Fail("StartRegion != 0");
  return GetOuterRegionOfMachine(startRegion->GetLineMachineTool(), startRegion);
}

CDrawingPrim* CMachineDrawingContainer::GetInnerRegionOf(CDrawingPrim* startRegion) {
  if (startRegion == nullptr) Fail("StartRegion != 0");
  return GetInnerRegionOfMachine(startRegion->GetLineMachineTool(), startRegion);
}

// The machine argument is not used: each step takes the machine of the region it stands on.
CDrawingPrim* CMachineDrawingContainer::GetSolidOuterRegionOf(std::uint8_t, CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  if (startRegion == nullptr) return nullptr;
  CDrawingPrim* r = startRegion;
  const int limit = GetTopLevelItemCount(true);
  for (int guard = 0; guard <= limit; ++guard) {
    r = GetOuterRegionOf(r);
    if (r == nullptr) return nullptr;
    // A copy without height, within 1e-10, is passed over; a region that is no copy, or a copy
    // that has a height, ends the walk.
    if (r->CopySourceIdent == -1 || std::fabs(r->GetLineHeight()) > 1e-10) return r;
  }
  return nullptr;
}

CDrawingPrim* CMachineDrawingContainer::GetRootRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  // Here the machine is used as passed, not replaced by the region's. A region without an entry in
  // that map gives null and fails no check.
  if (!IsValidMachineType(mtt) || startRegion == nullptr || !GetOutermostSelectable(startRegion)) return nullptr;
  CRegionMapItemList* map = CurrentMap(mtt);
  CRegionMapItem* entry = FindEntry(mtt, startRegion);
  if (entry == nullptr) return nullptr;
  return RootEntry(mtt, map, entry)->Region;
}

CDrawingPrim* CMachineDrawingContainer::SingleOutermostRegion(std::uint8_t mtt, bool skipLinkedCopies) {
  TQueryScope scope(*this);
  if (!IsValidMachineType(mtt)) return nullptr;
  const int n = GetRegionCount(mtt);
  // Every region's chain is walked: the answer is kept for the view's lists and maps. Without
  // linked copies to pass over it reads nothing but those two, both current here (the lists
  // made, the map compared with its lines in this round) and both moving the stamp when made
  // again, so it is kept even while the view is not held steady: a through question asks it
  // of every hole and pocket. Passing over linked copies reads the items' link marks as well,
  // which only a steady view keeps as they are: elsewhere the answer is kept with the marks
  // and given again only while they stand.
  std::optional<TSteadyAnswers::TKey> key;
  bool recheck = false;
  CDrawingPrim* keptRegion = nullptr;
  const bool withMarks = SteadyDepth == 0 && skipLinkedCopies;
  std::vector<std::uint8_t> marks;
  if (SteadyDepth > 0 || n > 0) {
    // The map must be made current before the stamp is read: making it afterwards would move the
    // stamp, and the key would never match again.
    CurrentMap(mtt);
    key = TSteadyAnswers::TKey{RegionMapsStamp(*this), kSingleOutermost, mtt, skipLinkedCopies ? 1 : 0};
    if (withMarks) {
      marks.reserve(static_cast<std::size_t>(n));
      // One mark for each region in list order, so a single changed link makes the marks differ
      // and the kept answer a miss.
      for (int i = 0; i < n; ++i) marks.push_back(IsLinkedOutlineCopy(GetRegion(mtt, i)) ? 1 : 0);
    }
    TSteadyAnswers::TAnswer kept{};
    if (SteadyAnswers().Find(*key, kept, marks)) {
      keptRegion = kept.Region;
      // A steady view, or one without the agreement check, takes the kept answer at once.
      // Otherwise the walk below runs as well and its result is compared with the kept one.
      if (SteadyDepth > 0 || !KeptOutermostChecked()) return keptRegion;
      recheck = true;
    }
  }
  // Both ways out of the walk go through here, so null, meaning no single outermost region, is
  // kept like any other answer. It may run only once in a call, because it moves the marks away.
  const auto answer = [&](CDrawingPrim* region) {
    if (recheck && region != keptRegion) Fail("a kept outermost region differs from the one the maps give");
    // Made under a stamp that moved meanwhile: answers this question only.
    if (key && RegionMapsStamp(*this) == key->Stamp) {
      TSteadyAnswers::TAnswer kept{};
      kept.Region = region;
      SteadyAnswers().Keep(*key, kept, std::move(marks));
    }
    return region;
  };
  CDrawingPrim* result = nullptr;
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* top = GetRegion(mtt, i);
    if (skipLinkedCopies && IsLinkedOutlineCopy(top)) continue;
    for (int guard = 0; guard <= n; ++guard) {
      CDrawingPrim* outer = GetOuterRegionOfMachine(mtt, top);
      // With linked copies skipped, a climb ends below the copy and does not go past it. For B in
      // a linked copy L in A, B ends at B and A at A, so the answer is null; without skipping, all
      // three end at A.
      if (outer == nullptr || (skipLinkedCopies && IsLinkedOutlineCopy(outer))) break;
      top = outer;
    }
    if (result == nullptr) result = top;
    else if (result != top) return answer(nullptr);
  }
  return answer(result);
}

CDrawingPrim* CMachineDrawingContainer::GetOutermostRegion(std::uint8_t mtt) {
  return SingleOutermostRegion(mtt, false);
}

CDrawingPrim* CMachineDrawingContainer::GetOutermostVisibleRegion(std::uint8_t mtt) {
  return SingleOutermostRegion(mtt, true);
}

TListT<CDrawingPrim>* CMachineDrawingContainer::GetInnerRegions(std::uint8_t mtt, CDrawingPrim* startRegion) {
  TQueryScope scope(*this);
  if (startRegion == nullptr) Fail("StartRegion != NULL");
  // An invalid machine gives null and not an empty list, so callers must test the pointer.
  // Otherwise they own the list returned.
  if (!IsValidMachineType(mtt)) return nullptr;
  GetOutermostSelectable(startRegion);
  auto* list = new TListT<CDrawingPrim>(false, true);
  const int n = GetRegionCount(mtt);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* region = GetRegion(mtt, i);
    if (GetOuterRegionOfMachine(mtt, region) == startRegion) list->Add(region);
  }
  return list;
}

// True for direct nesting only. With C in B in A on one machine, asking about C and A gives false
// here but true from IsInsideRegionOfMachine, which climbs through all levels.
bool CMachineDrawingContainer::IsInnerRegionOf(std::uint8_t mtt, CDrawingPrim* possibleInner,
                                               CDrawingPrim* possibleOuter) {
  TQueryScope scope(*this);
  CheckRegionsOfMachine(mtt, possibleInner, possibleOuter);
  std::unique_ptr<TListT<CDrawingPrim>> inner(GetInnerRegions(mtt, possibleOuter));
  return inner != nullptr && inner->IndexOf(possibleInner) >= 0;
}

bool CMachineDrawingContainer::IsInsideRegionOfMachine(std::uint8_t mtt, CDrawingPrim* possibleInner,
                                                       CDrawingPrim* possibleOuter) {
  TQueryScope scope(*this);
  CheckRegionsOfMachine(mtt, possibleInner, possibleOuter);
  // The climb steps outward before comparing, so a region is not inside itself.
  CDrawingPrim* r = possibleInner;
  const int limit = GetRegionCount(mtt);
  for (int guard = 0; guard <= limit; ++guard) {
    r = GetOuterRegionOfMachine(mtt, r);
    if (r == nullptr) return false;
    if (r == possibleOuter) return true;
  }
  return false;
}

// The first boundary in the order of the machine's regions wins; null means that none is marked.
CDrawingPrim* CMachineDrawingContainer::FindMarkedRegion(std::uint8_t mtt) {
  TQueryScope scope(*this);
  const int n = GetRegionCount(mtt);
  for (int i = 0; i < n; ++i)
    if (GetRegion(mtt, i)->IsBoundary()) return GetRegion(mtt, i);
  return nullptr;
}

void CMachineDrawingContainer::UpdateRegionRole(CDrawingPrim* region) {
  TQueryScope scope(*this);
  // Role 3 is never overwritten, and a region with nothing around it keeps the role it has.
  if (region == nullptr || region->GetRegionRole() == 3 || GetOuterRegionOf(region) == nullptr) return;
  // Being cut through outranks being raised: a region that is both gets role 2.
  if (region->IsCutThrough())
    region->SetRegionRole(2);
  else
    region->SetRegionRole(region->IsRaised() ? 1 : 0);
}

CDrawingPrim* CMachineDrawingContainer::FindLinkedOuterRegion(std::uint8_t mtt, CDrawingPrim* region) {
  TQueryScope scope(*this);
  CDrawingPrim* r = region;
  const int limit = GetTopLevelItemCount(true);
  for (int guard = 0; r != nullptr && guard <= limit; ++guard) {
    // Steps through GetSolidOuterRegionOf, so a copy without height is never returned, even when
    // it is the nearest one.
    r = GetSolidOuterRegionOf(mtt, r);
    if (IsLinkedOutlineCopy(r)) return r;
  }
  return nullptr;
}

// Starts at the machine's first region and repeats FindLinkedOuterRegion until it finds no more,
// keeping the last hit. Without a hit the first region itself is returned, linked or not, so null
// means only that the machine has no regions.
CDrawingPrim* CMachineDrawingContainer::GetOutermostLinkedRegion(std::uint8_t mtt) {
  TQueryScope scope(*this);
  if (GetRegionCount(mtt) == 0) return nullptr;
  CDrawingPrim* first = GetRegion(mtt, 0);
  CDrawingPrim* last = nullptr;
  CDrawingPrim* r = first;
  const int limit = GetTopLevelItemCount(true);
  for (int guard = 0; guard <= limit; ++guard) {
    r = FindLinkedOuterRegion(mtt, r);
    if (r == nullptr) break;
    last = r;
  }
  return last != nullptr ? last : first;
}

// ---------------------------------------------------------------- two regions

bool CMachineDrawingContainer::FindRegionsIntersection(CDrawingPrim* a, CDrawingPrim* b, double& y, double& x) {
  TQueryScope scope(*this);
  // Note the order, y before x. Both stay at DBL_MAX when the regions are rejected early, but the
  // return value alone tells whether a crossing was found.
  y = x = DBL_MAX;
  if (a == nullptr || b == nullptr || BoxesApart(a, b)) return false;
  if (a->GetItemsCount() == 0 || b->GetItemsCount() == 0) return false;
  // Only the first item of each region is looked at to decide whether it is made of lines.
  if (dynamic_cast<CLine*>(a->GetItem(0)) == nullptr || dynamic_cast<CLine*>(b->GetItem(0)) == nullptr) return false;
  const int na = a->GetItemsCount(), nb = b->GetItemsCount();
  // Closed outlines are first compared as polygons, which rules out nested or separate regions
  // before any pair of lines is intersected. All other pairs go straight to the search for the
  // first crossing below.
  if ((IsGroup(a) || IsGroup(b)) && a->IsClosedWP() && b->IsClosedWP()) {
    std::unique_ptr<CPolygon> first, second;
    LargerFirst(a, b, first, second);
    std::vector<TPolygonCrossing> crossings;
    if (first->GetRelation(*second, &crossings, false, false) != prCrossing) return false;
    // A provisional point from the polygons. A crossing of the actual lines replaces it; if none
    // is found the result is false although x and y hold this point.
    if (!crossings.empty()) {
      x = crossings.front().x;
      y = crossings.front().y;
    }
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nb; ++j) {
        TIntersectionList records;
        bool overlap = false;
        IntersectPrimitives(a->GetItem(i), b->GetItem(j), records, true, overlap, false, false);
        for (const TIntersectPoint2DStruct& r : records) {
          if (r.AtEnd1 || r.AtEnd2) continue;  // meeting at an end point is no crossing
          x = r.X;
          y = r.Y;
          return true;
        }
      }
    }
    return false;
  }
  // The first crossing in item order is returned, not the one nearest to anything. This call takes
  // x before y, unlike the method itself.
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (FindFirstCrossing(a->GetItem(i), b->GetItem(j), x, y)) return true;
  return false;
}

bool CMachineDrawingContainer::RegionsTouch(CDrawingPrim* a, CDrawingPrim* b) {
  // Tests each line of one region against each line of the other until a pair overlaps or touches:
  // two rectangles of four lines need up to 16 pairs.
  if (a == nullptr || b == nullptr) return false;
  const int na = a->GetItemsCount(), nb = b->GetItemsCount();
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (PrimitivesOverlapTest(a->GetItem(i), b->GetItem(j)) || PrimitivesTouch(a->GetItem(i), b->GetItem(j)))
        return true;
  return false;
}

// Symmetric in its arguments: true if either region lies inside the other. At least one must be a
// group and both must be closed, otherwise the answer is false.
bool CMachineDrawingContainer::RegionsNested(CDrawingPrim* a, CDrawingPrim* b) {
  if (a == nullptr || b == nullptr || BoxesApart(a, b)) return false;
  if (!(IsGroup(a) || IsGroup(b)) || !a->IsClosedWP() || !b->IsClosedWP()) return false;
  std::unique_ptr<CPolygon> first, second;
  LargerFirst(a, b, first, second);
  std::int8_t relation = first->GetRelation(*second, nullptr, false, false);
  // Regions sharing an edge can be reported as crossing. The smaller outline, a private copy, is
  // inset by 0.02 and compared again: one that sticks out by 0.01 then lies 0.01 inside and counts
  // as nested. If the inset fails, the crossing stands and the answer is false.
  if (relation == prCrossing && InsetPolygon(*second, 0.02)) relation = first->GetRelation(*second, nullptr, false, false);
  return relation == prOtherInside || relation == prThisInside;
}

namespace {

// Atomic because the builder can be set by one thread while another reads it.
std::atomic<TUpdatedRegionBuilder> UpdatedRegionBuilder{nullptr};

int CountLines(CDrawingPrim* region) {
  int n = 0;
  for (int i = 0; i < region->GetItemsCount(); ++i)
    if (dynamic_cast<CLine*>(region->GetItem(i)) != nullptr) ++n;
  return n;
}

}  // namespace

void SetUpdatedRegionBuilder(TUpdatedRegionBuilder builder) { UpdatedRegionBuilder = builder; }

TUpdatedRegionBuilder GetUpdatedRegionBuilder() { return UpdatedRegionBuilder; }

// Looks for the first nested bounding region that shares a line with the region and hands the work
// to the registered builder. Null means that no such region exists, that no builder is set, or
// that the builder gave null.
CGroup* CMachineDrawingContainer::BuildUpdatedRegion(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions,
                                                     double toolOffset) {
  if (region == nullptr) Fail("_Region != NULL");
  if (boundingRegions == nullptr) Fail("_BoundingRegionsList != NULL");
  if (region == nullptr || boundingRegions == nullptr) return nullptr;
  for (CDrawingPrim* bounding : *boundingRegions) {
    if (bounding == region) Fail("BoundingRegion != _Region");
    if (bounding == nullptr || bounding == region || !RegionsNested(region, bounding)) continue;
    // A bounding region counts when some line of it runs along a line of the region.
    TListT<CGraphic> apart(false, true);
    GetDifferingLines(bounding, region, &apart, false);
    // If every line of the bounding region differs, none runs along the region and it is skipped.
    // A rectangle with one shared side leaves 3 of 4 lines apart and passes.
    if (apart.GetCount() >= CountLines(bounding)) continue;
    // Read once into a local, so the null test and the call use the same pointer even if it is
    // replaced meanwhile.
    const TUpdatedRegionBuilder build = UpdatedRegionBuilder;
    // The builder gets the whole list, not only the region found, so calling it once is enough.
    return build != nullptr ? build(region, boundingRegions, toolOffset) : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- families and measures

TListT<TListT<CDrawingPrim>>* CMachineDrawingContainer::GetClosedRegionsList() {
  TQueryScope scope(*this);
  MarkAllChanged();
  // A map of its own, filled afresh, because entries are taken out of it below; the view's maps
  // must not lose theirs.
  CRegionMapItemList map(true, true);
  FillRegionList(true, &map, mttAllMachines);
  auto result = std::make_unique<TListT<TListT<CDrawingPrim>>>(true, true);
  std::vector<CRegionMapItem*> roots;
  // Each closed region without an outer one heads a family. Without any such root the result is an
  // empty list, not null.
  for (CRegionMapItem* e : map)
    if (e->Closed && e->Outer == nullptr) roots.push_back(e);
  if (roots.empty()) return result.release();
  if (roots.size() == 1) {
    auto* family = new TListT<CDrawingPrim>(false, true);
    family->Add(roots[0]->Region);
    // With a single root all other entries join its family without a look at their links, open
    // lines outside it included.
    for (CRegionMapItem* e : map)
      if (e != roots[0]) family->Add(e->Region);
    result->Add(family);
    return result.release();
  }
  // With several roots only entries linked to a root through their outer regions join a family; a
  // loose open line joins none. The families come out in reverse order of the roots.
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
    auto* family = new TListT<CDrawingPrim>(false, true);
    // The region must be taken before the entry is deleted.
    family->Add((*root)->Region);
    map.Remove(*root);
    delete *root;
    // An entry can come up before its outer region has joined, so passes repeat until one adds
    // nothing. With B in A and C in B, listed as B, C and walked from the back, the first pass
    // adds B, the second C, and the third ends the loop.
    for (bool added = true; added;) {
      added = false;
      // Walked downwards so that removing an entry does not shift those still to be visited.
      for (int i = map.GetCount() - 1; i >= 0; --i) {
        CRegionMapItem* e = map[i];
        if (e->Outer == nullptr || family->IndexOf(e->Outer) < 0) continue;
        family->Add(e->Region);
        map.Delete(i);
        delete e;
        added = true;
      }
    }
    result->Add(family);
  }
  return result.release();
}

void CMachineDrawingContainer::GetMachineExtent(std::uint8_t mtt, double& minX, double& maxY, double& maxX,
                                                double& minY) {
  // The outputs come as minX, maxY, maxX, minY and are all zero when the machine has no lines.
  minX = maxY = maxX = minY = 0.0;
  bool first = true;
  for (CGraphic* p : *GraphObjList) {
    if (p->GetLineMachineTool() != mtt) continue;
    double x0, y0, x1, y1;
    p->GetBounds(x0, y0, x1, y1);
    // The first box sets the limits. Starting from the zeros would draw in the origin: a line from
    // x = 100 to 200 would give minX 0 and a width of 200 instead of 100.
    if (first) {
      minX = x0, minY = y0, maxX = x1, maxY = y1;
      first = false;
    } else {
      minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
  }
}

void CMachineDrawingContainer::GetMachineSize(std::uint8_t mtt, double& width, double& height) {
  TQueryScope scope(*this);
  // A single closed outermost region is measured by its minimal rectangle. With several outermost
  // regions, or an open one, the size comes from the bounds of all the machine's lines, and is
  // zero if there are none.
  if (CDrawingPrim* outline = GetOutermostRegion(mtt); outline != nullptr && outline->IsClosedWP()) {
    outline->GetMinimalRectangle(width, height);
    return;
  }
  double minX, maxY, maxX, minY;
  GetMachineExtent(mtt, minX, maxY, maxX, minY);
  width = maxX - minX;
  height = maxY - minY;
}

void CMachineDrawingContainer::GetMachineLinesExtent(double& minX, double& minY, double& maxY, double& maxX) {
  // The outputs come as minX, minY, maxY, maxX, a different order from GetMachineExtent; all are
  // doubles, so the compiler will not notice a mix-up.
  minX = minY = maxY = maxX = 0.0;
  bool first = true;
  for (CGraphic* p : *GraphObjList) {
    const std::uint8_t t = p->GetLineMachineTool();
    if (t == mttComment || t == mttExport) continue;
    double x0, y0, x1, y1;
    p->GetBounds(x0, y0, x1, y1);
    if (first) {
      minX = x0, minY = y0, maxX = x1, maxY = y1;
      first = false;
    } else {
      minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
  }
}

void CMachineDrawingContainer::GetMachineLinesSize(double& width, double& height) {
  double minX, minY, maxY, maxX;
  GetMachineLinesExtent(minX, minY, maxY, maxX);
  width = maxX - minX;
  height = maxY - minY;
}

double CMachineDrawingContainer::GetTotalLengthOfMachine(std::uint8_t mtt) {
  TQueryScope scope(*this);
  double total = 0.0;
  const int n = GetRegionCount(mtt);
  for (int i = 0; i < n; ++i) total += GetRegion(mtt, i)->GetLength();
  return total;
}

double CMachineDrawingContainer::GetMaxLineHeight(std::uint8_t mtt, bool includeAux) {
  TQueryScope scope(*this);
  // Starting at zero means that negative heights never show: a machine with only those, or without
  // regions, gives 0.
  double best = 0.0;
  const int n = GetRegionCount(mtt);
  // Asked for every toolpath measured: while the view is steady the answer is kept for its lists.
  std::optional<TSteadyAnswers::TKey> key;
  if (SteadyDepth > 0) {
    key = TSteadyAnswers::TKey{RegionMapsStamp(*this), kMaxLineHeight, mtt, includeAux ? 1 : 0};
    TSteadyAnswers::TAnswer kept{};
    if (SteadyAnswers().Find(*key, kept)) return kept.Value;
  }
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* region = GetRegion(mtt, i);
    if (region->Auxiliary && !includeAux) continue;
    double h = region->GetLineHeight();
    // A region whose height is undefined can still have one given by its modes: a height value of
    // 3 over a reference height of 2 counts as 5. In other modes the undefined value enters the
    // comparison as it is.
    if (std::fabs(h - UndefinedHeight) <= 1e-9 && region->GetHeightMode() == 2 && region->GetProfileMode() == 1)
      h = region->GetHeightValue() + region->GetReferenceHeight();
    best = std::max(best, h);
  }
  const double result = std::min(best, MaxLineHeight);
  // Kept only if the stamp is still the one in the key; otherwise the lists may have changed
  // during the loop and the result serves this call alone.
  if (key && RegionMapsStamp(*this) == key->Stamp) {
    TSteadyAnswers::TAnswer kept{};
    kept.Value = result;
    SteadyAnswers().Keep(*key, kept);
  }
  return result;
}

double CMachineDrawingContainer::GetMaxViewHeight() {
  TQueryScope scope(*this);
  double best = 0.0;
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) best = std::max(best, GetTopLevelItem(i)->GetLineHeight());
  // The lower limit makes the result positive even for an empty view or one with only flat lines,
  // which give 1e-6.
  return std::clamp(best, 1e-6, MaxLineHeight);
}

// Sorts in place, ascending. Both bounds are inclusive, so n values are sorted with 0 and n - 1,
// and a range of one value or none is left alone.
void CMachineDrawingContainer::SortDoubles(double* values, int first, int last) {
  while (first < last) {
    // The pivot is copied because the swaps may move its element.
    const double pivot = values[first + (last - first) / 2];
    int i = first, j = last;
    while (i <= j) {
      while (values[i] < pivot) ++i;
      while (values[j] > pivot) --j;
      // Elements equal to the pivot are swapped too, so both indices always advance. For 3, 1, 2
      // the pivot is 1: the swap gives 1, 3, 2 with i = 1 and j = 0, leaving 3, 2 for the next
      // round.
      if (i <= j) std::swap(values[i++], values[j--]);
    }
    // Recurse into the smaller part, loop over the larger: the depth stays logarithmic.
    if (j - first < last - i) {
      SortDoubles(values, first, j);
      first = i;
    } else {
      SortDoubles(values, i, last);
      last = j;
    }
  }
}
