#include "millops/regions_by_height.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "drawing/machine_drawing_container.h"
#include "foundation/lists.h"
#include "millops/run_scoped.h"
#include "millops/view_region_index.h"

namespace {

constexpr double kTolerance = 1e-9;

double HeightOf(CDrawingPrim* region) { return region->GetLineHeight(); }

bool IsAbove(double h, double reference, bool inclusive) {
  return inclusive ? h >= reference - kTolerance : h > reference + kTolerance;
}

bool IsBelow(double h, double reference, bool inclusive) {
  return inclusive ? h <= reference + kTolerance : h < reference - kTolerance;
}

bool IsLinkedCopy(CDrawingPrim* region) { return region->CopySourceIdent != -1; }

bool IsOwnVisible(CDrawingPrim* region) { return !IsLinkedCopy(region) && !region->Hidden; }

// The query sees one view; its region maps are compared with the geometry once for all the
// questions it asks.
class TViewQuestions {
public:
  TViewQuestions(CMachineDrawingContainer* view, TRegionTypes types)
      : View(*view), Types(std::move(types)), batch_(*view), index_(CViewRegionIndex::Of(*view, Types)) {}

  CMachineDrawingContainer& View;
  const TRegionTypes Types;

  // The view's kept index of the types, null with plain scans.
  const CViewRegionIndex* Index() const { return index_.get(); }
  const std::shared_ptr<const CViewRegionIndex>& HeldIndex() const { return index_; }

  CDrawingPrim* EnclosingMillRegion(CDrawingPrim* region) {
    // Most questions ask about a few regions: those are looked up in a short list, the rest in a
    // table.
    for (std::size_t i = 0; i < fewEnclosingCount_; ++i)
      if (fewEnclosing_[i].first == region) return fewEnclosing_[i].second;
    if (fewEnclosingCount_ == fewEnclosing_.size()) {
      auto it = enclosing_.find(region);
      if (it != enclosing_.end()) return it->second;
    }
    CDrawingPrim* outer = View.FindEnclosingRegionOfMachines(region, Types);
    if (fewEnclosingCount_ < fewEnclosing_.size()) fewEnclosing_[fewEnclosingCount_++] = {region, outer};
    else enclosing_.emplace(region, outer);
    return outer;
  }

  bool IsProtrusion(CDrawingPrim* region) {
    CDrawingPrim* outer = EnclosingMillRegion(region);
    return outer != nullptr && HeightOf(region) > HeightOf(outer) + kTolerance;
  }

  bool IsRecess(CDrawingPrim* region) {
    CDrawingPrim* outer = EnclosingMillRegion(region);
    return outer != nullptr && HeightOf(outer) > HeightOf(region) + kTolerance;
  }

  // The regions of the listed types lying directly inside the region, type by type.
  TRegionList DirectlyInside(CDrawingPrim* region) {
    if (index_ != nullptr && index_->Holds(region)) return index_->ChildrenOf(region);
    TRegionList inner;
    for (std::uint8_t type : Types) {
      std::unique_ptr<TListT<CDrawingPrim>> list(View.GetInnerRegions(type, region));
      if (list != nullptr) inner.insert(inner.end(), list->begin(), list->end());
    }
    return inner;
  }

  // Every region of the listed types, type by type.
  TRegionList AllRegions() {
    if (index_ != nullptr) return index_->Regions();
    TRegionList all;
    for (std::uint8_t type : Types) {
      const int count = View.GetRegionCount(type);
      for (int i = 0; i < count; ++i) all.push_back(View.GetRegion(type, i));
    }
    return all;
  }

  // The chain of enclosing regions of any machine, outward from the region (not included).
  TRegionList OuterChain(CDrawingPrim* region) {
    TRegionList chain;
    const int limit = View.GetTopLevelItemCount(true);
    CDrawingPrim* r = region;
    for (int guard = 0; guard <= limit; ++guard) {
      r = View.GetOuterRegionOfAny(r);
      if (r == nullptr || r == region) break;
      chain.push_back(r);
    }
    return chain;
  }

  void Nested(CDrawingPrim* region, TRegionList& result) {
    for (CDrawingPrim* inner : DirectlyInside(region)) {
      if (!IsOwnVisible(inner)) continue;
      result.push_back(inner);
      Nested(inner, result);
    }
  }

  // The reference and everything nested in it.
  std::unordered_set<CDrawingPrim*> Excluded(CDrawingPrim* region) {
    TRegionList nested;
    Nested(region, nested);
    std::unordered_set<CDrawingPrim*> excluded(nested.begin(), nested.end());
    excluded.insert(region);
    return excluded;
  }

private:
  CMachineDrawingContainer::TQueryBatch batch_;
  std::shared_ptr<const CViewRegionIndex> index_;
  std::array<std::pair<CDrawingPrim*, CDrawingPrim*>, 8> fewEnclosing_{};
  std::size_t fewEnclosingCount_ = 0;
  std::unordered_map<CDrawingPrim*, CDrawingPrim*> enclosing_;
};

void SortByHeight(TRegionList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](CDrawingPrim* a, CDrawingPrim* b) { return CompareRegionsByHeight(a, b) < 0; });
}

double ReferenceHeight(CDrawingPrim* region, double height) { return height >= 0 ? height : HeightOf(region); }

// Raised regions inside a reference; with a negative height every reference of the fallback
// search compares at its own height, so the answers are kept per reference.
class TRaisedRegionsSearch {
public:
  TRaisedRegionsSearch(TViewQuestions& q, bool inclusive, double height)
      : q_(q), inclusive_(inclusive), height_(height) {}

  TRegionList Find(CDrawingPrim* reference) {
    auto it = found_.find(reference);
    if (it != found_.end()) return it->second;
    const double h = ReferenceHeight(reference, height_);
    TRegionList candidates;
    if (const CViewRegionIndex* index = q_.Index()) {
      // The regions whose chain passes through the reference are those below it in the map.
      candidates = index->InsideAny(reference);
    } else {
      std::unordered_set<CDrawingPrim*> seen;
      for (CDrawingPrim* region : q_.AllRegions()) {
        if (seen.count(region) != 0) continue;
        const TRegionList chain = q_.OuterChain(region);
        if (std::find(chain.begin(), chain.end(), reference) == chain.end()) continue;
        seen.insert(region);
        candidates.push_back(region);
      }
    }
    TRegionList result;
    for (CDrawingPrim* region : candidates)
      if (IsAbove(HeightOf(region), h, inclusive_) && IsOwnVisible(region) &&
          (q_.EnclosingMillRegion(region) == nullptr || q_.IsProtrusion(region)))
        result.push_back(region);
    // A fixed height asks every deeper reference the same of fewer regions: only a reference's
    // own height can find more below regions that are all too low.
    if (result.empty() && height_ < 0)
      for (CDrawingPrim* candidate : candidates) {
        const TRegionList deeper = Find(candidate);
        result.insert(result.end(), deeper.begin(), deeper.end());
      }
    found_.emplace(reference, result);
    return result;
  }

private:
  TViewQuestions& q_;
  bool inclusive_;
  double height_;
  std::unordered_map<CDrawingPrim*, TRegionList> found_;
};

}  // namespace

int CompareRegionsByHeight(CDrawingPrim* a, CDrawingPrim* b) {
  const double ha = HeightOf(a), hb = HeightOf(b);
  if (ha > hb) return -1;
  if (ha < hb) return 1;
  return 0;
}

TRegionList ListNestedRegions(CMachineDrawingContainer* view, CDrawingPrim* region, TRegionTypes types) {
  TViewQuestions q(view, std::move(types));
  TRegionList result;
  q.Nested(region, result);
  SortByHeight(result);
  return result;
}

TRegionList CollectRaisedIslands(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                 double height, TRegionTypes types) {
  TViewQuestions q(view, std::move(types));
  const double h = ReferenceHeight(region, height);
  TRegionList result;
  // Every region below the reference is searched, whatever it is itself.
  TRegionList pending = q.DirectlyInside(region);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    CDrawingPrim* r = pending.back();
    pending.pop_back();
    if (IsAbove(HeightOf(r), h, inclusive) && IsOwnVisible(r) && q.IsProtrusion(r)) result.push_back(r);
    TRegionList inner = q.DirectlyInside(r);
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  // An island standing on a listed island that is not lower is covered by it. Removing one never
  // uncovers another (its own coverer stays listed), so one pass over the chains does what passes
  // repeated until none removes anything do.
  const std::unordered_set<CDrawingPrim*> listed(result.begin(), result.end());
  const int limit = view->GetTopLevelItemCount(true);
  TRegionList kept;
  for (CDrawingPrim* island : result) {
    bool covered = false;
    CDrawingPrim* outer = island;
    for (int guard = 0; guard <= limit && !covered; ++guard) {
      outer = q.EnclosingMillRegion(outer);
      if (outer == nullptr) break;
      covered = listed.count(outer) != 0 && HeightOf(outer) + kTolerance >= HeightOf(island);
    }
    if (!covered) kept.push_back(island);
  }
  result.swap(kept);
  SortByHeight(result);
  return result;
}

TRegionList CollectRaisedRegionsInside(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                       double height, TRegionTypes types) {
  TViewQuestions q(view, std::move(types));
  TRaisedRegionsSearch search(q, inclusive, height);
  TRegionList found = search.Find(region);
  // The fallback search may reach a region through several references.
  TRegionList result;
  std::unordered_set<CDrawingPrim*> seen;
  for (CDrawingPrim* r : found)
    if (seen.insert(r).second) result.push_back(r);
  SortByHeight(result);
  return result;
}

namespace {

// The level a region must rise above: the reference's height, or its rim's when that is higher,
// or the height given when it is 0 or more.
double RisingLevel(TViewQuestions& q, CDrawingPrim* region, double height) {
  double level = HeightOf(region);
  if (CDrawingPrim* rim = q.EnclosingMillRegion(region); rim != nullptr && HeightOf(rim) > level) level = HeightOf(rim);
  if (height >= 0) level = height;
  return level;
}

// Whether an own visible region's top (a recess reaches up to its rim) lies above the level.
bool RisesAbove(TViewQuestions& q, CDrawingPrim* r, double level, bool inclusive) {
  if (!IsOwnVisible(r)) return false;
  double top = HeightOf(r);
  if (CDrawingPrim* rim = q.EnclosingMillRegion(r); rim != nullptr && top < HeightOf(rim) - kTolerance)
    top = HeightOf(rim);
  return IsAbove(top, level, inclusive);
}

// The candidates (in the view's order) that rise above the reference level; excluded(r) passes
// over the reference and the regions nested in it.
template <typename Excluded>
TRegionList RisingAmong(TViewQuestions& q, CDrawingPrim* region, bool inclusive, double height,
                        const TRegionList& candidates, Excluded excluded) {
  const double level = RisingLevel(q, region, height);
  TRegionList result;
  for (CDrawingPrim* r : candidates)
    if (!excluded(r) && RisesAbove(q, r, level, inclusive)) result.push_back(r);
  return result;
}

// The own visible regions of a view's index by their tops (RisesAbove's), highest first, equal
// tops in the view's order: whether a top lies above a level only turns from true to false down
// the list, so the regions rising above any level are a leading run of it.
struct TRegionTops {
  std::shared_ptr<const CViewRegionIndex> Index;  // the index the places are of, held
  std::vector<std::pair<double, int>> ByTop;      // top, place in the index
};

// A planning run's tops, per view and list of types; each is made again when the view's index is
// (its maps or lists changed).
struct TRegionTopsRun {
  std::map<std::pair<const CMachineDrawingContainer*, TRegionTypes>, TRegionTops> Views;
};
thread_local TRegionTopsRun* runTops = nullptr;

// The run's tops of the question's view, current; null outside a run, with plain scans, or when
// a top is no number (the order would not hold).
const TRegionTops* KeptTops(TViewQuestions& q) {
  const CViewRegionIndex* index = q.Index();
  if (runTops == nullptr || index == nullptr) return nullptr;
  TRegionTops& tops = runTops->Views[{&q.View, q.Types}];
  if (tops.Index.get() == index) return &tops;
  tops.ByTop.clear();
  tops.Index = q.HeldIndex();
  const TRegionList& regions = index->Regions();
  for (std::size_t place = 0; place < regions.size(); ++place) {
    CDrawingPrim* r = regions[place];
    if (!IsOwnVisible(r)) continue;
    double top = HeightOf(r);
    if (CDrawingPrim* rim = q.EnclosingMillRegion(r); rim != nullptr && top < HeightOf(rim) - kTolerance)
      top = HeightOf(rim);
    if (std::isnan(top)) {
      tops.ByTop.clear();
      tops.Index = nullptr;
      return nullptr;
    }
    tops.ByTop.emplace_back(top, static_cast<int>(place));
  }
  std::stable_sort(tops.ByTop.begin(), tops.ByTop.end(),
                   [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first > b.first; });
  return &tops;
}

// The regions rising above the reference level from the run's tops, down the leading run of
// them, each asked only whether it is the reference or nested in it; visit answers false to stop.
// False when the tops cannot answer (the caller asks every region).
template <typename Visit>
bool VisitKeptRising(TViewQuestions& q, CDrawingPrim* region, bool inclusive, double height, Visit visit) {
  const TRegionTops* tops = KeptTops(q);
  if (tops == nullptr || !tops->Index->Holds(region)) return false;
  const CViewRegionIndex& index = *tops->Index;
  const double level = RisingLevel(q, region, height);
  for (const auto& [top, place] : tops->ByTop) {
    if (!IsAbove(top, level, inclusive)) break;
    CDrawingPrim* r = index.Regions()[static_cast<std::size_t>(place)];
    if (r == region || index.IsNestedIn(r, region)) continue;
    if (!visit(place)) break;
  }
  return true;
}

// Every region of the view that rises above the reference level.
TRegionList RisingAmongAll(TViewQuestions& q, CDrawingPrim* region, bool inclusive, double height) {
  std::vector<int> places;
  if (VisitKeptRising(q, region, inclusive, height, [&](int place) {
        places.push_back(place);
        return true;
      })) {
    std::sort(places.begin(), places.end());
    TRegionList result;
    result.reserve(places.size());
    for (int place : places) result.push_back(q.Index()->Regions()[static_cast<std::size_t>(place)]);
    return result;
  }
  const std::unordered_set<CDrawingPrim*> excluded = q.Excluded(region);
  return RisingAmong(q, region, inclusive, height, q.AllRegions(),
                     [&](CDrawingPrim* r) { return excluded.count(r) != 0; });
}

}  // namespace

std::shared_ptr<void> KeepRegionTops() {
  return KeepForRun(runTops);
}

TRegionList CollectRegionsRisingAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types) {
  TViewQuestions q(view, std::move(types));
  return RisingAmongAll(q, region, inclusive, height);
}

bool AnyRegionRisingAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive, double height,
                          TRegionTypes types) {
  TViewQuestions q(view, std::move(types));
  bool found = false;
  if (VisitKeptRising(q, region, inclusive, height, [&](int) {
        found = true;
        return false;
      }))
    return found;
  return !RisingAmongAll(q, region, inclusive, height).empty();
}

TRegionList CollectRegionsRisingAboveNear(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                          double height, TRegionTypes types, double reach) {
  TViewQuestions q(view, std::move(types));
  const CViewRegionIndex* index = q.Index();
  if (index == nullptr || !index->Holds(region) || !(reach < 1e300)) return RisingAmongAll(q, region, inclusive, height);
  return RisingAmong(q, region, inclusive, height, index->Near(region, std::max(reach, 0.0)),
                     [&](CDrawingPrim* r) { return r == region || index->IsNestedIn(r, region); });
}

bool VisitRegionsRisingAboveNearest(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                    double height, TRegionTypes types, const TRisingRegionVisit& visit) {
  TViewQuestions q(view, std::move(types));
  const CViewRegionIndex* index = q.Index();
  if (index == nullptr || !index->Holds(region)) return false;
  const double level = RisingLevel(q, region, height);
  const TRegionList& regions = index->Regions();
  index->VisitNearest(region, [&](int place, double distance) {
    CDrawingPrim* r = regions[static_cast<std::size_t>(place)];
    if (r == region || index->IsNestedIn(r, region) || !RisesAbove(q, r, level, inclusive)) return true;
    return visit(r, place, distance);
  });
  return true;
}

namespace {

// The regions of the view, other than the reference's own, that the caller keeps at the reference
// height (or the one given); with candidates, only those of them.
template <typename Keep>
TRegionList CollectRegionsAgainstHeight(CMachineDrawingContainer* view, CDrawingPrim* region, double height,
                                        TRegionTypes types, Keep keep, const TRegionList* candidates = nullptr) {
  TViewQuestions q(view, std::move(types));
  const std::unordered_set<CDrawingPrim*> excluded = q.Excluded(region);
  const double h = ReferenceHeight(region, height);
  TRegionList asked;
  if (candidates == nullptr) {
    asked = q.AllRegions();
  } else if (const CViewRegionIndex* index = q.Index()) {
    // The candidates the index holds, in its order (the view's), each once.
    std::vector<int> places;
    places.reserve(candidates->size());
    for (CDrawingPrim* r : *candidates)
      if (const int place = index->PositionOf(r); place >= 0) places.push_back(place);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    asked.reserve(places.size());
    for (int place : places) asked.push_back(index->Regions()[static_cast<std::size_t>(place)]);
  } else {
    const std::unordered_set<CDrawingPrim*> wanted(candidates->begin(), candidates->end());
    for (CDrawingPrim* r : q.AllRegions())
      if (wanted.count(r) != 0) asked.push_back(r);
  }
  TRegionList result;
  for (CDrawingPrim* r : asked)
    if (excluded.count(r) == 0 && !r->Hidden && keep(q, r, h)) result.push_back(r);
  return result;
}

bool KeptBelow(TViewQuestions& q, CDrawingPrim* r, double h, bool inclusive) {
  return q.EnclosingMillRegion(r) != nullptr && !q.IsProtrusion(r) && IsBelow(HeightOf(r), h, inclusive);
}

}  // namespace

TRegionList CollectRegionsAboveHeight(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types) {
  return CollectRegionsAgainstHeight(view, region, height, std::move(types),
                                     [&](TViewQuestions& q, CDrawingPrim* r, double h) {
                                       return !q.IsRecess(r) && IsAbove(HeightOf(r), h, inclusive);
                                     });
}

TRegionList CollectRegionsBelowHeight(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types) {
  return CollectRegionsAgainstHeight(view, region, height, std::move(types),
                                     [&](TViewQuestions& q, CDrawingPrim* r, double h) {
                                       return KeptBelow(q, r, h, inclusive);
                                     });
}

TRegionList CollectRegionsBelowHeightAmong(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                           double height, TRegionTypes types, const TRegionList& candidates) {
  return CollectRegionsAgainstHeight(
      view, region, height, std::move(types),
      [&](TViewQuestions& q, CDrawingPrim* r, double h) { return KeptBelow(q, r, h, inclusive); }, &candidates);
}

TRegionList CollectEnclosingRegionsAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                         double height, TRegionTypes types) {
  {
    // Only the chain around the region can answer: its regions that the list above keeps, in
    // the view's order.
    TViewQuestions q(view, types);
    const CViewRegionIndex* index = q.Index();
    if (index != nullptr && index->Holds(region)) {
      const double h = ReferenceHeight(region, height);
      TRegionList result;
      for (CDrawingPrim* r : q.OuterChain(region))
        if (index->Holds(r) && r != region && !index->IsNestedIn(r, region) && !r->Hidden && !q.IsRecess(r) &&
            IsAbove(HeightOf(r), h, inclusive))
          result.push_back(r);
      std::sort(result.begin(), result.end(), [&](CDrawingPrim* a, CDrawingPrim* b) {
        return index->PositionOf(a) < index->PositionOf(b);
      });
      result.erase(std::unique(result.begin(), result.end()), result.end());
      return result;
    }
  }
  const TRegionList above = CollectRegionsAboveHeight(view, region, inclusive, height, types);
  TViewQuestions q(view, std::move(types));
  const TRegionList chain = q.OuterChain(region);
  TRegionList result;
  for (CDrawingPrim* r : above)
    if (std::find(chain.begin(), chain.end(), r) != chain.end()) result.push_back(r);
  return result;
}
